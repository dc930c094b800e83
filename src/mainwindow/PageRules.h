#pragma once
// The conversions and rules of the two pages that do not need a window: the
// positions of the pointer controls, the report-rate radio, the look of the
// DPI stage controls and the battery gauge's low mark. Kept apart so they can
// be checked without skins.

#include "profiles/StageRules.h"

#include <array>
#include <cstdint>

namespace halvorn {

// Pointer speed: the spin and slider run from -4 to 5; the system speed from
// 1 to 20. Positions past the ends give the end values.
int PointerSpeedFromPosition(int position);
// Stored speed to position; speeds outside 1..20 show at the nearest end.
int PointerPositionFromSpeed(int speed);

// Double-click time: positions 0..9 map to 200..900 ms in steps of 70, except
// that the last position is 900 rather than 830.
int DoubleClickTimeFromPosition(int position);
int DoubleClickPositionFromTime(int milliseconds);

// The report rate radio buttons "125Hz", "250Hz", "500Hz", "1000Hz" (0..3).
inline constexpr std::array<uint8_t, 4> ReportRateCodes = {1, 2, 4, 8};
// The code stored for a radio button; 4 (500 Hz) for an index out of range.
uint8_t ReportRateFromRadio(int index);
// The radio button shown for a stored code: codes other than 1, 2 and 8 show
// as 500 Hz, which is what the mouse falls back to.
int ReportRateRadio(uint8_t code);

// The battery gauge's low mark in percent for a profile's battery low level
// (values above 5 count as 5).
int BatteryGaugeThreshold(int batteryLowLevel);

} // namespace halvorn
