#include "Artwork.h"

#include "Looks.h"
#include "Palette.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace halvorn::skingen {

namespace pal = palette;

namespace {

// The shell of the mouse, symmetric about x = 116: a narrow nose, a slight
// waist and a broad palm.
QPainterPath mouseShell() {
    QPainterPath p;
    p.moveTo(116, 22);
    p.cubicTo(160, 22, 186, 52, 190, 110);
    p.cubicTo(193, 160, 182, 196, 184, 236);
    p.cubicTo(187, 290, 200, 330, 194, 366);
    p.cubicTo(186, 404, 152, 414, 116, 414);
    p.cubicTo(80, 414, 46, 404, 38, 366);
    p.cubicTo(32, 330, 45, 290, 48, 236);
    p.cubicTo(50, 196, 39, 160, 42, 110);
    p.cubicTo(46, 52, 72, 22, 116, 22);
    p.closeSubpath();
    return p;
}

// The shapes of the ten buttons, in picture coordinates.
QPainterPath buttonShape(int n) {
    QPainterPath p;
    const QPainterPath shell = mouseShell();
    switch (n) {
    case 1: { // primary click: the left front of the shell
        QPainterPath cut;
        cut.addRect(QRectF(30, 10, 75, 172));
        p = shell.intersected(cut);
        break;
    }
    case 2: { // secondary click
        QPainterPath cut;
        cut.addRect(QRectF(127, 10, 75, 172));
        p = shell.intersected(cut);
        break;
    }
    case 3: // wheel
        p.addRoundedRect(QRectF(108, 56, 16, 54), 7, 7);
        break;
    case 4: // DPI down, behind DPI up
        p.addRoundedRect(QRectF(108, 146, 16, 20), 4, 4);
        break;
    case 5: // DPI up, right behind the wheel
        p.addRoundedRect(QRectF(108, 120, 16, 20), 4, 4);
        break;
    case 6: // thumb buttons on the left flank, front to back
        p.addRoundedRect(QRectF(30, 206, 22, 34), 6, 6);
        break;
    case 7:
        p.addRoundedRect(QRectF(28, 246, 22, 34), 6, 6);
        break;
    case 8:
        p.addRoundedRect(QRectF(28, 286, 22, 34), 6, 6);
        break;
    case 9: // profile button on the crest, behind the DPI buttons
        p.addRoundedRect(QRectF(104, 192, 24, 14), 6, 6);
        break;
    case 10: // fire button at the outer front edge of the primary click
        p.addRoundedRect(QRectF(50, 78, 14, 36), 6, 6);
        break;
    default:
        break;
    }
    return p;
}

// Where each button's number sits: on the two big buttons, else in a callout
// outside the shell, joined to its button by a leader line.
QPointF badgeCentre(int n) {
    switch (n) {
    case 1:
        return {74, 140};
    case 2:
        return {158, 140};
    case 3:
        return {214, 72};
    case 4:
        return {214, 158};
    case 5:
        return {214, 128};
    case 6:
        return {12, 223};
    case 7:
        return {12, 263};
    case 8:
        return {12, 303};
    case 9:
        return {214, 199};
    case 10:
        return {16, 80};
    default:
        return {};
    }
}

} // namespace

QRect mouseButtonBox(int n) {
    return buttonShape(n).boundingRect().toAlignedRect();
}

