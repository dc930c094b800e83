#pragma once
// Drawing one control into a skin's back buffer from the skin's state
// pictures and the control's own pictures.

#include "skin/Picture.h"
#include "skin/SkinControl.h"
#include "skin/SkinPicture.h"

#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>

#include <vector>

namespace halvorn {

// A picture shown in a placeholder's rectangle (Skin::ShowPicture). It is
// part of the normal picture from then on, but kept beside it, so that a
// normal picture read from a palette file keeps its indices.
struct PlacedPicture {
    QString control; // the placeholder's name
    QRect device;    // where it lies, in the normal picture's device pixels
    QImage picture;  // kPictureFormat, of the rectangle's size
};

// The state pictures are asked for only when a control shows them, so that
// a skin decodes them on first use.
struct SkinPictures {
    const QImage& normal;
    const SkinPicture& over;
    const SkinPicture& down;
    const SkinPicture& disable;
    const QImage& arrow;
    Colour24 arrowKey;
    // Pictures lying over the normal picture, later ones over earlier ones.
    const std::vector<PlacedPicture>* placed = nullptr;
};

// Copies rect (window units) of picture into the back buffer as CopyArea
// does; of the normal picture with the pictures placed in it.
void CopyPart(QImage& backBuffer, const SkinPictures& pictures, const QImage& picture,
              const SkinRect& rect);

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
