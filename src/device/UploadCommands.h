#pragma once
// How a profile becomes device commands: a button's FunctionRecord as one
// 0x53 command or as a sequence block sent in 0x51 chunks closed by 0x52;
// the lighting as the light and breathing bytes of 0x31; a DPI stage as 0xB2.

#include "device/DeviceCommand.h"
#include "profiles/ButtonSlot.h"
#include "profiles/ProfileRecord.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace halvorn {

// The commands that program button n (0..9) with this record. A damaged
// record that claims more than 40 events is sent with its first 40 (the
// record holds no more), and the block says 40, so it stays consistent.
std::vector<DeviceCommand> ButtonCommands(const FunctionRecord& record, int n);

// The sequence block of a record: button, count, check byte, press bitmap,
// then the key numbers (not yet translated to device key codes).
std::vector<uint8_t> SequenceBlock(const FunctionRecord& record, int n);

struct LightingBytes {
    uint8_t light = 0;     // bit 3: wake on motion; bits 0..2: light code
    uint8_t breathing = 0; // breath code
};
// Breathing (lightMode not 0 with a breathing speed) sends light code 4 and
// the breath code; otherwise the brightness with breath code 0.
LightingBytes LightingFor(uint8_t wakeMode, uint8_t lightMode, uint8_t breathSpeed,
                          uint8_t brightness);

// The mouse's own code for a DpiIndex 0..5 (500..7200 DPI): 5, 4, 0, 1, 2, 3.
// A damaged index above 5 is sent as 7200 DPI.
uint8_t DeviceDpiCode(uint8_t dpiIndex);

DeviceCommand SettingsCommand(uint8_t reportRate, LightingBytes lighting);
DeviceCommand StageCommand(int stage, uint8_t red, uint8_t green, uint8_t blue, uint8_t dpiIndex);

// The order the stages go out in: all but the current one ascending, then the
// current one, which the mouse takes as its active stage.
std::vector<int> StageOrder(int currentStage);

// One command of an Apply's upload, in the order they go out: each button's
// commands, the settings with the upload's report rate, the stages in
// StageOrder, and the settings with the profile's report rate, which a later
// resend tick sends once the mouse has confirmed. The upload and the command
// line's progress both follow this list.
struct UploadStep {
    enum class Part { Button, Settings, Stage, FinalSettings };
    Part part = Part::Settings;
    int index = -1; // the button 0..9 or the stage 0..5
    // A button's command. The settings and stages are made when they go
    // out, from the current profile as it is then.
    DeviceCommand command;
};
// The steps that upload `profile` (the shown one, made current).
std::vector<UploadStep> UploadSteps(const ProfileRecord& profile);
// The settings' steps alone (what every resend repeats): the settings and
// the stages for a profile whose active stage is `currentStage`.
std::vector<UploadStep> SettingsSteps(int currentStage);
// A step in the command line's words: "button 3, sequence chunk at 8",
// "settings", "DPI stage 2", "settings with the report rate".
QString UploadStepLabel(const UploadStep& step);

} // namespace halvorn
