#include "desktop/ScreenGrab.h"

#include "desktop/Session.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

#include <algorithm>

namespace halvorn {

bool ScreenGrabAvailable() {
    return WindowsOnX11();
}

QImage GrabScreenArea(const QRect& area) {
    if (area.isEmpty() || !ScreenGrabAvailable())
        return QImage();
    const QList<QScreen*> screens = QGuiApplication::screens();
    // The copy keeps every pixel the screens show: it has the device pixels
    // of the densest screen the area touches.
    qreal ratio = 0.0;
    for (QScreen* screen : screens) {
        if (screen->geometry().intersects(area))
            ratio = std::max(ratio, screen->devicePixelRatio());
    }
    if (ratio <= 0.0)
        return QImage();
    const QSize size(qRound(area.width() * ratio), qRound(area.height() * ratio));
    // Mostly the area lies on one screen: the copy is then the result as it
    // is, without drawing it into a picture of our own.
    for (QScreen* screen : screens) {
        if (!screen->geometry().contains(area))
            continue;
        const QPoint local = area.topLeft() - screen->geometry().topLeft();
        QImage shot =
            screen->grabWindow(0, local.x(), local.y(), area.width(), area.height()).toImage();
        if (shot.size() == size && shot.format() == QImage::Format_RGB32) {
            shot.setDevicePixelRatio(ratio);
            return shot;
        }
        break;
    }
    QImage result(size, QImage::Format_RGB32);
    result.fill(Qt::black);
    result.setDevicePixelRatio(ratio);
    QPainter painter(&result);
    // An area may cross several monitors; each gives the part it shows, in
    // device pixels of its own: a less dense one's part is enlarged smoothly.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    bool any = false;
    for (QScreen* screen : screens) {
        const QRect part = area.intersected(screen->geometry());
        if (part.isEmpty())
            continue;
        // Window 0 is the whole screen; its coordinates start at the screen's corner.
        const QPoint local = part.topLeft() - screen->geometry().topLeft();
        const QPixmap shot =
            screen->grabWindow(0, local.x(), local.y(), part.width(), part.height());
        if (shot.isNull())
            continue;
        // Both the copy and the result carry their ratios: the painter maps
        // window units to each one's device pixels.
        painter.drawPixmap(QRect(part.topLeft() - area.topLeft(), part.size()), shot);
        any = true;
    }
    painter.end();
    return any ? result : QImage();
}

} // namespace halvorn
