#include "desktop/SwayIpc.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonParseError>
#include <QtEndian>

#include <cstring>

namespace halvorn {

namespace {

constexpr char kMagic[] = "i3-ipc";
constexpr qsizetype kMagicSize = 6;
constexpr qsizetype kHeaderSize = kMagicSize + 8;

// The protocol uses the host's byte order for its two numbers.
quint32 ReadNative(const char* bytes) {
    quint32 value = 0;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

// Waits on one socket until a whole frame is buffered or the deadline passes.
bool ReadFrame(QLocalSocket& socket, QByteArray& buffer, QDeadlineTimer deadline, quint32* type,
               QByteArray* payload, QString* error) {
    for (;;) {
        bool bad = false;
        if (SwayIpc::TakeFrame(buffer, type, payload, &bad))
            return true;
        if (bad) {
            *error = QStringLiteral("the compositor's reply is not an IPC message");
            socket.abort();
            return false;
        }
        if (socket.state() != QLocalSocket::ConnectedState) {
            *error = QStringLiteral("the compositor closed the IPC connection");
            return false;
        }
        const qint64 left = deadline.remainingTime();
        if (left == 0 || !socket.waitForReadyRead(static_cast<int>(left))) {
            if (socket.state() != QLocalSocket::ConnectedState)
                *error = QStringLiteral("the compositor closed the IPC connection");
            else
                *error = QStringLiteral("the compositor did not answer in time");
            return false;
        }
        buffer += socket.readAll();
    }
}

bool ConnectSocket(QLocalSocket& socket, const QString& path, int timeoutMs, QString* error) {
    if (path.isEmpty()) {
        *error = QStringLiteral("no IPC socket is named (SWAYSOCK is not set)");
        return false;
    }
    socket.abort();
    socket.connectToServer(path);
    if (!socket.waitForConnected(timeoutMs)) {
        *error = QStringLiteral("cannot connect to %1: %2").arg(path, socket.errorString());
        socket.abort();
        return false;
    }
    return true;
}

} // namespace

SwayIpc::SwayIpc(QObject* parent)
    : QObject(parent) {
    connect(&events_, &QLocalSocket::readyRead, this, &SwayIpc::ReadEvents);
    connect(&events_, &QLocalSocket::disconnected, this, &SwayIpc::EventsLost);
}

SwayIpc::~SwayIpc() {
    // Quietly: a destructor must not emit EventsLost into half-gone owners.
    events_.disconnect(this);
    events_.abort();
    requests_.abort();
}

QString SwayIpc::SocketPath() {
    QString path = qEnvironmentVariable("SWAYSOCK");
    if (path.isEmpty())
        path = qEnvironmentVariable("I3SOCK");
    return path;
}

bool SwayIpc::Connect(const QString& path, int timeoutMs) {
    path_ = path;
    error_.clear();
    requestBuffer_.clear();
    return ConnectSocket(requests_, path, timeoutMs, &error_);
}

bool SwayIpc::IsConnected() const {
    return requests_.state() == QLocalSocket::ConnectedState;
}

QByteArray SwayIpc::Frame(quint32 type, const QByteArray& payload) {
    QByteArray frame(kMagic, kMagicSize);
    const auto length = static_cast<quint32>(payload.size());
    frame.append(reinterpret_cast<const char*>(&length), sizeof length);
    frame.append(reinterpret_cast<const char*>(&type), sizeof type);
    frame.append(payload);
    return frame;
}

bool SwayIpc::TakeFrame(QByteArray& buffer, quint32* type, QByteArray* payload, bool* bad) {
    *bad = false;
    const qsizetype known = std::min(buffer.size(), kMagicSize);
    if (std::memcmp(buffer.constData(), kMagic, static_cast<size_t>(known)) != 0) {
        *bad = true;
        return false;
    }
    if (buffer.size() < kHeaderSize)
        return false;
    const quint32 length = ReadNative(buffer.constData() + kMagicSize);
    if (static_cast<qint64>(length) > kMaxPayload) {
        *bad = true;
        return false;
    }
    if (buffer.size() < kHeaderSize + static_cast<qsizetype>(length))
        return false;
    *type = ReadNative(buffer.constData() + kMagicSize + 4);
    *payload = buffer.mid(kHeaderSize, length);
    buffer.remove(0, kHeaderSize + length);
    return true;
}

std::optional<QJsonDocument> SwayIpc::Request(SwayMessage type, const QByteArray& payload,
                                              int timeoutMs) {
    error_.clear();
    if (!IsConnected()) {
        error_ = QStringLiteral("not connected to the compositor's IPC socket");
        return std::nullopt;
    }
    const QDeadlineTimer deadline(timeoutMs);
    requests_.write(Frame(static_cast<quint32>(type), payload));
    while (requests_.bytesToWrite() > 0) {
        const qint64 left = deadline.remainingTime();
        if (left == 0 || !requests_.waitForBytesWritten(static_cast<int>(left))) {
            error_ = QStringLiteral("the compositor did not take the request in time");
            requests_.abort();
            return std::nullopt;
        }
    }
    quint32 replyType = 0;
    QByteArray reply;
    if (!ReadFrame(requests_, requestBuffer_, deadline, &replyType, &reply, &error_)) {
        // A late reply would pair with the next request: start over instead.
        requests_.abort();
        requestBuffer_.clear();
        return std::nullopt;
    }
    if (replyType != static_cast<quint32>(type)) {
        error_ = QStringLiteral("the compositor answered another request (type %1)").arg(replyType);
        requests_.abort();
        requestBuffer_.clear();
        return std::nullopt;
    }
    QJsonParseError parseError{};
    QJsonDocument document = QJsonDocument::fromJson(reply, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        error_ =
            QStringLiteral("the compositor's reply is not JSON: %1").arg(parseError.errorString());
        return std::nullopt;
    }
    return document;
}

bool SwayIpc::RunCommand(const QString& command, int timeoutMs) {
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
    eventBuffer_.clear();
    // The reply is read here, before readyRead reaches ReadEvents.
    const QSignalBlocker blocker(&events_);
    if (!ConnectSocket(events_, path_.isEmpty() ? SocketPath() : path_, timeoutMs, &error_))
        return false;
    const QByteArray payload =
        QJsonDocument(QJsonArray::fromStringList(events)).toJson(QJsonDocument::Compact);
    const QDeadlineTimer deadline(timeoutMs);
    events_.write(Frame(static_cast<quint32>(SwayMessage::Subscribe), payload));
    if (!events_.waitForBytesWritten(static_cast<int>(deadline.remainingTime()))) {
        error_ = QStringLiteral("the compositor did not take the subscription in time");
        events_.abort();
        return false;
    }
    quint32 type = 0;
    QByteArray reply;
    if (!ReadFrame(events_, eventBuffer_, deadline, &type, &reply, &error_)) {
        events_.abort();
        return false;
    }
    const QJsonObject answer = QJsonDocument::fromJson(reply).object();
    if (type != static_cast<quint32>(SwayMessage::Subscribe) ||
        !answer.value(QLatin1String("success")).toBool()) {
        error_ = QStringLiteral("the compositor refused the subscription");
        events_.abort();
        return false;
    }
    // Events that came in the same read as the reply would otherwise wait for
    // the next one.
    if (!eventBuffer_.isEmpty())
        QMetaObject::invokeMethod(this, &SwayIpc::ReadEvents, Qt::QueuedConnection);
    return true;
}

void SwayIpc::ReadEvents() {
    eventBuffer_ += events_.readAll();
    for (;;) {
        quint32 type = 0;
        QByteArray payload;
        bool bad = false;
        if (!TakeFrame(eventBuffer_, &type, &payload, &bad)) {
            if (bad) {
                error_ = QStringLiteral("the compositor sent bytes that are not an IPC event");
                eventBuffer_.clear();
                events_.abort();
            }
            return;
        }
        const QJsonDocument document = QJsonDocument::fromJson(payload);
        if (document.isObject())
            Q_EMIT Event(type, document.object());
    }
}

} // namespace halvorn
