#pragma once
// How a profile's pointer values become each desktop's units, in one place so
// that every backend rounds alike and reading back gives the profile's value.
//
// | Profile value            | Desktop unit                                   | Rounding          |
// |--------------------------|------------------------------------------------|-------------------|
// | speed 1..20 (10 middle)  | libinput speed -1..1: (s-10)/9 up to 10,       | 3 decimals; back: |
// |                          | (s-10)/10 above (GNOME, Cinnamon, KDE, sway,   | nearest integer   |
// |                          | X11 "libinput Accel Speed")                    |                   |
// | speed 1..20              | MATE motion-acceleration 1..10:                | 3 decimals        |
// |                          | 1 + 4.5 x (libinput speed + 1)                 |                   |
// | acceleration on / off    | libinput profile adaptive / flat               | exact             |
// | thresholds 1, 2          | kept in pointer-settings.ini (libinput has     |                   |
// |                          | none)                                          |                   |
// | double-click 200..900 ms | milliseconds (GNOME, Cinnamon, MATE, KDE)      | exact             |
// | wheel lines 1..10        | KDE WheelScrollLines: lines                    | exact             |
// | wheel lines 1..10        | scroll factor lines/3 (KWin, sway): toolkits   | 3 decimals; back: |
// |                          | scroll 3 lines a notch at factor 1             | nearest integer   |
// | one page                 | no desktop has it: kept in the profile         |                   |

#include <QString>

namespace halvorn {

enum class AccelProfile { Flat, Adaptive };

// libinput's speed for a profile speed, rounded to three decimals.
double LibinputSpeed(int speed);
// The profile speed nearest to a libinput speed (clamped to -1..1 first).
int SpeedFromLibinput(double value);

// MATE's motion-acceleration for a profile speed, and back.
double MateAcceleration(int speed);
int SpeedFromMateAcceleration(double value);

// Acceleration on (any level) is libinput's adaptive profile, off is flat.
AccelProfile AccelProfileFor(int acceleration);

// The scroll factor that gives `lines` lines a wheel notch, and back.
double ScrollFactorFor(int lines);
int LinesFromScrollFactor(double factor);

// A value of the mapping as the desktops' text files and commands carry it:
// three decimals, a dot, no exponent ("-0.111", "1.000").
QString MappingText(double value);

} // namespace halvorn
