#include "skin/MaskRegion.h"

#include "skin/ImageLoader.h"
#include "skin/PictureScale.h"

#include <QFile>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace halvorn {

std::vector<QRect> MaskRuns(const QImage& mask, Colour24 key, int channelBits) {
    std::vector<QRect> runs;
    if (mask.isNull()) {
        return runs;
    }
    const QImage image =
        mask.format() == kPictureFormat ? mask : mask.convertToFormat(kPictureFormat);
    // Colours compare on the bits the file holds per channel.
    const uint32_t channelMask = (0xFFu << (8 - std::clamp(channelBits, 1, 8))) & 0xFFu;
    const QRgb significant = 0xFF000000u | channelMask << 16 | channelMask << 8 | channelMask;
    const QRgb keyPixel = ToQRgb(key) & significant;
    const int w = image.width();
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        int x = 0;
        while (x < w) {
            while (x < w && ((line[x] | 0xFF000000u) & significant) == keyPixel) {
                ++x;
            }
            if (x == w) {
                break;
            }
            const int start = x;
            while (x < w && ((line[x] | 0xFF000000u) & significant) != keyPixel) {
                ++x;
            }
            // The run ends before the next key pixel or with the row's last
            // pixel, which belongs to it.
            runs.emplace_back(start, y, x - start, 1);
        }
    }
    return runs;
}

QRegion RegionFromRuns(const std::vector<QRect>& runs) {
    // Rows whose runs are the same as the row above extend that row's band,
    // so a mask with straight sides gives a few tall rectangles rather than
    // one per row. The bands come sorted by row, then column, apart from each
    // other: the form a region takes directly.
    std::vector<QRect> bands;
    bands.reserve(runs.size());
    size_t prevStart = 0;
    size_t prevCount = 0;
    size_t i = 0;
    while (i < runs.size()) {
        const int row = runs[i].top();
        size_t end = i;
        while (end < runs.size() && runs[end].top() == row) {
            ++end;
        }
        const size_t count = end - i;
        bool same = prevCount == count && prevCount > 0 && bands[prevStart].bottom() + 1 == row;
        for (size_t k = 0; same && k < count; ++k) {
            same = bands[prevStart + k].left() == runs[i + k].left() &&
                   bands[prevStart + k].right() == runs[i + k].right();
        }
        if (same) {
            for (size_t k = 0; k < count; ++k) {
                bands[prevStart + k].setBottom(row);
            }
        } else {
            prevStart = bands.size();
            prevCount = count;
            bands.insert(bands.end(), runs.begin() + qsizetype(i), runs.begin() + qsizetype(end));
        }
        i = end;
    }
    QRegion region;
    region.setRects(bands.data(), int(bands.size()));
    return region;
}

std::optional<QRegion> RegionFromMask(const QString& path, Colour24 key, qreal scale) {
    int fileScale = 1;
    QFile file(PictureFileFor(path, PictureScaleFor(scale), &fileScale));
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
    // A 16-bit mask holds five bits per channel: its white is the key's white.
    const QRegion region = RegionFromRuns(MaskRuns(decoded.image, key, *depth == 16 ? 5 : 8));
    if (fileScale == scale) {
        return region;
    }
    if (!IsWholeScale(scale)) {
        // Cut at the device pixels the pictures' edges fall on.
        return RescaledRegion(region, fileScale, scale);
    }
    const int factor = int(std::round(scale)) / fileScale;
    return QTransform::fromScale(factor, factor).map(region);
}

int SetWindowShape(SkinHost* host, const QString& path, Colour24 key, qreal scale) {
    if (!host) {
        return 0;
    }
    return host->SetOwnerShapeAt(RegionFromMask(path, key, scale), scale);
}

} // namespace halvorn
