#pragma once
// What the device link tells the program around it. The link reports what
// happened; what to do about it is decided by whoever listens. The
// command-line tool and the tests listen only to what they need.

#include "device/EventWait.h"

#include <QObject>

namespace halvorn {

// Whether device events are handled at all. The program holds them back
// until its start-up checks are done and drops them once it is ending.
struct DeviceGate {
    bool ready = true;
    bool ending = false;

    bool Ready() const { return ready; }
    bool Terminating() const { return ApplicationQuitting() || ending; }
};

class DeviceEvents : public QObject {
    Q_OBJECT

Q_SIGNALS:
    // A receiver was attached and has settled; nothing was sent to it.
    void ReceiverAttached();
    // The attached receiver went away and was released; the link looks for
    // another one right after the listeners return.
    void ReceiverLost();
    // The user switched the current profile's DPI stage on the mouse; the
    // stage is already in the profile and in currentDpi.ini.
    void StageChangedByMouse(int stage);
    // The battery reading or the charging animation changed.
    void BatteryChanged();
};

} // namespace halvorn
