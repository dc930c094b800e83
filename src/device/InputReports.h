#pragma once
// The receiver's input reports: command echoes, the confirmation that ends
// the settings resend, battery readings and the DPI stage the user switched
// to on the mouse.

#include "device/BatteryState.h"
#include "device/CommandChannel.h"
#include "device/DeviceEvents.h"
#include "device/ProfileUpload.h"
#include "device/ReceiverLink.h"
#include "profiles/ProfileStore.h"

#include <QByteArray>
#include <QString>

namespace halvorn {

inline constexpr uint8_t ReportConfirm = 0x62; // "b": the settings and stages arrived
inline constexpr uint8_t ReportBattery = 0x75; // "u": battery value, 0 charging, 0xFF full
inline constexpr uint8_t ReportStage = 0x76;   // "v": the mouse switched to a DPI stage

class InputReports {
public:
    InputReports(ReceiverLink& link, CommandChannel& channel, ProfileUpload& upload,
                 BatteryState& battery, ProfileStore& store, const DeviceGate& gate,
                 DeviceEvents& events, QString home);

    // One input report, report ID first. Reports of another size or ID, from
    // another device than the attached receiver, before the program is ready
    // or while it ends are dropped.
    void HidCtrlDeviceData(HidDevice& device, const QByteArray& report);

private:
    void StageReport(uint8_t stage);

    ReceiverLink& link_;
    CommandChannel& channel_;
    ProfileUpload& upload_;
    BatteryState& battery_;
    ProfileStore& store_;
    const DeviceGate& gate_;
    DeviceEvents& events_;
    QString home_;
};

} // namespace halvorn
