#pragma once
// The simulated mouse as the program offers it to a person (the virtual mouse
// panel) and to scripts (the control socket): one receiver of the simulated
// HID controller, and the few things a user does with a real mouse.

#include "sim/SimHidController.h"

#include <QObject>
#include <QString>
#include <QTimer>

namespace halvorn {

class SimulatedMouse : public QObject {
    Q_OBJECT
public:
    // Creates the controller with one receiver of the given IDs, present
    // before the program looks (found by the start-up enumeration), or
    // unplugged until Plug when `plugged` is false.
    SimulatedMouse(uint16_t vendorId, uint16_t productId, bool plugged = true,
                   QObject* parent = nullptr);
    ~SimulatedMouse() override;

    SimHidController& Controller() { return controller_; }
    // Writes the report log to `path` as well; false when it cannot be opened.
    bool SetLogFile(const QString& path);

    bool IsPlugged() const;
    // The DPI stage the mouse is on, 0..5.
    int ActiveStage() const;
    // The user presses the mouse's DPI button up (+1) or down (-1).
    bool PressDpiButton(int direction);
    // The mouse reports a battery reading of `value` (0..255).
    bool SetBattery(int value);
    // Charging starts; the mouse reports 0 now and again every interval
    // until charging ends, as the window's charging animation stops when
    // these reports stop.
    bool StartCharging();
    // Charging ends: the mouse reports its reading again, or full.
    bool EndCharging(bool full);
    // How often the charging mouse repeats its report (tests shorten it).
    void SetChargingReportInterval(int ms) { chargingTimer_.setInterval(ms); }
    // The receiver goes away; the mouse keeps what it was programmed with.
    bool Unplug();
    // The receiver is plugged in again, with the mouse as it was.
    bool Plug();
    // What the mouse holds, as one line of JSON.
    QString StateJson() const;

    // Runs one control line ("dpi up", "battery 120", "unplug", ...) and
    // gives the reply: "ok", "ok <json>" or "error <reason>".
    QString Execute(const QString& line);
    // The list of control lines, one per line, for "help".
    static QString CommandHelp();

Q_SIGNALS:
    // Something the panel shows changed (plugged state, stage, battery).
    void Changed();

private:
    SimHidDevice* Present() const;

    SimHidController controller_;
    SimDeviceDescription description_;
    SimHidDevice* device_ = nullptr; // the latest receiver, present or gone
    QTimer chargingTimer_;
    int shownStage_ = 0; // the active stage when Changed was last emitted
};

} // namespace halvorn
