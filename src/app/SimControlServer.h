#pragma once
// The simulated mouse's control socket: scripts and tests connect, send one
// action per line ("dpi up", "unplug", ...) and read one reply line per
// action. Only this user can connect.

#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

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
    int OpenConnections() const { return open_; }

private:
    void Accept();
    void ReadLines(QLocalSocket* socket);

    SimulatedMouse& mouse_;
    QLocalServer* server_ = nullptr;
    QString error_;
    int open_ = 0;
    int idleLimitMs_ = 60000;
};

} // namespace halvorn
