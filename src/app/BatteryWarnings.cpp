/*
 * Maps a raw battery reading onto the gauge's 0..100 scale and reports a level only when a
 * discharge first falls under a lower warning threshold.
 */
#include "app/BatteryWarnings.h"

#include <algorithm>

namespace halvorn {

int BatteryPercent(int reading, int lowLevel, int fullLevel) {
    if (reading < 0)
        return -1;
    // Full at or below low gives range 1 and ceiling lowLevel, so every reading maps to 0; reading
    // 50 between 20 and 80 gives 30*100/60 = 50.
    const long long range = std::max(1LL, (long long)fullLevel - lowLevel);
    const long long clamped =
        std::clamp<long long>(reading, lowLevel, std::max(lowLevel, fullLevel));
    return int(std::clamp<long long>((clamped - lowLevel) * 100 / range, 0, 100));
}

std::optional<int> BatteryWarnings::Update(int percent, bool charging) {
    if (charging) {
        warnedAt_ = 100;
        return std::nullopt;
    }
    if (percent < 0)
        return std::nullopt;
    const int threshold = percent <= kLastWarning    ? kLastWarning
                          : percent <= kFirstWarning ? kFirstWarning
                                                     : 100;
    // The moving average wavers around a threshold; only a lower one warns again.
    if (threshold >= warnedAt_)
        return std::nullopt;
    warnedAt_ = threshold;
    return percent;
}

} // namespace halvorn
