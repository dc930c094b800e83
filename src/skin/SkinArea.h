#pragma once
// One area of a skinned control: a rectangle, optionally narrowed to a ring or
// an arc of a ring, with its pointer state.

#include "skin/Picture.h"

#include <QPoint>

namespace halvorn {

struct SkinArea {
    SkinRect Rect;
    bool Round = false;
    bool Arc = false;
    int OuterRadius = -1;
    int InnerRadius = -1;
    QPoint Centre{-1, -1};
    QPoint ArcStart{-1, -1};
    QPoint ArcEnd{-1, -1};
    double Sweep = 360.0;
    double StartAngle = 0.0;
    int MidRadius = 0;
    // The primary button went down over the area and is still held over it.
    bool Pressed = false;
    bool Hover = false;
    // The area holds the pointer capture since a press on it.
    bool Captured = false;
    // A press and release on the area happened and was not yet handled.
    bool Clicked = false;

    // Whether (x, y) is inside: the rectangle with both edges included, the
    // ring, and the arc. Beyond the arc's sweep a point is inside only when
    // sliderThumb is given and the point lies in it (ends included).
    bool HitTest(int x, int y, const SkinRect* sliderThumb = nullptr) const;
};

} // namespace halvorn
