/*
 * Sends one notification by calling Notify on the freedesktop notification service over the
 * session bus, then waits for its reply. The hints ask for no sound and name the desktop entry
 * when one is set. An empty application name falls back to a fixed name. Every failure returns
 * false and, when the caller passed a string, says why in it.
 */
#include "desktop/DesktopNotifications.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QGuiApplication>
#include <QStringList>
#include <QVariantMap>

namespace halvorn {

namespace {

// Milliseconds the blocking call waits for the server's reply before it counts as failed.
constexpr int kReplyTimeoutMs = 1000;

} // namespace

bool NotifyDesktop(const QString& summary, const QString& body, const QString& iconName,
                   QString* error) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        if (error)
            *error = QStringLiteral("no session bus: %1").arg(bus.lastError().message());
        return false;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("suppress-sound"), true);
    const QString desktopEntry = QGuiApplication::desktopFileName();
    if (!desktopEntry.isEmpty())
        hints.insert(QStringLiteral("desktop-entry"), desktopEntry);
    const QString appName = QCoreApplication::applicationName().isEmpty()
                                ? QStringLiteral("halvorn-mouse")
                                : QCoreApplication::applicationName();
    // Arguments follow Notify's order: application name, replaces-id (0 asks for a new
    // notification), icon, summary, body, actions (none), hints, and expire timeout (-1 leaves it
    // to the server).
    call << appName << quint32(0) << iconName << summary << body << QStringList() << hints
         << qint32(-1);
    const QDBusMessage reply = bus.call(call, QDBus::Block, kReplyTimeoutMs);
    // An error reply and a time-out both arrive as something other than a reply message. The
    // error's text is preferred, and its name is used when the text is empty.
    if (reply.type() != QDBusMessage::ReplyMessage) {
        if (error)
            *error =
                QStringLiteral("the desktop's notification service did not take it: %1")
                    .arg(reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage());
        return false;
    }
    return true;
}

} // namespace halvorn
