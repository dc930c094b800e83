/*
 * Turns a QImage into the bytes of an 8-bit palette BMP. encodePaletteBmp counts the picture's
 * distinct opaque colours. When there are at most 256 it keeps them as the palette; otherwise it
 * asks splitPalette for 256 box means and maps each colour to its nearest palette entry. It then
 * writes every row bottom-up twice, once plain and once through encodeRow's RLE8, and keeps the
 * smaller stream. put16 and put32 write the file header, info header and palette in front of it.
 */
#include "BmpEncoder.h"

#include <QHash>
#include <QtEndian>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace halvorn::skingen {

namespace {

// One distinct colour of the picture and the number of pixels that have it.
struct Weighted {
    QRgb colour;
    qint64 count;
};

// Reads red, green or blue for axis 0, 1 or 2; splitPalette uses it both to measure spreads and to
// sort.
int channel(QRgb c, int axis) {
    return axis == 0 ? qRed(c) : axis == 1 ? qGreen(c) : qBlue(c);
}

// A palette of `size` colours: the box of colours with the widest channel
// range (weighted a little by how many pixels it covers) is split at the
// middle of that range until there are `size` boxes; each box gives the mean
// of its pixels.
QVector<QRgb> splitPalette(std::vector<Weighted> colours, int size) {
    struct Box {
        int begin, end; // range in `colours`
    };
    std::vector<Box> boxes{{0, int(colours.size())}};
    // Sets `axis` to the channel with the widest min-to-max spread over the box and returns that
    // spread. best starts at -1, so axis is set even when every spread is 0.
    const auto range = [&](const Box& b, int& axis) {
        int best = -1;
        for (int a = 0; a < 3; ++a) {
            int lo = 255, hi = 0;
            for (int i = b.begin; i < b.end; ++i) {
                lo = std::min(lo, channel(colours[i].colour, a));
                hi = std::max(hi, channel(colours[i].colour, a));
            }
            if (hi - lo > best) {
                best = hi - lo;
                axis = a;
            }
        }
        return best;
    };
    while (int(boxes.size()) < size) {
        int pick = -1, pickAxis = 0;
        double pickScore = 0;
        for (int k = 0; k < int(boxes.size()); ++k) {
            const Box& b = boxes[k];
            // A box holding one colour cannot be split any further.
            if (b.end - b.begin < 2)
                continue;
            int axis = 0;
            const int spread = range(b, axis);
            qint64 pixels = 0;
            for (int i = b.begin; i < b.end; ++i)
                pixels += colours[i].count;
            // The spread counts most, so a few rare but distinct colours
            // still get their own entry.
            const double score = double(spread) * spread * (1.0 + std::log2(double(pixels)));
            if (spread > 0 && score > pickScore) {
                pickScore = score;
                pick = k;
                pickAxis = axis;
            }
        }
        // No box holds two or more colours, so the loop ends early with fewer than `size` boxes.
        if (pick < 0)
            break;
        Box b = boxes[pick];
        // Only this box's slice of `colours` is sorted, so the begin and end ranges of the other
        // boxes stay valid.
        std::sort(colours.begin() + b.begin, colours.begin() + b.end,
                  [&](const Weighted& x, const Weighted& y) {
                      return channel(x.colour, pickAxis) < channel(y.colour, pickAxis);
                  });
        // Cut at the middle of the range: that halves the largest error.
        const int lo = channel(colours[b.begin].colour, pickAxis);
        const int hi = channel(colours[b.end - 1].colour, pickAxis);
        const int middle = (lo + hi) / 2;
        // The cut starts one past the box start and stops at end - 1, so both halves keep at least
        // one colour. For example, channel values 10, 20, 200 give middle 105 and halves {10, 20}
        // and {200}.
        int cut = b.begin + 1;
        while (cut < b.end - 1 && channel(colours[cut].colour, pickAxis) <= middle)
            ++cut;
        boxes[pick] = {b.begin, cut};
        boxes.push_back({cut, b.end});
    }
    QVector<QRgb> palette;
    for (const Box& b : boxes) {
        double r = 0, g = 0, bl = 0, n = 0;
        for (int i = b.begin; i < b.end; ++i) {
            r += qRed(colours[i].colour) * double(colours[i].count);
            g += qGreen(colours[i].colour) * double(colours[i].count);
            bl += qBlue(colours[i].colour) * double(colours[i].count);
            n += double(colours[i].count);
        }
        // Each entry is the pixel-count weighted mean of its box, rounded. n is never zero because
        // every box keeps at least one colour.
        palette.append(qRgb(int(r / n + 0.5), int(g / n + 0.5), int(bl / n + 0.5)));
    }
    return palette;
}

// One row in RLE8: runs of one index as (count, index); stretches of
// differing indexes as absolute blocks (0, count, indexes, padded to even).
void encodeRow(const uchar* row, int width, QByteArray& out) {
    int x = 0;
    while (x < width) {
        int run = 1;
        while (x + run < width && run < 255 && row[x + run] == row[x])
            ++run;
        // Two or more equal indexes go out as one encoded (count, index) pair; a run is capped at
        // 255.
        if (run >= 2) {
            out.append(char(run)).append(char(row[x]));
            x += run;
            continue;
        }
        // Gather pixels until a run of at least three starts.
        int n = 0;
        // The literal stretch stops just before three equal indexes in a row, which cost less as a
        // run, or at 255 indexes. n is at least 1, because row[x] differs from row[x + 1] here.
        while (x + n < width && n < 255) {
            if (x + n + 2 < width && row[x + n] == row[x + n + 1] && row[x + n] == row[x + n + 2])
                break;
            ++n;
        }
        // A zero byte followed by 0, 1 or 2 is an RLE8 escape (end of line, end of picture,
        // delta), so stretches of one or two indexes go out as runs of length one instead.
        if (n < 3) { // absolute blocks hold three or more
            for (int i = 0; i < n; ++i)
                out.append(char(1)).append(char(row[x + i]));
        } else {
            out.append(char(0)).append(char(n));
            out.append(reinterpret_cast<const char*>(row + x), n);
            // Absolute data is padded to an even length, so the next pair starts on a two-byte
            // boundary.
            if (n % 2)
                out.append(char(0));
        }
        x += n;
    }
    out.append(char(0)).append(char(0)); // end of line
}

} // namespace

