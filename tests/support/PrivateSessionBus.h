#pragma once

#include <QProcess>
#include <QString>

namespace halvorn {

// A D-Bus session bus of the test's own: a dbus-daemon started for the test
// and named in DBUS_SESSION_BUS_ADDRESS before anything connects, so desktop
// services the test stands up never meet the user's session.
class PrivateSessionBus {
public:
    PrivateSessionBus() = default;
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    // Starts the daemon and sets DBUS_SESSION_BUS_ADDRESS. Must run before the
    // first QDBusConnection::sessionBus() of the process. False (with Error())
    // when dbus-daemon is missing or did not come up.
    bool Start();
    QString Address() const { return address_; }
    QString Error() const { return error_; }

private:
    QProcess daemon_;
    QString address_;
    QString error_;
};

} // namespace halvorn
