#include "skin/ImageLoader.h"

#include "skin/PictureScale.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <optional>

#include <jpeglib.h>

namespace halvorn {

namespace {

bool SizeAcceptable(qint64 width, qint64 height) {
    return width > 0 && height > 0 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
           width * height <= kMaxPicturePixels;
}

// libjpeg reports fatal errors through error_exit, which must not return:
// it jumps back to the decode function, which then cleans up. Nothing with a
// destructor lives between setjmp and the jump in JpegDecodeInto.
struct JpegErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    // Held here rather than in a local so that the jump back cannot leave a
    // stale copy of it in a register.
    JSAMPLE* cmykRow;
};

void JpegErrorExit(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<JpegErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

void JpegSilentMessage(j_common_ptr, int) {
    // Warnings (a truncated file, extraneous bytes) are not fatal; the
    // decoder fills in what is missing.
}

// Progressive files can carry thousands of tiny scans, each a full pass over
// the picture; stop such files instead of spinning on them.
constexpr int kMaxJpegScans = 500;

struct JpegProgress {
    jpeg_progress_mgr base;
};

void JpegProgressMonitor(j_common_ptr cinfo) {
    if (cinfo->is_decompressor) {
        auto* dinfo = reinterpret_cast<j_decompress_ptr>(cinfo);
        if (dinfo->input_scan_number > kMaxJpegScans) {
            auto* err = reinterpret_cast<JpegErrorManager*>(cinfo->err);
            std::snprintf(err->message, sizeof err->message, "too many scans");
            std::longjmp(err->jump, 1);
        }
    }
}

// Converts one CMYK row (Adobe files store it inverted) to the picture's
// 0xFFRRGGBB pixels.
void CmykRowToRgb32(const JSAMPLE* cmyk, QRgb* out, int width, bool inverted) {
    for (int x = 0; x < width; ++x) {
        int c = cmyk[4 * x];
        int m = cmyk[4 * x + 1];
        int y = cmyk[4 * x + 2];
        int k = cmyk[4 * x + 3];
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        out[x] = qRgb(c * k / 255, m * k / 255, y * k / 255);
    }
}

// Errors of a decompression to come report through err, which jumps back to
// the setjmp of the calling function.
void PrepareJpegErrors(jpeg_decompress_struct& cinfo, JpegErrorManager& err) {
    std::memset(&cinfo, 0, sizeof cinfo);
    cinfo.err = jpeg_std_error(&err.base);
    err.base.error_exit = JpegErrorExit;
    err.base.emit_message = JpegSilentMessage;
    err.message[0] = '\0';
    err.cmykRow = nullptr;
}

// True on success, with image filled; otherwise message says why. The image
// is allocated only after the declared size was checked.
bool JpegDecodeInto(const QByteArray& bytes, QImage& image, char* message, size_t messageSize) {
    jpeg_decompress_struct cinfo;
    JpegErrorManager err;
    JpegProgress progress;
    PrepareJpegErrors(cinfo, err);

    if (setjmp(err.jump)) {
        std::snprintf(message, messageSize, "%s", err.message);
        std::free(err.cmykRow);
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    progress.base.progress_monitor = JpegProgressMonitor;
    cinfo.progress = &progress.base;
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.constData()),
                 static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&cinfo, TRUE);
    if (!SizeAcceptable(cinfo.image_width, cinfo.image_height)) {
        std::snprintf(message, messageSize, "picture size %ux%u not accepted", cinfo.image_width,
                      cinfo.image_height);
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    // Best quality: the accurate integer transform and smooth chroma
    // upsampling.
    cinfo.dct_method = JDCT_ISLOW;
    cinfo.do_fancy_upsampling = TRUE;
    cinfo.do_block_smoothing = TRUE;
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRX;
    jpeg_start_decompress(&cinfo);
    const int width = int(cinfo.output_width);
    const int height = int(cinfo.output_height);
    image = NewPictureImage(width, height);
    if (image.isNull()) {
        std::snprintf(message, messageSize, "out of memory");
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    if (cmyk) {
        err.cmykRow = static_cast<JSAMPLE*>(std::malloc(size_t(width) * 4));
        if (!err.cmykRow) {
            std::snprintf(message, messageSize, "out of memory");
            jpeg_destroy_decompress(&cinfo);
            return false;
        }
    }
    while (cinfo.output_scanline < cinfo.output_height) {
        const int y = int(cinfo.output_scanline);
        JSAMPROW row = cmyk ? err.cmykRow : reinterpret_cast<JSAMPROW>(image.scanLine(y));
        if (jpeg_read_scanlines(&cinfo, &row, 1) != 1) {
            break;
        }
        if (cmyk) {
            CmykRowToRgb32(err.cmykRow, reinterpret_cast<QRgb*>(image.scanLine(y)), width,
                           cinfo.saw_Adobe_marker);
        }
    }
    std::free(err.cmykRow);
    err.cmykRow = nullptr;
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

// Whether the bytes start a JPEG this loader takes: the header reads and
// declares an accepted size. What follows the header cannot stop a decode:
// damaged or missing data is filled in, as the decoder is told to.
bool JpegHeaderAccepted(const QByteArray& bytes, char* message, size_t messageSize) {
    jpeg_decompress_struct cinfo;
    JpegErrorManager err;
    PrepareJpegErrors(cinfo, err);
    if (setjmp(err.jump)) {
        std::snprintf(message, messageSize, "%s", err.message);
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.constData()),
                 static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&cinfo, TRUE);
    const bool accepted = SizeAcceptable(cinfo.image_width, cinfo.image_height);
    if (!accepted) {
        std::snprintf(message, messageSize, "picture size %ux%u not accepted", cinfo.image_width,
                      cinfo.image_height);
    }
    jpeg_destroy_decompress(&cinfo);
    return accepted;
}

quint32 ReadLe32(const QByteArray& b, int at) {
    return quint32(uchar(b[at])) | quint32(uchar(b[at + 1])) << 8 |
           quint32(uchar(b[at + 2])) << 16 | quint32(uchar(b[at + 3])) << 24;
}
quint16 ReadLe16(const QByteArray& b, int at) {
    return quint16(uchar(b[at]) | uchar(b[at + 1]) << 8);
}

bool HasJpegExtension(const QString& path, Qt::CaseSensitivity cs) {
    return path.endsWith(QLatin1String(".jpg"), cs) || path.endsWith(QLatin1String(".jpeg"), cs);
}

// The file's bytes; an error text when it exists but cannot be read.
bool ReadWholeFile(const QString& path, QByteArray& bytes, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error) {
            *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        }
        return false;
    }
    // Larger than any picture we accept could be as an uncompressed BMP.
    constexpr qint64 kMaxFileBytes = kMaxPicturePixels * 4 + 65536;
    if (file.size() > kMaxFileBytes) {
        if (error) {
            *error = QStringLiteral("%1: file too large").arg(path);
        }
        return false;
    }
    bytes = file.readAll();
    return true;
}

QImage DecodeByName(const QString& path, bool jpeg, QString* error) {
    QByteArray bytes;
    if (!ReadWholeFile(path, bytes, error)) {
        return {};
    }
    // An empty file is an empty picture, not a damaged one.
    if (bytes.isEmpty()) {
        return {};
    }
    DecodeResult result = jpeg ? DecodeJpeg(bytes) : DecodeBmp(bytes);
    if (!result.Ok()) {
        if (error) {
            *error = QStringLiteral("%1: %2").arg(path, result.error);
        }
        return {};
    }
    return std::move(result.image);
}

} // namespace

