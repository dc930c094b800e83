/*
 * Speaks the i3 IPC framing over two Unix stream sockets held by SwayIpc. requests_ carries
 * synchronous request and reply: a request writes one frame and reads back one whole frame under a
 * single deadline, polling a non-blocking socket, and bytes past that frame stay in
 * requestBuffer_. Any transport failure closes that connection, so a stray reply cannot pair with
 * a later request. Subscribe opens events_, reads the subscription's reply synchronously, then
 * hands the socket to a QSocketNotifier; each activation drains it into eventBuffer_ and emits
 * Event once per whole frame. Subscribe reuses the path given to Connect, or the environment's
 * when Connect never ran.
 */
#include "desktop/SwayIpc.h"

#include "platform/UnixSocket.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonParseError>
#include <QPointer>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace halvorn {

namespace {

constexpr char kMagic[] = "i3-ipc";
constexpr qsizetype kMagicSize = 6;
// The header is 14 bytes: the 6 magic bytes, then a 4-byte payload length and a 4-byte type.
constexpr qsizetype kHeaderSize = kMagicSize + 8;

// The protocol uses the host's byte order for its two numbers.
quint32 ReadNative(const char* bytes) {
    quint32 value = 0;
    // memcpy reads from any alignment, which a buffer offset of 6 or 10 needs.
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

// Waits until the descriptor is ready for `events` or the deadline passes;
// false on time-out.
bool WaitFor(int fd, short events, QDeadlineTimer deadline) {
    for (;;) {
        pollfd entry{fd, events, 0};
        const qint64 left = deadline.remainingTime();
        // A deadline that never expires has a negative remaining time, so poll waits without
        // limit; a zero deadline polls once and returns at once. A poll error other than EINTR
        // reads as a time-out.
        const int n = poll(&entry, 1, left < 0 ? -1 : static_cast<int>(left));
        if (n < 0 && errno == EINTR)
            continue;
        return n > 0;
    }
}

enum class Received { Bytes, Closed, Late };

// Appends what the socket holds to buffer, waiting for the first byte until
// the deadline.
Received ReceiveSome(int fd, QByteArray& buffer, QDeadlineTimer deadline) {
    // At most 16 KiB per call, so Bytes does not mean the socket is empty; ReadEvents loops until
    // it is.
    char chunk[16384];
    for (;;) {
        const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
        if (n > 0) {
            buffer.append(chunk, n);
            return Received::Bytes;
        }
        // Zero is an orderly shutdown by the compositor; any error other than EINTR or EAGAIN is
        // treated the same way.
        if (n == 0)
            return Received::Closed;
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return Received::Closed;
        // With the zero deadline that ReadEvents passes, an empty socket returns Late at once
        // instead of waiting.
        if (deadline.hasExpired() || !WaitFor(fd, POLLIN, deadline))
            return Received::Late;
    }
}

// Writes all of bytes before the deadline; false when the peer is gone or
// does not take them in time.
bool SendAll(int fd, const QByteArray& bytes, QDeadlineTimer deadline, QString* error) {
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL keeps a vanished peer from raising SIGPIPE; the failure comes back as an
        // error instead.
        const ssize_t n = send(fd, bytes.constData() + sent,
                               static_cast<size_t>(bytes.size() - sent), MSG_NOSIGNAL);
        if (n > 0) {
            sent += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && !deadline.hasExpired() &&
            WaitFor(fd, POLLOUT, deadline))
            continue;
        *error = n < 0 && errno != EAGAIN && errno != EWOULDBLOCK
                     ? QStringLiteral("the compositor closed the IPC connection")
                     : QStringLiteral("the compositor did not take the request in time");
        return false;
    }
    return true;
}

// Waits on one socket until a whole frame is buffered or the deadline passes.
bool ReadFrame(int fd, QByteArray& buffer, QDeadlineTimer deadline, quint32* type,
               QByteArray* payload, QString* error) {
    for (;;) {
        bool bad = false;
        // The buffer is tried before reading, so a frame that arrived in an earlier read is
        // returned without waiting on the socket.
        if (SwayIpc::TakeFrame(buffer, type, payload, &bad))
            return true;
        if (bad) {
            *error = QStringLiteral("the compositor's reply is not an IPC message");
            return false;
        }
        switch (ReceiveSome(fd, buffer, deadline)) {
        case Received::Bytes:
            break;
        case Received::Closed:
            *error = QStringLiteral("the compositor closed the IPC connection");
            return false;
        case Received::Late:
            *error = QStringLiteral("the compositor did not answer in time");
            return false;
        }
    }
}

// A non-blocking connection to the socket at path, or -1 with *error. A
// listener whose queue is full is waited for until the time-out, not longer.
int ConnectSocket(const QString& path, int timeoutMs, QString* error) {
    if (path.isEmpty()) {
        *error = QStringLiteral("no IPC socket is named (SWAYSOCK is not set)");
        return -1;
    }
    sockaddr_un address{};
    if (!MakeUnixSocketAddress(path, address)) {
        *error = QStringLiteral("cannot connect to %1: the path is too long").arg(path);
        return -1;
    }
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *error = QStringLiteral("cannot connect to %1: %2").arg(path, SystemErrorText(errno));
        return -1;
    }
    // A Unix socket's connect waits for room in the listener's queue for at
    // most the send time-out.
    const int limitMs = std::max(timeoutMs, 1);
    // Example: timeoutMs 1500 gives {1 s, 500000 µs}. A limit of 0 would make connect wait without
    // end, which is why at least 1 ms is used.
    const timeval limit{limitMs / 1000, (limitMs % 1000) * 1000};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    int result = 0;
    do {
        result = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        *error = QStringLiteral("cannot connect to %1: %2").arg(path, SystemErrorText(errno));
        close(fd);
        return -1;
    }
    const timeval none{0, 0};
    // The send limit is lifted again: SendAll bounds its own waits with deadlines, and the
    // O_NONBLOCK flag makes send and recv return EAGAIN, which WaitFor then waits out.
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &none, sizeof none);
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    return fd;
}

} // namespace