QImage drawMouse(unsigned lit, const QImage& background) {
    QImage img = background.convertToFormat(QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);

    const QPainterPath shell = mouseShell();
    // Soft shadow and a faint green underglow, as if the mouse sat on a lit pad.
    // The glow fades out well inside the picture, so that no edge of the
    // picture shows on the page around it.
    p.save();
    p.translate(116, 236);
    p.scale(1.0, 1.6);
    QRadialGradient glow(QPointF(0, 0), 112);
    glow.setColorAt(0.0, QColor(0, 255, 0, 30));
    glow.setColorAt(0.6, QColor(0, 255, 0, 10));
    glow.setColorAt(1.0, QColor(0, 255, 0, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(QPointF(0, 0), 112, 112);
    p.restore();
    p.save();
    p.translate(0, 6);
    p.fillPath(shell, QColor(0, 0, 0, 120));
    p.restore();

    // Shell: dark satin with a light ridge along the crest.
    QLinearGradient body(QPointF(40, 0), QPointF(192, 0));
    body.setColorAt(0.0, QColor(0x14, 0x16, 0x15));
    body.setColorAt(0.45, QColor(0x2A, 0x2F, 0x2C));
    body.setColorAt(0.55, QColor(0x2A, 0x2F, 0x2C));
    body.setColorAt(1.0, QColor(0x12, 0x14, 0x13));
    p.fillPath(shell, body);
    QLinearGradient sheen(QPointF(0, 22), QPointF(0, 414));
    sheen.setColorAt(0.0, QColor(255, 255, 255, 18));
    sheen.setColorAt(0.5, QColor(255, 255, 255, 0));
    sheen.setColorAt(1.0, QColor(255, 255, 255, 10));
    p.fillPath(shell, sheen);

    // Lighting strip along the palm, in the product's green.
    QPainterPath strip;
    strip.moveTo(116, 250);
    strip.cubicTo(130, 300, 130, 360, 116, 396);
    strip.cubicTo(102, 360, 102, 300, 116, 250);
    QLinearGradient sg(QPointF(0, 250), QPointF(0, 396));
    sg.setColorAt(0.0, QColor(0, 255, 0, 0));
    sg.setColorAt(0.5, QColor(0, 255, 0, 150));
    sg.setColorAt(1.0, QColor(0, 255, 0, 20));
    p.fillPath(strip, sg);

    // Seams between the buttons and the shell; the two big buttons a shade
    // lighter than the palm.
    p.setPen(QPen(QColor(0x05, 0x06, 0x05), 2.0));
    p.setBrush(Qt::NoBrush);
    for (int n = 1; n <= 10; ++n) {
        const QPainterPath shape = buttonShape(n);
        if (n <= 2) {
            p.fillPath(shape, QColor(255, 255, 255, 10));
        } else {
            QLinearGradient g(shape.boundingRect().topLeft(), shape.boundingRect().bottomLeft());
            g.setColorAt(0.0, QColor(0x3A, 0x40, 0x3C));
            g.setColorAt(1.0, QColor(0x1C, 0x1F, 0x1D));
            p.fillPath(shape, g);
        }
        p.drawPath(shape);
    }
    // Wheel ribs.
    p.setPen(QPen(QColor(0x10, 0x12, 0x11), 1.0));
    for (int y = 62; y < 106; y += 5) {
        p.drawLine(QPointF(109, y + 0.5), QPointF(123, y + 0.5));
    }
    // Outline of the whole shell.
    p.setPen(QPen(QColor(0x4A, 0x52, 0x4D), 1.2));
    p.drawPath(shell);

    // Marked buttons: green glass over the key with a bright rim.
    for (int n = 1; n <= 10; ++n) {
        if ((lit & (1u << n)) == 0) {
            continue;
        }
        const QPainterPath shape = buttonShape(n);
        p.save();
        QPainterPathStroker stroker;
        stroker.setWidth(8);
        p.fillPath(stroker.createStroke(shape), QColor(0, 255, 0, 50));
        p.fillPath(shape, QColor(0, 255, 0, 95));
        p.setPen(QPen(pal::kAccent, 2.0));
        p.drawPath(shape);
        p.restore();
    }

    // Numbered callouts, the same numbers as the rows beside the picture.
    for (int n = 1; n <= 10; ++n) {
        const bool on = (lit & (1u << n)) != 0;
        const QPointF c = badgeCentre(n);
        if (n >= 3) {
            const QRectF box = buttonShape(n).boundingRect();
            const QPointF from(c.x() > 116 ? box.right() + 2 : box.left() - 2, box.center().y());
            const QPointF knee(c.x() > 116 ? c.x() - 14 : c.x() + 12, c.y());
            p.setPen(QPen(on ? pal::kAccent : QColor(0x4A, 0x52, 0x4D), 1.0));
            p.drawPolyline(QPolygonF() << from << QPointF(knee.x(), from.y()) << knee << c);
        }
        p.setPen(QPen(on ? pal::kAccent : QColor(0x5A, 0x62, 0x5D), 1.0));
        p.setBrush(on ? pal::kAccent : QColor(0x0C, 0x0E, 0x0D));
        p.drawEllipse(c, 9, 9);
        drawText(p, QRectF(c.x() - 9, c.y() - 9, 18, 18), QString::number(n), 10,
                 on ? Qt::black : pal::kText, Qt::AlignCenter, true);
    }
    p.end();
    return img;
}

QImage drawBattery(int level, const QImage& background) {
    QImage img = background.convertToFormat(QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    // Body 30x16 with a terminal nub; six cells inside.
    const QRect body(1, 2, 30, 16);
    const QColor rim = level < 0 ? QColor(0x5A, 0x62, 0x5D) : QColor(0xB8, 0xC0, 0xBB);
    p.setPen(rim);
    p.setBrush(pal::kField);
    p.save();
    alignAliasedLines(p);
    p.drawRect(body.adjusted(0, 0, -1, -1));
    p.restore();
    p.fillRect(QRect(body.right() + 1, 7, 3, 6), rim);
    if (level < 0) {
        // No reading: dashes instead of cells.
        for (int i = 0; i < 3; ++i) {
            p.fillRect(QRect(6 + i * 8, 9, 5, 2), QColor(0x5A, 0x62, 0x5D));
        }
    } else {
        const QColor cell = level <= 0 ? pal::kDanger : level <= 1 ? pal::kWarn : pal::kAccent;
        if (level == 0) {
            // Empty: one thin red cell so the state reads as "charge now".
            p.fillRect(QRect(body.left() + 3, body.top() + 3, 2, body.height() - 6), cell);
        }
        for (int i = 0; i < level; ++i) {
            p.fillRect(QRect(body.left() + 3 + i * 4, body.top() + 3, 3, body.height() - 6), cell);
        }
    }
    p.end();
    return img;
}

QImage drawThumb(int scale) {
    // 16x16: a lit ring knob. The engine takes the colour at column 0, half
    // height as transparent, so that pixel is the key and the knob keeps a
    // one-pixel margin. Edge pixels are blended against the dark track, never
    // against the key, so no pink fringe shows.
    const int side = 16 * scale;
    QImage knob(side, side, QImage::Format_ARGB32_Premultiplied);
    knob.setDevicePixelRatio(scale);
    knob.fill(Qt::transparent);
    {
        QPainter p(&knob);
        p.setRenderHint(QPainter::Antialiasing, true);
        const QPointF c(8, 8);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x05, 0x06, 0x05));
        p.drawEllipse(c, 7, 7);
        p.setBrush(pal::kAccent);
        p.drawEllipse(c, 6, 6);
        QRadialGradient g(c - QPointF(1.5, 1.5), 5);
        g.setColorAt(0.0, QColor(0x3A, 0x40, 0x3C));
        g.setColorAt(1.0, QColor(0x14, 0x17, 0x15));
        p.setBrush(g);
        p.drawEllipse(c, 4, 4);
    }
    QImage out(side, side, QImage::Format_RGB32);
    out.setDevicePixelRatio(scale);
    const QColor track = pal::kField;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const QColor c = QColor::fromRgba(knob.pixel(x, y));
            const int a = qAlpha(knob.pixel(x, y));
            if (a < 40) {
                out.setPixelColor(x, y, pal::kThumbKey);
                continue;
            }
            // Un-premultiply and blend over the track colour.
            const auto mix = [&](int fg, int bg) {
                return (fg * 255 + bg * (255 - a)) / 255;
            };
            out.setPixelColor(x, y,
                              QColor(qMin(255, mix(c.red(), track.red())),
                                     qMin(255, mix(c.green(), track.green())),
                                     qMin(255, mix(c.blue(), track.blue()))));
        }
    }
    return out;
}

QImage drawTrayIcon(int size, bool plugged) {
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.scale(size / 32.0, size / 32.0);
    // A dark cut-corner tile with the mouse in green (or grey when the
    // receiver is absent, with a red cross-out).
    const QPainterPath tile = cutCornerPath(QRectF(1, 1, 30, 30), 7);
    p.fillPath(tile, QColor(0x10, 0x12, 0x11));
    p.setPen(QPen(plugged ? pal::kAccent : QColor(0x6A, 0x72, 0x6D), 1.5));
    p.drawPath(tile);
    const QColor ink = plugged ? pal::kAccent : QColor(0x9A, 0xA2, 0x9D);
    QPainterPath mouse;
    mouse.addRoundedRect(QRectF(10, 6, 12, 20), 6, 6);
    p.setPen(QPen(ink, 2.0));
    p.setBrush(Qt::NoBrush);
    p.drawPath(mouse);
    p.drawLine(QPointF(16, 7), QPointF(16, 13));
    p.drawLine(QPointF(10.5, 14), QPointF(21.5, 14));
    if (!plugged) {
        p.setPen(QPen(pal::kDanger, 3.0, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(7, 25), QPointF(25, 7));
    }
    p.end();
    return img;
}

} // namespace halvorn::skingen
