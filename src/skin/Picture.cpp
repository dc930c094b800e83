#include "skin/Picture.h"

#include "skin/PictureScale.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include <sys/mman.h>

namespace halvorn {

namespace {

// Pictures from this size up get a mapping of their own: every picture of a
// window's size, at any scale.
constexpr size_t kOwnMappingBytes = size_t(256) << 10;
// The large page size of x86-64 and most other systems.
constexpr size_t kLargePage = size_t(2) << 20;

struct PictureMapping {
    void* start;
    size_t length;
};

void UnmapPicture(void* info) {
    auto* mapping = static_cast<PictureMapping*>(info);
    munmap(mapping->start, mapping->length);
    delete mapping;
}

// Memory for `bytes` starting on a large-page boundary, with the system asked
// to back it with large pages: each whole large page of the picture then
// comes at once. What is left over takes small pages; rounding it up to
// a large page would hold up to half a large page more than the picture.
// Null when the memory cannot be had.
PictureMapping* MapPicture(size_t bytes) {
    const size_t length = (bytes + 4095) & ~size_t(4095);
    // Mapped with room to spare, then cut to the aligned part.
    const size_t reserved = length + kLargePage;
    void* raw = mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) {
        return nullptr;
    }
    const auto base = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (base + kLargePage - 1) & ~uintptr_t(kLargePage - 1);
    if (aligned > base) {
        munmap(raw, aligned - base);
    }
    const uintptr_t end = base + reserved;
    if (end > aligned + length) {
        munmap(reinterpret_cast<void*>(aligned + length), end - aligned - length);
    }
    void* start = reinterpret_cast<void*>(aligned);
    // Advice only: where large pages are off, the memory is as any other.
    madvise(start, length, MADV_HUGEPAGE);
    // Every picture is written whole right after it is made (decoded, copied
    // or filled): its pages are taken now, in one call, rather than one
    // fault at a time, which cost more than writing the pixels. A system
    // without the call takes them by faults, as before.
    madvise(start, length, MADV_POPULATE_WRITE);
    return new (std::nothrow) PictureMapping{start, length};
}

} // namespace

QImage NewPictureImage(int width, int height, QImage::Format format) {
    if (width <= 0 || height <= 0) {
        return {};
    }
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    const qint64 bytesPerLine = ((qint64(width) * depth + 31) / 32) * 4;
    const qint64 bytes = bytesPerLine * height;
    if (depth < 8 || bytesPerLine > std::numeric_limits<int>::max() ||
        size_t(bytes) < kOwnMappingBytes) {
        return QImage(width, height, format);
    }
    PictureMapping* mapping = MapPicture(size_t(bytes));
    if (!mapping) {
        return QImage(width, height, format);
    }
    QImage image(static_cast<uchar*>(mapping->start), width, height, qsizetype(bytesPerLine),
                 format, UnmapPicture, mapping);
    if (image.isNull()) {
        UnmapPicture(mapping);
    }
    return image;
}

QImage CopyPicture(const QImage& picture) {
    if (picture.isNull()) {
        return {};
    }
    QImage copy = NewPictureImage(picture.width(), picture.height(), picture.format());
    if (copy.isNull()) {
        return {};
    }
    const size_t row = size_t(std::min(copy.bytesPerLine(), picture.bytesPerLine()));
    for (int y = 0; y < picture.height(); ++y) {
        std::memcpy(copy.scanLine(y), picture.constScanLine(y), row);
    }
    copy.setDotsPerMeterX(picture.dotsPerMeterX());
    copy.setDotsPerMeterY(picture.dotsPerMeterY());
    copy.setColorTable(picture.colorTable());
    copy.setDevicePixelRatio(picture.devicePixelRatio());
    return copy;
}

