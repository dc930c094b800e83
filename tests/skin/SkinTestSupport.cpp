/*
 * Builds the inputs the skin tests need: solid pictures, BMP files written byte by byte at 1, 8,
 * 16, 24 or 32 bits, JPEGs made through libjpeg, files on disk, and skin folders holding a
 * description plus one solid picture per state. Loading this file registers a gtest environment
 * templated on QGuiApplication. SyntheticSkin writes everything into its own temporary folder,
 * which lasts as long as the object, and writes the description last. Spin runs the event loop, so
 * timers started by the code under test can fire.
 */
#include "SkinTestSupport.h"

#include "support/TestApplication.h"

#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <map>

#include <jpeglib.h>

namespace halvorn::test {

namespace {

// Captions and timers need an application object.
[[maybe_unused]] const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new TestApplicationEnvironment<QGuiApplication>);

// Writes little-endian, the byte order of BMP header fields.
void Put16(QByteArray& b, int v) {
    b.append(char(v & 0xFF));
    b.append(char((v >> 8) & 0xFF));
}
void Put32(QByteArray& b, qint64 v) {
    for (int i = 0; i < 4; ++i) {
        b.append(char((v >> (8 * i)) & 0xFF));
    }
}

} // namespace

QImage Solid(int width, int height, Colour24 colour) {
    QImage image(width, height, kPictureFormat);
    image.fill(ToQRgb(colour));
    return image;
}

QByteArray EncodeBmp(const QImage& source, int bitDepth) {
    // The source is converted first, so pixel() gives comparable values whatever the input format.
    const QImage image = source.convertToFormat(kPictureFormat);
    const int w = image.width();
    const int h = image.height();
    std::vector<QRgb> palette;
    std::map<QRgb, int> index;
    // For 1 and 8 bits, colours are indexed in the order first seen, scanning rows top to bottom.
    // The palette is then padded with opaque black to 2 or 256 entries, so the first colour seen
    // is index 0.
    if (bitDepth <= 8) {
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const QRgb p = image.pixel(x, y);
                if (!index.count(p)) {
                    index[p] = int(palette.size());
                    palette.push_back(p);
                }
            }
        }
        palette.resize(size_t(1) << bitDepth, 0xFF000000u);
    }
    // Rows are padded to a multiple of 4 bytes. Three pixels at 24 bits need 9 bytes, and (72 +
    // 31) / 32 * 4 = 12.
    const int rowBytes = ((w * bitDepth + 31) / 32) * 4;
    const int paletteBytes = int(palette.size()) * 4;
    const int dataOffset = 14 + 40 + paletteBytes;
    QByteArray b;
    b.append("BM");
    // This field is the total file size, followed by a zero for the two reserved fields and then
    // the pixel data offset. After that comes the 40-byte info header, whose positive height means
    // rows are stored bottom-up.
    Put32(b, dataOffset + qint64(rowBytes) * h);
    Put32(b, 0);
    Put32(b, dataOffset);
    Put32(b, 40);
    Put32(b, w);
    Put32(b, h);
    Put16(b, 1);
    Put16(b, bitDepth);
    Put32(b, 0); // BI_RGB
    Put32(b, qint64(rowBytes) * h);
    Put32(b, 2835);
    Put32(b, 2835);
    // The colour count is the palette size for indexed depths and 0 for the others.
    Put32(b, bitDepth <= 8 ? qint64(palette.size()) : 0);
    Put32(b, 0);
    // Palette entries are stored blue, green, red, reserved.
    for (QRgb p : palette) {
        b.append(char(qBlue(p)));
        b.append(char(qGreen(p)));
        b.append(char(qRed(p)));
        b.append(char(0));
    }
    // Rows are written from the bottom up, matching the positive height.
    for (int y = h - 1; y >= 0; --y) {
        QByteArray row(rowBytes, '\0');
        for (int x = 0; x < w; ++x) {
            const QRgb p = image.pixel(x, y);
            switch (bitDepth) {
            case 1:
                // At 1 bit, index 0 leaves the bit clear, and the leftmost pixel takes the most
                // significant bit of each byte.
                if (index[p]) {
                    row[x / 8] = char(uchar(row[x / 8]) | (0x80 >> (x % 8)));
                }
                break;
            case 8:
                row[x] = char(index[p]);
                break;
            case 16: {
                // 5-5-5 takes the top 5 bits of each channel with red highest: red 200 gives 200
                // >> 3 = 25, at bits 10 to 14.
                const int v = (qRed(p) >> 3) << 10 | (qGreen(p) >> 3) << 5 | (qBlue(p) >> 3);
                row[2 * x] = char(v & 0xFF);
                row[2 * x + 1] = char(v >> 8);
                break;
            }
            case 24:
                row[3 * x] = char(qBlue(p));
                row[3 * x + 1] = char(qGreen(p));
                row[3 * x + 2] = char(qRed(p));
                break;
            // Any other depth is written as 32-bit, with a zero fourth byte.
            default:
                row[4 * x] = char(qBlue(p));
                row[4 * x + 1] = char(qGreen(p));
                row[4 * x + 2] = char(qRed(p));
                row[4 * x + 3] = char(0);
                break;
            }
        }
        b.append(row);
    }
    return b;
}

