/*
 * Implements both ends of the instance channel: the 8-byte message codec, a server driven by the
 * Qt event loop, and a blocking client. The server owns a non-blocking listening socket, watched
 * by one notifier that SetPaused destroys and rebuilds, plus a list of heap-allocated Connections,
 * each with its own read notifier and idle timer. A connection first collects the fixed message in
 * ReadFrom. A command then goes through ReadCommand, which reads a 4-byte length and a JSON word
 * list and emits CommandReceived with a fresh id. Answer later finds the connection by that id,
 * writes the reply and drops it; apart from the destructor, only Drop frees a connection.
 */
#include "platform/InstanceChannel.h"

#include "platform/UnixSocket.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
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

// SO_PEERCRED yields the other end's pid, uid and gid. The length check rejects a reply that
// filled less than the whole struct. The server and the client both compare the uid with getuid().
bool PeerCredentials(int fd, ucred& credentials) {
    socklen_t length = sizeof credentials;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 &&
           length == sizeof credentials;
}

// A peer that says nothing is dropped after this long, so a stuck client
// cannot hold the listener's resources.
constexpr int kIdleConnectionMs = 2000;

} // namespace

// Every field is written low byte first: Show, 0x0471, becomes bytes[0] = 0x71 and bytes[1] =
// 0x04, followed by the two tags in the same order.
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

// The tags are checked before the code, and `message` is written only when both checks pass, so on
// false it keeps whatever the caller put there.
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
        code != static_cast<uint16_t>(InstanceMessage::Show) &&
        code != static_cast<uint16_t>(InstanceMessage::Command)) {
        return false;
    }
    message = static_cast<InstanceMessage>(code);
    return true;
}

// Plain concatenation, so `runtimeFolder` must already end with a separator.
QString InstanceSocketPath(const QString& runtimeFolder) {
    return runtimeFolder + QString::fromLatin1("halvorn-mouse.socket");
}

// Owned through connections_. `received` counts the bytes of the 8-byte header read so far, and
// commandLength stays -1 until the length field is complete. An id of 0 means no command is
// pending, since nextCommand_ starts at 1.
struct InstanceServer::Connection {
    int fd = -1;
    QSocketNotifier* notifier = nullptr;
    QTimer* idle = nullptr;
    unsigned char bytes[kInstanceMessageSize] = {};
    int received = 0;
    // A command message: its length field and words, then the id it was
    // handed out under while its answer is awaited.
    QByteArray command;
    qint64 commandLength = -1;
    quint64 id = 0;
};

InstanceServer::InstanceServer(QObject* parent)
    : QObject(parent) {}

// Connections are closed here directly rather than through Drop. The socket file is unlinked only
// while this object still holds the listening socket, so after TakeSocket the file stays for
// whoever adopts it.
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
    if (!MakeUnixSocketAddress(path, address)) {
        error_ = QStringLiteral("socket path too long: %1").arg(path);
        return false;
    }
    // Only the lock holder gets here, so a socket at the path is a leftover
    // of an instance that crashed. Anything that is not a socket is left
    // alone and makes the listen fail.
    struct stat st {};
    // lstat does not follow a symlink at the path, so only a real socket file is removed.
    if (lstat(address.sun_path, &st) == 0 && S_ISSOCK(st.st_mode)) {
        unlink(address.sun_path);
    }
    // Non-blocking, so that Accept can drain the queue until accept4 fails with EAGAIN.
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        error_ = SystemErrorText(errno);
        return false;
    }
    // The folder is private already; the mode keeps the socket private even
    // when the folder is not.
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        chmod(address.sun_path, 0600) != 0 || listen(fd, 8) != 0) {
        // Because of short-circuiting, errno comes from whichever of bind, chmod or listen failed
        // first.
        error_ = SystemErrorText(errno);
        close(fd);
        return false;
    }
    fd_ = fd;
    path_ = path;
    // Unpausing creates the notifier that calls Accept.
    SetPaused(false);
    return true;
}

// Takes ownership of `fd` without checking it; the destructor will close it and unlink `path`.
void InstanceServer::Adopt(const QString& path, int fd) {
    fd_ = fd;
    path_ = path;
    SetPaused(false);
}

