/*
 * Paints one skin control into the back buffer. A background part comes from the state picture
 * chosen by the control's flags, then kind-specific drawing follows: spin parts, the slider track,
 * fill and thumb, or the gauge fill. The caption, the swatch recolouring and the control's own
 * pictures come after that, each step drawing over the ones before. CopyPart lays the placed
 * pictures over any part copied from the normal picture. PaintSkinButton returns the changed
 * rectangle in window units, clipped to the buffer.
 */
#include "skin/SkinPainter.h"

#include "skin/PictureScale.h"
#include "skin/SkinGeometry.h"

#include <QFontMetrics>
#include <QPainter>

#include <cstring>

namespace halvorn {

namespace {

QColor ToQColor(Colour24 c) {
    return QColor(RedOf(c), GreenOf(c), BlueOf(c));
}

// Copies rect from picture's top-left corner into rect of backBuffer.
void CopyFromOrigin(QImage& backBuffer, const QImage& picture, const SkinRect& rect) {
    // Copying is row by row with memcpy, so both images must share a format. A picture in another
    // format is skipped entirely.
    if (picture.isNull() || picture.format() != backBuffer.format()) {
        return;
    }
    const qreal scale = PictureScaleOf(backBuffer);
    const QRect device = DeviceRect(rect, scale);
    const QRect target = device & backBuffer.rect();
    // At a fractional scale the picture may end one device pixel short of
    // its place (its size and the place's edges round apart): its last row
    // and column stand in for the missing one.
    const int slack = IsWholeScale(scale) ? 0 : 1;
    for (int y = target.top(); y <= target.bottom(); ++y) {
        // sx is the same for every row; only the source row varies.
        int sy = y - device.top();
        const int sx = target.left() - device.left();
        // If a picture of 10 rows meets a device rect of 11, the eleventh row repeats row 9.
        if (sy >= picture.height() && sy < picture.height() + slack) {
            sy = picture.height() - 1;
        }
        if (sy >= picture.height() || sx >= picture.width()) {
            continue;
        }
        const int count = std::min(target.width(), picture.width() - sx);
        auto* to = reinterpret_cast<QRgb*>(backBuffer.scanLine(y)) + target.left();
        const auto* from = reinterpret_cast<const QRgb*>(picture.constScanLine(sy)) + sx;
        std::memcpy(to, from, size_t(count) * 4);
        if (count < target.width() && count + slack >= target.width() && count > 0) {
            to[count] = from[count - 1];
        }
    }
}

void DrawSlider(const SkinPictures& pictures, QImage& backBuffer, SkinControl& b) {
    CopyPart(backBuffer, pictures, pictures.normal, b.TrackArea.Rect);
    const SkinRect& thumb = b.ThumbArea.Rect;
    // Without a down picture or a thumb, only the track is drawn.
    if (pictures.down.Image().isNull() || thumb.IsEmpty()) {
        return;
    }
    if (!b.Area.Arc) {
        SkinRect fill = b.TrackArea.Rect;
        // The fill grows from the left whichever way the values run.
        fill.right = thumb.left + thumb.Width() / 2;
        CopyArea(backBuffer, pictures.down.Image(), fill);
    } else {
        for (const SkinRect& r : ArcFillRects(b)) {
            CopyArea(backBuffer, pictures.down.Image(), r);
        }
    }
    // The thumb picture is keyed by arrowKey, so pixels of that colour leave the track showing.
    if (!pictures.arrow.isNull()) {
        KeyedCopy(backBuffer, pictures.arrow, thumb, pictures.arrowKey);
    }
    // Draws a needle from the ring's centre to 2 units inside the outer radius, toward the thumb's
    // centre. A 4-wide dark line goes under a 2-wide line in the back colour, giving the needle a
    // border.
    if (b.Area.Round && b.Area.Arc) {
        const QPoint m = b.Area.Centre;
        const QPoint p(thumb.Width() / 2 + thumb.left, thumb.Height() / 2 + thumb.top);
        const QPoint q = PointTowards(p, double(b.Area.OuterRadius) - 2.0, m);
        QPainter painter(&backBuffer);
        // Each channel is halved: (200, 100, 50) becomes (100, 50, 25).
        const Colour24 dark = MakeColour24(RedOf(b.BackColour) / 2, GreenOf(b.BackColour) / 2,
                                           BlueOf(b.BackColour) / 2);
        painter.setPen(QPen(ToQColor(dark), 4, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(m, q);
        painter.setPen(QPen(ToQColor(b.BackColour), 2, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(m, q);
    }
}

SkinRect GaugeFillRect(const SkinControl& b) {
    const int f = b.GaugeFillPercent();
    SkinRect r = b.Area.Rect;
    // The gauge fills along its longer side; a square gauge fills horizontally.
    if (r.Height() > r.Width()) {
        // A height of 100 at 30 percent cuts 70, leaving a 30-row fill. The product is taken in 64
        // bits so it cannot overflow.
        const int cut = int(qint64(r.Height()) * (100 - f) / 100);
        if (b.GaugeReversed) {
            r.bottom -= cut; // hangs from the top
        } else {
            r.top += cut; // rises from the bottom
        }
    } else {
        const int cut = int(qint64(r.Width()) * (100 - f) / 100);
        if (b.GaugeReversed) {
            r.left += cut; // grows from the right
        } else {
            r.right -= cut;
        }
    }
    return r;
}

void DrawGauge(const SkinPictures& pictures, QImage& backBuffer, const SkinControl& b) {
    CopyPart(backBuffer, pictures, pictures.normal, b.Area.Rect);
    const QImage& fillPicture =
        b.GaugeFillPercent() > b.GaugeThreshold ? pictures.over.Image() : pictures.down.Image();
    CopyArea(backBuffer, fillPicture, GaugeFillRect(b));
}

// One line of text in rect with an ellipsis when it does not fit.
void DrawSingleLine(QPainter& painter, const QRect& rect, const QString& text, int alignment,
                    bool mnemonic) {
    const int mnemonicFlag = mnemonic ? Qt::TextShowMnemonic : 0;
    // The width is clamped at 0 so that an inverted rect elides everything instead of passing a
    // negative width.
    const QString shown = painter.fontMetrics().elidedText(text, Qt::ElideRight,
                                                           std::max(rect.width(), 0), mnemonicFlag);
    // The clip stays on the painter; each caller makes DrawSingleLine its last drawing call with
    // that painter.
    painter.setClipRect(rect);
    painter.drawText(rect, alignment | Qt::AlignVCenter | Qt::TextSingleLine | mnemonicFlag, shown);
}

void DrawCaption(QImage& backBuffer, const QFont& skinFont, const SkinControl& b) {
    if (b.Caption.isEmpty()) {
        return;
    }
    QPainter painter(&backBuffer);
    QFont font = skinFont;
    painter.setBackgroundMode(Qt::TransparentMode);

    // Gauge captions ignore FontSize and alignment: fixed at 8 points, bold, and centred on the
    // whole control.
    if (b.Kind == SkinControlKind::Gauge) {
        font.setPointSize(8);
        font.setBold(true);
        painter.setFont(font);
        const QRect control = b.Area.Rect.ToQRect();
        const QFontMetrics fm = painter.fontMetrics();
        const QString shown =
            fm.elidedText(b.Caption, Qt::ElideRight, control.width(), Qt::TextShowMnemonic);
        QRect measured(control.topLeft(),
                       fm.size(Qt::TextSingleLine | Qt::TextShowMnemonic, shown));
        // The text's size is clipped to the control before centring, so an over-long caption
        // starts at the control's edge.
        measured &= control;
        measured.translate((control.width() - measured.width()) / 2,
                           (control.height() - measured.height()) / 2);
        // An outline of four shifted copies in the inverse colour keeps the
        // text readable over any fill.
        painter.setPen(ToQColor(InvertColour24(b.TextColour)));
        const QPoint shifts[] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
        for (const QPoint& s : shifts) {
            // Each shifted copy is clipped to the control, so the outline never draws outside it.
            const QRect r = measured.translated(s) & control;
            painter.setClipRect(r);
            painter.drawText(
                measured.translated(s),
                Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextShowMnemonic, shown);
        }
        painter.setPen(ToQColor(b.TextColour));
        painter.setClipRect(measured);
        painter.drawText(measured,
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextShowMnemonic,
                         shown);
        return;
    }

    // The clamp keeps a zero, negative or huge FontSize from reaching setPointSize.
    font.setPointSize(std::clamp(b.FontSize, 1, 512));
    painter.setFont(font);
    // A negative DisabledTextColour means there is none, and disabled text keeps TextColour.
    const bool dimmed = !b.Enabled && b.DisabledTextColour >= 0;
    painter.setPen(ToQColor(dimmed ? Colour24(b.DisabledTextColour) : b.TextColour));
    if (b.Kind == SkinControlKind::Spin) {
        DrawSingleLine(painter, b.SpinTextArea.Rect.ToQRect(), b.Caption, Qt::AlignHCenter, true);
        return;
    }
    if (b.Kind == SkinControlKind::Slider) {
        DrawSingleLine(painter, b.TextRect.ToQRect(), b.Caption, Qt::AlignHCenter, true);
        return;
    }
    SkinRect r = b.TextRect;
    int alignment = Qt::AlignHCenter;
    // The sign of Align picks the side, and left or right text is inset 4 units from its edge.
    if (b.Align < 0) {
        r.left += 4;
        alignment = Qt::AlignLeft;
    } else if (b.Align > 0) {
        r.right -= 4;
        alignment = Qt::AlignRight;
    }
    QRect rect = r.ToQRect();
    if (!b.WordWrap) {
        DrawSingleLine(painter, rect, b.Caption, alignment, false);
        return;
    }
    const int flags = alignment | Qt::AlignTop | Qt::TextWordWrap | Qt::TextShowMnemonic;
    const QFontMetrics fm = painter.fontMetrics();
    int textHeight =
        fm.boundingRect(QRect(rect.left(), rect.top(), std::max(rect.width(), 1), 1 << 20), flags,
                        b.Caption)
            .height();
    // Lines cut off at the bottom do not count toward the centring.
    const int lineHeight = std::max(fm.lineSpacing(), 1);
    if (textHeight > rect.height()) {
        // A rect of height 50 with a line spacing of 16 counts 48, three whole lines, so the text
        // moves down by 1.
        textHeight = std::max(rect.height(), 0) / lineHeight * lineHeight;
    }
    rect.setTop(rect.top() + (rect.height() - textHeight) / 2);
    // The clip is the unshifted rect, so text centred lower cannot spill past the text area.
    painter.setClipRect(r.ToQRect());
    painter.drawText(rect, flags, b.Caption);
}

void RecolourSwatch(QImage& backBuffer, const SkinControl& b) {
    const QRect r = DeviceRect(b.Area.Rect, PictureScaleOf(backBuffer)) & backBuffer.rect();
    const QRgb swatch = ToQRgb(b.SwatchColour);
    for (int y = r.top(); y <= r.bottom(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(backBuffer.scanLine(y));
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb p = line[x];
            // Only near-white pixels, with each channel above 224, take the swatch colour, so
            // darker edges stay. This runs after the caption, so near-white caption pixels are
            // recoloured too.
            if (qRed(p) > 224 && qGreen(p) > 224 && qBlue(p) > 224) {
                line[x] = swatch;
            }
        }
    }
}

void DrawOwnPictures(const SkinPictures& pictures, QImage& backBuffer, const SkinControl& b) {
    const SkinPicture* own = nullptr;
    // The skin's picture is asked for only when the control has none of its
    // own for the state: a state picture may be decoded on that first ask.
    const SkinPicture* state = nullptr;
    // The checks run in this order: checked, then not enabled or not hovered, then pressed, then
    // over. A disabled control uses its own normal picture and the skin's normal picture, never
    // the disable picture.
    if (b.Checked) {
        own = b.OwnDown.get();
        state = &pictures.down;
    } else if (!b.Enabled || !b.Area.Hover) {
        own = b.OwnNormal.get();
    } else if (b.Area.Pressed) {
        own = b.OwnDown.get();
        state = &pictures.down;
    } else {
        own = b.OwnOver.get();
        state = &pictures.over;
    }
    const SkinRect& rect = b.OwnImageRect;
    const auto skinPicture = [&]() -> const QImage& {
        return state ? state->Image() : pictures.normal;
    };
    // A static empty image gives the references below something to bind to when there is no
    // picture.
    static const QImage none;
    const QImage& mask = b.OwnMask ? b.OwnMask->Image() : none;
    // An own picture is preferred. With a mask, only the pixels the mask allows are keyed in, with
    // white as the key; without one, the picture is copied plainly from its top-left corner.
    if (const QImage& ownPicture = own ? own->Image() : none; !ownPicture.isNull()) {
        if (!mask.isNull()) {
            // The own picture and its mask are read from their top-left corners.
            KeyedCopy(backBuffer, ownPicture, rect, kWhite, mask, QPoint(0, 0));
        } else {
            CopyFromOrigin(backBuffer, ownPicture, rect);
        }
    } else if (const QImage& skin = skinPicture(); !skin.isNull()) {
        if (mask.isNull()) {
            CopyPart(backBuffer, pictures, skin, rect);
        } else if (&skin == &pictures.normal) {
            // The normal picture as the back buffer has it, placed pictures
            // and all: at the same place, so that the mask reads it there.
            QImage whole = NewPictureImage(backBuffer.width(), backBuffer.height(), kPictureFormat);
            if (!whole.isNull()) {
                whole.setDevicePixelRatio(backBuffer.devicePixelRatio());
                CopyPart(whole, pictures, skin, rect);
                KeyedCopy(backBuffer, whole, rect, kWhite, mask, QPoint(0, 0));
            }
        } else {
            KeyedCopy(backBuffer, skin, rect, kWhite, mask, QPoint(0, 0));
        }
    }
}

} // namespace

void CopyPart(QImage& backBuffer, const SkinPictures& pictures, const QImage& picture,
              const SkinRect& rect) {
    CopyArea(backBuffer, picture, rect);
    // The address comparison means only the pictures.normal object itself, not an equal image,
    // gets the placed pictures laid over it.
    if (&picture != &pictures.normal || !pictures.placed || picture.isNull() ||
        backBuffer.format() != kPictureFormat) {
        return;
    }
    const QRect device = DeviceRect(rect, PictureScaleOf(backBuffer)) & backBuffer.rect();
    for (const PlacedPicture& placed : *pictures.placed) {
        // The overlap is limited to the part copied, the placed picture's area and the picture's
        // bounds.
        const QRect r = device & placed.device & picture.rect();
        for (int y = r.top(); y <= r.bottom(); ++y) {
            // Source rows and columns are taken relative to the placed picture's own device rect;
            // each row copies 4 bytes a pixel.
            std::memcpy(backBuffer.scanLine(y) + size_t(r.left()) * 4,
                        placed.picture.constScanLine(y - placed.device.top()) +
                            size_t(r.left() - placed.device.left()) * 4,
                        size_t(r.width()) * 4);
        }
    }
}

const QImage& StatePicture(const SkinPictures& pictures, const SkinControl& button,
                           const SkinArea& area) {
    // Checked wins over every other state, even a disabled one.
    if (button.Checked) {
        return pictures.down.Image();
    }
    if (!button.Enabled) {
        // Without a disable picture, a disabled control shows the normal picture.
        return pictures.disable.Image().isNull() ? pictures.normal : pictures.disable.Image();
    }
    if (!area.Hover) {
        return pictures.normal;
    }
    if (area.Pressed) {
        return pictures.down.Image();
    }
    return pictures.over.Image();
}

std::vector<SkinRect> ArcFillRects(const SkinControl& b) {
    std::vector<SkinRect> rects;
    const SkinRect& track = b.TrackArea.Rect;
    const SkinRect& thumb = b.ThumbArea.Rect;
    const QPoint m = b.Area.Centre;
    const QPoint p(thumb.Width() / 2 + thumb.left, thumb.Height() / 2 + thumb.top);
    // One rectangle is produced per quarter turn, from the start angle to e, with quarters laid
    // out clockwise from the lower right, since y grows downward. Only the quarter holding e is
    // cut at the thumb's centre. Start 30 and thumb angle 40 give e=70: one lower-right rectangle
    // with its left edge at the thumb. A thumb angle of 0 or less gives no rectangles.
    const double e = b.Area.StartAngle + b.ThumbAngle;
    double a = b.Area.StartAngle;
    while (a < e) {
        SkinRect r;
        if (a < 90.0) {
            r = {m.x(), m.y(), track.right, track.bottom};
            if (e < 45.0) {
                r.bottom = p.y();
            } else if (e < 90.0) {
                r.left = p.x();
            }
            a = 90.0;
        } else if (a < 180.0) {
            r = {track.left, m.y(), m.x(), track.bottom};
            if (e < 135.0) {
                r.left = p.x();
            } else if (e < 180.0) {
                r.top = p.y();
            }
            a = 180.0;
        } else if (a < 270.0) {
            r = {track.left, track.top, m.x(), m.y()};
            if (e < 225.0) {
                r.top = p.y();
            } else if (e < 270.0) {
                r.right = p.x();
            }
            a = 270.0;
        } else if (a < 360.0) {
            r = {m.x(), track.top, track.right, m.y()};
            if (e < 315.0) {
                r.right = p.x();
            } else if (e < 360.0) {
                r.bottom = p.y();
            }
            a = 360.0;
        } else {
            // Past a full turn (an arc that starts late and runs over 0
            // degrees): the lower right quarter once more, then stop.
            r = {m.x(), m.y(), track.right, track.bottom};
            if (e < 405.0) {
                r.bottom = p.y();
            } else if (e < 450.0) {
                r.left = p.x();
            }
            // Setting a to e ends the loop.
            a = e;
        }
        rects.push_back(r);
    }
    return rects;
}

QRect PaintSkinButton(const SkinPictures& pictures, QImage& backBuffer, const QFont& font,
                      SkinControl& button) {
    // An invisible control, or a null buffer, draws nothing and reports an empty change.
    if (!button.Visible || backBuffer.isNull()) {
        return {};
    }
    switch (button.Kind) {
    case SkinControlKind::Spin:
        CopyPart(backBuffer, pictures, pictures.normal, button.SpinTextArea.Rect);
        CopyPart(backBuffer, pictures, StatePicture(pictures, button, button.SpinUpArea),
                 button.SpinUpArea.Rect);
        CopyPart(backBuffer, pictures, StatePicture(pictures, button, button.SpinDownArea),
                 button.SpinDownArea.Rect);
        break;
    case SkinControlKind::Slider:
        // The thumb is placed from the value only while no area of the control is captured;
        // otherwise it keeps its current place.
        if (button.CapturedArea == SkinAreaId::None) {
            button.PlaceThumb();
        }
        DrawSlider(pictures, backBuffer, button);
        break;
    case SkinControlKind::Gauge:
        DrawGauge(pictures, backBuffer, button);
        break;
    case SkinControlKind::Plain:
    case SkinControlKind::Check:
    case SkinControlKind::Swatch:
    case SkinControlKind::Picture:
        CopyPart(backBuffer, pictures, StatePicture(pictures, button, button.Area),
                 button.Area.Rect);
        break;
    }
    DrawCaption(backBuffer, font, button);
    if (button.Kind == SkinControlKind::Swatch) {
        RecolourSwatch(backBuffer, button);
    }
    // The text rect may lie outside the area, so the change covers both.
    QRect changed = button.Area.Rect.ToQRect() | button.TextRect.ToQRect();
    if (button.OwnImageRect.Width() > 0 && button.OwnImageRect.Height() > 0) {
        DrawOwnPictures(pictures, backBuffer, button);
        changed |= button.OwnImageRect.ToQRect();
    }
    // The gauge outline reaches one pixel past its text.
    return changed.adjusted(-1, -1, 1, 1) & QRect(QPoint(0, 0), LogicalSize(backBuffer));
}

} // namespace halvorn
