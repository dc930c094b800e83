#pragma once
// One profile: the 2020-byte record that is both the profile file and the
// source of every upload. Fields are read and written at their offsets.

#include "profiles/ButtonSlot.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace halvorn {

inline constexpr int ButtonCount = 10;
inline constexpr int DpiStageCount = 6;

// DPI of the stage indices 0..5.
inline constexpr std::array<int, DpiStageCount> DpiValueTable{500, 1000, 2000, 3000, 4000, 7200};
// The code the mouse receives for each DPI index.
inline constexpr std::array<uint8_t, DpiStageCount> DpiDeviceCodeTable{5, 4, 0, 1, 2, 3};

// A colour as the profile keeps it: a level 0..9 per channel.
struct ColourLevels {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    friend bool operator==(const ColourLevels&, const ColourLevels&) = default;
};

// Level 0..9 to the 8-bit component shown on screen: (level × 255 + 4) / 9;
// levels above 9 count as 9.
int LevelToComponent(int level);
// 8-bit component to level: component × 9 / 255, truncated; components are
// clamped to 0..255 first.
int ComponentToLevel(int component);

class DpiStage {
public:
    static constexpr std::size_t Size = 5;

    DpiStage() = default;
    explicit DpiStage(std::span<const uint8_t, Size> bytes);
    DpiStage(bool enabled, ColourLevels colour, uint8_t dpiIndex);

    const std::array<uint8_t, Size>& Bytes() const { return bytes_; }

    bool Enabled() const { return bytes_[0] != 0; }
    uint8_t EnabledByte() const { return bytes_[0]; }
    void SetEnabled(bool on) { bytes_[0] = on ? 1 : 0; }
    ColourLevels Colour() const { return {bytes_[1], bytes_[2], bytes_[3]}; }
    void SetColour(ColourLevels colour);
    uint8_t DpiIndex() const { return bytes_[4]; }
    void SetDpiIndex(uint8_t value) { bytes_[4] = value; }
    // The stage's DPI, or nothing when DpiIndex lies outside the table.
    std::optional<int> Dpi() const;

    friend bool operator==(const DpiStage&, const DpiStage&) = default;

private:
    std::array<uint8_t, Size> bytes_{};
};

// Report rate codes and what they mean.
inline constexpr uint8_t ReportRate125 = 1;
inline constexpr uint8_t ReportRate250 = 2;
inline constexpr uint8_t ReportRate500 = 4;
inline constexpr uint8_t ReportRate1000 = 8;
// Hz of a report rate code; codes other than 1, 2, 4, 8 are shown as 500 Hz.
int ReportRateHz(uint8_t code);

class ProfileRecord {
public:
    static constexpr std::size_t Size = 2020;
    // Name: 20 characters and a terminator.
    static constexpr std::size_t NameMaxUnits = 20;
    // GamePath: 520 characters and a terminator.
    static constexpr std::size_t GamePathMaxUnits = 520;

    // Field offsets (the file format).
    static constexpr std::size_t NameOffset = 0;
    static constexpr std::size_t NameBytes = 42;
    static constexpr std::size_t GamePathOffset = 42;
    static constexpr std::size_t GamePathBytes = 1042;
    static constexpr std::size_t ButtonsOffset = 1084;
    static constexpr std::size_t ReportRateOffset = 1964;
    static constexpr std::size_t CurrentStageOffset = 1965;
    static constexpr std::size_t WakeModeOffset = 1966;
    static constexpr std::size_t BatteryLowLevelOffset = 1967;
    static constexpr std::size_t LightModeOffset = 1968;
    static constexpr std::size_t BreathSpeedOffset = 1969;
    static constexpr std::size_t BrightnessOffset = 1970;
    static constexpr std::size_t ProfileColourOffset = 1971;
    static constexpr std::size_t DpiStagesOffset = 1974;
    static constexpr std::size_t PointerSpeedOffset = 2004;
    static constexpr std::size_t PointerPrecisionOffset = 2008;
    static constexpr std::size_t DoubleClickTimeOffset = 2009;
    static constexpr std::size_t WheelLinesOffset = 2013;
    static constexpr std::size_t WheelPageOffset = 2017;
    static constexpr std::size_t ChecksumOffset = 2018;
    // Each block starts where the one before it ends.
    static_assert(NameOffset + NameBytes == GamePathOffset);
    static_assert(GamePathOffset + GamePathBytes == ButtonsOffset);
    static_assert(ButtonsOffset + ButtonCount * ButtonSlot::Size == ReportRateOffset);
    static_assert(ProfileColourOffset + 3 == DpiStagesOffset);
    static_assert(DpiStagesOffset + DpiStageCount * DpiStage::Size == PointerSpeedOffset);
    static_assert(PointerSpeedOffset + 4 == PointerPrecisionOffset);
    static_assert(PointerPrecisionOffset + 1 == DoubleClickTimeOffset);
    static_assert(DoubleClickTimeOffset + 4 == WheelLinesOffset);
    static_assert(WheelLinesOffset + 4 == WheelPageOffset);
    static_assert(WheelPageOffset + 1 == ChecksumOffset);
    static_assert(ChecksumOffset + 2 == Size);

