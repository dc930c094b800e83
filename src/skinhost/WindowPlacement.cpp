#include "skinhost/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace halvorn {

namespace {

int PlaceAxis(int overStart, int overLength, int length, int start) {
    // Integer division truncates toward zero, also for a window larger
    // than the one it is centred over.
    return start >= 0 ? overStart + start : overStart + (overLength - length) / 2;
}

int ClampAxis(int position, int length, int areaStart, int areaLength) {
    // The far edge first: when the window is larger than the area, the
    // near edge wins.
    position = std::min(position, areaStart + areaLength - length);
    return std::max(position, areaStart);
}

} // namespace

QPoint PlaceOver(const QRect& over, QSize size, const QRect& area, QPoint start) {
    QPoint at(PlaceAxis(over.left(), over.width(), size.width(), start.x()),
              PlaceAxis(over.top(), over.height(), size.height(), start.y()));
    if (area.isEmpty())
        return at;
    return QPoint(ClampAxis(at.x(), size.width(), area.left(), area.width()),
                  ClampAxis(at.y(), size.height(), area.top(), area.height()));
}

QPoint PlaceOverWindow(const QWidget* owner, QSize size, QPoint start) {
    const QWidget* window = owner ? owner->window() : nullptr;
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!window) {
        const QRect area = screen ? screen->availableGeometry() : QRect();
        return PlaceOver(area, size, area, start);
    }
    const QRect over = window->frameGeometry();
    const QPoint placed = PlaceOver(over, size, QRect(), start);
    if (QScreen* landing = QGuiApplication::screenAt(QRect(placed, size).center()))
        screen = landing;
    else if (window->screen())
        screen = window->screen();
    return PlaceOver(over, size, screen ? screen->availableGeometry() : QRect(), start);
}

} // namespace halvorn
