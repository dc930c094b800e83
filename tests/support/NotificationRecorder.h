#pragma once

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace halvorn {

// A notification service of the test's own, on the test's private session bus:
// it takes org.freedesktop.Notifications and records what it is asked to show.
// It stands in for the desktop's notification daemon, whose pop-ups a test
// could not read.
class NotificationRecorder : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Notice {
        QString appName;
        QString icon;
        QString summary;
        QString body;
        QVariantMap hints;
    };

    explicit NotificationRecorder(QObject* parent = nullptr);
    ~NotificationRecorder() override;

    // Takes the service name on the given bus; false when another holds it.
    bool Register(QDBusConnection bus = QDBusConnection::sessionBus());

    const QList<Notice>& Notices() const { return notices_; }
    void Clear() { notices_.clear(); }

public Q_SLOTS:
    quint32 Notify(const QString& appName, quint32 replacesId, const QString& appIcon,
                   const QString& summary, const QString& body, const QStringList& actions,
                   const QVariantMap& hints, qint32 expireTimeout);
    QStringList GetCapabilities();
    QString GetServerInformation(QString& vendor, QString& version, QString& specVersion);
    void CloseNotification(quint32 id);

Q_SIGNALS:
    void Notified();

private:
    QList<Notice> notices_;
    QDBusConnection bus_{QString()};
    bool registered_ = false;
    quint32 nextId_ = 1;
};

} // namespace halvorn
