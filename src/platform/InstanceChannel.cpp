#include "platform/InstanceChannel.h"

#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace halvorn {

namespace {

QString SystemText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Fills `address` with `path`; false when the path does not fit.
bool MakeAddress(const QString& path, sockaddr_un& address) {
    const QByteArray encoded = QFile::encodeName(path);
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (encoded.isEmpty() || encoded.size() >= static_cast<qsizetype>(sizeof address.sun_path)) {
        return false;
    }
    std::memcpy(address.sun_path, encoded.constData(), static_cast<size_t>(encoded.size()));
    return true;
}

bool PeerCredentials(int fd, ucred& credentials) {
    socklen_t length = sizeof credentials;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 &&
           length == sizeof credentials;
}

// A peer that says nothing is dropped after this long, so a stuck client
// cannot hold the listener's resources.
constexpr int kIdleConnectionMs = 2000;

} // namespace

void EncodeInstanceMessage(InstanceMessage message, unsigned char (&bytes)[kInstanceMessageSize]) {
    const auto code = static_cast<uint16_t>(message);
    bytes[0] = static_cast<unsigned char>(code & 0xFF);
    bytes[1] = static_cast<unsigned char>(code >> 8);
    bytes[2] = static_cast<unsigned char>(kInstanceTagW & 0xFF);
    bytes[3] = static_cast<unsigned char>(kInstanceTagW >> 8);
    for (int i = 0; i < 4; ++i) {
        bytes[4 + i] = static_cast<unsigned char>((kInstanceTagL >> (8 * i)) & 0xFF);
    }
}

bool DecodeInstanceMessage(const unsigned char (&bytes)[kInstanceMessageSize],
                           InstanceMessage& message) {
    const uint16_t code = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
    const uint16_t tagW = static_cast<uint16_t>(bytes[2] | (bytes[3] << 8));
    uint32_t tagL = 0;
    for (int i = 0; i < 4; ++i) {
        tagL |= static_cast<uint32_t>(bytes[4 + i]) << (8 * i);
    }
    if (tagW != kInstanceTagW || tagL != kInstanceTagL) {
        return false;
    }
    if (code != static_cast<uint16_t>(InstanceMessage::End) &&
        code != static_cast<uint16_t>(InstanceMessage::Show)) {
        return false;
    }
    message = static_cast<InstanceMessage>(code);
    return true;
}

QString InstanceSocketPath(const QString& runtimeFolder) {
    return runtimeFolder + QString::fromLatin1("halvorn-mouse.socket");
}

struct InstanceServer::Connection {
    int fd = -1;
    QSocketNotifier* notifier = nullptr;
    QTimer* idle = nullptr;
    unsigned char bytes[kInstanceMessageSize] = {};
    int received = 0;
};

InstanceServer::InstanceServer(QObject* parent)
    : QObject(parent) {}

InstanceServer::~InstanceServer() {
    // Notifiers and timers are children and go with this object.
    for (Connection* connection : connections_) {
        close(connection->fd);
        delete connection;
    }
    if (fd_ >= 0) {
        close(fd_);
        unlink(QFile::encodeName(path_).constData());
    }
}

bool InstanceServer::Listen(const QString& path) {
    sockaddr_un address{};
    if (!MakeAddress(path, address)) {
        error_ = QStringLiteral("socket path too long: %1").arg(path);
        return false;
    }
    // Only the lock holder gets here, so a socket at the path is a leftover
    // of an instance that crashed. Anything that is not a socket is left
    // alone and makes the listen fail.
    struct stat st {};
    if (lstat(address.sun_path, &st) == 0 && S_ISSOCK(st.st_mode)) {
        unlink(address.sun_path);
    }
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        error_ = SystemText(errno);
        return false;
    }
    // The folder is private already; the mode keeps the socket private even
    // when the folder is not.
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        chmod(address.sun_path, 0600) != 0 || listen(fd, 8) != 0) {
        error_ = SystemText(errno);
        close(fd);
        return false;
    }
    fd_ = fd;
    path_ = path;
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { Accept(); });
    return true;
}

void InstanceServer::Accept() {
    for (;;) {
        const int fd = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            return; // EAGAIN: nothing more pending; other errors: try next time
        }
        ucred credentials{};
        if (!PeerCredentials(fd, credentials) || credentials.uid != getuid()) {
            ++rejectedPeers_;
            close(fd);
            continue;
        }
        auto* connection = new Connection;
        connection->fd = fd;
        connection->notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connection->idle = new QTimer(this);
        connection->idle->setSingleShot(true);
        connect(connection->notifier, &QSocketNotifier::activated, this,
                [this, connection] { ReadFrom(connection); });
        connect(connection->idle, &QTimer::timeout, this, [this, connection] { Drop(connection); });
        connection->idle->start(kIdleConnectionMs);
        connections_.push_back(connection);
    }
}

void InstanceServer::ReadFrom(Connection* connection) {
    const ssize_t n = read(connection->fd, connection->bytes + connection->received,
                           static_cast<size_t>(kInstanceMessageSize - connection->received));
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
        return;
    }
    if (n <= 0) {
        Drop(connection);
        return;
    }
    connection->received += static_cast<int>(n);
    if (connection->received < kInstanceMessageSize) {
        return;
    }
    InstanceMessage message{};
    const bool valid = DecodeInstanceMessage(connection->bytes, message);
    // Hang up first: the sender waits for it, and the end message may take
    // this process down before control returns here.
    Drop(connection);
    if (valid) {
        Q_EMIT MessageReceived(message);
    }
}

void InstanceServer::Drop(Connection* connection) {
    connection->notifier->setEnabled(false);
    connection->notifier->deleteLater();
    connection->idle->stop();
    connection->idle->deleteLater();
    close(connection->fd);
    std::erase(connections_, connection);
    delete connection;
}

InstanceClient::~InstanceClient() {
    if (fd_ >= 0) {
        close(fd_);
    }
}

bool InstanceClient::Connect(const QString& path) {
    sockaddr_un address{};
    if (!MakeAddress(path, address)) {
        return false;
    }
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) {
        return false;
    }
    // Writes never block for long: the listener reads eight bytes.
    timeval limit{1, 0};
    setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    ucred credentials{};
    if (connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        !PeerCredentials(fd_, credentials) || credentials.uid != getuid()) {
        close(fd_);
        fd_ = -1;
        return false;
    }
    peerPid_ = credentials.pid;
    return true;
}

bool InstanceClient::Send(InstanceMessage message) {
    if (fd_ < 0) {
        return false;
    }
    unsigned char bytes[kInstanceMessageSize];
    EncodeInstanceMessage(message, bytes);
    ssize_t n = 0;
    do {
        n = send(fd_, bytes, sizeof bytes, MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    return n == static_cast<ssize_t>(sizeof bytes);
}

bool InstanceClient::WaitForHangUp(int timeoutMs) {
    if (fd_ < 0) {
        return false;
    }
    pollfd entry{fd_, POLLIN, 0};
    if (poll(&entry, 1, timeoutMs) <= 0) {
        return false;
    }
    char byte = 0;
    return recv(fd_, &byte, 1, MSG_DONTWAIT) <= 0;
}

} // namespace halvorn