SwayIpc::SwayIpc(QObject* parent)
    : QObject(parent) {}

SwayIpc::~SwayIpc() {
    // Quietly: a destructor must not emit EventsLost into half-gone owners.
    CloseEvents();
    CloseRequests();
}

void SwayIpc::CloseRequests() {
    if (requests_ >= 0)
        close(requests_);
    requests_ = -1;
    // Leftover bytes belong to the old stream and must not be read as the start of the next
    // connection's reply.
    requestBuffer_.clear();
}

void SwayIpc::CloseEvents() {
    // The notifier goes before the descriptor is closed, so it never watches a closed or reused
    // number.
    delete eventNotifier_;
    eventNotifier_ = nullptr;
    if (events_ >= 0)
        close(events_);
    events_ = -1;
}

QString SwayIpc::SocketPath() {
    QString path = qEnvironmentVariable("SWAYSOCK");
    if (path.isEmpty())
        path = qEnvironmentVariable("I3SOCK");
    return path;
}

bool SwayIpc::Connect(const QString& path, int timeoutMs) {
    // Kept so that Subscribe connects to the same socket.
    path_ = path;
    error_.clear();
    CloseRequests();
    requests_ = ConnectSocket(path, timeoutMs, &error_);
    return requests_ >= 0;
}

bool SwayIpc::IsConnected() const {
    if (requests_ < 0)
        return false;
    // A compositor that went away (sway restarted) leaves a connection that
    // has hung up: it counts as none, so the caller connects anew.
    pollfd entry{requests_, POLLRDHUP, 0};
    // POLLHUP and POLLERR are reported without being asked for; a poll that reports nothing (0)
    // means the connection is still up.
    return poll(&entry, 1, 0) == 0 || !(entry.revents & (POLLRDHUP | POLLHUP | POLLERR));
}

