#include "skin/Picture.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace halvorn {

QImage NewBitmap24(int width, int height) {
    if (width <= 0 || height <= 0) {
        return {};
    }
    QImage image(width, height, kPictureFormat);
    if (image.isNull()) {
        return {};
    }
    image.fill(ToQRgb(kBlack));
    return image;
}

Colour24 PixelColour(const QImage& image, int x, int y) {
    if (!image.valid(x, y)) {
        return kBlack;
    }
    return FromQRgb(image.pixel(x, y));
}

void CopyArea(QImage& backBuffer, const QImage& picture, const SkinRect& rect) {
    if (picture.isNull() || backBuffer.isNull() || rect.IsEmpty()) {
        return;
    }
    const QRect r = rect.ToQRect() & backBuffer.rect() & picture.rect();
    if (r.isEmpty()) {
        return;
    }
    if (picture.format() == backBuffer.format()) {
        const int bytes = r.width() * 4;
        for (int y = r.top(); y <= r.bottom(); ++y) {
            const auto* src = reinterpret_cast<const QRgb*>(picture.constScanLine(y)) + r.left();
            auto* dst = reinterpret_cast<QRgb*>(backBuffer.scanLine(y)) + r.left();
            std::copy_n(reinterpret_cast<const uchar*>(src), bytes, reinterpret_cast<uchar*>(dst));
        }
        return;
    }
    QPainter painter(&backBuffer);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(r.topLeft(), picture, r);
}

void KeyedCopy(QImage& destination, const QImage& source, const SkinRect& sourceRect, Colour24 key,
               const QImage& mask, QPoint maskOrigin) {
    if (destination.isNull() || source.isNull() || sourceRect.IsEmpty()) {
        return;
    }
    // Pixel formats may differ (an own picture from a caller); compare and
    // write through the 24-bit colour values.
    const QImage src =
        source.format() == kPictureFormat ? source : source.convertToFormat(kPictureFormat);
    const QImage msk = mask.isNull() || mask.format() == kPictureFormat
                           ? mask
                           : mask.convertToFormat(kPictureFormat);
    if (destination.format() != kPictureFormat) {
        return;
    }
    const bool samePlace = src.size() == destination.size();
    const QRgb keyPixel = ToQRgb(key);
    const QRect target = sourceRect.ToQRect() & destination.rect();
    for (int y = target.top(); y <= target.bottom(); ++y) {
        const int oy = y - sourceRect.top;
        const int sy = samePlace ? y : oy;
        if (sy < 0 || sy >= src.height()) {
            continue;
        }
        const int my = maskOrigin.y() + oy;
        if (!msk.isNull() && (my < 0 || my >= msk.height())) {
            continue;
        }
        const auto* srcLine = reinterpret_cast<const QRgb*>(src.constScanLine(sy));
        const auto* maskLine =
            msk.isNull() ? nullptr : reinterpret_cast<const QRgb*>(msk.constScanLine(my));
        auto* dstLine = reinterpret_cast<QRgb*>(destination.scanLine(y));
        for (int x = target.left(); x <= target.right(); ++x) {
            const int ox = x - sourceRect.left;
            const int sx = samePlace ? x : ox;
            if (sx < 0 || sx >= src.width()) {
                continue;
            }
            QRgb deciding = srcLine[sx];
            if (maskLine) {
                const int mx = maskOrigin.x() + ox;
                if (mx < 0 || mx >= msk.width()) {
                    continue;
                }
                deciding = maskLine[mx];
            }
            if ((deciding | 0xFF000000u) != keyPixel) {
                dstLine[x] = srcLine[sx] | 0xFF000000u;
            }
        }
    }
}

