#pragma once

// Drawing of the item looks and of the shared window artwork.

#include "SkinModel.h"

#include <QPainterPath>
#include <QPolygon>

class QPainter;

namespace halvorn::skingen {

// Outline of a window: a rectangle with its four corners cut at 45 degrees.
// Integer corners so that the mask and the pictures agree pixel for pixel.
QPolygon windowOutline(QSize size, int cut);

// A rectangle with its top-left and bottom-right corners cut: the motif of
// every control face.
QPainterPath cutCornerPath(const QRectF& rect, qreal cut);

// Draws one item as it looks in one state picture. Never paints outside the
// item's rectangle, except the frame of a field, which lies one pixel around it
// because the owner covers the rectangle itself with a native control.
void drawItem(QPainter& p, const Item& item, State state);

// Window body with its outline border; `header` > 0 adds a title band.
void drawWindowBody(QPainter& p, QSize size, bool chamfered, int header);

// Artwork text in DejaVu Sans at a pixel size.
void drawText(QPainter& p, const QRectF& rect, const QString& text, int pixelSize,
              const QColor& colour, Qt::Alignment align = Qt::AlignCenter, bool bold = false);

// The brand mark: a stylised "H" cut like the controls.
void drawBrandMark(QPainter& p, const QRectF& rect, const QColor& colour);

// Lines drawn without smoothing at whole coordinates fill the pixel right of
// and below the point. Drawn at a multiple of the window's size, their wider
// pen would straddle that pixel's edge instead; shifting by half a window
// pixel puts them on the same pixels. Nothing at the window's own size.
void alignAliasedLines(QPainter& p);

// A thin section heading line with a short accent at its left end.
void drawSectionRule(QPainter& p, int x, int y, int width);

} // namespace halvorn::skingen