QImage NewBitmap24(int width, int height) {
    if (width <= 0 || height <= 0) {
        return {};
    }
    QImage image = NewPictureImage(width, height, kPictureFormat);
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
    const qreal scale = PictureScaleOf(backBuffer);
    const QRect r = DeviceRect(rect, scale) & backBuffer.rect() & picture.rect();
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
    if (picture.format() == QImage::Format_Indexed8 && backBuffer.format() == kPictureFormat) {
        // A state picture kept as its file's indices: each through its
        // palette, as the painter would, without a painter per copy.
        QRgb table[256];
        const QList<QRgb> colours = picture.colorTable();
        for (int i = 0; i < 256; ++i) {
            table[i] = i < colours.size() ? colours[i] | 0xFF000000u : 0xFF000000u;
        }
        for (int y = r.top(); y <= r.bottom(); ++y) {
            const uchar* src = picture.constScanLine(y) + r.left();
            auto* dst = reinterpret_cast<QRgb*>(backBuffer.scanLine(y)) + r.left();
            for (int x = 0; x < r.width(); ++x) {
                dst[x] = table[src[x]];
            }
        }
        return;
    }
    QPainter painter(&backBuffer);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // The painter counts in window units, the rectangles in device pixels.
    painter.scale(1.0 / scale, 1.0 / scale);
    painter.drawImage(QRectF(r), picture, QRectF(r));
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
    // Rectangles and the mask's origin are in window units; the pictures of
    // a skin share one scale of device pixels to a unit.
    const qreal scale = PictureScaleOf(destination);
    const QRect device = DeviceRect(sourceRect, scale);
    maskOrigin = QPoint(DeviceEdge(maskOrigin.x(), scale), DeviceEdge(maskOrigin.y(), scale));
    // At a fractional scale a picture read from its corner may end one
    // device pixel short of its place (its size and the place's edges round
    // apart): its last row and column stand in for the missing one.
    const int slack = IsWholeScale(scale) ? 0 : 1;
    const auto within = [slack](int at, int size) {
        return at < size ? at : at < size + slack ? size - 1 : size;
    };
    const QRect target = device & destination.rect();
    for (int y = target.top(); y <= target.bottom(); ++y) {
        const int oy = y - device.top();
        const int sy = samePlace ? y : within(oy, src.height());
        if (sy < 0 || sy >= src.height()) {
            continue;
        }
        const int my = msk.isNull() ? 0 : within(maskOrigin.y() + oy, msk.height());
        if (!msk.isNull() && (my < 0 || my >= msk.height())) {
            continue;
        }
        const auto* srcLine = reinterpret_cast<const QRgb*>(src.constScanLine(sy));
        const auto* maskLine =
            msk.isNull() ? nullptr : reinterpret_cast<const QRgb*>(msk.constScanLine(my));
        auto* dstLine = reinterpret_cast<QRgb*>(destination.scanLine(y));
        for (int x = target.left(); x <= target.right(); ++x) {
            const int ox = x - device.left();
            const int sx = samePlace ? x : within(ox, src.width());
            if (sx < 0 || sx >= src.width()) {
                continue;
            }
            QRgb deciding = srcLine[sx];
            if (maskLine) {
                const int mx = within(maskOrigin.x() + ox, msk.width());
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

namespace {

// Exact floor(n / d) for many n with one d. Small enough cases (255 * d * d
// below 2^32, so that n * d stays below 2^32 for every n a blur can produce)
// multiply by floor(2^32 / d) + 1 and shift; the others take a reciprocal
// estimate in double corrected by one step.
struct ExactDivider {
    uint64_t d = 1;
    uint64_t magic = 0;
    double inverse = 1.0;
    bool fast = false;

    void Set(uint64_t divisor) {
        d = divisor;
        fast = divisor < 4096 && 255 * divisor * divisor < (uint64_t(1) << 32);
        magic = ((uint64_t(1) << 32) / divisor) + 1;
        inverse = 1.0 / double(divisor);
    }
    uint32_t operator()(uint64_t n) const {
        if (fast) {
            return uint32_t((n * magic) >> 32);
        }
        uint64_t q = uint64_t(double(n) * inverse);
        if (q * d > n) {
            --q;
        } else if ((q + 1) * d <= n) {
            ++q;
        }
        return uint32_t(q);
    }
};

} // namespace

void BoxBlur(QImage& image, int radius, int centreWeight) {
    if (!IsPicture24(image) || radius < 1) {
        return;
    }
    radius = std::min(radius, 25);
    const uint64_t cw = uint64_t(std::max(centreWeight, 0));
    const int w = image.width();
    const int h = image.height();
    // Rows leave the window after they were overwritten, so the last
    // radius + 1 rows are kept as they were, in a ring: the row that leaves
    // at step y is y - radius - 1, whose slot is the one row y then takes.
    // (A copy of the whole picture would cost a page fault per 4 KiB.)
    const size_t ringRows = size_t(radius) + 1;
    std::vector<QRgb> ring(ringRows * size_t(w));
    auto ringRow = [&](int row) {
        return ring.data() + size_t(row) % ringRows * size_t(w);
    };

    // Column sums over the clipped window of rows, moved down one row at a
    // time. The three channels share one 64-bit word, 21 bits each: a channel
    // sum is at most 51 * 51 * 255 < 2^20, so lanes never carry into each
    // other and one addition moves all three.
    constexpr int kLane = 21;
    constexpr uint64_t kLaneMask = (uint64_t(1) << kLane) - 1;
    auto spread = [](QRgb p) {
        return uint64_t(p >> 16 & 0xFF) << (2 * kLane) | uint64_t(p >> 8 & 0xFF) << kLane |
               uint64_t(p & 0xFF);
    };
    // The sums sit between radius + 1 zeros on the left and radius zeros on
    // the right, so the window across needs no clipping tests.
    const size_t pad = size_t(radius) + 1;
    std::vector<uint64_t> columns(size_t(w) + 2 * size_t(radius) + 1, 0);
    auto addRow = [&](const QRgb* line, bool add) {
        uint64_t* c = columns.data() + pad;
        if (add) {
            for (int x = 0; x < w; ++x) {
                c[x] += spread(line[x]);
            }
        } else {
            for (int x = 0; x < w; ++x) {
                c[x] -= spread(line[x]);
            }
        }
    };
    for (int y = 0; y < std::min(radius, h); ++y) {
        addRow(reinterpret_cast<const QRgb*>(image.constScanLine(y)), true);
    }

    std::vector<uint32_t> columnCount(static_cast<size_t>(w));
    for (int x = 0; x < w; ++x) {
        columnCount[x] = uint32_t(std::min(x + radius, w - 1) - std::max(x - radius, 0) + 1);
    }
    std::vector<ExactDivider> dividers(static_cast<size_t>(w));
    std::vector<uint64_t> magic(static_cast<size_t>(w));
    bool allFast = false;
    uint32_t lastRowCount = 0;
    const size_t span = 2 * size_t(radius);

    for (int y = 0; y < h; ++y) {
        if (y + radius < h) {
            addRow(reinterpret_cast<const QRgb*>(image.constScanLine(y + radius)), true);
        }
        if (y - radius - 1 >= 0) {
            addRow(ringRow(y - radius - 1), false);
        }
        const uint32_t rowCount =
            uint32_t(std::min(y + radius, h - 1) - std::max(y - radius, 0) + 1);
        if (rowCount != lastRowCount) {
            allFast = true;
            for (int x = 0; x < w; ++x) {
                dividers[x].Set(cw + uint64_t(columnCount[x]) * rowCount);
                magic[x] = dividers[x].magic;
                allFast = allFast && dividers[x].fast;
            }
            lastRowCount = rowCount;
        }

        // The window of column x covers entries x + 1 .. x + 2 radius + 1.
        uint64_t sum = 0;
        for (size_t i = 1; i <= span; ++i) {
            sum += columns[i];
        }
        const uint64_t* c = columns.data();
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        QRgb* before = ringRow(y);
        std::memcpy(before, line, size_t(w) * sizeof(QRgb));
        if (allFast && cw == 0) {
            for (int x = 0; x < w; ++x) {
                sum += c[size_t(x) + span + 1];
                const uint64_t m = magic[x];
                const uint64_t r = ((sum >> (2 * kLane)) * m) >> 32;
                const uint64_t g = (((sum >> kLane) & kLaneMask) * m) >> 32;
                const uint64_t b = ((sum & kLaneMask) * m) >> 32;
                line[x] = 0xFF000000u | uint32_t(r << 16 | g << 8 | b);
                sum -= c[size_t(x) + 1];
            }
            continue;
        }
        for (int x = 0; x < w; ++x) {
            sum += c[size_t(x) + span + 1];
            const ExactDivider& div = dividers[x];
            const QRgb old = before[x];
            line[x] = 0xFF000000u | div((sum >> (2 * kLane)) + cw * (old >> 16 & 0xFF)) << 16 |
                      div(((sum >> kLane) & kLaneMask) + cw * (old >> 8 & 0xFF)) << 8 |
                      div((sum & kLaneMask) + cw * (old & 0xFF));
            sum -= c[size_t(x) + 1];
        }
    }
}

} // namespace halvorn
