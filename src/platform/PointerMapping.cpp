#include "platform/PointerMapping.h"

#include <algorithm>
#include <cmath>

namespace halvorn {

namespace {

double Round3(double value) {
    return std::round(value * 1000.0) / 1000.0;
}

} // namespace

double LibinputSpeed(int speed) {
    speed = std::clamp(speed, 1, 20);
    // Both ends and the middle meet: 1 is -1, 10 is 0, 20 is 1.
    return Round3(speed <= 10 ? (speed - 10) / 9.0 : (speed - 10) / 10.0);
}

int SpeedFromLibinput(double value) {
    if (!std::isfinite(value))
        return 10;
    value = std::clamp(value, -1.0, 1.0);
    return int(std::lround(value <= 0 ? 10 + 9 * value : 10 + 10 * value));
}

double MateAcceleration(int speed) {
    return Round3(1.0 + 4.5 * (LibinputSpeed(speed) + 1.0));
}

int SpeedFromMateAcceleration(double value) {
    // MATE's -1 means "the driver's default", which is libinput's 0.
    if (!std::isfinite(value) || value < 1.0)
        return 10;
    return SpeedFromLibinput((value - 1.0) / 4.5 - 1.0);
}

AccelProfile AccelProfileFor(int acceleration) {
    return acceleration != 0 ? AccelProfile::Adaptive : AccelProfile::Flat;
}

double ScrollFactorFor(int lines) {
    return Round3(std::clamp(lines, 1, 10) / 3.0);
}

int LinesFromScrollFactor(double factor) {
    if (!std::isfinite(factor) || factor <= 0)
        return 3;
    // Not clamped: a factor set elsewhere beyond 10 lines must read as
    // different from every profile, so that Apply puts it right.
    return int(std::lround(std::min(factor, 1000.0) * 3.0));
}

QString MappingText(double value) {
    return QString::number(value, 'f', 3);
}

} // namespace halvorn
