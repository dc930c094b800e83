#include "skin/MaskRegion.h"

#include "skin/ImageLoader.h"

#include <QFile>

namespace halvorn {

std::vector<QRect> MaskRuns(const QImage& mask, Colour24 key) {
    std::vector<QRect> runs;
    if (mask.isNull()) {
        return runs;
    }
    const QImage image =
        mask.format() == kPictureFormat ? mask : mask.convertToFormat(kPictureFormat);
    const QRgb keyPixel = ToQRgb(key);
    const int w = image.width();
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        int x = 0;
        while (x < w) {
            while (x < w && (line[x] | 0xFF000000u) == keyPixel) {
                ++x;
            }
            if (x == w) {
                break;
            }
            const int start = x;
            while (x < w && (line[x] | 0xFF000000u) != keyPixel) {
                ++x;
            }
            // The run ends before the next key pixel or with the row's last
            // pixel, which belongs to it.
            runs.emplace_back(start, y, x - start, 1);
        }
    }
    return runs;
}

std::optional<QRegion> RegionFromMask(const QString& path, Colour24 key) {
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    constexpr qint64 kMaxMaskBytes = kMaxPicturePixels * 4 + 65536;
    if (file.size() > kMaxMaskBytes) {
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    const std::optional<int> depth = BmpBitDepth(bytes);
    if (!depth || (*depth != 8 && *depth != 16 && *depth != 24 && *depth != 32)) {
        return std::nullopt;
    }
    const DecodeResult decoded = DecodeBmp(bytes);
    if (!decoded.Ok()) {
        return std::nullopt;
    }
    const std::vector<QRect> runs = MaskRuns(decoded.image, key);
    QRegion region;
    // The runs come sorted by row, then column, one row high and apart from
    // each other: exactly the banded form a region takes directly.
    region.setRects(runs.data(), int(runs.size()));
    return region;
}

} // namespace halvorn
