#pragma once
// Drawing one control into a skin's back buffer from the skin's state
// pictures and the control's own pictures.

#include "skin/Picture.h"
#include "skin/SkinControl.h"
#include "skin/SkinPicture.h"

#include <QFont>
#include <QImage>

#include <vector>

namespace halvorn {

// The state pictures are asked for only when a control shows them, so that
// a skin decodes them on first use.
struct SkinPictures {
    const QImage& normal;
    const SkinPicture& over;
    const SkinPicture& down;
    const SkinPicture& disable;
    const QImage& arrow;
    Colour24 arrowKey;
};

// The state picture an area of button shows.
const QImage& StatePicture(const SkinPictures& pictures, const SkinControl& button,
                           const SkinArea& area);

// Draws button into backBuffer; returns the rectangle it may have changed
// (empty when nothing was drawn). font is the skin's caption font.
QRect PaintSkinButton(const SkinPictures& pictures, QImage& backBuffer, const QFont& font,
                      SkinControl& button);

// The rectangles the arc slider's fill reveals, quarter by quarter, from the
// arc's start to the thumb.
std::vector<SkinRect> ArcFillRects(const SkinControl& slider);

} // namespace halvorn