QByteArray SwayIpc::Frame(quint32 type, const QByteArray& payload) {
    QByteArray frame(kMagic, kMagicSize);
    // Length and type are written in the host's order, matching ReadNative. Example: type 0 with
    // payload "exit" gives 6 + 4 + 4 + 4 = 18 bytes.
    const auto length = static_cast<quint32>(payload.size());
    frame.append(reinterpret_cast<const char*>(&length), sizeof length);
    frame.append(reinterpret_cast<const char*>(&type), sizeof type);
    frame.append(payload);
    return frame;
}

bool SwayIpc::TakeFrame(QByteArray& buffer, quint32* type, QByteArray* payload, bool* bad) {
    *bad = false;
    // Only as many magic bytes as have arrived are compared, so a buffer holding just "i3-" waits
    // for more instead of being bad; an empty buffer compares nothing and waits.
    const qsizetype known = std::min(buffer.size(), kMagicSize);
    if (std::memcmp(buffer.constData(), kMagic, static_cast<size_t>(known)) != 0) {
        *bad = true;
        return false;
    }
    if (buffer.size() < kHeaderSize)
        return false;
    const quint32 length = ReadNative(buffer.constData() + kMagicSize);
    // The limit keeps a garbled length from making the buffer grow without end while waiting for a
    // payload that never comes.
    if (static_cast<qint64>(length) > kMaxPayload) {
        *bad = true;
        return false;
    }
    if (buffer.size() < kHeaderSize + static_cast<qsizetype>(length))
        return false;
    *type = ReadNative(buffer.constData() + kMagicSize + 4);
    *payload = buffer.mid(kHeaderSize, length);
    // Any bytes of a following frame stay at the front for the next call.
    buffer.remove(0, kHeaderSize + length);
    return true;
}

std::optional<QJsonDocument> SwayIpc::Request(SwayMessage type, const QByteArray& payload,
                                              int timeoutMs) {
    error_.clear();
    if (requests_ < 0) {
        error_ = QStringLiteral("not connected to the compositor's IPC socket");
        return std::nullopt;
    }
    // One deadline covers both the send and the reply, so timeoutMs bounds the whole round trip.
    const QDeadlineTimer deadline(timeoutMs);
    quint32 replyType = 0;
    QByteArray reply;
    if (!SendAll(requests_, Frame(static_cast<quint32>(type), payload), deadline, &error_) ||
        !ReadFrame(requests_, requestBuffer_, deadline, &replyType, &reply, &error_)) {
        // A late reply would pair with the next request: start over instead.
        CloseRequests();
        return std::nullopt;
    }
    if (replyType != static_cast<quint32>(type)) {
        error_ = QStringLiteral("the compositor answered another request (type %1)").arg(replyType);
        CloseRequests();
        return std::nullopt;
    }
    QJsonParseError parseError{};
    QJsonDocument document = QJsonDocument::fromJson(reply, &parseError);
    // The connection stays open: the frame was taken whole, so the stream is still in step.
    if (parseError.error != QJsonParseError::NoError) {
        error_ =
            QStringLiteral("the compositor's reply is not JSON: %1").arg(parseError.errorString());
        return std::nullopt;
    }
    return document;
}