    ProfileRecord() = default; // all zero
    explicit ProfileRecord(std::span<const uint8_t, Size> bytes);
    // A record from exactly Size bytes; nothing for any other length.
    static std::optional<ProfileRecord> FromBytes(std::span<const uint8_t> bytes);

    const std::array<uint8_t, Size>& Bytes() const { return bytes_; }

    QString Name() const;
    // Stores at most 20 code units; the rest of the field is zero.
    void SetName(const QString& name);
    // The field's bytes as stored.
    std::span<const uint8_t> GamePath() const;
    // The program whose coming to the front selects this profile; empty
    // for none.
    QString GamePathText() const;
    // Stores at most 520 code units; the rest of the field is zero.
    void SetGamePath(const QString& path);

    // Button 0..9 (a zero slot outside the range).
    ButtonSlot Button(int n) const;
    void SetButton(int n, const ButtonSlot& slot);

    uint8_t ReportRate() const { return bytes_[ReportRateOffset]; }
    void SetReportRate(uint8_t v) { bytes_[ReportRateOffset] = v; }
    uint8_t CurrentStage() const { return bytes_[CurrentStageOffset]; }
    void SetCurrentStage(uint8_t v) { bytes_[CurrentStageOffset] = v; }
    uint8_t WakeMode() const { return bytes_[WakeModeOffset]; }
    void SetWakeMode(uint8_t v) { bytes_[WakeModeOffset] = v; }
    uint8_t BatteryLowLevel() const { return bytes_[BatteryLowLevelOffset]; }
    void SetBatteryLowLevel(uint8_t v) { bytes_[BatteryLowLevelOffset] = v; }
    uint8_t LightMode() const { return bytes_[LightModeOffset]; }
    void SetLightMode(uint8_t v) { bytes_[LightModeOffset] = v; }
    bool Breathing() const { return LightMode() != 0; }
    uint8_t BreathSpeed() const { return bytes_[BreathSpeedOffset]; }
    void SetBreathSpeed(uint8_t v) { bytes_[BreathSpeedOffset] = v; }
    uint8_t Brightness() const { return bytes_[BrightnessOffset]; }
    void SetBrightness(uint8_t v) { bytes_[BrightnessOffset] = v; }
    ColourLevels ProfileColour() const;
    void SetProfileColour(ColourLevels colour);

    // Stage 0..5 (a zero stage outside the range).
    DpiStage Stage(int n) const;
    void SetStage(int n, const DpiStage& stage);

    int32_t PointerSpeed() const;
    void SetPointerSpeed(int32_t v);
    uint8_t PointerPrecision() const { return bytes_[PointerPrecisionOffset]; }
    void SetPointerPrecision(uint8_t v) { bytes_[PointerPrecisionOffset] = v; }
    int32_t DoubleClickTime() const;
    void SetDoubleClickTime(int32_t v);
    int32_t WheelLines() const;
    void SetWheelLines(int32_t v);
    uint8_t WheelPage() const { return bytes_[WheelPageOffset]; }
    void SetWheelPage(uint8_t v) { bytes_[WheelPageOffset] = v; }

    uint16_t StoredChecksum() const;
    // Stores ProfileChecksum of the record into its Checksum field.
    void UpdateChecksum();
    bool ChecksumValid() const;

    friend bool operator==(const ProfileRecord&, const ProfileRecord&) = default;

private:
    std::array<uint8_t, Size> bytes_{};
};

// 0x3851 plus bytes 0..2017, modulo 65536.
uint16_t ProfileChecksum(const ProfileRecord& record);

// The factory values of profile 0..4 (an index outside is clamped into it),
// checksum included.
ProfileRecord FactoryProfile(int index);

} // namespace halvorn
