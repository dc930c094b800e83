// Another process of the session that floods the program's bus object with
// reports of the window in front it has no right to send: `count` calls as
// fast as the bus takes them, none waited for. Exits once the bus has taken
// them all. Usage: halvorn-bus-flood ADDRESS COUNT

#include "games/wayland/FrontProgramBus.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: halvorn-bus-flood ADDRESS COUNT\n");
        return 2;
    }
    int status = 1;
    {
        QDBusConnection bus = QDBusConnection::connectToBus(args[1], QStringLiteral("flood"));
        if (bus.isConnected()) {
            QDBusMessage call = QDBusMessage::createMethodCall(
                QString::fromLatin1(halvorn::kFrontProgramService),
                QString::fromLatin1(halvorn::kFrontProgramPath),
                QString::fromLatin1(halvorn::kFrontProgramInterface), QStringLiteral("Activated"));
            call.setArguments({qint32(4242)});
            const int count = args[2].toInt();
            for (int i = 0; i < count; ++i)
                bus.send(call);
            // The bus answers in order: once it answered this, it has taken
            // every call before it.
            const QDBusMessage pong =
                bus.call(QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                        QStringLiteral("/org/freedesktop/DBus"),
                                                        QStringLiteral("org.freedesktop.DBus.Peer"),
                                                        QStringLiteral("Ping")),
                         QDBus::Block, 60000);
            status = pong.type() == QDBusMessage::ReplyMessage ? 0 : 1;
        }
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("flood"));
    return status;
}