// Pausing first deletes the notifier, so nothing in this object still watches a descriptor that
// now belongs to someone else.
int InstanceServer::TakeSocket() {
    SetPaused(true);
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

// One notifier wake-up takes in every pending peer. A peer of another uid is counted and closed.
// Each accepted peer gets a read notifier and a single-shot timer that drops it if it stays idle
// for 2000 ms. The lambdas hold the raw Connection pointer, which stays valid until Drop.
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
    // Once a command header is complete, every later wake-up goes to ReadCommand.
    if (connection->received == kInstanceMessageSize) {
        ReadCommand(connection);
        return;
    }
    const ssize_t n = read(connection->fd, connection->bytes + connection->received,
                           static_cast<size_t>(kInstanceMessageSize - connection->received));
    // EAGAIN or EINTR means nothing to read yet. A result of 0 is a hang-up, and any other error
    // also drops the connection.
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
    // An invalid message is dropped as well; only a valid End or Show is emitted.
    InstanceMessage message{};
    const bool valid = DecodeInstanceMessage(connection->bytes, message);
    if (valid && message == InstanceMessage::Command) {
        ReadCommand(connection);
        return;
    }
    // Hang up first: the sender waits for it, and the end message may take
    // this process down before control returns here.
    Drop(connection);
    // `connection` is already freed here; only `message` is used.
    if (valid) {
        Q_EMIT MessageReceived(message);
    }
}

void InstanceServer::ReadCommand(Connection* connection) {
    // While the answer is pending, any stray byte is read and ignored; only end-of-file or a real
    // error matters.
    if (connection->id != 0) {
        // Waiting for our answer: the sender has nothing more to say; a
        // hang-up ends the wait (the answer then goes nowhere).
        char byte = 0;
        const ssize_t n = read(connection->fd, &byte, 1);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
            Drop(connection);
        }
        return;
    }
    // Until the length is known, this asks for what remains of its 4 bytes; after that, for the
    // rest of the payload. Example: with commandLength 10 and 6 bytes held, up to 4 bytes are
    // read.
    const qint64 wanted = connection->commandLength < 0
                              ? 4 - connection->command.size()
                              : connection->commandLength - connection->command.size();
    QByteArray chunk(static_cast<qsizetype>(std::max<qint64>(wanted, 0)), Qt::Uninitialized);
    const ssize_t n = wanted > 0 ? read(connection->fd, chunk.data(), size_t(chunk.size())) : 0;
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
        return;
    }
    if (n <= 0 && wanted > 0) {
        Drop(connection);
        return;
    }
    connection->command.append(chunk.constData(), qsizetype(n));
    if (connection->commandLength < 0) {
        if (connection->command.size() < 4) {
            return;
        }
        const auto* b = reinterpret_cast<const unsigned char*>(connection->command.constData());
        // Little-endian; the bytes 10 00 00 00 give 16. A length of 0 leads to parsing an empty
        // buffer, which is not an array, so the connection is dropped.
        connection->commandLength =
            qint64(b[0]) | (qint64(b[1]) << 8) | (qint64(b[2]) << 16) | (qint64(b[3]) << 24);
        connection->command.clear();
        // The limit is checked before any payload is collected, so a huge length costs nothing.
        if (connection->commandLength > kInstanceCommandLimit) {
            Drop(connection);
            return;
        }
    }
    if (connection->command.size() < connection->commandLength) {
        return;
    }
    // A document that is not an array yields an empty array, so it fails through the `valid` flag.
    // Every element must be a string, and an empty list is refused too.
    const QJsonDocument document = QJsonDocument::fromJson(connection->command);
    QStringList words;
    bool valid = document.isArray();
    for (const QJsonValue& word : document.array()) {
        valid = valid && word.isString();
        words << word.toString();
    }
    if (!valid || words.isEmpty()) {
        Drop(connection);
        return;
    }
    // The answer may take a while (an upload): no idle limit from here on.
    connection->idle->stop();
    connection->command.clear();
    connection->id = nextCommand_++;
    Q_EMIT CommandReceived(connection->id, words);
}

// Deleting a null notifier_ does nothing, so this runs the same whether or not one existed.
void InstanceServer::SetPaused(bool paused) {
    // The notifier is made anew on resuming: it belongs to the event loop
    // that runs then, which need not be the one the socket was made under.
    delete notifier_;
    notifier_ = nullptr;
    if (paused || fd_ < 0) {
        return;
    }
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { Accept(); });
}

