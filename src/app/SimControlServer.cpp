#include "app/SimControlServer.h"

#include "app/SimulatedMouse.h"
#include "platform/UnixSocket.h"

#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace halvorn {

namespace {

// A line longer than this (its newline included) is no command of ours; the
// peer is dropped.
constexpr qsizetype kMaxLine = 256;
// Scripts use a connection or two at a time. Each open one costs a
// descriptor, so connections beyond these are refused rather than kept.
constexpr int kMaxConnections = 8;
// Replies a peer leaves unread beyond this are not kept for it.
constexpr qsizetype kMaxOutput = 64 * 1024;

// True when something accepts connections on the socket at address within
// timeoutMs.
bool Answers(const sockaddr_un& address, int timeoutMs) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    bool answers = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (!answers && errno == EAGAIN) {
        // A listener whose queue is full is still someone's.
        pollfd entry{fd, POLLOUT, 0};
        answers = poll(&entry, 1, timeoutMs) > 0 && !(entry.revents & (POLLERR | POLLHUP));
    }
    close(fd);
    return answers;
}

} // namespace

SimControlServer::SimControlServer(SimulatedMouse& mouse, QObject* parent)
    : QObject(parent)
    , mouse_(mouse) {}

SimControlServer::~SimControlServer() {
    while (!connections_.empty())
        Drop(connections_.back());
    if (fd_ >= 0) {
        delete listener_;
        close(fd_);
        unlink(QFile::encodeName(path_).constData());
    }
}

bool SimControlServer::Listen(const QString& path) {
    const QFileInfo info(path);
    sockaddr_un address{};
    if (!MakeUnixSocketAddress(path, address)) {
        error_ = QStringLiteral("%1 is too long for a socket path").arg(path);
        return false;
    }
    if (info.exists() || info.isSymLink()) {
        struct stat st {};
        if (lstat(address.sun_path, &st) != 0 || !S_ISSOCK(st.st_mode)) {
            error_ = QStringLiteral("%1 exists and is not a socket").arg(path);
            return false;
        }
        if (Answers(address, 200)) {
            error_ = QStringLiteral("%1 is in use").arg(path);
            return false;
        }
        unlink(address.sun_path);
    }
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        error_ = SystemErrorText(errno);
        return false;
    }
    // Only this user may drive the simulated mouse.
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        chmod(address.sun_path, 0600) != 0 || listen(fd, kMaxConnections) != 0) {
        error_ = QStringLiteral("cannot listen on %1: %2").arg(path, SystemErrorText(errno));
        close(fd);
        return false;
    }
    fd_ = fd;
    path_ = path;
    listener_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(listener_, &QSocketNotifier::activated, this, &SimControlServer::Accept);
    return true;
}

void SimControlServer::Accept() {
    for (;;) {
        const int fd = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
            return; // EAGAIN: nothing more pending; other errors: try next time
        if (static_cast<int>(connections_.size()) >= kMaxConnections) {
            const QByteArray line = QStringLiteral("error too many connections (%1 are open); "
                                                   "close one first\n")
                                        .arg(kMaxConnections)
                                        .toUtf8();
            // A fresh connection has room for one line.
            [[maybe_unused]] const ssize_t sent =
                send(fd, line.constData(), static_cast<size_t>(line.size()), MSG_NOSIGNAL);
            close(fd);
            continue;
        }
        auto* connection = new Connection;
        connection->fd = fd;
        connection->reader = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(connection->reader, &QSocketNotifier::activated, this,
                [this, connection] { ReadFrom(connection); });
        // A connection left idle gives its place up, so forgotten ones cannot
        // shut the next script out for good.
        connection->idle = new QTimer(this);
        connection->idle->setSingleShot(true);
        connect(connection->idle, &QTimer::timeout, this,
                [this, connection] { HangUp(connection, "error idle for too long\n"); });
        connection->idle->start(idleLimitMs_);
        connections_.push_back(connection);
    }
}

void SimControlServer::ReadFrom(Connection* connection) {
    char chunk[4096];
    const ssize_t n = recv(connection->fd, chunk, sizeof chunk, 0);
    if (n < 0 && (errno == EAGAIN || errno == EINTR))
        return;
    if (n <= 0) {
        Drop(connection);
        return;
    }
    connection->idle->start(idleLimitMs_);
    connection->input.append(chunk, n);
    for (;;) {
        const qsizetype end = connection->input.indexOf('\n');
        if (end < 0 || end + 1 > kMaxLine)
            break;
        const QByteArray line = connection->input.left(end);
        connection->input.remove(0, end + 1);
        // The action reaches the window's handlers, which may run the event
        // loop: the connection is looked up again afterwards.
        const QString reply = mouse_.Execute(QString::fromUtf8(line).trimmed());
        if (std::find(connections_.begin(), connections_.end(), connection) == connections_.end())
            return;
        if (!Send(connection, reply.toUtf8() + '\n'))
            return;
    }
    if (connection->input.size() >= kMaxLine)
        HangUp(connection, "error line too long\n");
}

bool SimControlServer::Send(Connection* connection, const QByteArray& bytes) {
    connection->output += bytes;
    if (connection->output.size() > kMaxOutput) {
        Drop(connection);
        return false;
    }
    return Flush(connection);
}

bool SimControlServer::Flush(Connection* connection) {
    while (!connection->output.isEmpty()) {
        const ssize_t n = send(connection->fd, connection->output.constData(),
                               static_cast<size_t>(connection->output.size()), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN) {
            if (!connection->writer) {
                connection->writer =
                    new QSocketNotifier(connection->fd, QSocketNotifier::Write, this);
                connect(connection->writer, &QSocketNotifier::activated, this,
                        [this, connection] { Flush(connection); });
            }
            connection->writer->setEnabled(true);
            return !connection->closing;
        }
        if (n <= 0) {
            Drop(connection);
            return false;
        }
        connection->output.remove(0, n);
    }
    if (connection->writer)
        connection->writer->setEnabled(false);
    if (connection->closing) {
        Drop(connection);
        return false;
    }
    return true;
}

void SimControlServer::HangUp(Connection* connection, const QByteArray& lastLine) {
    connection->closing = true;
    connection->reader->setEnabled(false);
    connection->idle->stop();
    Send(connection, lastLine);
}

void SimControlServer::Drop(Connection* connection) {
    const auto at = std::find(connections_.begin(), connections_.end(), connection);
    if (at == connections_.end())
        return;
    connections_.erase(at);
    // The notifiers may be the ones whose signal runs now: they go once it
    // has returned.
    for (QObject* part :
         {static_cast<QObject*>(connection->reader), static_cast<QObject*>(connection->writer),
          static_cast<QObject*>(connection->idle)}) {
        if (!part)
            continue;
        if (auto* notifier = qobject_cast<QSocketNotifier*>(part))
            notifier->setEnabled(false);
        part->disconnect(this);
        part->deleteLater();
    }
    connection->idle->stop();
    close(connection->fd);
    delete connection;
}

} // namespace halvorn
