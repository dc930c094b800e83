#pragma once
// Angles and points on rings and arcs. Directions are degrees from the
// positive x axis, growing clockwise on the screen (y grows downward).

#include <QPoint>

namespace halvorn {

// Direction of (dx, dy) in [0, 360); 0 for (0, 0).
double VectorAngle(double dx, double dy);
// Clockwise angle from a's direction to b's around centre, in [0, 360).
double SweepAngle(QPoint centre, QPoint a, QPoint b);
// The point at angle degrees on the circle of radius around centre, each
// coordinate truncated toward zero.
QPoint PointOnCircle(double radius, double angle, QPoint centre);
// The point at distance from centre in the direction of a (centre itself when
// a is the centre), the offset truncated toward zero.
QPoint PointTowards(QPoint a, double distance, QPoint centre);

} // namespace halvorn
