#pragma once
// Loading skin and menu pictures from JPEG and BMP files into 24-bit pictures.
// Files come from skin folders anyone may edit, so every decoder here treats
// its input as hostile: a damaged file gives an error or no picture, never a
// crash or an unbounded allocation.

#include "skin/Picture.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>

namespace halvorn {

// The largest picture the loaders accept; larger declared sizes are reported
// as decode errors instead of being allocated.
inline constexpr int kMaxPictureSide = 16384;
inline constexpr qint64 kMaxPicturePixels = qint64(64) * 1024 * 1024;

// Result of decoding bytes: a picture, or an error text (never both).
struct DecodeResult {
    QImage image;
    QString error;
    bool Ok() const { return error.isEmpty(); }
};

// Decodes a JPEG with the decoder's best quality (accurate integer DCT, fancy
// upsampling) into kPictureFormat.
DecodeResult DecodeJpeg(const QByteArray& bytes);
// Decodes a Windows BMP into kPictureFormat.
DecodeResult DecodeBmp(const QByteArray& bytes);

// Bits per pixel that a Windows BMP header declares, read from the header
// itself; nothing when the bytes do not start with a valid BMP header.
std::optional<int> BmpBitDepth(const QByteArray& bytes);

// Skin pictures: no picture (null image, error empty) for an empty path, a
// missing file or a picture of zero width or height. Names ending exactly in
// ".jpg" or ".jpeg" (lower case only) are JPEG, every other name is a BMP. A
// file that exists but does not decode gives a null image and sets *error.
QImage LoadSkinImage(const QString& path, QString* error = nullptr);

// Like LoadSkinImage, for a window's state pictures, which only ever give
// parts of themselves to a back buffer (CopyArea): an 8-bit palette BMP that
// our own decoder takes keeps its indices and palette (Format_Indexed8), the
// same colours at a quarter of the memory. Other files are as LoadSkinImage
// gives them.
QImage LoadStatePicture(const QString& path, QString* error = nullptr);

// Like LoadSkinImage, for pictures that may wait to be decoded until they are
// needed: a file that our own decoder takes (the 8-bit palette BMPs of our
// skins) is only read through to check that it decodes, and of a JPEG the
// header is read (the decoder fills in what is damaged after it). later is
// then set and the picture is null; LoadSkinImage gives the pixels. Other
// files are decoded now, as LoadSkinImage does.
QImage CheckSkinImage(const QString& path, bool& later, QString* error = nullptr);

// Menu pictures: like LoadSkinImage, but the extension is compared without
// regard to case, a name without an extension or a file that does not decode
// gives no picture, and a positive maxWidth / maxHeight smaller than the
// picture cuts it to its left / top part.
QImage LoadImageFile(const QString& path, int maxWidth, int maxHeight);

// The rectangle of a skin picture as a picture of the rectangle's size
// (parts outside the file's picture stay black). Null when the file does not
// load (a decode error is reported through *error) or the rectangle is empty.
QImage LoadImagePart(const QString& path, const SkinRect& rect, QString* error = nullptr);
// The rectangle of a picture, as LoadImagePart cuts it.
QImage ImagePart(const QImage& whole, const SkinRect& rect);

} // namespace halvorn
