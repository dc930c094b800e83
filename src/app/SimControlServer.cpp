#include "app/SimControlServer.h"

#include "app/SimulatedMouse.h"

#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

namespace halvorn {

namespace {

// A line longer than this is no command of ours; the peer is dropped.
constexpr qint64 kMaxLine = 256;
// Scripts use a connection or two at a time. Each open one costs a
// descriptor, so connections beyond these are refused rather than kept.
constexpr int kMaxConnections = 8;

} // namespace

SimControlServer::SimControlServer(SimulatedMouse& mouse, QObject* parent)
    : QObject(parent)
    , mouse_(mouse)
    , server_(new QLocalServer(this)) {
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, &SimControlServer::Accept);
}

SimControlServer::~SimControlServer() {
    server_->close();
}

bool SimControlServer::Listen(const QString& path) {
    const QFileInfo info(path);
    if (info.exists() || info.isSymLink()) {
        if (info.isFile() || info.isDir() || info.isSymLink()) {
            error_ = QStringLiteral("%1 exists and is not a socket").arg(path);
            return false;
        }
        QLocalSocket probe;
        probe.connectToServer(path);
        if (probe.waitForConnected(200)) {
            error_ = QStringLiteral("%1 is in use").arg(path);
            return false;
        }
        QLocalServer::removeServer(path);
    }
    if (!server_->listen(path)) {
        error_ = server_->errorString();
        return false;
    }
    return true;
}

void SimControlServer::Accept() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (open_ >= kMaxConnections) {
            socket->write(QStringLiteral("error too many connections (%1 are open); close one "
                                         "first\n")
                              .arg(kMaxConnections)
                              .toUtf8());
            socket->disconnectFromServer();
            continue;
        }
        ++open_;
        connect(socket, &QObject::destroyed, this, [this] { --open_; });
        // A connection left idle gives its place up, so forgotten ones cannot
        // shut the next script out for good.
        auto* idle = new QTimer(socket);
        idle->setSingleShot(true);
        connect(idle, &QTimer::timeout, socket, [socket] {
            socket->write("error idle for too long\n");
            socket->disconnectFromServer();
        });
        idle->start(idleLimitMs_);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, idle] {
            idle->start(idleLimitMs_);
            ReadLines(socket);
        });
    }
}

void SimControlServer::ReadLines(QLocalSocket* socket) {
    while (socket->canReadLine()) {
        const QByteArray line = socket->readLine(kMaxLine + 1);
        if (!line.endsWith('\n')) {
            socket->write("error line too long\n");
            socket->disconnectFromServer();
            return;
        }
        const QString reply = mouse_.Execute(QString::fromUtf8(line).trimmed());
        socket->write(reply.toUtf8() + '\n');
        socket->flush();
    }
    if (socket->bytesAvailable() > kMaxLine) {
        socket->write("error line too long\n");
        socket->disconnectFromServer();
    }
}

} // namespace halvorn
