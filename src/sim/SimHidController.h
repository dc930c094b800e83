#pragma once
// The simulated receiver as a HID controller: one or more simulated HID
// devices that the program reaches through the same interface as real ones.
// Replies come back after a configurable latency on precise timers, never
// from inside Write, as they would from a USB interrupt endpoint.

#include "platform/HidController.h"
#include "sim/SimMouse.h"

#include <QFile>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <memory>
#include <vector>

namespace halvorn {

class SimHidController;

// What a simulated HID device declares about itself.
struct SimDeviceDescription {
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    HidCaps caps;
    std::vector<uint8_t> inputReportIds;
    std::vector<uint8_t> outputReportIds;
    bool valueCapsQueryFails = false;
    QString path = QStringLiteral("sim:receiver");

    // A receiver that passes every recognition test for these IDs.
    static SimDeviceDescription Receiver(uint16_t vid, uint16_t pid);
};

class SimHidDevice : public QObject, public HidDevice {
    Q_OBJECT
public:
    SimHidDevice(SimHidController& controller, SimDeviceDescription description);

    SimMouse& Mouse() { return mouse_; }
    const SimMouse& Mouse() const { return mouse_; }

    bool IsPluggedIn() const override { return pluggedIn_; }
    bool IsCheckedOut() const override { return checkedOut_; }
    uint16_t VendorId() const override { return description_.vendorId; }
    uint16_t ProductId() const override { return description_.productId; }
    HidCaps Caps() const override { return description_.caps; }
    bool ValueCapReportIds(HidReportType type, std::vector<uint8_t>& reportIds) const override;
    bool Write(const QByteArray& report) override;
    QString Path() const override { return description_.path; }

    // The mouse sends an input report after delayMs (plus the latency).
    void SendInputReport(const QByteArray& report, int delayMs = 0);
    // The user presses a DPI button on the mouse (+1 up, -1 down).
    void PressDpiButton(int direction);
    // The mouse reports its battery now (after the latency).
    void SendBatteryReport();

private:
    friend class SimHidController;
    void Deliver(const std::vector<QByteArray>& reports);
    void SetCheckedOut(bool checkedOut);

    SimHidController& controller_;
    SimDeviceDescription description_;
    SimMouse mouse_;
    bool pluggedIn_ = true;
    bool checkedOut_ = false;
    QTimer batteryTimer_;
};

class SimHidController : public QObject, public HidController {
    Q_OBJECT
public:
    SimHidController();
    ~SimHidController() override;

    // Plugs a device in; raises OnArrival when announce is true (a device
    // present before the program started is only found by Enumerate).
    SimHidDevice* AddDevice(const SimDeviceDescription& description, bool announce = true);
    // The device goes away: it reports not plugged in and OnDeviceUnplug is
    // raised. The object stays valid as long as the controller.
    void Unplug(SimHidDevice* device);
    // Deletes an unplugged device that nobody holds (released, or never
    // claimed); one still checked out stays valid. A receiver plugged in and
    // out for hours would otherwise keep every device object it ever had.
    void Forget(SimHidDevice* device);
    std::vector<SimHidDevice*> Devices() const;

    void Enumerate() override;
    HidDevice* ClaimFirst(const DeviceCallback& accept) override;
    void Release(HidDevice* device) override;
    int ArrivalSettleTime() const override { return arrivalSettleTime_; }
    void SetArrivalSettleTime(int ms) { arrivalSettleTime_ = ms; }

    // Delay of every input report after the output report or event that
    // caused it; 1 ms by default, like a USB endpoint polled every millisecond.
    void SetLatency(int ms) { latencyMs_ = ms; }
    int Latency() const { return latencyMs_; }
    // How often a claimed mouse reports its battery; 0 = never on its own.
    void SetBatteryInterval(int ms) { batteryIntervalMs_ = ms; }
    int BatteryInterval() const { return batteryIntervalMs_; }

    // Called after a device's mouse took an output report (what it holds may
    // have changed: an upload moves its active stage).
    std::function<void(SimHidDevice&)> OnOutputReport;

    // The report log: "out" or "in", then the bytes in lower-case hex. It
    // keeps the most recent kKeptLogLines lines or more (the oldest go a
    // quarter at a time), so that a long simulated run does not grow without
    // end; the log file has every line.
    static constexpr qsizetype kKeptLogLines = 4096;
    const QStringList& Log() const { return log_; }
    void ClearLog() { log_.clear(); }
    // Also append every log line to this file; false when it cannot be opened.
    bool SetLogFile(const QString& path);
    // True once a line could not be written to the log file (a full disk).
    bool LogFailed() const { return logFailed_; }
    static QString LogLine(bool out, const QByteArray& report);

private:
    friend class SimHidDevice;
    void Record(bool out, const QByteArray& report);

    std::vector<std::unique_ptr<SimHidDevice>> devices_; // present, in plug order
    std::vector<std::unique_ptr<SimHidDevice>> gone_;    // unplugged, kept valid
    int latencyMs_ = 1;
    int batteryIntervalMs_ = 0;
    int arrivalSettleTime_ = 0;
    QStringList log_;
    QFile logFile_;
    bool logFailed_ = false;
};

} // namespace halvorn
