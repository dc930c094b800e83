/*
 * Turns raw battery values from the mouse into the number of the battery picture to show. Readings
 * within the valid range go into a moving average of the last 16. A value of 0 starts a 750 ms
 * charging animation that cycles frames 1 to 7. The animation ends, clearing the reading, when
 * charging reports stop for long enough. A value of 0xFF during charging stops it and shows the
 * full level.
 */
#include "device/BatteryState.h"

#include <numeric>

namespace halvorn {

BatteryState::BatteryState(int lowLevel, int fullLevel, int validMin, int validMax)
    : lowLevel_(lowLevel)
    , fullLevel_(fullLevel)
    , validMin_(validMin)
    , validMax_(validMax) {
    chargingTimer_.setInterval(750);
    QObject::connect(&chargingTimer_, &QTimer::timeout, [this] { ChargingTick(); });
}

void BatteryState::OnBatteryValue(uint8_t value) {
    // Every charging report restarts the tick count, so the animation keeps running while reports
    // keep coming.
    if (value == 0) {
        StartCharging();
        return;
    }
    if (value == 0xFF && Charging()) {
        StopCharging();
        ResetReading();
        reading_ = fullLevel_;
        Changed();
        return;
    }
    if (value < validMin_ || value > validMax_)
        return;
    if (static_cast<int>(samples_.size()) >= kMaxSamples)
        samples_.pop_front();
    samples_.push_back(value);
    // Integer average: samples 200, 201 and 203 give 604 / 3 = 201.
    reading_ =
        static_cast<int>(std::accumulate(samples_.begin(), samples_.end(), 0u) / samples_.size());
    Changed();
}

void BatteryState::StartCharging() {
    tickCount_ = 0;
    if (!chargingTimer_.isActive()) {
        frame_ = 1;
        chargingTimer_.start();
        Changed();
    }
}

void BatteryState::StopCharging() {
    tickCount_ = 0;
    if (chargingTimer_.isActive()) {
        frame_ = 1;
        chargingTimer_.stop();
    }
}

void BatteryState::ResetReading() {
    reading_ = -1;
    samples_.clear();
}

void BatteryState::ChargingTick() {
    if (!chargingTimer_.isActive())
        return;
    const int interval = std::max(chargingTimer_.interval(), 1);
    // With the defaults, 2000 / 750 + 1 = 3, so the fourth tick after the last charging report
    // stops the animation. The interval is floored at 1 to avoid dividing by zero.
    const int limit = chargeTimeoutMs / interval + 1;
    ++tickCount_;
    if (tickCount_ > limit) {
        chargingTimer_.stop();
        tickCount_ = 0;
        ResetReading();
    } else {
        frame_ = frame_ >= kFrames ? 1 : frame_ + 1;
    }
    Changed();
}

int BatteryState::PictureNumber() const {
    if (Charging())
        return frame_;
    return PictureNumber(reading_, lowLevel_, fullLevel_);
}

int BatteryState::PictureNumber(int reading, int lowLevel, int fullLevel) {
    if (reading < 0)
        return 0;
    if (reading <= lowLevel)
        return 1;
    if (reading >= fullLevel)
        return kFrames;
    // This step is reached only when the reading lies strictly between the two levels, so the
    // divisor is never zero. With low 50, full 200 and reading 125, r is 0.5. 3/7 is not above 0.5
    // but 4/7 is, so the picture is 4.
    const float r =
        static_cast<float>(reading - lowLevel) / static_cast<float>(fullLevel - lowLevel);
    for (int k = 1; k <= 6; ++k) {
        if (static_cast<float>(k) / 7.0f > r)
            return k;
    }
    return kFrames;
}

} // namespace halvorn
