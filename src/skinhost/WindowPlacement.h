#pragma once
// Where the program's own windows open (the message box, the assignment
// dialogs, the profile window): over the window they are opened for, and
// always on the screen, as a desktop places a dialog over its parent.

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace halvorn {

// The top-left corner of a window of `size` put over the rectangle `over`:
// on each axis `start` from over's left or top edge, or centred over it
// where that coordinate of `start` is negative (halving toward zero). The
// window is then moved into `area`, the part of the screen windows may use;
// one larger than the area keeps its top-left corner in it, so its title
// and the buttons near it can be reached. An empty `area` leaves it as
// placed.
QPoint PlaceOver(const QRect& over, QSize size, const QRect& area, QPoint start = QPoint(-1, -1));

// The same over the window of `owner` (its frame, visible or not), in the
// available area of the screen the placed window's centre lands on, or of
// the owner's screen when it lands on none (an owner partly off the
// screens). Without an owner the primary screen's available area stands
// in for the owner.
QPoint PlaceOverWindow(const QWidget* owner, QSize size, QPoint start = QPoint(-1, -1));

} // namespace halvorn
