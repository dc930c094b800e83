#pragma once
// Pictures and the pixel operations of the skin engine. A picture is a QImage
// in one fixed 24-bit colour format (kPictureFormat); a null QImage is "no
// picture". Colours are 24-bit values with red in the lowest byte.

#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QRect>

#include <cstdint>

namespace halvorn {

// Every picture the skin engine creates or loads has this format: 32 bits per
// pixel with the top byte fixed at 0xFF, so that QPainter draws on it at full
// speed while the colour content stays 24-bit.
inline constexpr QImage::Format kPictureFormat = QImage::Format_RGB32;

// A 24-bit colour, red in the lowest byte, green in the middle, blue highest.
using Colour24 = uint32_t;

inline constexpr Colour24 kWhite = 0xFFFFFF;
inline constexpr Colour24 kBlack = 0x000000;

constexpr Colour24 MakeColour24(int red, int green, int blue) {
    return Colour24(red & 0xFF) | (Colour24(green & 0xFF) << 8) | (Colour24(blue & 0xFF) << 16);
}
constexpr int RedOf(Colour24 c) {
    return int(c & 0xFF);
}
constexpr int GreenOf(Colour24 c) {
    return int((c >> 8) & 0xFF);
}
constexpr int BlueOf(Colour24 c) {
    return int((c >> 16) & 0xFF);
}
constexpr Colour24 InvertColour24(Colour24 c) {
    return ~c & 0xFFFFFF;
}
// The pixel value of kPictureFormat for a colour, and back.
constexpr QRgb ToQRgb(Colour24 c) {
    return 0xFF000000u | (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
}
constexpr Colour24 FromQRgb(QRgb p) {
    return ((p >> 16) & 0xFF) | (p & 0xFF00) | ((p & 0xFF) << 16);
}

// A rectangle as left, top, right, bottom. When pixels are copied the right
// column and the bottom row are outside; hit tests include them.
struct SkinRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    constexpr int Width() const { return right - left; }
    constexpr int Height() const { return bottom - top; }
    // True when the rectangle covers no pixel.
    constexpr bool IsEmpty() const { return right <= left || bottom <= top; }
    // The pixels the rectangle covers (right and bottom excluded).
    QRect ToQRect() const { return QRect(left, top, Width(), Height()); }
    static SkinRect FromQRect(const QRect& r) {
        return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    }
    constexpr bool operator==(const SkinRect&) const = default;
};

// A blank (black) picture of the given size, or a null image when either side
// is not positive or the size cannot be allocated.
QImage NewBitmap24(int width, int height);

// An image of the given size and format whose pixels are not yet set, or a
// null image. Window-sized pictures get memory of their own that the system
// may back with large pages, taken whole when the picture is made: a
// picture then costs one call instead of a page fault per 4 KiB, which was
// most of what decoding and copying the skins cost at start-up. Callers
// write every pixel at once.
QImage NewPictureImage(int width, int height, QImage::Format format = kPictureFormat);
// A copy of picture (pixels, format, resolution) in memory as NewPictureImage
// gives it; a null image for a null picture or when memory cannot be had.
QImage CopyPicture(const QImage& picture);

// True when the picture exists and is in kPictureFormat.
inline bool IsPicture24(const QImage& image) {
    return !image.isNull() && image.format() == kPictureFormat;
}

// Colour of a pixel; black outside the picture.
Colour24 PixelColour(const QImage& image, int x, int y);

// Copies rect from the same place of picture into backBuffer (clipped to
// both). Nothing when picture is null.
void CopyArea(QImage& backBuffer, const QImage& picture, const SkinRect& rect);

// Copies the pixels of sourceRect that are not transparent into destination.
// When source has destination's size it is read at the place written,
// otherwise from its own top-left corner. The deciding pixel is the mask's
// pixel at maskOrigin plus the offset inside the rectangle when a mask is
// given (non-null), else the source pixel; pixels whose deciding colour equals
// key stay as they are.
void KeyedCopy(QImage& destination, const QImage& source, const SkinRect& sourceRect, Colour24 key,
               const QImage& mask = QImage(), QPoint maskOrigin = QPoint(0, 0));

// Stretches sourceRect of source onto destRect of destination with smoothing.
// The composition mode stands for the raster operation; the default copies.
// True on success.
bool SmoothStretch(QImage& destination, const SkinRect& destRect, const QImage& source,
                   const SkinRect& sourceRect,
                   QPainter::CompositionMode mode = QPainter::CompositionMode_Source);

// Mixes source into destination: weight 1..255 gives each channel
// (weight * destination + (256 - weight) * source) / 256 rounded down;
// weight <= 0 copies source; weight > 255 leaves destination as it is.
// Nothing unless both are different pictures of the same size and format,
// and destination is a non-empty 24-bit picture.
void BlendBitmaps(QImage& destination, const QImage& source, int weight);

// Box blur in place with running sums (constant cost per pixel for any
// radius). The radius is capped at 25; a negative centre weight counts as 0.
// Each channel becomes (window sum + centreWeight * old) / (centreWeight +
// pixels in the clipped window), rounded down. Nothing for a radius < 1 or a
// picture that is not a non-empty 24-bit picture.
void BoxBlur(QImage& image, int radius, int centreWeight);

} // namespace halvorn
