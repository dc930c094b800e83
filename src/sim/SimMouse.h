#pragma once
// The firmware of the simulated mouse and its receiver: it reacts to the
// receiver's output reports the way the real one does (an echo of every
// command, a confirmation after a complete settings upload, battery and DPI
// stage reports) and keeps what the mouse would hold, so that tests can compare
// it with the profile that was uploaded.

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

namespace halvorn {

// Misbehaviour on demand. Command numbers count output reports from 1 since
// the device was created (or since ResetCommandCount).
struct SimFaults {
    bool silent = false;               // answers nothing at all
    int noEchoForCommand = 0;          // k: command k is not echoed
    int wrongEchoForCommand = 0;       // k: command k is echoed with another code
    int lateEchoForCommand = 0;        // k: command k is echoed after lateEchoMs
    int lateEchoMs = 3500;             //
    int unplugDuringCommand = 0;       // n: the receiver goes away while command n waits
    int unplugAfterMs = 0;             // the receiver goes away this long after it was opened
    int malformedEchoForCommand = 0;   // k: command k is echoed only in reports of wrong size or ID
    bool noiseBeforeEveryEcho = false; // reports of wrong size and ID precede every echo
    bool neverConfirm = false;         // a complete settings upload is never confirmed
    bool confirmBeforeEcho = false;    // the confirmation goes out ahead of the last stage's echo
    bool writeFails = false;           // the receiver refuses every output report
};

// Sets one fault named as the command line names it: silent, never-confirm,
// confirm-before-echo, NAME=K with the command number K (from 1) for
// no-echo, wrong-echo, late-echo, malformed-echo and unplug, or
// unplug-after=MS. False when the text names no fault.
bool ParseSimFault(const QString& fault, SimFaults& faults);

// One input report the firmware sends, report ID first, and how long after
// the command that caused it (on top of the transport's latency).
struct SimReply {
    QByteArray report;
    int extraDelayMs = 0;
};

// What one button does, as decoded from the commands that programmed it.
struct SimButtonProgram {
    enum class Kind { Unset, Native, SingleCode, Sequence };
    Kind kind = Kind::Unset;
    uint8_t code = 0;       // SingleCode: the device key code
    uint8_t eventCount = 0; // Sequence
    std::array<uint8_t, 5> pressBitmap{};
    std::vector<uint8_t> keys; // Sequence: device key codes, one per event
};

struct SimStage {
    uint8_t red = 0, green = 0, blue = 0, dpiCode = 0;
    bool set = false;
};

class SimMouse {
public:
    static constexpr uint8_t kReportId = 5;
    static constexpr int kInputReportLength = 6;
    static constexpr int kOutputReportLength = 7;

    SimFaults faults;
    // The mouse confirms a settings upload a little after echoing its last
    // stage command, once it has stored the stages.
    int confirmDelayMs = 5;

    // Reacts to one output report (report ID first); returns the input
    // reports to send back, in order. A report the firmware does not
    // understand is still echoed, as the receiver echoes every command byte.
    std::vector<SimReply> HandleOutputReport(const QByteArray& report);

    // The user presses the DPI button up (+1) or down (-1): the active stage
    // moves, wrapping around, and the mouse reports it.
    QByteArray PressDpiButton(int direction);
    // The report the mouse sends for its battery: the reading, 0 while the
    // battery charges, 0xFF once it is full.
    QByteArray BatteryReport() const;
    void SetBattery(uint8_t value) { battery_ = value; }
    void SetCharging(bool charging) {
        charging_ = charging;
        full_ = false;
    }
    void SetFull() {
        charging_ = false;
        full_ = true;
    }

    int CommandCount() const { return commandCount_; }
    void ResetCommandCount() { commandCount_ = 0; }
    // True when this command number is the one to unplug during.
    bool UnplugsDuring(int command) const { return faults.unplugDuringCommand == command; }

    const SimButtonProgram& Button(int n) const { return buttons_.at(static_cast<size_t>(n)); }
    const SimStage& Stage(int n) const { return stages_.at(static_cast<size_t>(n)); }
    int ActiveStage() const { return activeStage_; }
    uint8_t ReportRate() const { return reportRate_; }
    uint8_t LightByte() const { return light_; }
    uint8_t BreathingByte() const { return breathing_; }
    int Confirmations() const { return confirmations_; }

    // Everything the mouse holds, for comparison and for --simulate users.
    QJsonObject State() const;
    QString StateJson() const;

    static QByteArray InputReport(uint8_t code, uint8_t value);
    // The receiver's HID report descriptor: the vendor collection 0xF1F2
    // with report ID 5, five input and six output bytes.
    static QByteArray ReportDescriptor();

private:
    void ApplyCommand(const uint8_t* c);

    std::array<SimButtonProgram, 10> buttons_{};
    std::array<SimStage, 6> stages_{};
    std::array<uint8_t, 64> block_{}; // the sequence block being uploaded
    int blockLength_ = 0;
    uint8_t reportRate_ = 0, light_ = 0, breathing_ = 0;
    int activeStage_ = 0;
    unsigned stagesSinceSettings_ = 0; // bit per stage received since the last 0x31
    bool settingsStarted_ = false;
    int commandCount_ = 0;
    int confirmations_ = 0;
    uint8_t battery_ = 230;
    bool charging_ = false;
    bool full_ = false;
};

} // namespace halvorn
