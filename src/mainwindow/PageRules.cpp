/*
 * Converts between what the pages' controls show and what is stored, each function clamping its
 * input to the ends. For example, position 3 gives speed 16, speed 15 gives position 2, and
 * battery level 2 gives a mark of 15 percent.
 */
#include "mainwindow/PageRules.h"

#include <algorithm>

namespace halvorn {

int PointerSpeedFromPosition(int position) {
    // Position -4 yields 1, not the 2 the formula would give, so the lowest position reaches speed
    // 1.
    if (position <= -4)
        return 1;
    if (position >= 5)
        return 20;
    return 2 * position + 10;
}

int PointerPositionFromSpeed(int speed) {
    if (speed <= 1)
        return -4;
    if (speed >= 20)
        return 5;
    // Speed 5 gives -5 / 2 = -2, and speed 15 gives 2. Odd speeds fall back to the position below
    // them in size.
    return (speed - 10) / 2; // C++ division truncates toward zero, as wanted
}

int DoubleClickTimeFromPosition(int position) {
    if (position <= 0)
        return 200;
    // Only position 9 jumps to 900; positions 1..8 give 270..760.
    if (position >= 9)
        return 900;
    return 200 + 70 * position;
}

int DoubleClickPositionFromTime(int milliseconds) {
    if (milliseconds <= 200)
        return 0;
    if (milliseconds >= 900)
        return 9;
    return (milliseconds - 200) / 70;
}

uint8_t ReportRateFromRadio(int index) {
    if (index < 0 || index >= static_cast<int>(ReportRateCodes.size()))
        return 4;
    return ReportRateCodes[static_cast<size_t>(index)];
}

int ReportRateRadio(uint8_t code) {
    switch (code) {
    case 1:
        return 0;
    case 2:
        return 1;
    case 8:
        return 3;
    default:
        return 2;
    }
}

int BatteryGaugeThreshold(int batteryLowLevel) {
    // Negative levels also count as 0, so the mark runs from 5 (level 0) to 30 (level 5).
    const int level = std::clamp(batteryLowLevel, 0, 5);
    return (level * 30 + 30) / 6;
}

} // namespace halvorn
