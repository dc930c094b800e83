/*
 * Degree arithmetic for rings and arcs. Angles come from atan2 mapped into [0, 360), and sweeps
 * are differences of two such angles wrapped into the same range. Points are turned back into ints
 * by saturating truncation, so results outside int stay defined.
 */
#include "skin/SkinGeometry.h"

#include <cmath>

namespace halvorn {

namespace {
constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kRadiansPerDegree = 0.017453292519943295;
} // namespace

double VectorAngle(double dx, double dy) {
    if (dx == 0.0 && dy == 0.0) {
        return 0.0;
    }
    // Because y grows downward, (0, 1) gives 90, so angles grow clockwise on screen.
    double angle = std::atan2(dy, dx) * kDegreesPerRadian;
    if (angle < 0.0) {
        angle += 360.0;
    }
    // atan2 of a tiny negative dy can round up to exactly 360 after adding.
    if (angle >= 360.0) {
        angle = 0.0;
    }
    return angle;
}

double SweepAngle(QPoint centre, QPoint a, QPoint b) {
    const double from = VectorAngle(double(a.x()) - centre.x(), double(a.y()) - centre.y());
    const double to = VectorAngle(double(b.x()) - centre.x(), double(b.y()) - centre.y());
    // From 350 to 10 gives -340, which becomes 20 after the wrap.
    double sweep = to - from;
    if (sweep < 0.0) {
        sweep += 360.0;
    }
    // Two equal directions give 0, never 360.
    if (sweep >= 360.0) {
        sweep = 0.0;
    }
    return sweep;
}

namespace {
// Truncation toward zero, saturated so that far-off points stay defined.
int TruncateToInt(double v) {
    // A NaN fails both comparisons and becomes 0; minus infinity and values below int saturate to
    // INT_MIN.
    if (!(v > -2147483648.0)) {
        return v != v ? 0 : -2147483647 - 1;
    }
    if (v >= 2147483647.0) {
        return 2147483647;
    }
    return int(v);
}
} // namespace

QPoint PointOnCircle(double radius, double angle, QPoint centre) {
    const double t = angle * kRadiansPerDegree;
    return QPoint(TruncateToInt(std::cos(t) * radius + centre.x()),
                  TruncateToInt(std::sin(t) * radius + centre.y()));
}

QPoint PointTowards(QPoint a, double distance, QPoint centre) {
    if (a == centre) {
        return centre;
    }
    const double dx = double(a.x()) - centre.x();
    const double dy = double(a.y()) - centre.y();
    // For a at offset (3, 4) and distance 10, the length is 5 and k is 2, giving offset (6, 8).
    const double k = distance / std::sqrt(dx * dx + dy * dy);
    // The offset is truncated before it is added to the centre, so rounding does not depend on
    // where the centre lies.
    return QPoint(TruncateToInt(centre.x() + double(TruncateToInt(dx * k))),
                  TruncateToInt(centre.y() + double(TruncateToInt(dy * k))));
}

} // namespace halvorn
