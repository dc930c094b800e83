#pragma once
// When the mouse's battery runs low the program says so once, through the
// desktop's notifications: at 15 % and again at 5 % of a discharge, never
// while it charges. The level is the one the window's battery gauge shows.

#include <optional>

namespace halvorn {

// The gauge's level: the reading's share of the way from the low to the full
// level, in whole percent (0..100); -1 without a reading.
int BatteryPercent(int reading, int lowLevel, int fullLevel);

class BatteryWarnings {
public:
    static constexpr int kFirstWarning = 15;
    static constexpr int kLastWarning = 5;

    // Takes the level after each battery change; returns the level to warn
    // about, or nothing. A level that is low already at the first reading
    // gets one warning, not one per threshold it lies below; charging starts
    // a new discharge.
    std::optional<int> Update(int percent, bool charging);

private:
    // The lowest threshold warned about in this discharge (above both: none).
    int warnedAt_ = 100;
};

} // namespace halvorn
