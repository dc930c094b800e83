/*
 * Turns a profile into the ordered list of commands for an upload. A button's record becomes one
 * command, a clearing command, or a sequence block cut into four-byte chunks and closed by an end
 * command. Lighting and DPI indexes go through fixed code tables. Settings and stage steps carry
 * no command, and every step has a label for display.
 */
#include "device/UploadCommands.h"

#include <algorithm>
#include <array>

namespace halvorn {

namespace {
constexpr int kBlockHeader = 8;
constexpr int kChunk = 4;
constexpr uint8_t kCheckMask = 0x5A;
constexpr std::array<uint8_t, 4> kLightCode{0, 1, 2, 4};
constexpr std::array<uint8_t, 4> kBreathCode{0x00, 0x10, 0x20, 0x40};
constexpr std::array<uint8_t, 6> kDpiCode{5, 4, 0, 1, 2, 3};
} // namespace

// Builds an 8-byte header followed by the stored keys. For example, count 3 gives the check byte 3
// ^ 0x5A = 0x59 and a block of 11 bytes.
std::vector<uint8_t> SequenceBlock(const FunctionRecord& record, int n) {
    const int count = record.StoredEventCount();
    std::vector<uint8_t> block(static_cast<size_t>(kBlockHeader + count), 0);
    block[0] = static_cast<uint8_t>(n);
    block[1] = static_cast<uint8_t>(count);
    block[2] = static_cast<uint8_t>(count ^ kCheckMask);
    // Header slots 3..7 take record bytes 6..10 unchanged.
    for (int i = 0; i < 5; ++i)
        block[static_cast<size_t>(3 + i)] = record.Bytes()[static_cast<size_t>(6 + i)];
    for (int i = 0; i < count; ++i)
        block[static_cast<size_t>(kBlockHeader + i)] = record.EventKey(i);
    return block;
}

std::vector<DeviceCommand> ButtonCommands(const FunctionRecord& record, int n) {
    const auto button = static_cast<uint8_t>(n);
    // A non-zero single key wins over any stored events and goes out as one command.
    if (record.SingleKey() != 0)
        return {DeviceCommand::Make(CmdButton, button, 0xFF, 0xA5,
                                    DeviceKeyCode(record.SingleKey()), 0)};
    // With neither a single key nor events, an all-zero command leaves the button empty.
    if (record.EventCount() == 0)
        return {DeviceCommand::Make(CmdButton, button, 0, 0, 0, 0)};

    const std::vector<uint8_t> block = SequenceBlock(record, n);
    const int length = static_cast<int>(block.size());
    std::vector<DeviceCommand> commands;
    // The block is 11 bytes with 3 events, so the chunks start at offsets 0, 4 and 8, and the last
    // is padded with one zero. Because the 8-byte header is a multiple of the 4-byte chunk, no
    // chunk mixes header and key bytes.
    for (int offset = 0; offset < length; offset += kChunk) {
        // The chunk's offset rides in byte 1, which UploadStepLabel reads back.
        DeviceCommand c = DeviceCommand::Make(CmdSequenceChunk, static_cast<uint8_t>(offset));
        for (int i = 0; i < kChunk; ++i) {
            const int at = offset + i;
            const uint8_t raw = at < length ? block[static_cast<size_t>(at)] : 0;
            // Key events travel as the mouse's key codes; the header goes raw.
            c.bytes[static_cast<size_t>(2 + i)] = offset >= kBlockHeader ? DeviceKeyCode(raw) : raw;
        }
        commands.push_back(c);
    }
    commands.push_back(DeviceCommand::Make(CmdSequenceEnd, 0x80));
    return commands;
}

LightingBytes LightingFor(uint8_t wakeMode, uint8_t lightMode, uint8_t breathSpeed,
                          uint8_t brightness) {
    // Breathing forces level 3, so the light code is kLightCode[3] = 4. For example, wake on,
    // light on and speed 2 give light 0x0C and breathing 0x20.
    const bool breathing = lightMode != 0 && breathSpeed != 0;
    const uint8_t level = breathing ? 3 : brightness;
    const uint8_t speed = breathing ? breathSpeed : 0;
    LightingBytes b;
    b.light =
        static_cast<uint8_t>((wakeMode != 0 ? 0x08 : 0) | kLightCode[std::min<uint8_t>(level, 3)]);
    b.breathing = kBreathCode[std::min<uint8_t>(speed, 3)];
    return b;
}

uint8_t DeviceDpiCode(uint8_t dpiIndex) {
    // Any index above 5 clamps to 5, which maps to code 3.
    return kDpiCode[std::min<uint8_t>(dpiIndex, 5)];
}

DeviceCommand SettingsCommand(uint8_t reportRate, LightingBytes lighting) {
    return DeviceCommand::Make(CmdSettings, reportRate, lighting.light, lighting.breathing, 0, 0);
}

DeviceCommand StageCommand(int stage, uint8_t red, uint8_t green, uint8_t blue, uint8_t dpiIndex) {
    return DeviceCommand::Make(CmdDpiStage, static_cast<uint8_t>(stage), red, green, blue,
                               DeviceDpiCode(dpiIndex));
}

std::vector<int> StageOrder(int currentStage) {
    std::vector<int> order;
    // For current stage 2, the order is 0, 1, 3, 4, 5, 2.
    for (int s = 0; s < 6; ++s) {
        if (s != currentStage)
            order.push_back(s);
    }
    // A damaged CurrentStage outside 0..5 sends the six stages in order, as
    // the mouse has no such stage to take.
    if (currentStage >= 0 && currentStage < 6)
        order.push_back(currentStage);
    return order;
}

std::vector<UploadStep> SettingsSteps(int currentStage) {
    // The settings step comes first, with index -1 and an empty command.
    std::vector<UploadStep> steps{{UploadStep::Part::Settings, -1, {}}};
    for (int s : StageOrder(currentStage))
        steps.push_back({UploadStep::Part::Stage, s, {}});
    return steps;
}

std::vector<UploadStep> UploadSteps(const ProfileRecord& profile) {
    std::vector<UploadStep> steps;
    // Each button's commands stay together, in ascending button order.
    for (int n = 0; n < ButtonCount; ++n)
        for (DeviceCommand& c : ButtonCommands(profile.Button(n).function, n))
            steps.push_back({UploadStep::Part::Button, n, std::move(c)});
    for (UploadStep& step : SettingsSteps(profile.CurrentStage()))
        steps.push_back(std::move(step));
    // The final settings step always closes the list, after the stages.
    steps.push_back({UploadStep::Part::FinalSettings, -1, {}});
    return steps;
}

QString UploadStepLabel(const UploadStep& step) {
    switch (step.part) {
    case UploadStep::Part::Button:
        // Button and stage numbers are shown counted from 1, while the chunk offset is shown as
        // sent.
        if (step.command.Code() == CmdSequenceChunk)
            return QStringLiteral("button %1, sequence chunk at %2")
                .arg(step.index + 1)
                .arg(step.command.bytes[1]);
        if (step.command.Code() == CmdSequenceEnd)
            return QStringLiteral("button %1, sequence end").arg(step.index + 1);
        return QStringLiteral("button %1").arg(step.index + 1);
    case UploadStep::Part::Settings:
        return QStringLiteral("settings");
    case UploadStep::Part::Stage:
        return QStringLiteral("DPI stage %1").arg(step.index + 1);
    case UploadStep::Part::FinalSettings:
        return QStringLiteral("settings with the report rate");
    }
    // Reached only for a Part value outside the four cases.
    return {};
}

} // namespace halvorn