bool SwayIpc::RunCommand(const QString& command, int timeoutMs) {
    // The commands go as a UTF-8 payload; sway answers with one result object per command, so "a;
    // b" gives two.
    const std::optional<QJsonDocument> reply =
        Request(SwayMessage::RunCommand, command.toUtf8(), timeoutMs);
    if (!reply)
        return false;
    if (!reply->isArray()) {
        error_ = QStringLiteral("the compositor's reply to a command is not a list");
        return false;
    }
    const QJsonArray results = reply->array();
    if (results.isEmpty()) {
        error_ = QStringLiteral("the compositor ran no command");
        return false;
    }
    for (const QJsonValue& result : results) {
        const QJsonObject object = result.toObject();
        // An entry that is not an object reads as an empty one, so it counts as a failure; the
        // first failure ends the check.
        if (!object.value(QLatin1String("success")).toBool()) {
            error_ = object.value(QLatin1String("error")).toString();
            if (error_.isEmpty())
                error_ = QStringLiteral("the compositor refused the command");
            return false;
        }
    }
    return true;
}

bool SwayIpc::Subscribe(const QStringList& events, int timeoutMs) {
    error_.clear();
    // Calling again drops the earlier subscription's connection and its unread bytes.
    eventBuffer_.clear();
    CloseEvents();
    // The reply is read here, before the event loop watches the connection.
    events_ = ConnectSocket(path_.isEmpty() ? SocketPath() : path_, timeoutMs, &error_);
    if (events_ < 0)
        return false;
    const QByteArray payload =
        QJsonDocument(QJsonArray::fromStringList(events)).toJson(QJsonDocument::Compact);
    const QDeadlineTimer deadline(timeoutMs);
    quint32 type = 0;
    QByteArray reply;
    if (!SendAll(events_, Frame(static_cast<quint32>(SwayMessage::Subscribe), payload), deadline,
                 &error_)) {
        CloseEvents();
        return false;
    }
    if (!ReadFrame(events_, eventBuffer_, deadline, &type, &reply, &error_)) {
        CloseEvents();
        return false;
    }
    // A reply that is not JSON gives an empty object, whose missing "success" counts as a refusal.
    const QJsonObject answer = QJsonDocument::fromJson(reply).object();
    if (type != static_cast<quint32>(SwayMessage::Subscribe) ||
        !answer.value(QLatin1String("success")).toBool()) {
        error_ = QStringLiteral("the compositor refused the subscription");
        CloseEvents();
        return false;
    }
    // Parented to this and also deleted in CloseEvents, so it never outlives the descriptor it
    // watches.
    eventNotifier_ = new QSocketNotifier(events_, QSocketNotifier::Read, this);
    connect(eventNotifier_, &QSocketNotifier::activated, this, &SwayIpc::ReadEvents);
    // Events that came in the same read as the reply would otherwise wait for
    // the next one.
    if (!eventBuffer_.isEmpty())
        QMetaObject::invokeMethod(this, &SwayIpc::ReadEvents, Qt::QueuedConnection);
    return true;
}

void SwayIpc::ReadEvents() {
    if (events_ < 0)
        return;
    bool lost = false;
    for (;;) {
        // Drains without waiting: the loop ends on Late once the socket is empty, or on Closed.
        const Received received = ReceiveSome(events_, eventBuffer_, QDeadlineTimer(0));
        if (received != Received::Bytes) {
            lost = received == Received::Closed;
            break;
        }
    }
    // A slot connected to Event may delete this object, or close or reopen events, so each emit is
    // followed by a check.
    const QPointer<SwayIpc> alive(this);
    for (;;) {
        quint32 type = 0;
        QByteArray payload;
        bool bad = false;
        if (!TakeFrame(eventBuffer_, &type, &payload, &bad)) {
            if (bad) {
                error_ = QStringLiteral("the compositor sent bytes that are not an IPC event");
                eventBuffer_.clear();
                lost = true;
            }
            break;
        }
        const QJsonDocument document = QJsonDocument::fromJson(payload);
        // Payloads that are not JSON objects are dropped without a signal.
        if (document.isObject())
            Q_EMIT Event(type, document.object());
        if (!alive || events_ < 0)
            return;
    }
    // EventsLost comes only after every whole frame that arrived before the close has been
    // emitted.
    if (lost) {
        CloseEvents();
        Q_EMIT EventsLost();
    }
}

} // namespace halvorn
