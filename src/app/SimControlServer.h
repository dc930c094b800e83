#pragma once
// The simulated mouse's control socket: scripts and tests connect, send one
// action per line ("dpi up", "unplug", ...) and read one reply line per
// action. Only this user can connect. A plain Unix socket watched by the
// event loop, so the program needs no network library for it.

#include <QByteArray>
#include <QObject>
#include <QString>

#include <vector>

class QSocketNotifier;
class QTimer;

namespace halvorn {

class SimulatedMouse;

class SimControlServer : public QObject {
    Q_OBJECT
public:
    SimControlServer(SimulatedMouse& mouse, QObject* parent = nullptr);
    ~SimControlServer() override;

    // Listens on `path`. A stale socket there is replaced; any other file, or
    // a socket someone still answers on, makes it fail (with Error()).
    bool Listen(const QString& path);
    QString Error() const { return error_; }

    // How long a connection may stay silent before it is closed (tests
    // shorten it).
    void SetIdleLimit(int ms) { idleLimitMs_ = ms; }
    // Connections open now; at most 8 are kept, further ones are refused with
    // an error line.
    int OpenConnections() const { return static_cast<int>(connections_.size()); }

private:
    struct Connection {
        int fd = -1;
        QSocketNotifier* reader = nullptr;
        QSocketNotifier* writer = nullptr; // while replies wait for room
        QTimer* idle = nullptr;
        QByteArray input;
        QByteArray output;
        bool closing = false; // hang up once the output is sent
    };

    void Accept();
    void ReadFrom(Connection* connection);
    // Both false when the connection was dropped (and freed) on the way.
    bool Send(Connection* connection, const QByteArray& bytes);
    bool Flush(Connection* connection);
    void HangUp(Connection* connection, const QByteArray& lastLine);
    void Drop(Connection* connection);

    SimulatedMouse& mouse_;
    int fd_ = -1;
    QSocketNotifier* listener_ = nullptr;
    QString path_;
    std::vector<Connection*> connections_;
    QString error_;
    int idleLimitMs_ = 60000;
};

} // namespace halvorn