DecodeResult DecodeJpeg(const QByteArray& bytes) {
    DecodeResult result;
    if (bytes.isEmpty()) {
        result.error = QStringLiteral("empty JPEG data");
        return result;
    }
    char message[JMSG_LENGTH_MAX + 64] = {};
    QImage image;
    if (!JpegDecodeInto(bytes, image, message, sizeof message)) {
        result.error = QStringLiteral("JPEG: %1").arg(QString::fromLocal8Bit(message));
        return result;
    }
    result.image = std::move(image);
    return result;
}

std::optional<int> BmpBitDepth(const QByteArray& bytes) {
    // BITMAPFILEHEADER (14 bytes) then an info header whose first field is
    // its own size: 12 for the old core header (16-bit sizes), 40 and more
    // for the later ones.
    if (bytes.size() < 14 + 16 || bytes[0] != 'B' || bytes[1] != 'M') {
        return std::nullopt;
    }
    const quint32 infoSize = ReadLe32(bytes, 14);
    if (infoSize == 12) {
        return ReadLe16(bytes, 14 + 10);
    }
    if (infoSize >= 40 && bytes.size() >= 14 + 16) {
        return ReadLe16(bytes, 14 + 14);
    }
    return std::nullopt;
}

namespace {

// For uncompressed BMPs: whether the file holds every row its header
// declares. Qt's reader fills missing rows silently; a cut file is damaged.
bool BmpPixelDataComplete(const QByteArray& bytes, int depth) {
    const quint32 infoSize = ReadLe32(bytes, 14);
    if (infoSize < 40 || bytes.size() < 14 + 40) {
        return true; // the old core header: left to the reader
    }
    const quint32 compression = ReadLe32(bytes, 14 + 16);
    constexpr quint32 kBiRgb = 0;
    constexpr quint32 kBiBitfields = 3;
    if (compression != kBiRgb && compression != kBiBitfields) {
        return true;
    }
    const qint64 width = qint32(ReadLe32(bytes, 14 + 4));
    const qint64 height = qint32(ReadLe32(bytes, 14 + 8));
    if (width <= 0 || height == 0 || width > kMaxPictureSide || qAbs(height) > kMaxPictureSide) {
        return true; // the reader rejects these itself
    }
    const qint64 offset = ReadLe32(bytes, 10);
    const qint64 rowBytes = ((width * depth + 31) / 32) * 4;
    return offset + rowBytes * qAbs(height) <= bytes.size();
}

// The 8-bit palette BMPs of our skins (plain rows or RLE8), decoded straight
// into the picture format: Qt's reader takes them a byte at a time through
// QIODevice and then converts a second copy, which was most of the processor
// time before the window's first frame. Only files whose every pixel is
// spelled out are taken here (full rows, no jumps, indices inside the
// palette); anything else goes to Qt's reader, so both give the same pixels.
//
// Without pixels the file is only walked through: the result then tells
// whether this decoder takes it, and holds a null picture. With indices the
// picture keeps the file's indices and palette (Format_Indexed8), the same
// colours at a quarter of the memory.
enum class PaletteOutput { Pixels, Indices, CheckOnly };

std::optional<QImage> DecodePaletteBmp(const QByteArray& bytes,
                                       PaletteOutput output = PaletteOutput::Pixels) {
    const bool pixels = output != PaletteOutput::CheckOnly;
    const bool indices = output == PaletteOutput::Indices;
    constexpr int kFileHeader = 14;
    constexpr quint32 kInfoHeader = 40;
    constexpr quint32 kBiRgb = 0;
    constexpr quint32 kBiRle8 = 1;
    if (bytes.size() < kFileHeader + int(kInfoHeader) || ReadLe32(bytes, 14) != kInfoHeader ||
        ReadLe16(bytes, 26) != 1 || ReadLe16(bytes, 28) != 8) {
        return std::nullopt;
    }
    const qint64 width = qint32(ReadLe32(bytes, 18));
    const qint64 signedHeight = qint32(ReadLe32(bytes, 22));
    const quint32 compression = ReadLe32(bytes, 30);
    const qint32 dpmX = qint32(ReadLe32(bytes, 38));
    const qint32 dpmY = qint32(ReadLe32(bytes, 42));
    const quint32 usedColours = ReadLe32(bytes, 46);
    const qint64 offset = ReadLe32(bytes, 10);
    const bool topDown = signedHeight < 0;
    const qint64 height = qAbs(signedHeight);
    const qint64 colours = usedColours == 0 ? 256 : usedColours;
    const qint64 paletteAt = kFileHeader + kInfoHeader;
    if ((compression != kBiRgb && compression != kBiRle8) || (topDown && compression != kBiRgb) ||
        !SizeAcceptable(width, height) || dpmX <= 0 || dpmY <= 0 || colours > 256 ||
        paletteAt + colours * 4 > offset || offset > bytes.size()) {
        return std::nullopt;
    }
    QRgb palette[256];
    for (qint64 i = 0; i < colours; ++i) {
        const auto* quad = reinterpret_cast<const uchar*>(bytes.constData() + paletteAt + i * 4);
        palette[i] = qRgb(quad[2], quad[1], quad[0]);
    }
    QImage image;
    if (pixels) {
        image = NewPictureImage(int(width), int(height),
                                indices ? QImage::Format_Indexed8 : kPictureFormat);
        if (image.isNull()) {
            return std::nullopt;
        }
        image.setDotsPerMeterX(dpmX);
        image.setDotsPerMeterY(dpmY);
        if (indices) {
            image.setColorTable(QList<QRgb>(palette, palette + colours));
        }
    }
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    const qint64 size = bytes.size();
    const int w = int(width);
    // Row n of the file is picture row n (top-down) or height - 1 - n; a
    // check has no rows to write.
    const auto row = [&](qint64 n) {
        return pixels ? image.scanLine(int(topDown ? n : height - 1 - n)) : nullptr;
    };
    // Writes `count` pixels of index `value` from x on, or the indices
    // spelled out at `from`.
    const auto fill = [&](uchar* line, int x, int count, uchar value) {
        if (indices) {
            std::fill(line + x, line + x + count, value);
        } else {
            auto* out = reinterpret_cast<QRgb*>(line);
            std::fill(out + x, out + x + count, palette[value]);
        }
    };
    const auto spell = [&](uchar* line, int x, const uchar* from, int count) {
        if (indices) {
            std::copy_n(from, count, line + x);
        } else {
            auto* out = reinterpret_cast<QRgb*>(line);
            for (int i = 0; i < count; ++i) {
                out[x + i] = palette[from[i]];
            }
        }
    };
    if (compression == kBiRgb) {
        const qint64 stride = (width + 3) / 4 * 4;
        if (offset + stride * height > size) {
            return std::nullopt;
        }
        for (qint64 n = 0; n < height; ++n) {
            const uchar* in = data + offset + n * stride;
            if (std::any_of(in, in + w, [&](uchar i) { return i >= colours; })) {
                return std::nullopt;
            }
            if (uchar* out = row(n)) {
                spell(out, 0, in, w);
            }
        }
        return image;
    }
    qint64 at = offset;
    qint64 n = 0; // file row
    int x = 0;
    uchar* out = row(0);
    while (n < height) {
        if (at + 2 > size) {
            return std::nullopt;
        }
        const int count = data[at];
        const int value = data[at + 1];
        at += 2;
        if (count > 0) { // a run of one index
            if (x + count > w || value >= colours) {
                return std::nullopt;
            }
            if (out) {
                fill(out, x, count, uchar(value));
            }
            x += count;
        } else if (value == 0 || value == 1) { // end of the row, of the picture
            if (x != w) {
                return std::nullopt;
            }
            x = 0;
            if (++n < height) {
                out = row(n);
            }
            if (value == 1 && n != height) {
                return std::nullopt;
            }
        } else if (value >= 3) { // indices spelled out, padded to an even count
            if (x + value > w || at + value > size) {
                return std::nullopt;
            }
            if (std::any_of(data + at, data + at + value, [&](uchar i) { return i >= colours; })) {
                return std::nullopt;
            }
            if (out) {
                spell(out, x, data + at, value);
            }
            x += value;
            at += value + (value & 1);
        } else { // a jump leaves pixels to the reader's own filling
            return std::nullopt;
        }
    }
    return image;
}

} // namespace

