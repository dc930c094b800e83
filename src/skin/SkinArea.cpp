#include "skin/SkinArea.h"

#include "skin/SkinGeometry.h"

#include <cmath>

namespace halvorn {

namespace {
bool InsideInclusive(const SkinRect& r, int x, int y) {
    return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
}
} // namespace

bool SkinArea::HitTest(int x, int y, const SkinRect* sliderThumb) const {
    // An area without pixels (a slider without a thumb, the text part of a
    // spin narrower than its arrows) is never under the pointer.
    if (Rect.IsEmpty() || !InsideInclusive(Rect, x, y)) {
        return false;
    }
    if (Round) {
        const double dx = double(x) - Centre.x();
        const double dy = double(y) - Centre.y();
        const double d = std::trunc(std::sqrt(dx * dx + dy * dy));
        if (d > OuterRadius || (InnerRadius > 0 && d < InnerRadius)) {
            return false;
        }
    }
    if (Arc) {
        const double a = SweepAngle(Centre, ArcStart, QPoint(x, y));
        if (a > Sweep) {
            return sliderThumb != nullptr && InsideInclusive(*sliderThumb, x, y);
        }
    }
    return true;
}

} // namespace halvorn
