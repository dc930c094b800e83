/*
 * Reads and writes the record's fields as bytes at the fixed offsets of the file format, with the
 * DPI stages as 5-byte slices inside it. Indexed getters return a zero value outside their range,
 * and the matching setters then change nothing. The checksum covers only the bytes in front of its
 * own field, so any setter leaves it stale until UpdateChecksum runs. FactoryProfile builds a
 * record from all zeros and sets its checksum last.
 */
#include "profiles/ProfileRecord.h"

#include "profiles/ByteImage.h"
#include "profiles/FunctionTemplates.h"

#include <algorithm>

namespace halvorn {

// A damaged file may hold levels above 9 and a caller may pass components
// outside 0..255; both are clamped so that the result is always a valid
// colour component or level.
int LevelToComponent(int level) {
    // The + 4 rounds to nearest: level 4 gives (1020 + 4) / 9 = 113, level 9 gives 2299 / 9 = 255,
    // and level 0 gives 0.
    return (std::clamp(level, 0, 9) * 255 + 4) / 9;
}

int ComponentToLevel(int component) {
    // Truncates, so it is not an exact inverse: 255 gives 9, but 113 gives 1017 / 255 = 3.
    return std::clamp(component, 0, 255) * 9 / 255;
}

DpiStage::DpiStage(std::span<const uint8_t, Size> bytes) {
    std::copy(bytes.begin(), bytes.end(), bytes_.begin());
}

DpiStage::DpiStage(bool enabled, ColourLevels colour, uint8_t dpiIndex) {
    SetEnabled(enabled);
    SetColour(colour);
    SetDpiIndex(dpiIndex);
}

void DpiStage::SetColour(ColourLevels colour) {
    bytes_[1] = colour.red;
    bytes_[2] = colour.green;
    bytes_[3] = colour.blue;
}

// Index 5 gives 7200; an index of 6 or more gives nothing.
std::optional<int> DpiStage::Dpi() const {
    if (DpiIndex() >= DpiValueTable.size())
        return std::nullopt;
    return DpiValueTable[DpiIndex()];
}

// Code 4 (ReportRate500) and every unknown code take the default branch.
int ReportRateHz(uint8_t code) {
    switch (code) {
    case ReportRate125:
        return 125;
    case ReportRate250:
        return 250;
    case ReportRate1000:
        return 1000;
    default:
        return 500;
    }
}

ProfileRecord::ProfileRecord(std::span<const uint8_t, Size> bytes) {
    std::copy(bytes.begin(), bytes.end(), bytes_.begin());
}

// The length is checked first, so first<Size>() never reaches past the span.
std::optional<ProfileRecord> ProfileRecord::FromBytes(std::span<const uint8_t> bytes) {
    if (bytes.size() != Size)
        return std::nullopt;
    return ProfileRecord(bytes.first<Size>());
}

QString ProfileRecord::Name() const {
    return ReadUtf16Field(std::span<const uint8_t>(bytes_).subspan(NameOffset, NameBytes));
}

void ProfileRecord::SetName(const QString& name) {
    WriteUtf16Field(std::span<uint8_t>(bytes_).subspan(NameOffset, NameBytes), name, NameMaxUnits);
}

std::span<const uint8_t> ProfileRecord::GamePath() const {
    return std::span<const uint8_t>(bytes_).subspan(GamePathOffset, GamePathBytes);
}

QString ProfileRecord::GamePathText() const {
    return ReadUtf16Field(GamePath());
}

void ProfileRecord::SetGamePath(const QString& path) {
    WriteUtf16Field(std::span<uint8_t>(bytes_).subspan(GamePathOffset, GamePathBytes), path,
                    GamePathMaxUnits);
}

// The static_asserts fix ButtonSlot::Size at 880 / 10 = 88, so button 3 starts at 1084 + 264 =
// 1348.
ButtonSlot ProfileRecord::Button(int n) const {
    if (n < 0 || n >= ButtonCount)
        return {};
    const std::size_t offset = ButtonsOffset + ButtonSlot::Size * static_cast<std::size_t>(n);
    return ButtonSlot::FromBytes(
        std::span<const uint8_t>(bytes_).subspan(offset).first<ButtonSlot::Size>());
}

void ProfileRecord::SetButton(int n, const ButtonSlot& slot) {
    if (n < 0 || n >= ButtonCount)
        return;
    const std::size_t offset = ButtonsOffset + ButtonSlot::Size * static_cast<std::size_t>(n);
    const std::array<uint8_t, ButtonSlot::Size> image = slot.ToBytes();
    std::copy(image.begin(), image.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(offset));
}

ColourLevels ProfileRecord::ProfileColour() const {
    return {bytes_[ProfileColourOffset], bytes_[ProfileColourOffset + 1],
            bytes_[ProfileColourOffset + 2]};
}

void ProfileRecord::SetProfileColour(ColourLevels colour) {
    bytes_[ProfileColourOffset] = colour.red;
    bytes_[ProfileColourOffset + 1] = colour.green;
    bytes_[ProfileColourOffset + 2] = colour.blue;
}

DpiStage ProfileRecord::Stage(int n) const {
    if (n < 0 || n >= DpiStageCount)
        return {};
    // Stage n starts at 1974 + 5n; stage 5 takes bytes 1999..2003, just in front of PointerSpeed
    // at 2004.
    const std::size_t offset = DpiStagesOffset + DpiStage::Size * static_cast<std::size_t>(n);
    return DpiStage(std::span<const uint8_t>(bytes_).subspan(offset).first<DpiStage::Size>());
}

void ProfileRecord::SetStage(int n, const DpiStage& stage) {
    if (n < 0 || n >= DpiStageCount)
        return;
    const std::size_t offset = DpiStagesOffset + DpiStage::Size * static_cast<std::size_t>(n);
    std::copy(stage.Bytes().begin(), stage.Bytes().end(),
              bytes_.begin() + static_cast<std::ptrdiff_t>(offset));
}

// The 32-bit fields sit at odd offsets (2009, 2013), so they go through ReadI32 and WriteI32 on
// the byte array.
int32_t ProfileRecord::PointerSpeed() const {
    return ReadI32(bytes_, PointerSpeedOffset);
}
void ProfileRecord::SetPointerSpeed(int32_t v) {
    WriteI32(bytes_, PointerSpeedOffset, v);
}
int32_t ProfileRecord::DoubleClickTime() const {
    return ReadI32(bytes_, DoubleClickTimeOffset);
}
void ProfileRecord::SetDoubleClickTime(int32_t v) {
    WriteI32(bytes_, DoubleClickTimeOffset, v);
}
int32_t ProfileRecord::WheelLines() const {
    return ReadI32(bytes_, WheelLinesOffset);
}
void ProfileRecord::SetWheelLines(int32_t v) {
    WriteI32(bytes_, WheelLinesOffset, v);
}

uint16_t ProfileRecord::StoredChecksum() const {
    return ReadU16(bytes_, ChecksumOffset);
}

// The old stored checksum is not part of the summed bytes, so calling this twice gives the same
// value.
void ProfileRecord::UpdateChecksum() {
    WriteU16(bytes_, ChecksumOffset, ProfileChecksum(*this));
}

bool ProfileRecord::ChecksumValid() const {
    return StoredChecksum() == ProfileChecksum(*this);
}

uint16_t ProfileChecksum(const ProfileRecord& record) {
    return AdditiveChecksum(
        std::span<const uint8_t>(record.Bytes()).first(ProfileRecord::ChecksumOffset));
}

ProfileRecord FactoryProfile(int index) {
    // An index of -1 becomes profile 0 and 7 becomes profile 4.
    index = std::clamp(index, 0, 4);
    ProfileRecord record;

    // The record starts all zero; any field not set below stays zero.
    record.SetReportRate(ReportRate125);
    record.SetCurrentStage(1);
    record.SetWakeMode(0);
    record.SetBatteryLowLevel(2);
    record.SetLightMode(1);
    record.SetBreathSpeed(2);
    record.SetBrightness(2);
    static constexpr std::array<ColourLevels, DpiStageCount> stageColours{
        {{9, 0, 0}, {9, 4, 0}, {9, 9, 0}, {0, 9, 0}, {0, 0, 9}, {0, 9, 9}}};
    // Stage n gets DPI index n, so the six stages run from 500 to 7200 DPI in order, all enabled.
    for (int n = 0; n < DpiStageCount; ++n)
        record.SetStage(
            n, DpiStage(true, stageColours[static_cast<std::size_t>(n)], static_cast<uint8_t>(n)));
    // Each profile lights in its own colour, so the user can tell them apart.
    static constexpr std::array<ColourLevels, 5> profileColours{
        {{9, 9, 0}, {0, 9, 0}, {0, 9, 9}, {9, 0, 9}, {9, 0, 0}}};
    record.SetProfileColour(profileColours[static_cast<std::size_t>(index)]);

    // Each button starts from its entry in DefaultButtonTemplates, and the button number is then
    // written into its function.
    for (int n = 0; n < ButtonCount; ++n) {
        ButtonSlot slot;
        slot.function = FunctionTemplate(DefaultButtonTemplates[static_cast<std::size_t>(n)]);
        slot.function.SetButtonIndex(static_cast<uint8_t>(n));
        record.SetButton(n, slot);
    }

    // "Default1" to "Default5", well within the 20-unit limit.
    record.SetName(QStringLiteral("Default%1").arg(index + 1));

    record.SetPointerSpeed(10);
    record.SetPointerPrecision(0);
    record.SetDoubleClickTime(550);
    record.SetWheelLines(3);
    record.SetWheelPage(0);

    // This comes last so that the checksum covers every field set above.
    record.UpdateChecksum();
    return record;
}

} // namespace halvorn
