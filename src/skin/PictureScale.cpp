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

int PictureScaleOf(const QImage& picture) {
    if (picture.isNull()) {
        return 1;
    }
    return std::max(1, int(std::lround(picture.devicePixelRatio())));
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

QImage ToPictureScale(QImage picture, int fileScale, int scale) {
    if (picture.isNull()) {
        return picture;
    }
    if (fileScale < scale && fileScale > 0 && scale % fileScale == 0) {
        const int factor = scale / fileScale;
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
    picture.setDevicePixelRatio(scale);
    return picture;
}

QImage LoadSkinImageAt(const QString& path, int scale, QString* error) {
    int fileScale = 1;
    const QString file = PictureFileFor(path, scale, &fileScale);
    return ToPictureScale(LoadSkinImage(file, error), fileScale, scale);
}

QImage LoadStatePictureAt(const QString& path, int scale, QString* error) {
    int fileScale = 1;
    const QString file = PictureFileFor(path, scale, &fileScale);
    return ToPictureScale(LoadStatePicture(file, error), fileScale, scale);
}

QImage CheckSkinImageAt(const QString& path, int scale, bool& later, QString* error) {
    int fileScale = 1;
    const QString file = PictureFileFor(path, scale, &fileScale);
    return ToPictureScale(CheckSkinImage(file, later, error), fileScale, scale);
}

QRegion LogicalRegion(const QRegion& deviceRegion, int scale) {
    if (scale <= 1) {
        return deviceRegion;
    }
    std::vector<QRect> rects;
    for (const QRect& r : deviceRegion) {
        // Units whose top-left device pixel lies in r.
        const int left = (r.left() + scale - 1) / scale;
        const int top = (r.top() + scale - 1) / scale;
        const int right = r.right() / scale;
        const int bottom = r.bottom() / scale;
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

QRegion CoveringRegion(const QRegion& deviceRegion, int scale) {
    if (scale <= 1) {
        return deviceRegion;
    }
    std::vector<QRect> rects;
    for (const QRect& r : deviceRegion) {
        rects.emplace_back(QPoint(r.left() / scale, r.top() / scale),
                           QPoint(r.right() / scale, r.bottom() / scale));
    }
    // Neighbouring device rectangles may share a unit: united one by one.
    QRegion region;
    for (const QRect& r : rects) {
        region += r;
    }
    return region;
}

} // namespace halvorn