void put16(QByteArray& out, quint16 v) {
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

void put32(QByteArray& out, quint32 v) {
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

PaletteBmp encodePaletteBmp(const QImage& image) {
    // Converting to RGB32 drops any alpha. OR-ing 0xff000000 into every pixel keeps the counting
    // keys equal to the lookup keys used when the rows are written.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    const int w = rgb.width();
    const int h = rgb.height();
    QHash<QRgb, qint64> counts;
    for (int y = 0; y < h; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < w; ++x)
            ++counts[line[x] | 0xff000000u];
    }
    std::vector<Weighted> colours;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        colours.push_back({it.key(), it.value()});
    // The same picture always gives the same file.
    std::sort(colours.begin(), colours.end(),
              [](const Weighted& a, const Weighted& b) { return a.colour < b.colour; });

    PaletteBmp result;
    // `colours` reports the picture's distinct count, even when the palette is reduced to 256.
    result.colours = int(colours.size());
    QVector<QRgb> palette;
    if (colours.size() <= 256) {
        for (const Weighted& c : colours)
            palette.append(c.colour);
    } else {
        palette = splitPalette(colours, 256);
    }
    // An empty picture has no colours; a single black entry keeps the palette and the header well
    // formed.
    if (palette.isEmpty())
        palette.append(qRgb(0, 0, 0));
    QHash<QRgb, uchar> indexOf;
    // Each colour goes to the nearest entry by squared RGB distance, and ties keep the lower
    // index. With an exact palette every distance is 0, so maxChannelError stays 0.
    for (const Weighted& c : colours) {
        int best = 0, bestDistance = INT_MAX;
        for (int i = 0; i < palette.size(); ++i) {
            const int dr = qRed(c.colour) - qRed(palette[i]);
            const int dg = qGreen(c.colour) - qGreen(palette[i]);
            const int db = qBlue(c.colour) - qBlue(palette[i]);
            const int distance = dr * dr + dg * dg + db * db;
            if (distance < bestDistance) {
                bestDistance = distance;
                best = i;
            }
        }
        indexOf.insert(c.colour, uchar(best));
        const QRgb p = palette[best];
        result.maxChannelError = std::max(
            {result.maxChannelError, std::abs(qRed(c.colour) - qRed(p)),
             std::abs(qGreen(c.colour) - qGreen(p)), std::abs(qBlue(c.colour) - qBlue(p))});
    }

    // Rows bottom-up, as BMP keeps them.
    const int stride = (w + 3) & ~3;
    QByteArray plain;
    QByteArray rle;
    // Each plain row is padded to a multiple of four bytes; for example, width 37 gives stride 40.
    // The padding bytes stay zero because only the first w are ever written.
    std::vector<uchar> row(size_t(stride), 0);
    for (int y = h - 1; y >= 0; --y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < w; ++x)
            row[size_t(x)] = indexOf.value(line[x] | 0xff000000u);
        plain.append(reinterpret_cast<const char*>(row.data()), stride);
        encodeRow(row.data(), w, rle);
    }
    rle.append(char(0)).append(char(1)); // end of picture
    // The plain stream is used whenever RLE8 is not strictly smaller.
    const bool compressed = rle.size() < plain.size();
    const QByteArray& pixels = compressed ? rle : plain;

    // Pixel data starts after the 14-byte file header, the 40-byte info header and four bytes per
    // palette entry; 256 entries give 1078.
    const quint32 offset = 14 + 40 + 4 * quint32(palette.size());
    QByteArray& out = result.bytes;
    out.append("BM", 2);
    put32(out, offset + quint32(pixels.size()));
    put32(out, 0);
    put32(out, offset);
    put32(out, 40);
    put32(out, quint32(w));
    // A positive height marks the rows as stored bottom-up.
    put32(out, quint32(h));
    put16(out, 1);
    put16(out, 8);
    put32(out, compressed ? 1 : 0); // BI_RLE8 or BI_RGB
    put32(out, quint32(pixels.size()));
    put32(out, 2835); // 72 dpi
    put32(out, 2835);
    put32(out, quint32(palette.size()));
    put32(out, 0);
    // Palette entries are stored as blue, green, red, then a zero byte.
    for (QRgb c : palette) {
        out.append(char(qBlue(c))).append(char(qGreen(c))).append(char(qRed(c))).append(char(0));
    }
    out.append(pixels);
    return result;
}

} // namespace halvorn::skingen