QByteArray EncodeJpeg(const QImage& source, int quality) {
    // RGB888 rows hold R, G, B bytes in order, which is what JCS_RGB with 3 components reads.
    const QImage image = source.convertToFormat(QImage::Format_RGB888);
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // libjpeg allocates and grows the output buffer itself. Buffer and size are valid only after
    // jpeg_finish_compress, and the buffer is released with free once it has been copied.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(image.width());
    cinfo.image_height = JDIMENSION(image.height());
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // jpeg_set_defaults reads in_color_space, so it must come after the colour fields are set.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // libjpeg takes non-const rows, which is why the const is cast away.
        JSAMPROW row = const_cast<JSAMPROW>(image.constScanLine(int(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    QByteArray bytes(reinterpret_cast<const char*>(buffer), qsizetype(size));
    std::free(buffer);
    return bytes;
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // A failed ASSERT returns from this helper only, so the calling test goes on without the file.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// Always writes Normal, and writes Over, Down and Disable as the options ask, each in its own
// solid colour. The control lines follow as BUTTONPOS entries named b0, b1 and so on, and the
// description file is written last.
SyntheticSkin::SyntheticSkin(const QStringList& controlLines, const Options& o) {
    const QString f = Folder();
    QByteArray ini = "[SCREEN]\nNormal=normal.bmp\n";
    WriteFile(f + "normal.bmp", EncodeBmp(Solid(o.width, o.height, kNormal), o.normalBits));
    if (o.over) {
        ini += "Over=over.bmp\n";
        WriteFile(f + "over.bmp", EncodeBmp(Solid(o.width, o.height, kOver), o.stateBits));
    }
    if (o.down) {
        ini += "Down=down.bmp\n";
        WriteFile(f + "down.bmp", EncodeBmp(Solid(o.width, o.height, kDown), o.stateBits));
    }
    if (o.disable) {
        ini += "Disable=disable.bmp\n";
        WriteFile(f + "disable.bmp", EncodeBmp(Solid(o.width, o.height, kDisable), o.stateBits));
    }
    // The mask name goes into SCREEN as given; no mask file is written here.
    if (!o.mask.isEmpty()) {
        ini += "Mask=" + o.mask.toUtf8() + "\n";
    }
    if (o.thumb.isValid() && !o.thumb.isEmpty()) {
        // A thumb of red with a white key colour at its left middle pixel.
        QImage thumb = Solid(o.thumb.width(), o.thumb.height(), MakeColour24(255, 0, 0));
        thumb.setPixel(0, o.thumb.height() / 2, ToQRgb(kWhite));
        WriteFile(f + "scroll_arrow_down.bmp", EncodeBmp(thumb));
    }
    ini += "[BUTTONPOS]\n";
    int i = 0;
    for (const QString& line : controlLines) {
        ini += "b" + QByteArray::number(i++) + "=" + line.toUtf8() + "\n";
    }
    WriteFile(f + File(), ini);
}

// Processes events until the single-shot timer quits the loop after ms milliseconds, so timers due
// before then can fire.
void Spin(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace halvorn::test
