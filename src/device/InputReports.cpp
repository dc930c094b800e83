/*
 * Filters each raw input report down to six-byte reports with ID 5 from the attached receiver. It
 * dispatches the code byte to the upload (confirmation), the battery (value) or the stage
 * handling. Whatever the code, it then passes that code to the command channel as the echo of the
 * last command.
 */
#include "device/InputReports.h"

#include "settings/Settings.h"

namespace halvorn {

InputReports::InputReports(ReceiverLink& link, CommandChannel& channel, ProfileUpload& upload,
                           BatteryState& battery, ProfileStore& store, const DeviceGate& gate,
                           DeviceEvents& events, QString home)
    : link_(link)
    , channel_(channel)
    , upload_(upload)
    , battery_(battery)
    , store_(store)
    , gate_(gate)
    , events_(events)
    , home_(std::move(home)) {}

void InputReports::HidCtrlDeviceData(HidDevice& device, const QByteArray& report) {
    if (!gate_.Ready() || gate_.Terminating() || &device != link_.Receiver())
        return;
    if (report.size() != ReceiverLink::kInputReportLength ||
        static_cast<uint8_t>(report[0]) != ReceiverLink::kReportId)
        return;
    const auto code = static_cast<uint8_t>(report[1]);
    const auto value = static_cast<uint8_t>(report[2]);
    switch (code) {
    case ReportConfirm:
        upload_.ClearResendNeeded();
        break;
    case ReportBattery:
        battery_.OnBatteryValue(value);
        break;
    case ReportStage:
        StageReport(value);
        break;
    default:
        break;
    }
    // Acknowledge runs after the dispatch, so a confirmation counted above is already in place
    // when the waiting send returns. UploadSettings depends on this to see confirmations_ change
    // during the last stage command.
    channel_.Acknowledge(code);
}

void InputReports::StageReport(uint8_t stage) {
    // While profiles are loaded, saved or uploaded the model must not move
    // under them; the report may still confirm the upload below.
    if (!store_.ProfileBusy() && stage < DpiStageCount && stage != store_.LastDpiStage()) {
        store_.SetLastDpiStage(stage);
        WriteDpiStage(stage, SettingsFiles::InFolder(home_, {}));
        ProfileRecord& current = store_.Current();
        if (current.CurrentStage() != stage) {
            current.SetCurrentStage(stage);
            Q_EMIT events_.StageChangedByMouse(stage);
        }
    }
    // This check runs even while the store is busy or the stage was already known. So a report
    // naming stage 2 while the current profile is at stage 2 still confirms the upload.
    if (stage == store_.Current().CurrentStage())
        upload_.ClearResendNeeded();
}

} // namespace halvorn