bool SmoothStretch(QImage& destination, const SkinRect& destRect, const QImage& source,
                   const SkinRect& sourceRect, QPainter::CompositionMode mode) {
    if (destination.isNull() || source.isNull() || destRect.IsEmpty() || sourceRect.IsEmpty()) {
        return false;
    }
    QPainter painter(&destination);
    if (!painter.isActive()) {
        return false;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.setCompositionMode(mode);
    painter.drawImage(destRect.ToQRect(), source, sourceRect.ToQRect());
    return painter.end();
}

void BlendBitmaps(QImage& destination, const QImage& source, int weight) {
    if (&destination == &source || destination.isNull() || source.isNull() ||
        destination.format() != source.format() || !IsPicture24(destination) ||
        destination.size() != source.size()) {
        return;
    }
    if (weight > 255) {
        return;
    }
    const int w = destination.width();
    const int h = destination.height();
    if (weight <= 0) {
        for (int y = 0; y < h; ++y) {
            std::copy_n(source.constScanLine(y), w * 4, destination.scanLine(y));
        }
        return;
    }
    const uint32_t a = uint32_t(weight);
    const uint32_t b = 256u - a;
    for (int y = 0; y < h; ++y) {
        const auto* src = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        auto* dst = reinterpret_cast<QRgb*>(destination.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const uint32_t d = dst[x];
            const uint32_t s = src[x];
            const uint32_t r = ((d >> 16 & 0xFF) * a + (s >> 16 & 0xFF) * b) >> 8;
            const uint32_t g = ((d >> 8 & 0xFF) * a + (s >> 8 & 0xFF) * b) >> 8;
            const uint32_t bl = ((d & 0xFF) * a + (s & 0xFF) * b) >> 8;
            dst[x] = 0xFF000000u | r << 16 | g << 8 | bl;
        }
    }
}

void BoxBlur(QImage& image, int radius, int centreWeight) {
    if (!IsPicture24(image) || radius < 1) {
        return;
    }
    radius = std::min(radius, 25);
    const uint64_t cw = uint64_t(std::max(centreWeight, 0));
    const int w = image.width();
    const int h = image.height();

    // Row sums per channel over the clipped window of columns. A window holds
    // at most 51 pixels, so 51 * 255 fits in 16 bits.
    std::vector<uint16_t> rowSums(size_t(w) * size_t(h) * 3);
    for (int y = 0; y < h; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        uint16_t* out = rowSums.data() + size_t(y) * size_t(w) * 3;
        uint32_t r = 0;
        uint32_t g = 0;
        uint32_t b = 0;
        for (int x = 0; x < std::min(radius, w); ++x) {
            r += line[x] >> 16 & 0xFF;
            g += line[x] >> 8 & 0xFF;
            b += line[x] & 0xFF;
        }
        for (int x = 0; x < w; ++x) {
            const int in = x + radius;
            if (in < w) {
                r += line[in] >> 16 & 0xFF;
                g += line[in] >> 8 & 0xFF;
                b += line[in] & 0xFF;
            }
            const int outX = x - radius - 1;
            if (outX >= 0) {
                r -= line[outX] >> 16 & 0xFF;
                g -= line[outX] >> 8 & 0xFF;
                b -= line[outX] & 0xFF;
            }
            out[3 * x] = uint16_t(r);
            out[3 * x + 1] = uint16_t(g);
            out[3 * x + 2] = uint16_t(b);
        }
    }

    // Pixels per clipped column window, by column.
    std::vector<uint32_t> columnCount(static_cast<size_t>(w));
    for (int x = 0; x < w; ++x) {
        columnCount[x] = uint32_t(std::min(x + radius, w - 1) - std::max(x - radius, 0) + 1);
    }

    // Window sums down the columns, kept per column and channel while y moves.
    // The division is exact: a reciprocal estimate corrected by one step.
    std::vector<uint32_t> colSums(size_t(w) * 3, 0);
    std::vector<uint64_t> denominators(static_cast<size_t>(w));
    std::vector<double> reciprocals(static_cast<size_t>(w));
    auto addRow = [&](int row, bool add) {
        const uint16_t* s = rowSums.data() + size_t(row) * size_t(w) * 3;
        if (add) {
            for (size_t i = 0; i < size_t(w) * 3; ++i) {
                colSums[i] += s[i];
            }
        } else {
            for (size_t i = 0; i < size_t(w) * 3; ++i) {
                colSums[i] -= s[i];
            }
        }
    };
    for (int y = 0; y < std::min(radius, h); ++y) {
        addRow(y, true);
    }
    uint32_t lastRowCount = 0;
    for (int y = 0; y < h; ++y) {
        if (y + radius < h) {
            addRow(y + radius, true);
        }
        if (y - radius - 1 >= 0) {
            addRow(y - radius - 1, false);
        }
        const uint32_t rowCount =
            uint32_t(std::min(y + radius, h - 1) - std::max(y - radius, 0) + 1);
        if (rowCount != lastRowCount) {
            for (int x = 0; x < w; ++x) {
                denominators[x] = cw + uint64_t(columnCount[x]) * rowCount;
                reciprocals[x] = 1.0 / double(denominators[x]);
            }
            lastRowCount = rowCount;
        }
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const QRgb old = line[x];
            const uint64_t d = denominators[x];
            const double inv = reciprocals[x];
            auto divide = [d, inv](uint64_t n) {
                uint64_t q = uint64_t(double(n) * inv);
                if (q * d > n) {
                    --q;
                } else if ((q + 1) * d <= n) {
                    ++q;
                }
                return uint32_t(q);
            };
            const uint32_t r = divide(colSums[3 * x] + cw * (old >> 16 & 0xFF));
            const uint32_t g = divide(colSums[3 * x + 1] + cw * (old >> 8 & 0xFF));
            const uint32_t b = divide(colSums[3 * x + 2] + cw * (old & 0xFF));
            line[x] = 0xFF000000u | r << 16 | g << 8 | b;
        }
    }
}

} // namespace halvorn
