/*
 * Paints skin control pictures and window bodies with QPainter in the palette's colours. drawItem
 * handles one item in one State: it saves the painter, turns on smoothing, clips to the item's
 * rectangle except for Field, and hands off to the draw function for its Look. Those functions
 * share a few helpers. faceFor and primaryFaceFor pick fill, border and ink for a state.
 * cutCornerPath gives the bevelled shape, fillFace fills and strokes it, and drawDisabledHatch and
 * drawCornerCue add the disabled and hover or pressed marks. drawWindowBody, drawBrandMark and
 * drawSectionRule paint whole-window parts outside that dispatch.
 */
#include "Looks.h"

#include "Palette.h"

#include <QConicalGradient>
#include <QLinearGradient>
#include <QPainter>
#include <QtMath>

namespace halvorn::skingen {

namespace pal = palette;

namespace {

// The colours of a control face in one state.
struct Face {
    QColor fill;
    QColor border;
    QColor ink; // artwork text and glyphs
};

// Colours of a plain control face per state. A value outside the four states falls through to a
// Face of default colours.
Face faceFor(State state) {
    switch (state) {
    case State::Normal:
        return {pal::kCard, pal::kLine, pal::kTextDim};
    case State::Over:
        return {pal::kCardHover, pal::kAccentSoft, pal::kText};
    case State::Down:
        return {pal::kAccentDeep, pal::kAccent, pal::kAccent};
    case State::Disable:
        // Sunk into the panel, its border faint and its face struck through
        // (drawDisabledHatch): plainly not available next to an idle control.
        return {pal::kPanel, QColor(0x24, 0x28, 0x26), pal::kTextOff};
    }
    return {};
}

// Colours of the emphasised push button. Down matches the plain face and Disable reuses it, so
// only Normal and Over differ from a plain push.
Face primaryFaceFor(State state) {
    switch (state) {
    case State::Normal:
        return {pal::kAccentDeeper, pal::kAccentDim, pal::kText};
    case State::Over:
        return {QColor(0x0F, 0x2B, 0x16), pal::kAccent, pal::kText};
    case State::Down:
        return {pal::kAccentDeep, pal::kAccent, pal::kAccent};
    case State::Disable:
        return faceFor(State::Disable);
    }
    return {};
}

// Pixel-centred rectangle for one-pixel lines along the edges of `r`.
QRectF inner(const QRect& r, qreal inset = 0.5) {
    return QRectF(r).adjusted(inset, inset, -inset, -inset);
}

// Fills the cut-corner shape with a top-to-bottom gradient from a lighter fill to the fill, or
// flat when `gradient` is false. The border is stroked over the fill afterwards, so the fill
// cannot cover it.
void fillFace(QPainter& p, const QRect& r, const Face& face, qreal cut, bool gradient = true) {
    const QPainterPath path = cutCornerPath(inner(r), cut);
    if (gradient) {
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        g.setColorAt(0.0, face.fill.lighter(118));
        g.setColorAt(1.0, face.fill);
        p.fillPath(path, g);
    } else {
        p.fillPath(path, face.fill);
    }
    p.setPen(QPen(face.border, 1.0));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

// Fine diagonal hatching over a disabled face, so that an unavailable
// control reads as such even when its window gives it a bright caption.
void drawDisabledHatch(QPainter& p, const QRect& r, qreal cut) {
    p.save();
    // The clip is intersected with a shape 1.5 pixels inside the face, so the hatch never crosses
    // the border; save and restore drop that clip again.
    p.setClipPath(cutCornerPath(inner(r, 1.5), cut), Qt::IntersectClip);
    p.setPen(QPen(QColor(0xFF, 0xFF, 0xFF, 22), 1.0));
    // Lines rise at 45 degrees every 5 pixels. Starting one height left of the rectangle makes the
    // first lines reach into its lower-left corner.
    for (int x = r.left() - r.height(); x < r.right(); x += 5) {
        p.drawLine(QPointF(x, r.bottom() + 1), QPointF(x + r.height() + 1, r.top()));
    }
    p.restore();
}

// A small lit triangle in the bottom-right cut: the hover and pressed cue that
// every face shares.
void drawCornerCue(QPainter& p, const QRect& r, const QColor& colour) {
    QPainterPath cue;
    // The triangle's corners sit 2 pixels inside the bottom-right corner, with legs of 7 pixels
    // along the cut.
    const qreal x = r.right() + 1.0;
    const qreal y = r.bottom() + 1.0;
    cue.moveTo(x - 9, y - 2);
    cue.lineTo(x - 2, y - 9);
    cue.lineTo(x - 2, y - 2);
    cue.closeSubpath();
    p.fillPath(cue, colour);
}

void drawPush(QPainter& p, const Item& item, State state, bool primary) {
    const Face face = primary ? primaryFaceFor(state) : faceFor(state);
    // Push buttons use a 6-pixel cut; Normal gets neither the corner cue nor the hatch.
    fillFace(p, item.rect, face, 6);
    if (state == State::Over || state == State::Down) {
        drawCornerCue(p, item.rect, face.border);
    } else if (state == State::Disable) {
        drawDisabledHatch(p, item.rect, 6);
    }
    if (!item.text.isEmpty()) {
        drawText(p, item.rect, item.text, 13, face.ink, Qt::AlignCenter, true);
    }
}

void drawTab(QPainter& p, const Item& item, State state) {
    const QRect& r = item.rect;
    Face face = faceFor(state);
    // A slanted tab: the left side leans like the cut corners.
    QPainterPath path;
    // The top edge starts 10 pixels in and the bottom edge ends 10 pixels early, so both sides
    // lean the same way.
    const QRectF f = inner(r);
    path.moveTo(f.left() + 10, f.top());
    path.lineTo(f.right(), f.top());
    path.lineTo(f.right() - 10, f.bottom());
    path.lineTo(f.left(), f.bottom());
    path.closeSubpath();
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    // The pressed tab runs from the card colour at the top to the deep accent at the bottom,
    // instead of the lighter-fill gradient.
    if (state == State::Down) {
        g.setColorAt(0.0, pal::kCard);
        g.setColorAt(1.0, pal::kAccentDeep);
    } else {
        g.setColorAt(0.0, face.fill.lighter(112));
        g.setColorAt(1.0, face.fill);
    }
    p.fillPath(path, g);
    p.setPen(QPen(state == State::Normal ? pal::kLineSoft : face.border, 1.0));
    p.drawPath(path);
    // The current page is marked by a lit bar along the bottom edge.
    const QColor bar = state == State::Down     ? pal::kAccent
                       : state == State::Over   ? pal::kAccentSoft
                       : state == State::Normal ? pal::kLine
                                                : pal::kLineSoft;
    // The bar starts 4 pixels in and ends 10 pixels before the right edge, where the slanted side
    // meets the bottom.
    p.fillRect(QRect(r.left() + 4, r.bottom() - 2, r.width() - 14, 3), bar);
}

void drawProfileTab(QPainter& p, const Item& item, State state) {
    const QRect& r = item.rect;
    const Face face = faceFor(state);
    // This gradient runs left to right, so a pressed profile tab is deepest green beside its left
    // bar.
    QLinearGradient g(r.topLeft(), r.topRight());
    if (state == State::Down) {
        g.setColorAt(0.0, pal::kAccentDeep);
        g.setColorAt(1.0, pal::kCard);
    } else {
        g.setColorAt(0.0, face.fill.lighter(108));
        g.setColorAt(1.0, face.fill);
    }
    const QPainterPath path = cutCornerPath(inner(r), 8);
    p.fillPath(path, g);
    p.setPen(QPen(state == State::Normal ? pal::kLineSoft : face.border, 1.0));
    p.drawPath(path);
    const int barWidth = state == State::Down ? 4 : 3;
    const QColor bar = state == State::Down     ? pal::kAccent
                       : state == State::Over   ? pal::kAccentSoft
                       : state == State::Normal ? pal::kLine
                                                : pal::kLineSoft;
    // The vertical bar stops 9 pixels short of the top and bottom, clear of the 8-pixel corner
    // cuts, and is one pixel wider when pressed.
    p.fillRect(QRect(r.left() + 1, r.top() + 9, barWidth, r.height() - 18), bar);
    // A status light at the right end: lit for the shown profile.
    const QPointF led(r.right() - 14.5, r.center().y() + 0.5);
    p.setPen(Qt::NoPen);
    // Only the shown profile gets a soft green glow of radius 8 behind its light of radius 3.
    if (state == State::Down) {
        QRadialGradient glow(led, 8);
        glow.setColorAt(0.0, QColor(0, 255, 0, 150));
        glow.setColorAt(1.0, QColor(0, 255, 0, 0));
        p.setBrush(glow);
        p.drawEllipse(led, 8, 8);
    }
    p.setBrush(state == State::Down   ? pal::kAccent
               : state == State::Over ? pal::kAccentDim
                                      : pal::kLine);
    p.drawEllipse(led, 3, 3);
}

// Level bars: `count` rising bars, lit up to `lit`.
void drawLevelBars(QPainter& p, const QRectF& box, int count, const QColor& on) {
    const qreal barW = 3;
    const qreal gap = 2;
    // Bars are 3 pixels wide with 2-pixel gaps, centred on the box, and their bottoms line up 6
    // pixels below its centre. Heights are 4, 7, 10 and so on, and every bar is drawn in `on`. For
    // count 4 the group is 18 pixels wide and its tallest bar is 13.
    const qreal total = count * barW + (count - 1) * gap;
    qreal x = box.center().x() - total / 2;
    for (int i = 0; i < count; ++i) {
        const qreal h = 4 + i * 3;
        p.fillRect(QRectF(x, box.center().y() + 6 - h, barW, h), on);
        x += barW + gap;
    }
}

// Icons of the two lighting modes.
void drawModeIcon(QPainter& p, const QPointF& c, int kind, const QColor& ink) {
    p.save();
    p.setPen(QPen(ink, 1.6, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    if (kind == 1) {
        // Steady light: a bulb with rays.
        p.setBrush(ink);
        p.drawEllipse(c, 3.5, 3.5);
        // Eight rays at 45-degree steps run from radius 6 to 8.5 around a filled dot of radius
        // 3.5.
        for (int i = 0; i < 8; ++i) {
            const qreal a = i * M_PI / 4;
            p.drawLine(c + QPointF(qCos(a) * 6, qSin(a) * 6),
                       c + QPointF(qCos(a) * 8.5, qSin(a) * 8.5));
        }
    } else {
        // Breathing: a sine swell.
        QPainterPath wave;
        for (int i = 0; i <= 24; ++i) {
            const qreal x = c.x() - 10 + i * 20.0 / 24;
            // The wave spans 20 pixels in 25 points. Because of the quarter-turn shift, it starts
            // and ends 5 pixels below the centre and peaks 5 pixels above it at i = 12.
            const qreal y = c.y() - qSin(i * 2 * M_PI / 24 - M_PI / 2) * 5;
            if (i == 0) {
                wave.moveTo(x, y);
            } else {
                wave.lineTo(x, y);
            }
        }
        p.drawPath(wave);
    }
    p.restore();
}

void drawChip(QPainter& p, const Item& item, State state) {
    const Face face = faceFor(state);
    fillFace(p, item.rect, face, 5);
    if (state == State::Disable) {
        drawDisabledHatch(p, item.rect, 5);
    }
    if (state == State::Down) {
        // Lit line along the top edge of a chosen chip.
        p.fillRect(QRect(item.rect.left() + 6, item.rect.top() + 1, item.rect.width() - 7, 2),
                   pal::kAccent);
    }
    const QRectF r = item.rect;
    // A level chip gets number - 99 bars, so 100 gives one and 102 gives three.
    if (item.number >= 100) {
        // Level chips: one to four bars.
        drawLevelBars(p, r, item.number - 100 + 1, face.ink);
    } else if (item.number == 1 || item.number == 2) {
        // Numbers 1 and 2 choose the mode icon, centred 22 pixels in. The caption is left-aligned
        // from 38 pixels in.
        const QPointF iconCentre(r.left() + 22, r.center().y() + 0.5);
        drawModeIcon(p, iconCentre, item.number, face.ink);
        drawText(p, r.adjusted(38, 0, -6, 0), item.text, 12, face.ink,
                 Qt::AlignLeft | Qt::AlignVCenter, true);
    } else if (!item.text.isEmpty()) {
        drawText(p, r, item.text, item.textPx, face.ink, Qt::AlignCenter, true);
    }
}

void drawKeyCap(QPainter& p, const Item& item, State state) {
    const QRect& r = item.rect;
    const Face face = faceFor(state);
    // The key's side, visible below its top face.
    const QPainterPath body = cutCornerPath(inner(r), 6);
    // The whole cap is first filled as the key's dark side; a pressed key uses a deep green
    // instead.
    p.fillPath(body, state == State::Down ? pal::kAccentDeeper : QColor(0x0B, 0x0D, 0x0C));
    // The top face stops 6 pixels above the bottom, so the side shows below it. When pressed it
    // stops at 3, so the cap looks pushed down.
    const QRect top = r.adjusted(3, 2, -3, state == State::Down ? -3 : -6);
    const QPainterPath face1 = cutCornerPath(inner(top), 5);
    QLinearGradient g(top.topLeft(), top.bottomLeft());
    g.setColorAt(0.0, face.fill.lighter(125));
    g.setColorAt(1.0, face.fill);
    p.fillPath(face1, g);
    if (state == State::Disable) {
        drawDisabledHatch(p, top, 5);
    }
    // The outer border is stroked after the top face, so the face never covers it.
    p.setPen(QPen(face.border, 1.0));
    p.drawPath(body);
    drawText(p, top, item.text, 13, face.ink, Qt::AlignCenter, true);
    if (state == State::Down) {
        p.fillRect(QRect(r.left() + 8, r.bottom() - 2, r.width() - 16, 1), pal::kAccent);
    }
}

void drawCheckBox(QPainter& p, const Item& item, State state) {
    const QRect& r = item.rect;
    // The box is the largest square centred in the rectangle; for example, 40 by 18 gives an
    // 18-pixel square 11 pixels in.
    const int side = qMin(r.width(), r.height());
    const QRect box(r.left() + (r.width() - side) / 2, r.top() + (r.height() - side) / 2, side,
                    side);
    const QPainterPath path = cutCornerPath(inner(box), 4);
    switch (state) {
    case State::Normal:
        p.fillPath(path, pal::kField);
        p.setPen(QPen(QColor(0x4A, 0x51, 0x4C), 1.0));
        break;
    case State::Over:
        p.fillPath(path, pal::kCardHover);
        p.setPen(QPen(pal::kAccent, 1.0));
        break;
    case State::Down:
        p.fillPath(path, pal::kAccent);
        p.setPen(QPen(pal::kAccent, 1.0));
        break;
    case State::Disable:
        p.fillPath(path, QColor(0x12, 0x14, 0x13));
        p.setPen(QPen(QColor(0x26, 0x2A, 0x28), 1.0));
        break;
    }
    p.drawPath(path);
    if (state == State::Down || state == State::Disable) {
        // A checked box that cannot be cleared (the active DPI stage) shows the
        // pressed picture, so the disabled look needs no mark of its own; the
        // mark here is for the pressed look only.
        if (state == State::Down) {
            QPainterPath tick;
            const QRectF b = box;
            // The tick's points are fractions of the box side, so the mark scales with the square.
            tick.moveTo(b.left() + b.width() * 0.24, b.top() + b.height() * 0.52);
            tick.lineTo(b.left() + b.width() * 0.42, b.top() + b.height() * 0.70);
            tick.lineTo(b.left() + b.width() * 0.76, b.top() + b.height() * 0.30);
            p.setPen(QPen(Qt::black, 2.2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
            p.drawPath(tick);
        }
    }
}

void drawToggle(QPainter& p, const Item& item, State state) {
    const QRectF r = inner(item.rect);
    // A radius of half the height makes a pill-shaped track. The knob is 3 pixels smaller and sits
    // at the left end, or at the right end in the Down state only.
    const qreal radius = r.height() / 2;
    QColor track = pal::kField;
    QColor border = pal::kLine;
    QColor knob = QColor(0x6A, 0x72, 0x6D);
    bool on = false;
    switch (state) {
    case State::Normal:
        break;
    case State::Over:
        border = pal::kAccentSoft;
        knob = pal::kText;
        break;
    case State::Down:
        track = pal::kAccentDeep;
        border = pal::kAccent;
        knob = pal::kAccent;
        on = true;
        break;
    case State::Disable:
        border = pal::kLineSoft;
        knob = pal::kTextOff;
        break;
    }
    p.setPen(QPen(border, 1.0));
    p.setBrush(track);
    p.drawRoundedRect(r, radius, radius);
    const qreal knobR = radius - 3;
    const QPointF c(on ? r.right() - radius : r.left() + radius, r.center().y());
    p.setPen(Qt::NoPen);
    p.setBrush(knob);
    p.drawEllipse(c, knobR, knobR);
}

void drawRadioRow(QPainter& p, const Item& item, State state) {
    const QRect& r = item.rect;
    const Face face = faceFor(state);
    // Plain and disabled rows have no plate; only Over and Down get the cut-corner background.
    if (state == State::Over || state == State::Down) {
        const QPainterPath path = cutCornerPath(inner(r), 5);
        p.fillPath(path, state == State::Down ? pal::kAccentDeeper : pal::kCardHover);
        p.setPen(QPen(state == State::Down ? pal::kAccentDim : pal::kLine, 1.0));
        p.drawPath(path);
    }
    // The marker is centred 16 pixels in from the left, and the caption starts 32 pixels in.
    const QPointF c(r.left() + 16, r.top() + r.height() / 2.0);
    const QColor ring = state == State::Normal    ? QColor(0x4A, 0x51, 0x4C)
                        : state == State::Disable ? QColor(0x26, 0x2A, 0x28)
                                                  : pal::kAccent;
    if (item.number == 1) {
        // A check box row: a square box, filled and ticked when checked.
        const QRectF box(c.x() - 7, c.y() - 7, 14, 14);
        p.setPen(QPen(ring, 1.0));
        p.setBrush(state == State::Down ? pal::kAccent : pal::kField);
        p.drawPath(cutCornerPath(box, 3));
        if (state == State::Down) {
            QPainterPath tick;
            tick.moveTo(box.left() + 3, box.top() + 7);
            tick.lineTo(box.left() + 6, box.top() + 10);
            tick.lineTo(box.left() + 11, box.top() + 4);
            p.setPen(QPen(Qt::black, 2.0, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
            p.setBrush(Qt::NoBrush);
            p.drawPath(tick);
        }
    } else {
        p.setBrush(pal::kField);
        p.setPen(QPen(ring, 1.5));
        p.drawEllipse(c, 7, 7);
        if (state == State::Down) {
            p.setPen(Qt::NoPen);
            p.setBrush(pal::kAccent);
            p.drawEllipse(c, 3.5, 3.5);
        }
    }
    // Pressed rows use the bright text colour; the others keep the face's ink.
    const QColor ink = state == State::Down ? pal::kText : face.ink;
    drawText(p, QRectF(r).adjusted(32, 0, -6, 0), item.text, 12, ink,
             Qt::AlignLeft | Qt::AlignVCenter);
}

void drawRecord(QPainter& p, const Item& item, State state) {
    Face face = faceFor(state);
    // The pressed record button swaps the pressed green face for a dark red fill with a danger
    // border.
    if (state == State::Down) {
        face.fill = QColor(0x38, 0x10, 0x0F);
        face.border = pal::kDanger;
    }
    fillFace(p, item.rect, face, 6);
    if (state == State::Disable) {
        drawDisabledHatch(p, item.rect, 6);
    }
    const QPointF c(item.rect.left() + 20, item.rect.top() + item.rect.height() / 2.0);
    p.setPen(Qt::NoPen);
    if (state == State::Down) {
        QRadialGradient glow(c, 11);
        glow.setColorAt(0.0, QColor(255, 60, 50, 170));
        glow.setColorAt(1.0, QColor(255, 60, 50, 0));
        p.setBrush(glow);
        p.drawEllipse(c, 11, 11);
    }
    // The dot is dull red at rest and darker when disabled. It is bright danger red when over or
    // pressed, and only pressed adds the glow behind it.
    p.setBrush(state == State::Normal    ? QColor(0x8A, 0x24, 0x22)
               : state == State::Disable ? QColor(0x3A, 0x1C, 0x1B)
                                         : pal::kDanger);
    p.drawEllipse(c, 5.5, 5.5);
}

void drawSwatch(QPainter& p, const Item& item, State state) {
    const QRect& r = item.rect;
    QColor border = pal::kLine;
    qreal width = 1.0;
    // Hover and pressed borders are two pixels wide. The rectangle is inset by half the pen width,
    // so the whole stroke stays inside.
    if (state == State::Over) {
        border = pal::kAccentSoft;
        width = 2.0;
    } else if (state == State::Down) {
        border = pal::kAccent;
        width = 2.0;
    }
    p.fillRect(r, pal::kField);
    p.setPen(QPen(border, width));
    p.setBrush(Qt::NoBrush);
    const qreal half = width / 2;
    p.drawRect(QRectF(r).adjusted(half, half, -half, -half));
    // The engine paints every near-white pixel in the chosen colour, so the
    // colour field is pure white and nothing else in the rectangle is light.
    const QRect field = r.adjusted(4, 4, -4, -4);
    // A disabled swatch gets a mid grey instead of white.
    p.fillRect(field, state == State::Disable ? QColor(0x50, 0x55, 0x52) : QColor(Qt::white));
}

void drawSpin(QPainter& p, const Item& item, State state) {
    const QRect& r = item.rect;
    // The text area is always cut from the normal picture.
    p.fillRect(r, pal::kField);
    p.setPen(QPen(pal::kLine, 1.0));
    p.setBrush(Qt::NoBrush);
    p.drawRect(inner(r));
    // The arrows take the rightmost 15 columns, split at half the height, with
    // one column and one row between them that the engine never repaints.
    const int arrowLeft = r.right() + 1 - 15;
    // For height 20, upBottom is top + 10. The up arrow gets rows 1 to 9, row 10 is the divider
    // and the down arrow gets rows 11 to 18, so the frame rows stay untouched.
    const int upBottom = r.bottom() + 1 - r.height() / 2; // exclusive
    const QRect up(arrowLeft, r.top() + 1, 14, upBottom - r.top() - 1);
    const QRect down(arrowLeft, upBottom + 1, 14, r.bottom() - upBottom - 1);
    // One divider column left of the arrows and one divider row between them are drawn in the
    // frame colour.
    p.fillRect(QRect(arrowLeft - 1, r.top() + 1, 1, r.height() - 2), pal::kLine);
    p.fillRect(QRect(arrowLeft, upBottom, 15, 1), pal::kLine);
    const Face face = faceFor(state);
    // At rest the arrow cells use their own dark grey rather than the card fill.
    const QColor bg = state == State::Normal ? QColor(0x1A, 0x1D, 0x1B) : face.fill;
    const QColor ink = state == State::Normal ? pal::kTextDim : face.ink;
    for (int i = 0; i < 2; ++i) {
        const QRect a = i == 0 ? up : down;
        p.fillRect(a, bg);
        const QPointF c(a.left() + a.width() / 2.0, a.top() + a.height() / 2.0);
        QPolygonF tri;
        if (i == 0) {
            // The triangles are 8 pixels wide and 4.5 high, pointing up in the upper cell and down
            // in the lower one.
            tri << QPointF(c.x() - 4, c.y() + 2) << QPointF(c.x() + 4, c.y() + 2)
                << QPointF(c.x(), c.y() - 2.5);
        } else {
            tri << QPointF(c.x() - 4, c.y() - 2) << QPointF(c.x() + 4, c.y() - 2)
                << QPointF(c.x(), c.y() + 2.5);
        }
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        p.drawPolygon(tri);
    }
}

// Straight slider: a groove across the rectangle's middle; the pressed picture
// holds the lit groove the engine reveals up to the thumb.
void drawSlider(QPainter& p, const Item& item, State state) {
    const QRect& r = item.rect;
    const qreal cy = r.top() + r.height() / 2.0;
    // The groove is 4 pixels high, centred vertically and 2 pixels in from each side.
    const QRectF groove(r.left() + 2, cy - 2, r.width() - 4, 4);
    p.setPen(Qt::NoPen);
    // Pressed: a faint green halo, one pixel wider and two taller, sits behind a groove running
    // from dim to full accent left to right. Otherwise the groove is the dark field colour with a
    // line border.
    if (state == State::Down) {
        QLinearGradient g(groove.topLeft(), groove.topRight());
        g.setColorAt(0.0, pal::kAccentDim);
        g.setColorAt(1.0, pal::kAccent);
        p.setBrush(QColor(0, 255, 0, 40));
        p.drawRoundedRect(groove.adjusted(-1, -2, 1, 2), 3, 3);
        p.setBrush(g);
    } else {
        p.setBrush(pal::kField);
        p.setPen(QPen(pal::kLine, 1.0));
    }
    p.drawRoundedRect(groove, 2, 2);
    // Tick marks where the thumb's centre stops for each value (the thumb is
    // 16 pixels wide and travels the track less its width).
    if (item.number > 1) {
        const qreal travel = r.width() - 16;
        for (int v = 0; v < item.number; ++v) {
            // For width 116 and five values, travel is 100, so the ticks fall at left + 8, 33, 58,
            // 83 and 108.
            const qreal x = r.left() + 8 + std::floor(v * travel / (item.number - 1) + 0.5);
            p.fillRect(QRectF(x - 0.5, r.bottom() - 2, 1, 3),
                       state == State::Down ? pal::kAccentDim : pal::kLine);
        }
    }
}

// Dial: an arc slider. The normal picture shows the dark ring along the arc;
// the pressed picture the same ring lit, nothing else changed, because the
// engine reveals it quarter by quarter up to the thumb.
void drawDial(QPainter& p, const Item& item, State state) {
    // Half-pixel offsets put the centre in the middle of the centre pixel.
    const QPointF c(item.centre.x() + 0.5, item.centre.y() + 0.5);
    const qreal mid = (item.outer + item.inner) / 2.0;
    const qreal width = item.outer - item.inner;
    // Angles come from atan2 in screen coordinates, where y grows downward, so they grow
    // clockwise; negative results are folded into 0 to 360.
    auto angleOf = [&](QPoint pt) {
        qreal a = qRadiansToDegrees(qAtan2(pt.y() - item.centre.y(), pt.x() - item.centre.x()));
        return a < 0 ? a + 360 : a;
    };
    const qreal start = angleOf(item.arcStart);
    // For an arc starting at 135 degrees (lower left) and ending at 45 (lower right), the sweep is
    // -90 + 360 = 270, running over the top.
    qreal sweep = angleOf(item.arcEnd) - start;
    if (sweep < 0) {
        sweep += 360;
    }
    const QRectF ringBox(c.x() - mid, c.y() - mid, 2 * mid, 2 * mid);
    // Qt counts angles anticlockwise in 1/16 degree; ours grow clockwise.
    const int qtStart = qRound(-start * 16);
    const int qtSpan = qRound(-sweep * 16);
    p.setBrush(Qt::NoBrush);
    // A dark band two pixels wider than the ring is drawn first. The ring itself is drawn on top
    // two pixels narrower, so a 2-pixel dark edge shows on each side.
    p.setPen(QPen(QColor(0x07, 0x08, 0x07), width + 2, Qt::SolidLine, Qt::FlatCap));
    p.drawArc(ringBox, qtStart, qtSpan);
    if (state == State::Down) {
        // QConicalGradient runs anticlockwise from its angle, so going
        // clockwise from the start the stops are met from 1 down to 0: the
        // ring brightens towards the high end.
        QConicalGradient lit(c, -start);
        lit.setColorAt(0.0, pal::kAccent);
        // With a sweep of 270 this stop sits at 0.25. Along the arc the colour rises from the dim
        // accent at its start to full accent at its end, and positions below 0.25 fall in the gap
        // outside the arc.
        lit.setColorAt(qMax(0.0, 1.0 - sweep / 360.0), pal::kAccent);
        lit.setColorAt(1.0, pal::kAccentDim);
        p.setPen(QPen(QBrush(lit), width - 2, Qt::SolidLine, Qt::FlatCap));
    } else {
        p.setPen(QPen(QColor(0x1E, 0x22, 0x20), width - 2, Qt::SolidLine, Qt::FlatCap));
    }
    p.drawArc(ringBox, qtStart, qtSpan);
    // Segment gaps at the value stops make the ring read as four levels.
    if (item.number > 1) {
        // The stops are spread evenly from start to start + sweep inclusive; four stops on a
        // 270-degree arc fall 90 degrees apart. Each mark lies just outside the ring, 2 to 4.5
        // pixels beyond `outer`.
        for (int v = 0; v < item.number; ++v) {
            const qreal a = qDegreesToRadians(start + sweep * v / (item.number - 1));
            const QPointF dir(qCos(a), qSin(a));
            p.setPen(QPen(state == State::Down ? pal::kAccent : QColor(0x5A, 0x62, 0x5D), 2.0,
                          Qt::SolidLine, Qt::RoundCap));
            p.drawLine(c + dir * (item.outer + 2.0), c + dir * (item.outer + 4.5));
        }
    }
    // Hub: dark, with a green centre pixel, which the engine samples as the
    // needle's colour.
    const qreal hub = item.inner - 8;
    // The hub's radius is 8 less than `inner`. Its gradient centre is moved up and left by a third
    // of the radius, so the hub is lit from the top left.
    QRadialGradient hg(c - QPointF(hub / 3, hub / 3), hub * 1.4);
    hg.setColorAt(0.0, QColor(0x26, 0x2B, 0x28));
    hg.setColorAt(1.0, QColor(0x10, 0x12, 0x11));
    p.setPen(QPen(pal::kLine, 1.0));
    p.setBrush(hg);
    p.drawEllipse(c, hub, hub);
    p.setPen(Qt::NoPen);
    p.setBrush(pal::kAccent);
    p.drawEllipse(c, 3.0, 3.0);
}

void drawGauge(QPainter& p, const Item& item, State state) {
    const QRect& r = item.rect;
    // Normal and disabled gauges show only the empty field and frame.
    p.fillRect(r, pal::kField);
    if (state == State::Over || state == State::Down) {
        // Over: the normal fill; Down: the fill under the low-battery threshold.
        const QRect fill = r.adjusted(2, 2, -2, -2);
        QLinearGradient g(fill.topLeft(), fill.bottomLeft());
        const QColor base =
            state == State::Over ? QColor(0x12, 0xB0, 0x2C) : QColor(0xC0, 0x2A, 0x26);
        g.setColorAt(0.0, base.lighter(135));
        g.setColorAt(0.5, base);
        g.setColorAt(1.0, base.darker(130));
        p.fillRect(fill, g);
    }
    p.setPen(QPen(pal::kLine, 1.0));
    p.setBrush(Qt::NoBrush);
    p.drawRect(inner(r));
}

void drawField(QPainter& p, const Item& item) {
    const QRect& r = item.rect;
    p.fillRect(r, pal::kField);
    // The owner lays a native control exactly over the rectangle; the frame
    // lies just outside it.
    p.setPen(QPen(pal::kLine, 1.0));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(r).adjusted(-0.5, -0.5, 0.5, 0.5));
    // A 12-pixel accent stub sits on the top-left corner of the frame.
    p.fillRect(QRect(r.left() - 1, r.top() - 1, 12, 1), pal::kAccentDim);
}

void drawDropdown(QPainter& p, const Item& item, State state) {
    const QRect& r = item.rect;
    const Face face = faceFor(state);
    // Only the pressed dropdown changes its fill; Over changes just the border and the chevron
    // colour.
    const QColor fill = state == State::Down ? pal::kAccentDeeper : pal::kField;
    const QPainterPath path = cutCornerPath(inner(r), 5);
    p.fillPath(path, fill);
    p.setPen(QPen(state == State::Normal ? pal::kLine : face.border, 1.0));
    p.drawPath(path);
    // Chevron at the right end; the caption starts at the left.
    const QPointF c(r.right() - 12.0, r.top() + r.height() / 2.0);
    p.setPen(QPen(state == State::Normal ? pal::kTextDim : face.ink, 1.6, Qt::SolidLine,
                  Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF() << c + QPointF(-4, -2) << c + QPointF(0, 2) << c + QPointF(4, -2));
    // The caption's centre colour decides the engine's default text colour, so
    // the middle of the field stays the dark field colour in every state but
    // the pressed one.
}

void drawButtonRow(QPainter& p, const Item& item, State state) {
    const QRect& r = item.rect;
    const Face face = faceFor(state);
    // Pressed rows skip the vertical gradient. Instead they get a horizontal one from deep accent
    // to card, one pixel inside the border.
    fillFace(p, r, face, 6, state != State::Down);
    if (state == State::Disable) {
        drawDisabledHatch(p, r, 6);
    }
    if (state == State::Down) {
        QLinearGradient g(r.topLeft(), r.topRight());
        g.setColorAt(0.0, pal::kAccentDeep);
        g.setColorAt(1.0, pal::kCard);
        p.fillPath(cutCornerPath(inner(r).adjusted(1, 1, -1, -1), 5), g);
    }
    // The number badge takes the first 22 columns; the caption starts after it.
    const QRect badge(r.left() + 1, r.top() + 1, 21, r.height() - 2);
    QPainterPath bp;
    // The badge's top-left corner is cut by 6 pixels to follow the row's own cut.
    bp.moveTo(badge.left() + 6, badge.top());
    bp.lineTo(badge.right() + 1, badge.top());
    bp.lineTo(badge.right() + 1, badge.bottom() + 1);
    bp.lineTo(badge.left(), badge.bottom() + 1);
    bp.lineTo(badge.left(), badge.top() + 6);
    bp.closeSubpath();
    const bool lit = state == State::Over || state == State::Down;
    p.fillPath(bp, lit                       ? pal::kAccent
                   : state == State::Disable ? pal::kLineSoft
                                             : QColor(0x24, 0x29, 0x26));
    // The badge shows item.number, in black on the lit badge.
    drawText(p, badge, QString::number(item.number), 11, lit ? Qt::black : face.ink,
             Qt::AlignCenter, true);
    // The row border is stroked last, so the badge never covers it.
    p.setPen(QPen(face.border, 1.0));
    p.setBrush(Qt::NoBrush);
    p.drawPath(cutCornerPath(inner(r), 6));
}

void drawIconButton(QPainter& p, const Item& item, State state) {
    const QRect& r = item.rect;
    const bool close = item.look == Look::IconClose;
    // bg starts invalid, so Normal and Disable draw no background, only the glyph.
    QColor bg;
    QColor ink = pal::kTextDim;
    switch (state) {
    case State::Normal:
        break;
    case State::Over:
        // The close button turns danger red on hover and darker red when pressed; the other icons
        // take the card and accent colours.
        bg = close ? pal::kDanger : pal::kCardHover;
        ink = close ? pal::kText : pal::kAccent;
        break;
    case State::Down:
        bg = close ? pal::kDanger.darker(150) : pal::kAccentDeep;
        ink = close ? pal::kText : pal::kAccent;
        break;
    case State::Disable:
        ink = pal::kTextOff;
        break;
    }
    if (bg.isValid()) {
        p.fillPath(cutCornerPath(inner(r), 5), bg);
    }
    const QPointF c(r.left() + r.width() / 2.0, r.top() + r.height() / 2.0);
    p.setPen(QPen(ink, 1.6, Qt::SolidLine, Qt::SquareCap));
    p.setBrush(Qt::NoBrush);
    // Each glyph stays within about 8 pixels of the centre; any other look draws nothing here.
    switch (item.look) {
    case Look::IconMin:
        p.drawLine(c + QPointF(-6, 4), c + QPointF(6, 4));
        break;
    case Look::IconClose:
        p.drawLine(c + QPointF(-5, -5), c + QPointF(5, 5));
        p.drawLine(c + QPointF(-5, 5), c + QPointF(5, -5));
        break;
    case Look::IconWeb:
        p.setPen(QPen(ink, 1.3));
        p.drawEllipse(c, 8, 8);
        p.drawEllipse(c, 3.5, 8);
        p.drawLine(c + QPointF(-8, 0), c + QPointF(8, 0));
        p.drawLine(c + QPointF(-7, -4), c + QPointF(7, -4));
        p.drawLine(c + QPointF(-7, 4), c + QPointF(7, 4));
        break;
    case Look::IconHelp:
        p.setPen(QPen(ink, 1.3));
        p.drawEllipse(c, 8, 8);
        drawText(p, QRectF(c.x() - 8, c.y() - 8, 16, 16), QStringLiteral("?"), 12, ink,
                 Qt::AlignCenter, true);
        break;
    default:
        break;
    }
}

} // namespace

// Builds an eight-point outline of `size` with all four corners cut by `cut`. Its far points lie
// at w and h, one past the last pixel; with cut 0 the points pair up into a plain rectangle.
QPolygon windowOutline(QSize size, int cut) {
    const int w = size.width();
    const int h = size.height();
    QPolygon poly;
    poly << QPoint(cut, 0) << QPoint(w - cut, 0) << QPoint(w, cut) << QPoint(w, h - cut)
         << QPoint(w - cut, h) << QPoint(cut, h) << QPoint(0, h - cut) << QPoint(0, cut);
    return poly;
}

// Unlike windowOutline, only the top-left and bottom-right corners are cut; every control face
// uses this shape.
QPainterPath cutCornerPath(const QRectF& r, qreal cut) {
    QPainterPath path;
    path.moveTo(r.left() + cut, r.top());
    path.lineTo(r.right(), r.top());
    path.lineTo(r.right(), r.bottom() - cut);
    path.lineTo(r.right() - cut, r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.lineTo(r.left(), r.top() + cut);
    path.closeSubpath();
    return path;
}

// The text is always laid out on one line. save and restore return the painter's font and pen
// afterwards.
void drawText(QPainter& p, const QRectF& rect, const QString& text, int pixelSize,
              const QColor& colour, Qt::Alignment align, bool bold) {
    p.save();
    p.setFont(palette::font(pixelSize, bold));
    p.setPen(colour);
    p.drawText(rect, int(align) | Qt::TextSingleLine, text);
    p.restore();
}

void drawItem(QPainter& p, const Item& item, State state) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    // Field is not clipped, because its frame and accent stub lie one pixel outside its rectangle.
    if (item.look != Look::Field) {
        p.setClipRect(item.rect);
    }
    switch (item.look) {
    case Look::Hidden:
    // Hidden and Label items leave the pixels already under them unchanged.
    case Look::Label:
        break;
    case Look::Push:
        drawPush(p, item, state, false);
        break;
    case Look::Primary:
        drawPush(p, item, state, true);
        break;
    case Look::Tab:
        drawTab(p, item, state);
        break;
    case Look::ProfileTab:
        drawProfileTab(p, item, state);
        break;
    case Look::Chip:
        drawChip(p, item, state);
        break;
    case Look::KeyCap:
        drawKeyCap(p, item, state);
        break;
    case Look::CheckBox:
        drawCheckBox(p, item, state);
        break;
    case Look::Toggle:
        drawToggle(p, item, state);
        break;
    case Look::RadioRow:
        drawRadioRow(p, item, state);
        break;
    case Look::Record:
        drawRecord(p, item, state);
        break;
    case Look::Swatch:
        // Swatch, Spin, Gauge and Field are drawn without smoothing, so their one-pixel edges stay
        // hard.
        p.setRenderHint(QPainter::Antialiasing, false);
        drawSwatch(p, item, state);
        break;
    case Look::Spin:
        p.setRenderHint(QPainter::Antialiasing, false);
        drawSpin(p, item, state);
        break;
    case Look::Slider:
        drawSlider(p, item, state);
        break;
    case Look::Dial:
        drawDial(p, item, state);
        break;
    case Look::Gauge:
        p.setRenderHint(QPainter::Antialiasing, false);
        drawGauge(p, item, state);
        break;
    case Look::Field:
        p.setRenderHint(QPainter::Antialiasing, false);
        drawField(p, item);
        break;
    case Look::Dropdown:
        drawDropdown(p, item, state);
        break;
    case Look::ButtonRow:
        drawButtonRow(p, item, state);
        break;
    case Look::IconMin:
    case Look::IconClose:
    case Look::IconWeb:
    case Look::IconHelp:
        drawIconButton(p, item, state);
        break;
    }
    // Restoring drops the clip and render hints set above, so the next item starts from the
    // caller's painter state.
    p.restore();
}

// Paints a window background of `size`. The body is clipped to the outline, cut by 14 when
// chamfered, and gets a gradient, a texture and, when header > 0, a title band of that height. The
// one-pixel frame is drawn over it afterwards.
void drawWindowBody(QPainter& p, QSize size, bool chamfered, int header) {
    p.save();
    const QRect all(QPoint(0, 0), size);
    const int cut = chamfered ? 14 : 0;
    QPainterPath body;
    body.addPolygon(QPolygonF(windowOutline(size, cut)));
    body.closeSubpath();
    p.setClipPath(body);
    QLinearGradient g(all.topLeft(), all.bottomLeft());
    g.setColorAt(0.0, pal::kWindow.lighter(108));
    g.setColorAt(1.0, pal::kWindow);
    p.fillRect(all, g);
    // A fine diagonal texture gives the large dark areas some depth.
    p.setPen(QPen(QColor(255, 255, 255, 5), 1.0));
    // Diagonal lines are drawn every 6 pixels, starting one height to the left so they cover the
    // whole body.
    for (int x = -size.height(); x < size.width(); x += 6) {
        p.drawLine(x, size.height(), x + size.height(), 0);
    }
    if (header > 0) {
        QLinearGradient hg(0, 0, 0, header);
        hg.setColorAt(0.0, pal::kHeader.lighter(115));
        hg.setColorAt(1.0, pal::kHeader);
        p.fillRect(QRect(0, 0, size.width(), header), hg);
        p.fillRect(QRect(0, header - 1, size.width(), 1), pal::kLineSoft);
        // The accent bar under the title band, bevelled like the outline.
        p.fillRect(QRect(cut + 8, header - 1, 96, 2), pal::kAccent);
    }
    p.restore();
    // The outline: one lighter line just inside the mask edge, drawn without
    // smoothing so that the diagonal cuts stay crisp steps of one pixel.
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    alignAliasedLines(p);
    p.setPen(QPen(pal::kFrame, 1));
    p.setBrush(Qt::NoBrush);
    // The outline polygon is built for size minus one, so its far edges land on the last column
    // and row rather than one past them.
    QPolygon outline = windowOutline(QSize(size.width() - 1, size.height() - 1), cut);
    p.drawPolygon(outline);
    // Lit cut corners on the top-left and the bottom-right.
    if (chamfered) {
        // Both diagonals retrace the outline's top-left and bottom-right cut edges in the accent
        // colour.
        p.setPen(QPen(pal::kAccent, 1));
        p.drawLine(0, cut, cut, 0);
        p.drawLine(size.width() - 1, size.height() - 1 - cut, size.width() - 1 - cut,
                   size.height() - 1);
    }
    p.restore();
}

// Shifts the painter by half a unit only when the device's pixel ratio is above 1; at ratio 1, or
// with no device, nothing changes.
void alignAliasedLines(QPainter& p) {
    if (p.device() && p.device()->devicePixelRatio() > 1) {
        p.translate(0.5, 0.5);
    }
}

// Draws two upright bars, each 26% of the width with corners cut by 60% of that. A darker slanted
// beam joins them, from 40 to 62% of the height on the left to 30 to 52% on the right.
void drawBrandMark(QPainter& p, const QRectF& r, const QColor& colour) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    const qreal w = r.width();
    const qreal h = r.height();
    const qreal bar = w * 0.26;
    QPainterPath left = cutCornerPath(QRectF(r.left(), r.top(), bar, h), bar * 0.6);
    QPainterPath right = cutCornerPath(QRectF(r.right() - bar, r.top(), bar, h), bar * 0.6);
    QPainterPath beam;
    beam.moveTo(r.left() + bar, r.top() + h * 0.40);
    beam.lineTo(r.right() - bar, r.top() + h * 0.30);
    beam.lineTo(r.right() - bar, r.top() + h * 0.52);
    beam.lineTo(r.left() + bar, r.top() + h * 0.62);
    beam.closeSubpath();
    p.fillPath(left, colour);
    p.fillPath(right, colour);
    p.fillPath(beam, colour.darker(140));
    p.restore();
}

// Draws a one-pixel rule in the soft line colour, with its first 24 pixels in the dim accent.
void drawSectionRule(QPainter& p, int x, int y, int width) {
    p.fillRect(QRect(x, y, width, 1), pal::kLineSoft);
    p.fillRect(QRect(x, y, 24, 1), pal::kAccentDim);
}

} // namespace halvorn::skingen