DecodeResult DecodeBmp(const QByteArray& bytes) {
    DecodeResult result;
    const std::optional<int> depth = BmpBitDepth(bytes);
    if (!depth) {
        result.error = QStringLiteral("not a BMP file");
        return result;
    }
    if (!BmpPixelDataComplete(bytes, *depth)) {
        result.error = QStringLiteral("BMP pixel data cut short");
        return result;
    }
    if (std::optional<QImage> image = DecodePaletteBmp(bytes)) {
        result.image = std::move(*image);
        return result;
    }
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "bmp");
    reader.setAutoTransform(false);
    const QSize size = reader.size();
    if (size.isValid() && !SizeAcceptable(size.width(), size.height())) {
        result.error =
            QStringLiteral("picture size %1x%2 not accepted").arg(size.width()).arg(size.height());
        return result;
    }
    QImage image = reader.read();
    if (image.isNull()) {
        result.error = QStringLiteral("BMP: %1").arg(reader.errorString());
        return result;
    }
    if (!SizeAcceptable(image.width(), image.height())) {
        result.error = QStringLiteral("picture size not accepted");
        return result;
    }
    result.image = image.convertToFormat(kPictureFormat);
    if (result.image.isNull()) {
        result.error = QStringLiteral("out of memory");
    }
    return result;
}

