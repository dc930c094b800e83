#pragma once
// A window of a fixed size (the skinned main window) on a screen too small for
// it at the desktop's scale: the program's scale on that screen is lowered to
// the largest at which the window fits in the screen's available area, so it
// opens wholly on screen. Every window and menu of the program on that screen
// is drawn smaller by the same factor; screens where the window fits keep the
// desktop's scale, pixel for pixel. The scale goes no lower than one device
// pixel per pixel of the window.

#include <QSize>

class QScreen;

namespace halvorn {

// The factor by which a window of `size` must shrink to fit in `available`
// (both in the same units): 1 when it fits, else the largest step of 1/64
// below the exact ratio, so that rounding never leaves it a pixel too large.
double FitRatio(QSize size, QSize available);

// Lowers the scale of every screen on which a window of `size` (in the
// program's own units) does not fit, and of screens that come later.
void FitScreensToWindow(QSize size);

} // namespace halvorn
