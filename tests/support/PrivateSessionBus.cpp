/*
 * Runs a dbus-daemon as a child process. Start launches it, reads the bus address it prints on
 * standard output and exports that address as DBUS_SESSION_BUS_ADDRESS, recording a reason in
 * error_ on any failure. The destructor stops the daemon.
 */
#include "support/PrivateSessionBus.h"

#include <QDeadlineTimer>

namespace halvorn {

PrivateSessionBus::~PrivateSessionBus() {
    // Asks the daemon to quit and allows it two seconds before killing it.
    if (daemon_.state() != QProcess::NotRunning) {
        daemon_.terminate();
        if (!daemon_.waitForFinished(2000)) {
            daemon_.kill();
            daemon_.waitForFinished(2000);
        }
    }
}

bool PrivateSessionBus::Start() {
    daemon_.setProgram(QStringLiteral("dbus-daemon"));
    // --nofork keeps the daemon as this process's child so that QProcess can stop it, and
    // --print-address=1 writes the address to standard output.
    daemon_.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"),
                          QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
    daemon_.setProcessChannelMode(QProcess::SeparateChannels);
    daemon_.start();
    if (!daemon_.waitForStarted(5000)) {
        error_ = QStringLiteral("dbus-daemon did not start: %1").arg(daemon_.errorString());
        return false;
    }
    QByteArray line;
    const QDeadlineTimer deadline(10000);
    // The output can arrive in pieces, so reading continues until a whole line is in; every wait
    // draws on the same ten-second deadline.
    while (!line.contains('\n')) {
        if (deadline.hasExpired() ||
            !daemon_.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
            error_ = QStringLiteral("dbus-daemon printed no address: %1")
                         .arg(QString::fromLocal8Bit(daemon_.readAllStandardError()));
            return false;
        }
        line += daemon_.readAllStandardOutput();
    }
    // Only the first line is the address; its newline and surrounding blanks are dropped.
    address_ = QString::fromUtf8(line.left(line.indexOf('\n')).trimmed());
    qputenv("DBUS_SESSION_BUS_ADDRESS", address_.toUtf8());
    return true;
}

} // namespace halvorn