QImage LoadSkinImage(const QString& path, QString* error) {
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        return {};
    }
    return DecodeByName(path, HasJpegExtension(path, Qt::CaseSensitive), error);
}

QImage LoadStatePicture(const QString& path, QString* error) {
    if (path.isEmpty() || HasJpegExtension(path, Qt::CaseSensitive) || !QFileInfo(path).isFile()) {
        return LoadSkinImage(path, error);
    }
    QByteArray bytes;
    if (!ReadWholeFile(path, bytes, error) || bytes.isEmpty()) {
        return {};
    }
    if (const std::optional<int> depth = BmpBitDepth(bytes);
        depth && BmpPixelDataComplete(bytes, *depth)) {
        if (std::optional<QImage> image = DecodePaletteBmp(bytes, PaletteOutput::Indices)) {
            return std::move(*image);
        }
    }
    DecodeResult result = DecodeBmp(bytes);
    if (!result.Ok() && error) {
        *error = QStringLiteral("%1: %2").arg(path, result.error);
    }
    return std::move(result.image);
}

QImage CheckSkinImage(const QString& path, bool& later, QString* error) {
    later = false;
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        return {};
    }
    QByteArray bytes;
    if (!ReadWholeFile(path, bytes, error) || bytes.isEmpty()) {
        return {};
    }
    if (HasJpegExtension(path, Qt::CaseSensitive)) {
        char message[JMSG_LENGTH_MAX + 64] = {};
        if (!JpegHeaderAccepted(bytes, message, sizeof message)) {
            if (error) {
                *error = QStringLiteral("%1: JPEG: %2").arg(path, QString::fromLocal8Bit(message));
            }
            return {};
        }
        later = true;
        return {};
    }
    if (const std::optional<int> depth = BmpBitDepth(bytes);
        depth && BmpPixelDataComplete(bytes, *depth) &&
        DecodePaletteBmp(bytes, PaletteOutput::CheckOnly)) {
        later = true;
        return {};
    }
    DecodeResult result = DecodeBmp(bytes);
    if (!result.Ok()) {
        if (error) {
            *error = QStringLiteral("%1: %2").arg(path, result.error);
        }
        return {};
    }
    return std::move(result.image);
}

