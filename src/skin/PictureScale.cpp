#include "skin/PictureScale.h"

#include "skin/ImageLoader.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace halvorn {

int PictureScaleFor(qreal devicePixelRatio) {
    return devicePixelRatio > 1.0 ? kLargestPictureScale : 1;
}

bool IsWholeScale(qreal scale) {
    return std::abs(scale - std::round(scale)) < 0.01;
}

qreal DrawingScaleFor(qreal devicePixelRatio) {
    if (!(devicePixelRatio > 1.0) || IsWholeScale(devicePixelRatio)) {
        return PictureScaleFor(std::round(devicePixelRatio));
    }
    return std::min(devicePixelRatio, qreal(kLargestPictureScale));
}

qreal PictureScaleOf(const QImage& picture) {
    if (picture.isNull()) {
        return 1;
    }
    const qreal ratio = picture.devicePixelRatio();
    if (IsWholeScale(ratio)) {
        return std::max(1.0, std::round(ratio));
    }
    return std::max(1.0, ratio);
}

int UnitAt(int devicePixel, qreal scale) {
    int unit = int(std::floor(qreal(devicePixel) / scale));
    // The guess is off by at most one either way where the edges round.
    while (DeviceEdge(unit, scale) > devicePixel) {
        --unit;
    }
    while (DeviceEdge(unit + 1, scale) <= devicePixel) {
        ++unit;
    }
    return unit;
}

QString PictureFileFor(const QString& path, int scale, int* fileScale) {
    if (fileScale) {
        *fileScale = 1;
    }
    if (scale <= 1 || path.isEmpty()) {
        return path;
    }
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    const QString suffix = QStringLiteral("@%1x").arg(scale);
    const QString scaled = dot > slash ? path.left(dot) + suffix + path.mid(dot) : path + suffix;
    if (!QFileInfo(scaled).isFile()) {
        return path;
    }
    if (fileScale) {
        *fileScale = scale;
    }
    return scaled;
}

QImage ToPictureScale(QImage picture, int fileScale, qreal scale) {
    if (picture.isNull()) {
        return picture;
    }
    const bool whole = IsWholeScale(scale);
    // A fractional scale starts from the whole one above it.
    const int wholeScale = whole ? int(std::round(scale)) : PictureScaleFor(scale);
    // The window units the file covers, for the size at a fractional scale.
    const QSize units(picture.width() / std::max(fileScale, 1),
                      picture.height() / std::max(fileScale, 1));
    if (fileScale < wholeScale && fileScale > 0 && wholeScale % fileScale == 0) {
        const int factor = wholeScale / fileScale;
        QImage larger =
            NewPictureImage(picture.width() * factor, picture.height() * factor, picture.format());
        if (larger.isNull()) {
            return {};
        }
        const int bytes = picture.depth() / 8;
        const size_t rowBytes = size_t(larger.width()) * size_t(bytes);
        for (int y = 0; y < larger.height(); ++y) {
            uchar* to = larger.scanLine(y);
            if (y % factor != 0) {
                // The rows of one source row are alike: copied whole.
                std::memcpy(to, larger.constScanLine(y - 1), rowBytes);
                continue;
            }
            const uchar* from = picture.constScanLine(y / factor);
            // The two pixel sizes of skin pictures (palette indices and
            // kPictureFormat) a pixel at a time, not a copy call per pixel.
            if (bytes == 1) {
                for (int x = 0; x < larger.width(); ++x)
                    to[x] = from[x / factor];
            } else if (bytes == 4) {
                auto* out = reinterpret_cast<quint32*>(to);
                const auto* in = reinterpret_cast<const quint32*>(from);
                for (int x = 0; x < larger.width(); ++x)
                    out[x] = in[x / factor];
            } else {
                for (int x = 0; x < larger.width(); ++x) {
                    std::memcpy(to + size_t(x) * size_t(bytes),
                                from + size_t(x / factor) * size_t(bytes), size_t(bytes));
                }
            }
        }
        // A picture of palette indices keeps its palette.
        larger.setColorTable(picture.colorTable());
        larger.setDotsPerMeterX(picture.dotsPerMeterX());
        larger.setDotsPerMeterY(picture.dotsPerMeterY());
        picture = std::move(larger);
    }
    if (!whole && !units.isEmpty()) {
        // Averaged down from the finer pixels, so one-pixel lines and text
        // of the 2x picture stay as sharp as the ratio lets them.
        // Palette indices first become colours: scaled as indices, Qt would
        // bring the mixed colours back to the palette, dithered.
        if (picture.format() == QImage::Format_Indexed8) {
            picture = picture.convertToFormat(kPictureFormat);
        }
        QImage smaller = picture.scaled(DeviceSize(units, scale), Qt::IgnoreAspectRatio,
                                        Qt::SmoothTransformation);
        smaller.setDotsPerMeterX(picture.dotsPerMeterX());
        smaller.setDotsPerMeterY(picture.dotsPerMeterY());
        // Large pictures live in memory of their own (NewPictureImage).
        picture = CopyPicture(smaller);
        if (picture.isNull()) {
            return {};
        }
    }
    picture.setDevicePixelRatio(whole ? qreal(wholeScale) : scale);
    return picture;
}

