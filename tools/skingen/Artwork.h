#pragma once

// Pictures that are not whole-window state pictures: the mouse seen from
// above, the battery, the slider thumb and the tray icons.

#include <QImage>
#include <QRect>
#include <QSize>

namespace halvorn::skingen {

// Size of every mouse picture; the button page's "MouseImage" item has it.
inline constexpr QSize kMouseSize{232, 432};

// Bounding box of mouse button n (1..10) inside the mouse picture.
QRect mouseButtonBox(int n);

// The mouse seen from above on `background` (the part of the page it covers,
// so that the picture sits seamlessly in the page). `lit` is a bit set of the
// buttons drawn marked (bit n for button n); MouseImage0..10 mark none or one.
QImage drawMouse(unsigned lit, const QImage& background);

// Size of the battery pictures; the frame's "BatteryImage" item has it.
inline constexpr QSize kBatterySize{36, 20};

// Battery picture on `background` (the frame under "BatteryImage"): level
// -1 = no reading, 0..6 = the seven charge steps.
QImage drawBattery(int level, const QImage& background);

// The slider thumb, on its transparent key colour; `scale` device pixels to a
// window pixel.
QImage drawThumb(int scale = 1);

// Tray icon at one size; `plugged` false draws the receiver-absent look.
QImage drawTrayIcon(int size, bool plugged);

} // namespace halvorn::skingen
