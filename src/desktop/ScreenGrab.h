#pragma once
// Copies of what the screen shows, for windows that draw a blurred picture of
// what lies behind them.

#include <QImage>
#include <QRect>

namespace halvorn {

// True when this session can copy the screen: an X11 display. Wayland keeps
// other windows' pixels private and the offscreen platform has no screen, so
// both say false.
bool ScreenGrabAvailable();

// The pixels of `area` (global, logical coordinates) in QImage::Format_RGB32,
// at the device pixels of the densest screen the area touches: the area's
// size times that screen's device pixel ratio, which the picture carries.
// Parts outside every screen are black. Null when the screen cannot be
// copied or the area is empty.
QImage GrabScreenArea(const QRect& area);

} // namespace halvorn
