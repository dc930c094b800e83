#pragma once
// The mouse's battery as the program shows it: a moving average of the
// readings the mouse reports, the charging animation, and the number of the
// battery picture to show.

#include <QTimer>

#include <cstdint>
#include <deque>
#include <functional>

namespace halvorn {

class BatteryState {
public:
    static constexpr int kMaxSamples = 16;
    static constexpr int kFrames = 7;

    // lowLevel/fullLevel: thresholds on the 0..255 scale; validMin/validMax:
    // the battery values accepted from the mouse.
    BatteryState(int lowLevel, int fullLevel, int validMin, int validMax);

    // A battery report's value: 0 = charging, 0xFF = charge complete (only
    // while charging), otherwise a reading within the valid range.
    void OnBatteryValue(uint8_t value);

    void StartCharging();
    void StopCharging();
    void ResetReading();

    int Reading() const { return reading_; } // -1 = none
    bool Charging() const { return chargingTimer_.isActive(); }
    int Frame() const { return frame_; }
    // 0 = no reading ("BatteryStateNone.bmp"), 1..7 = "BatteryState0.bmp".."BatteryState6.bmp".
    int PictureNumber() const;
    static int PictureNumber(int reading, int lowLevel, int fullLevel);
    int LowLevel() const { return lowLevel_; }
    int FullLevel() const { return fullLevel_; }

    // The animation's frame time, 750 ms; it ends about 2 s after the last
    // charging report.
    void SetChargingFrameInterval(int ms) { chargingTimer_.setInterval(ms); }
    // How long the animation outlasts the last charging report (ticks are
    // counted against it), so tests can shorten it with the interval.
    int chargeTimeoutMs = 2000;
    // Called after every change the user would see.
    std::function<void()> OnChanged;

private:
    void ChargingTick();
    void Changed() {
        if (OnChanged)
            OnChanged();
    }

    int lowLevel_;
    int fullLevel_;
    int validMin_;
    int validMax_;
    int reading_ = -1;
    std::deque<uint16_t> samples_;
    int frame_ = 1;
    int tickCount_ = 0;
    QTimer chargingTimer_;
};

} // namespace halvorn
