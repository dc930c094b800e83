#pragma once
// Skin pictures at the screen's density. A skin's description and every
// coordinate in it are in window units; its pictures come at that size
// ("name.bmp") and may come at twice it as well ("name@2x.bmp" beside it),
// for screens that show two device pixels to a window unit. A skin draws
// all of its pictures at one scale: 1, or 2 on any denser screen (a
// fractional ratio such as 1.25 or 1.5 is drawn from the 2x pictures and
// scaled down smoothly where the window is shown). Each picture whose 2x
// file is missing is enlarged from its 1x file, so that skins made with 1x
// files only keep working.

#include "skin/Picture.h"

#include <QImage>
#include <QRect>
#include <QRegion>
#include <QSize>
#include <QString>

namespace halvorn {

// The scales pictures come at.
inline constexpr int kLargestPictureScale = 2;

// The scale a window draws its pictures at for a device pixel ratio.
int PictureScaleFor(qreal devicePixelRatio);

// The device pixels to a window unit of a picture: its device pixel ratio,
// 1 for a null picture.
int PictureScaleOf(const QImage& picture);

// Which file to read for the picture `path` at `scale`: the file named for
// that scale ("name@2x.ext") when it exists, otherwise `path` itself.
// *fileScale gets the scale the chosen file was drawn at.
QString PictureFileFor(const QString& path, int scale, int* fileScale);

// A picture decoded from a file drawn at fileScale, brought to `scale`
// (enlarged pixel by pixel when the file is smaller) with its device pixel
// ratio set. A null picture stays null.
QImage ToPictureScale(QImage picture, int fileScale, int scale);

// The picture `path` at `scale`, decoded from the file PictureFileFor
// chooses; as LoadSkinImage otherwise.
QImage LoadSkinImageAt(const QString& path, int scale, QString* error = nullptr);
// LoadStatePicture (palette indices kept where the file has them) of the file
// PictureFileFor chooses, at `scale`.
QImage LoadStatePictureAt(const QString& path, int scale, QString* error = nullptr);
// CheckSkinImage of the file PictureFileFor chooses; a picture decoded now
// comes at `scale`.
QImage CheckSkinImageAt(const QString& path, int scale, bool& later, QString* error = nullptr);

// A rectangle in window units as device pixels of a picture at `scale`.
inline QRect DeviceRect(const SkinRect& rect, int scale) {
    return QRect(rect.left * scale, rect.top * scale, rect.Width() * scale, rect.Height() * scale);
}
inline QRect DeviceRect(const QRect& rect, int scale) {
    return QRect(rect.topLeft() * scale, rect.size() * scale);
}
// A picture's size in window units.
inline QSize LogicalSize(const QImage& picture) {
    return picture.size() / PictureScaleOf(picture);
}

// The window units of a region given in device pixels at `scale`: a unit
// belongs to it when its top-left device pixel does.
QRegion LogicalRegion(const QRegion& deviceRegion, int scale);
// The window units any device pixel of which lies in a region given in
// device pixels at `scale`.
QRegion CoveringRegion(const QRegion& deviceRegion, int scale);

} // namespace halvorn
