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

private:
    void Accept();
    void ReadLines(QLocalSocket* socket);

    SimulatedMouse& mouse_;
    QLocalServer* server_ = nullptr;
    QString error_;
};

} // namespace halvorn
