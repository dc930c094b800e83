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
//
// The skin itself draws at the window's ratio, fractional ones included: at
// 1.25 or 1.5 its back buffer has the window's device size, each picture is
// the 2x one scaled down smoothly to that ratio (once, when it is decoded),
// and captions are painted straight into the buffer at that ratio. Window
// units map to device pixels through one rule for every edge
// (DeviceEdge), so neighbouring rectangles meet without a gap or an overlap;
// at whole scales it is plain multiplication.

#include "skin/Picture.h"

#include <QImage>
#include <QRect>
#include <QRegion>
#include <QSize>
#include <QString>

#include <cmath>

namespace halvorn {

// The scales pictures come at.
inline constexpr int kLargestPictureScale = 2;

// The scale of the picture files a window takes for a device pixel ratio.
int PictureScaleFor(qreal devicePixelRatio);
// The device pixels to a window unit a skin draws at for a device pixel
// ratio: the ratio itself between 1 and the largest picture scale, the
// nearest of those otherwise (a ratio within a hundredth of a whole number
// counts as that number).
qreal DrawingScaleFor(qreal devicePixelRatio);
// Whether a scale is a whole number of device pixels to a unit.
bool IsWholeScale(qreal scale);

// The device pixels to a window unit of a picture: its device pixel ratio,
// 1 for a null picture.
qreal PictureScaleOf(const QImage& picture);

// Which file to read for the picture `path` at `scale`: the file named for
// that scale ("name@2x.ext") when it exists, otherwise `path` itself.
// *fileScale gets the scale the chosen file was drawn at.
QString PictureFileFor(const QString& path, int scale, int* fileScale);

// A picture decoded from a file drawn at fileScale, brought to `scale`
// (enlarged pixel by pixel when the file is smaller; at a fractional scale
// then scaled down smoothly from the next whole one, to the device size of
// its window units) with its device pixel ratio set. A picture of palette
// indices scaled down becomes a kPictureFormat one. A null picture stays
// null.
QImage ToPictureScale(QImage picture, int fileScale, qreal scale);

// The picture `path` at `scale`, decoded from the file PictureFileFor
// chooses; as LoadSkinImage otherwise.
QImage LoadSkinImageAt(const QString& path, qreal scale, QString* error = nullptr);
// LoadStatePicture (palette indices kept where the file has them) of the file
// PictureFileFor chooses, at `scale`.
QImage LoadStatePictureAt(const QString& path, qreal scale, QString* error = nullptr);
// A picture drawn through a key colour (KeyedCopy) at `scale`: as
// LoadSkinImageAt, but at a fractional scale each device pixel takes the
// nearest pixel of the 2x picture, so that no edge pixel becomes a mix of
// the key and what it surrounds.
QImage LoadKeyedImageAt(const QString& path, qreal scale, QString* error = nullptr);
// CheckSkinImage of the file PictureFileFor chooses; a picture decoded now
// comes at `scale`.
QImage CheckSkinImageAt(const QString& path, qreal scale, bool& later, QString* error = nullptr);

// The device pixel at which the window unit `unit` starts at `scale`: the
// unit's edge rounded to the nearest device pixel (halves up). A rectangle's
// edges all go through it, so rectangles that meet in window units meet in
// device pixels.
inline int DeviceEdge(int unit, qreal scale) {
    return int(std::floor(qreal(unit) * scale + 0.5));
}
// The window unit a device pixel lies in at `scale` (the inverse of
// DeviceEdge: the last unit starting at or before it).
int UnitAt(int devicePixel, qreal scale);

// A rectangle in window units as device pixels of a picture at `scale`.
inline QRect DeviceRect(const SkinRect& rect, qreal scale) {
    const int left = DeviceEdge(rect.left, scale);
    const int top = DeviceEdge(rect.top, scale);
    return QRect(left, top, DeviceEdge(rect.right, scale) - left,
                 DeviceEdge(rect.bottom, scale) - top);
}
inline QRect DeviceRect(const QRect& rect, qreal scale) {
    const int left = DeviceEdge(rect.left(), scale);
    const int top = DeviceEdge(rect.top(), scale);
    return QRect(left, top, DeviceEdge(rect.left() + rect.width(), scale) - left,
                 DeviceEdge(rect.top() + rect.height(), scale) - top);
}
// The device size of a picture `size` window units large.
inline QSize DeviceSize(QSize size, qreal scale) {
    return QSize(DeviceEdge(size.width(), scale), DeviceEdge(size.height(), scale));
}
// A picture's size in window units.
inline QSize LogicalSize(const QImage& picture) {
    const qreal scale = PictureScaleOf(picture);
    return QSize(int(std::lround(picture.width() / scale)),
                 int(std::lround(picture.height() / scale)));
}

// The window units of a region given in device pixels at `scale`: a unit
// belongs to it when its top-left device pixel does.
QRegion LogicalRegion(const QRegion& deviceRegion, qreal scale);
// The window units any device pixel of which lies in a region given in
// device pixels at `scale`.
QRegion CoveringRegion(const QRegion& deviceRegion, qreal scale);
// A region in device pixels at `from` as device pixels at `to`, each edge of
// its rectangles carried over as DeviceEdge carries a unit's.
QRegion RescaledRegion(const QRegion& region, qreal from, qreal to);

} // namespace halvorn