QImage LoadImageFile(const QString& path, int maxWidth, int maxHeight) {
    if (path.isEmpty() || QFileInfo(path).suffix().isEmpty() || !QFileInfo(path).isFile()) {
        return {};
    }
    QImage image = DecodeByName(path, HasJpegExtension(path, Qt::CaseInsensitive), nullptr);
    if (image.isNull()) {
        return {};
    }
    const int w = maxWidth > 0 && maxWidth < image.width() ? maxWidth : image.width();
    const int h = maxHeight > 0 && maxHeight < image.height() ? maxHeight : image.height();
    if (w != image.width() || h != image.height()) {
        image = image.copy(0, 0, w, h);
    }
    return image;
}

QImage LoadImagePart(const QString& path, const SkinRect& rect, QString* error) {
    return ImagePart(LoadSkinImage(path, error), rect);
}

QImage ImagePart(const QImage& whole, const SkinRect& rect) {
    if (whole.isNull()) {
        return {};
    }
    // The rectangle is in window units; a picture drawn at a higher scale
    // gives that many device pixels to each.
    const qreal scale = PictureScaleOf(whole);
    const QRect device = DeviceRect(rect, scale);
    QImage part = NewBitmap24(device.width(), device.height());
    if (part.isNull()) {
        return {};
    }
    part.setDevicePixelRatio(scale);
    const QRect from = device & whole.rect();
    for (int y = from.top(); y <= from.bottom(); ++y) {
        std::memcpy(part.scanLine(y - device.top()) + size_t(from.left() - device.left()) * 4,
                    whole.constScanLine(y) + size_t(from.left()) * 4, size_t(from.width()) * 4);
    }
    return part;
}

} // namespace halvorn
