#include "desktop/ScreenGrab.h"

#include "desktop/Session.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

namespace halvorn {

bool ScreenGrabAvailable() {
    return WindowsOnX11();
}

QImage GrabScreenArea(const QRect& area) {
    if (area.isEmpty() || !ScreenGrabAvailable())
        return QImage();
    // Mostly the area lies on one unscaled screen: the copy is then the
    // result as it is, without drawing it into a picture of our own.
    for (QScreen* screen : QGuiApplication::screens()) {
        if (!screen->geometry().contains(area) || screen->devicePixelRatio() != 1.0)
            continue;
        const QPoint local = area.topLeft() - screen->geometry().topLeft();
        const QImage shot =
            screen->grabWindow(0, local.x(), local.y(), area.width(), area.height()).toImage();
        if (shot.size() == area.size() && shot.format() == QImage::Format_RGB32)
            return shot;
        break;
    }
    QImage result(area.size(), QImage::Format_RGB32);
    result.fill(Qt::black);
    QPainter painter(&result);
    // An area may cross several monitors; each gives the part it shows.
    bool any = false;
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect part = area.intersected(screen->geometry());
        if (part.isEmpty())
            continue;
        // Window 0 is the whole screen; its coordinates start at the screen's corner.
        const QPoint local = part.topLeft() - screen->geometry().topLeft();
        const QPixmap shot =
            screen->grabWindow(0, local.x(), local.y(), part.width(), part.height());
        if (shot.isNull())
            continue;
        // On a scaled screen the copy has device pixels; draw it at logical size.
        painter.drawPixmap(QRect(part.topLeft() - area.topLeft(), part.size()), shot);
        any = true;
    }
    painter.end();
    return any ? result : QImage();
}

} // namespace halvorn
