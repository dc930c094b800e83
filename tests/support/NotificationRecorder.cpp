#include "support/NotificationRecorder.h"

namespace halvorn {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

} // namespace

NotificationRecorder::NotificationRecorder(QObject* parent)
    : QObject(parent) {}

NotificationRecorder::~NotificationRecorder() {
    if (registered_) {
        bus_.unregisterObject(kPath);
        bus_.unregisterService(kService);
    }
}

// The connection is kept so that the destructor unregisters on the same bus it registered on.
bool NotificationRecorder::Register(QDBusConnection bus) {
    bus_ = bus;
    if (!bus_.registerObject(kPath, this, QDBusConnection::ExportAllSlots))
        return false;
    // Undoes the object export so that a failed Register leaves nothing behind on the bus.
    if (!bus_.registerService(kService)) {
        bus_.unregisterObject(kPath);
        return false;
    }
    registered_ = true;
    return true;
}

quint32 NotificationRecorder::Notify(const QString& appName, quint32 replacesId,
                                     const QString& appIcon, const QString& summary,
                                     const QString& body, const QStringList& actions,
                                     const QVariantMap& hints, qint32 expireTimeout) {
    Q_UNUSED(actions);
    Q_UNUSED(expireTimeout);
    notices_.append(Notice{appName, appIcon, summary, body, hints});
    Q_EMIT Notified();
    // A nonzero replacesId comes back unchanged, though the notice is still appended rather than
    // replacing an earlier one; fresh notices get 1, 2, 3 and so on.
    return replacesId != 0 ? replacesId : nextId_++;
}

QStringList NotificationRecorder::GetCapabilities() {
    // Only plain body text is advertised.
    return {QStringLiteral("body")};
}

QString NotificationRecorder::GetServerInformation(QString& vendor, QString& version,
                                                   QString& specVersion) {
    vendor = QStringLiteral("test");
    version = QStringLiteral("1");
    specVersion = QStringLiteral("1.2");
    return QStringLiteral("notification recorder");
}

void NotificationRecorder::CloseNotification(quint32 id) {
    Q_UNUSED(id);
}

} // namespace halvorn
