#pragma once
// The channel between a second start of the program and the running instance:
// a Unix stream socket in the user's runtime folder, mode 0600, on which the
// second start sends one fixed-size message (end or show) and hangs up. The
// command line sends a command message instead, followed by its arguments,
// and waits for the instance's answer (a status and one line of text). The
// running instance accepts only peers of its own user and messages that carry
// both tags, so nothing else on the machine can end or raise it.

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <sys/types.h>
#include <vector>

class QSocketNotifier;

namespace halvorn {

enum class InstanceMessage : uint16_t {
    End = 0x046F,  // the running instance ends
    Show = 0x0471, // the running instance shows its main window
    // followed by a 32-bit little-endian length and that many bytes: the
    // command's words as a JSON array of strings; answered on the socket.
    Command = 0x0473,
};

// The longest command the instance takes, and the longest answer.
inline constexpr int kInstanceCommandLimit = 64 * 1024;

// The two tags every message carries; sender and receiver share them.
inline constexpr uint16_t kInstanceTagW = 0x48A5;
inline constexpr uint32_t kInstanceTagL = 0x6D0E5C31;
// One message on the wire: code, 16-bit tag, 32-bit tag, little-endian.
inline constexpr int kInstanceMessageSize = 8;

// Encodes and decodes one message; Decode is false for anything but a known
// code with both tags.
void EncodeInstanceMessage(InstanceMessage message, unsigned char (&bytes)[kInstanceMessageSize]);
bool DecodeInstanceMessage(const unsigned char (&bytes)[kInstanceMessageSize],
                           InstanceMessage& message);

// The socket path of the running instance in `runtimeFolder`.
QString InstanceSocketPath(const QString& runtimeFolder);

// The running instance's side. Only the lock holder may listen: it removes a
// socket left behind by an instance that crashed.
class InstanceServer : public QObject {
    Q_OBJECT
public:
    explicit InstanceServer(QObject* parent = nullptr);
    ~InstanceServer() override;

    // Listens on `path`; false (with Error()) when the socket cannot be made.
    bool Listen(const QString& path);
    // Takes over `fd`, a socket listening on `path` that TakeSocket gave up
    // elsewhere in this process, and watches it from the running event loop.
    void Adopt(const QString& path, int fd);
    // Gives up the listening socket, still listening and its file left in
    // place, for another part of this process to Adopt; -1 when none. Later
    // starts wait in its queue meanwhile.
    int TakeSocket();
    QString Error() const { return error_; }
    // Peers rejected so far because they ran as another user (tests).
    int RejectedPeers() const { return rejectedPeers_; }

    // Answers the command `id` of CommandReceived and hangs up; nothing when
    // its sender is gone.
    void Answer(quint64 id, int status, const QString& text);
    // While paused, later starts wait in the socket's queue to be taken in,
    // for the short while the program cannot answer them yet. Resuming
    // watches the socket from the event loop that runs then, so a socket
    // made before the GUI's application is taken up by the GUI's loop.
    void SetPaused(bool paused);

Q_SIGNALS:
    void MessageReceived(halvorn::InstanceMessage message);
    // A command of the command line; answer it with Answer(id, ...).
    void CommandReceived(quint64 id, const QStringList& words);

private:
    struct Connection;
    void Accept();
    void ReadFrom(Connection* connection);
    void ReadCommand(Connection* connection);
    void Drop(Connection* connection);

    QString path_;
    QString error_;
    int fd_ = -1;
    int rejectedPeers_ = 0;
    QSocketNotifier* notifier_ = nullptr;
    std::vector<Connection*> connections_;
    quint64 nextCommand_ = 1;
};

// The second start's side. Blocking calls with short limits: the second start
// has no event loop and nothing else to do.
class InstanceClient {
public:
    InstanceClient() = default;
    ~InstanceClient();
    InstanceClient(const InstanceClient&) = delete;
    InstanceClient& operator=(const InstanceClient&) = delete;

    // Connects to the running instance. False when nobody listens (the first
    // instance is still starting, or is gone) or the listener runs as
    // another user.
    bool Connect(const QString& path);
    // The process id of the listening instance, known after Connect.
    pid_t PeerPid() const { return peerPid_; }
    bool Send(InstanceMessage message);
    // Sends a command and waits up to `timeoutMs` for its answer; false when
    // it could not be sent or no complete answer came.
    bool Command(const QStringList& words, int timeoutMs, int& status, QString& text);
    // Waits up to `timeoutMs` for the instance to hang up after reading the
    // message; true when it did.
    bool WaitForHangUp(int timeoutMs);

private:
    int fd_ = -1;
    pid_t peerPid_ = 0;
};

} // namespace halvorn