// The search is linear by id. A peer that hung up was already removed by Drop, so its answer is
// simply skipped. On the wire this is a status byte, a 4-byte little-endian length and the UTF-8
// text cut to the limit in bytes; status 0 with "ok" gives 00 02 00 00 00 6F 6B.
void InstanceServer::Answer(quint64 id, int status, const QString& text) {
    const auto it = std::find_if(connections_.begin(), connections_.end(),
                                 [id](const Connection* c) { return c->id == id; });
    if (it == connections_.end()) {
        return;
    }
    Connection* connection = *it;
    const QByteArray utf8 = text.toUtf8().left(kInstanceCommandLimit);
    QByteArray answer;
    answer.append(char(status & 0xFF));
    for (int i = 0; i < 4; ++i) {
        answer.append(char((utf8.size() >> (8 * i)) & 0xFF));
    }
    answer.append(utf8);
    // A short answer to a waiting peer; a peer that does not read within
    // the limit loses it.
    qsizetype sent = 0;
    while (sent < answer.size()) {
        const ssize_t n = send(connection->fd, answer.constData() + sent,
                               size_t(answer.size() - sent), MSG_NOSIGNAL);
        if (n > 0) {
            sent += n;
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // On EAGAIN this waits up to one second for room each time the buffer fills, blocking this
        // thread's event loop meanwhile. Any other failure, or a timeout, abandons the rest, and
        // the connection is dropped either way.
        pollfd entry{connection->fd, POLLOUT, 0};
        if (n < 0 && errno == EAGAIN && poll(&entry, 1, 1000) > 0) {
            continue;
        }
        break;
    }
    Drop(connection);
}

// Drop is usually called from inside this connection's own notifier or timer signal. So both are
// disabled now and deleted later by the event loop rather than at once.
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

// The socket stays blocking, and SO_SNDTIMEO bounds each send to one second. After connecting, the
// listener's uid is checked and its pid kept. On failure fd_ goes back to -1, so Send and Command
// return false.
bool InstanceClient::Connect(const QString& path) {
    sockaddr_un address{};
    if (!MakeUnixSocketAddress(path, address)) {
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

// Retries only EINTR, and succeeds only when all 8 bytes go out in one send.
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

// The frame is the 8-byte header, a 4-byte little-endian length and the compact JSON. For
// ["status"] the payload is 10 bytes, so the length bytes are 0A 00 00 00. The answer is then
// gathered until its 5-byte header and the declared text are all present.
bool InstanceClient::Command(const QStringList& words, int timeoutMs, int& status, QString& text) {
    if (fd_ < 0) {
        return false;
    }
    const QByteArray payload =
        QJsonDocument(QJsonArray::fromStringList(words)).toJson(QJsonDocument::Compact);
    if (payload.size() > kInstanceCommandLimit) {
        return false;
    }
    unsigned char header[kInstanceMessageSize];
    EncodeInstanceMessage(InstanceMessage::Command, header);
    QByteArray message(reinterpret_cast<const char*>(header), kInstanceMessageSize);
    for (int i = 0; i < 4; ++i) {
        message.append(char((payload.size() >> (8 * i)) & 0xFF));
    }
    message.append(payload);
    qsizetype sent = 0;
    while (sent < message.size()) {
        const ssize_t n =
            send(fd_, message.constData() + sent, size_t(message.size() - sent), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        sent += n;
    }
    QByteArray answer;
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        if (answer.size() >= 5) {
            const auto* b = reinterpret_cast<const unsigned char*>(answer.constData());
            const qint64 length =
                qint64(b[1]) | (qint64(b[2]) << 8) | (qint64(b[3]) << 16) | (qint64(b[4]) << 24);
            if (length > kInstanceCommandLimit) {
                return false;
            }
            if (answer.size() >= 5 + length) {
                status = b[0];
                text = QString::fromUtf8(answer.mid(5, qsizetype(length)));
                return true;
            }
        }
        pollfd entry{fd_, POLLIN, 0};
        // Each poll gets only the time left on the one deadline, so timeoutMs bounds the whole
        // wait rather than each poll.
        const int ready = poll(&entry, 1, int(std::max<qint64>(deadline.remainingTime(), 0)));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            return false;
        }
        char buffer[4096];
        const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        answer.append(buffer, qsizetype(n));
    }
}

// A hang-up makes the socket readable, and recv then returns 0 or an error. An actual data byte
// counts as no hang-up, and MSG_DONTWAIT keeps a spurious wake-up from blocking.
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
