#include "desktop/ScreenGrab.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

namespace halvorn {

bool ScreenGrabAvailable() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

QImage GrabScreenArea(const QRect& area) {
    if (area.isEmpty() || !ScreenGrabAvailable())
        return QImage();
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