QImage LoadSkinImageAt(const QString& path, qreal scale, QString* error) {
    int fileScale = 1;
    const QString file = PictureFileFor(path, PictureScaleFor(scale), &fileScale);
    return ToPictureScale(LoadSkinImage(file, error), fileScale, scale);
}

QImage LoadStatePictureAt(const QString& path, qreal scale, QString* error) {
    int fileScale = 1;
    const QString file = PictureFileFor(path, PictureScaleFor(scale), &fileScale);
    return ToPictureScale(LoadStatePicture(file, error), fileScale, scale);
}

QImage LoadKeyedImageAt(const QString& path, qreal scale, QString* error) {
    if (IsWholeScale(scale)) {
        return LoadSkinImageAt(path, scale, error);
    }
    const int whole = PictureScaleFor(scale);
    const QImage picture = LoadSkinImageAt(path, whole, error).convertToFormat(kPictureFormat);
    if (picture.isNull()) {
        return picture;
    }
    const QSize size = DeviceSize(LogicalSize(picture), scale);
    QImage smaller = NewPictureImage(size.width(), size.height());
    if (smaller.isNull()) {
        return {};
    }
    // Each device pixel from the finer pixel nearest its centre, within the
    // window unit it lies in, so that the pixels of a unit come from it.
    const auto source = [&](int device, int limit) {
        const int unit = UnitAt(device, scale);
        const int nearest = int(std::floor((device + 0.5) * whole / scale));
        return std::clamp(nearest, unit * whole, std::min(unit * whole + whole, limit) - 1);
    };
    for (int y = 0; y < size.height(); ++y) {
        const auto* from =
            reinterpret_cast<const QRgb*>(picture.constScanLine(source(y, picture.height())));
        auto* to = reinterpret_cast<QRgb*>(smaller.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            to[x] = from[source(x, picture.width())];
        }
    }
    smaller.setDevicePixelRatio(scale);
    return smaller;
}

QImage CheckSkinImageAt(const QString& path, qreal scale, bool& later, QString* error) {
    int fileScale = 1;
    const QString file = PictureFileFor(path, PictureScaleFor(scale), &fileScale);
    return ToPictureScale(CheckSkinImage(file, later, error), fileScale, scale);
}

QRegion LogicalRegion(const QRegion& deviceRegion, qreal scale) {
    if (scale <= 1) {
        return deviceRegion;
    }
    std::vector<QRect> rects;
    for (const QRect& r : deviceRegion) {
        // Units whose top-left device pixel lies in r.
        int left = UnitAt(r.left(), scale);
        if (DeviceEdge(left, scale) < r.left()) {
            ++left;
        }
        int top = UnitAt(r.top(), scale);
        if (DeviceEdge(top, scale) < r.top()) {
            ++top;
        }
        const int right = UnitAt(r.right(), scale);
        const int bottom = UnitAt(r.bottom(), scale);
        if (right >= left && bottom >= top) {
            rects.emplace_back(QPoint(left, top), QPoint(right, bottom));
        }
    }
    QRegion region;
    for (const QRect& r : rects) {
        region += r;
    }
    return region;
}

QRegion CoveringRegion(const QRegion& deviceRegion, qreal scale) {
    if (scale <= 1) {
        return deviceRegion;
    }
    std::vector<QRect> rects;
    for (const QRect& r : deviceRegion) {
        rects.emplace_back(QPoint(UnitAt(r.left(), scale), UnitAt(r.top(), scale)),
                           QPoint(UnitAt(r.right(), scale), UnitAt(r.bottom(), scale)));
    }
    // Neighbouring device rectangles may share a unit: united one by one.
    QRegion region;
    for (const QRect& r : rects) {
        region += r;
    }
    return region;
}

QRegion RescaledRegion(const QRegion& region, qreal from, qreal to) {
    if (from == to) {
        return region;
    }
    const qreal factor = to / from;
    QRegion result;
    for (const QRect& r : region) {
        const int left = DeviceEdge(r.left(), factor);
        const int top = DeviceEdge(r.top(), factor);
        const QRect mapped(left, top, DeviceEdge(r.left() + r.width(), factor) - left,
                           DeviceEdge(r.top() + r.height(), factor) - top);
        if (!mapped.isEmpty()) {
            result += mapped;
        }
    }
    return result;
}

} // namespace halvorn
