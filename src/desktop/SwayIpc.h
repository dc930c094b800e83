#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

class QSocketNotifier;

namespace halvorn {

// The message types of sway's IPC (the i3 protocol) that this program uses.
enum class SwayMessage : quint32 {
    RunCommand = 0,
    GetWorkspaces = 1,
    Subscribe = 2,
    GetOutputs = 3,
    GetTree = 4,
    GetVersion = 7,
    GetConfig = 9,
    GetInputs = 100,
    GetSeats = 101,
};

// Events carry the high bit; only the ones we subscribe to are named.
enum class SwayEvent : quint32 {
    Workspace = 0x80000000,
    Window = 0x80000003,
    Shutdown = 0x80000006,
    Input = 0x80000015,
};

// A client of sway's IPC socket (also i3's and other compositors that speak the
// same protocol). Requests go over one connection and block for at most the
// time given, so a compositor that hangs cannot freeze the window; events come
// over a second connection, read as the event loop delivers them. Both are
// plain Unix sockets: a session that never talks to sway loads no network
// library for it.
class SwayIpc : public QObject {
    Q_OBJECT

public:
    explicit SwayIpc(QObject* parent = nullptr);
    ~SwayIpc() override;

    // The socket named by SWAYSOCK (or I3SOCK); empty when neither is set.
    static QString SocketPath();

    // Connects the request connection. False (with Error()) when the socket
    // is missing or does not answer within timeoutMs.
    bool Connect(const QString& path, int timeoutMs = 500);
    bool IsConnected() const;

    // Sends one request and waits for its reply. Nothing when the connection
    // is gone, the reply is late, malformed or not JSON; Error() says which.
    std::optional<QJsonDocument> Request(SwayMessage type, const QByteArray& payload = {},
                                         int timeoutMs = 500);

    // Runs sway commands; true when every command in the reply succeeded.
    // On failure Error() holds the compositor's own words.
    bool RunCommand(const QString& command, int timeoutMs = 500);

    // Opens the event connection and subscribes to the named events
    // ("window", "workspace", "input", "shutdown").
    bool Subscribe(const QStringList& events, int timeoutMs = 500);

    QString Error() const { return error_; }

    // One IPC frame: the magic, the length, the type, the payload.
    static QByteArray Frame(quint32 type, const QByteArray& payload);

    // Takes one whole frame from the front of buffer. Returns false when
    // more bytes are needed; sets *bad when the bytes are not a frame (wrong
    // magic, a length beyond kMaxPayload), in which case the stream is lost.
    static bool TakeFrame(QByteArray& buffer, quint32* type, QByteArray* payload, bool* bad);

    static constexpr qsizetype kMaxPayload = 32 * 1024 * 1024;

Q_SIGNALS:
    // An event of a subscription; type has the high bit set (see SwayEvent).
    void Event(quint32 type, const QJsonObject& body);
    // The event connection closed (the compositor went away).
    void EventsLost();

private:
    void ReadEvents();
    void CloseRequests();
    void CloseEvents();

    int requests_ = -1;
    int events_ = -1;
    QSocketNotifier* eventNotifier_ = nullptr;
    QByteArray requestBuffer_;
    QByteArray eventBuffer_;
    QString path_;
    QString error_;
};

} // namespace halvorn
