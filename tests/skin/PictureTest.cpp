// Picture helpers: geometry, copies, blend and blur exactness, loaders and
// mask regions.

#include "SkinTestSupport.h"

#include "skin/ImageLoader.h"
#include "skin/MaskRegion.h"
#include "skin/PackedPicture.h"
#include "skin/Picture.h"
#include "skin/SkinGeometry.h"

#include <QBuffer>
#include <QDirIterator>
#include <QFile>
#include <QImageReader>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace halvorn {
namespace {

using test::EncodeBmp;
using test::EncodeJpeg;
using test::Solid;
using test::WriteFile;

TEST(SkinGeometry, AnglesAndPoints) {
    struct Case {
        double dx, dy, angle;
    };
    // Angles are in degrees, clockwise on screen where y grows downward: (0,1) points down and
    // gives 90, (0,-1) points up and gives 270. The zero vector is expected to give 0 rather than
    // fail.
    const Case cases[] = {{0, -1, 270}, {-1, 0, 180}, {1, 1, 45}, {0, 0, 0}, {1, 0, 0}, {0, 1, 90}};
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(VectorAngle(c.dx, c.dy), c.angle) << c.dx << "," << c.dy;
    }
    const QPoint centre(50, 50);
    // SweepAngle is expected to be the end direction's angle minus the start direction's, modulo
    // 360. Right (0) to up (270) gives 270, and down (90) to right (0) gives -90, which becomes
    // 270.
    EXPECT_DOUBLE_EQ(SweepAngle(centre, {60, 50}, {80, 50}), 0.0);   // same direction
    EXPECT_DOUBLE_EQ(SweepAngle(centre, {60, 50}, {50, 10}), 270.0); // right to up
    EXPECT_DOUBLE_EQ(SweepAngle(centre, {50, 90}, {90, 50}), 270.0); // down to right
    // The arguments are radius, angle and centre. At 180 degrees, radius 10 from (5,5) gives (5 -
    // 10, 5) = (-5,5).
    EXPECT_EQ(PointOnCircle(10, 90, {0, 0}), QPoint(0, 10));
    EXPECT_EQ(PointOnCircle(10, 180, {5, 5}), QPoint(-5, 5));
    // PointTowards places a point at the given distance from the centre, along the direction to
    // the first point. A point on the centre has no direction, so the centre itself is expected
    // back.
    EXPECT_EQ(PointTowards({5, 5}, 10, {5, 5}), QPoint(5, 5));
    EXPECT_EQ(PointTowards({8, 9}, 10, {5, 5}), QPoint(11, 13)); // (3,4) scaled by 2
    // (5,0) lies 5 above the centre, so a distance of 3 upwards lands at (5,2).
    EXPECT_EQ(PointTowards({5, 0}, 3, {5, 5}), QPoint(5, 2));
}

// Reference blur written straight from the definition.
QImage ReferenceBlur(const QImage& in, int radius, int centreWeight) {
    // Radii above 25 are clamped here, so the test expects radius 30 to give the same result as
    // 25.
    radius = std::min(radius, 25);
    // A negative centre weight counts as zero, so the centre pixel then counts only as one member
    // of the box.
    const int cw = std::max(centreWeight, 0);
    QImage out = in.copy();
    for (int y = 0; y < in.height(); ++y) {
        for (int x = 0; x < in.width(); ++x) {
            // The sums are 64-bit, so adding up to a 51x51 box plus a weighted centre cannot
            // overflow.
            qint64 sum[3] = {0, 0, 0};
            qint64 n = 0;
            // The box is clipped at the picture's edges, and n counts only pixels inside it. At a
            // corner with radius 1 the box holds 4 pixels, not 9.
            for (int yy = std::max(0, y - radius); yy <= std::min(in.height() - 1, y + radius);
                 ++yy) {
                for (int xx = std::max(0, x - radius); xx <= std::min(in.width() - 1, x + radius);
                     ++xx) {
                    const QRgb p = in.pixel(xx, yy);
                    sum[0] += qRed(p);
                    sum[1] += qGreen(p);
                    sum[2] += qBlue(p);
                    ++n;
                }
            }
            const QRgb p = in.pixel(x, y);
            // Each channel is (box sum + cw * centre) / (cw + n), with integer division rounding
            // down. The centre pixel is counted once inside the box and cw more times on top.
            out.setPixel(x, y,
                         qRgb(int((sum[0] + cw * qRed(p)) / (cw + n)),
                              int((sum[1] + cw * qGreen(p)) / (cw + n)),
                              int((sum[2] + cw * qBlue(p)) / (cw + n))));
        }
    }
    return out;
}

// Opaque random pixels from a fixed seed, so each case sees the same picture on every run.
QImage Noise(int w, int h, quint32 seed) {
    QRandomGenerator rng(seed);
    QImage image(w, h, kPictureFormat);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Only the low 24 bits are random; alpha is forced to 0xFF.
            image.setPixel(x, y, 0xFF000000u | (rng.generate() & 0xFFFFFF));
        }
    }
    return image;
}

// Window-sized pictures live in mappings of their own: they must read,
// write, copy and share as any image does, at every size around the limits
// where their memory is laid out differently.
TEST(PictureOps, PicturesOfEverySizeCopyExactly) {
    const QSize sizes[] = {{3, 2}, {511, 511}, {512, 512}, {740, 460}, {980, 640}, {1024, 1024}};
    for (const QSize size : sizes) {
        SCOPED_TRACE(size.width());
        QImage picture = NewPictureImage(size.width(), size.height());
        ASSERT_EQ(picture.size(), size);
        ASSERT_EQ(picture.format(), kPictureFormat);
        for (int y = 0; y < size.height(); ++y) {
            // The pattern is written through scanLine to fill every row of the buffer
            // NewPictureImage returned. The x * 7 + y * 131 term makes neighbouring rows differ.
            auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
            for (int x = 0; x < size.width(); ++x)
                line[x] = 0xFF000000u | QRgb(x * 7 + y * 131);
        }
        // A resolution is set so the test can check that the copy carries metadata as well as
        // pixels.
        picture.setDotsPerMeterX(2835);
        const QImage copy = CopyPicture(picture);
        EXPECT_EQ(copy, picture);
        EXPECT_EQ(copy.dotsPerMeterX(), 2835);
        // Different bits pointers show that CopyPicture made a deep copy rather than sharing the
        // buffer.
        EXPECT_NE(copy.constBits(), picture.constBits());
        QImage shared = copy;
        // Writing to `shared` must detach it from `copy`. If CopyPicture's result did not detach,
        // `copy` would change and the next check would fail.
        shared.setPixel(0, 0, 0xFF123456u); // detaches: the copy keeps its pixels
        EXPECT_EQ(copy.pixel(0, 0), picture.pixel(0, 0));
        // NewBitmap24 is expected to start opaque black, checked at its far corner.
        EXPECT_EQ(
            NewBitmap24(size.width(), size.height()).pixel(size.width() - 1, size.height() - 1),
            0xFF000000u);
    }
    // A zero dimension gives a null image, and copying a null image gives a null image.
    EXPECT_TRUE(NewPictureImage(0, 5).isNull());
    EXPECT_TRUE(CopyPicture(QImage()).isNull());
}

TEST(PictureOps, PackedPicturesUnpackExactly) {
    QImage indexed(3, 3, QImage::Format_Indexed8); // rows padded to four bytes
    // With three table entries and each pixel set to (x + y) % 3, all three indices appear.
    indexed.setColorTable({0xFF000000u, 0xFFFF0000u, 0xFF00FF00u});
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            indexed.setPixel(x, y, uint((x + y) % 3));
    // A large picture with one marked far-corner pixel and a vertical resolution, so packing is
    // checked to keep both the last byte and the metadata.
    QImage large = NewBitmap24(980, 640);
    large.setPixel(979, 639, 0xFF102030u);
    large.setDotsPerMeterY(2835);
    for (const QImage& picture : {indexed, large, Solid(1, 1, 0x405060)}) {
        SCOPED_TRACE(picture.width());
        const QImage back = PackedPicture(picture).Unpack();
        EXPECT_EQ(back, picture);
        // The colour table is compared too, so an indexed picture must come back indexed with the
        // same palette, not only with equal pixels.
        EXPECT_EQ(back.colorTable(), picture.colorTable());
        EXPECT_EQ(back.dotsPerMeterY(), picture.dotsPerMeterY());
    }
    // A null picture packs and unpacks back to null.
    EXPECT_TRUE(PackedPicture(QImage()).Unpack().isNull());
}

TEST(PictureOps, BoxBlurMatchesDefinition) {
    struct Case {
        int w, h, radius, centreWeight;
    };
    // Cases cover radii wider than the picture (1x1 at radius 3; 60x55 at 30, clamped to 25), a
    // negative centre weight, and a huge one where the centre nearly decides the result.
    const Case cases[] = {{7, 5, 1, 0}, {13, 9, 2, 3},   {5, 17, 4, -5},
                          {1, 1, 3, 0}, {60, 55, 30, 2}, {31, 3, 25, 1000000}};
    for (const Case& c : cases) {
        const QImage in = Noise(c.w, c.h, quint32(c.w * 31 + c.radius));
        QImage blurred = in.copy();
        BoxBlur(blurred, c.radius, c.centreWeight);
        EXPECT_EQ(blurred, ReferenceBlur(in, c.radius, c.centreWeight))
            << c.w << "x" << c.h << " r" << c.radius << " cw" << c.centreWeight;
    }
    const QImage in = Noise(9, 9, 7);
    QImage same = in.copy();
    // Radius 0 is checked for leaving every pixel as it was.
    BoxBlur(same, 0, 0);
    EXPECT_EQ(same, in) << "radius 0 changes nothing";
    const QImage kept = in.copy();
    QImage shared = in; // implicitly shared with `in`
    // BoxBlur must detach before writing: `shared` is blurred while `in`, which shared its pixels,
    // keeps them.
    BoxBlur(shared, 2, 0);
    EXPECT_EQ(shared, ReferenceBlur(kept, 2, 0));
    EXPECT_EQ(in, kept) << "a picture sharing the pixels is left as it was";
    QImage at30 = in.copy();
    QImage at25 = in.copy();
    // Radius 30 must match radius 25 exactly, so the blur's clamp agrees with the reference's
    // clamp.
    BoxBlur(at30, 30, 0);
    BoxBlur(at25, 25, 0);
    EXPECT_EQ(at30, at25);
    QImage other = in.convertToFormat(QImage::Format_ARGB32);
    const QImage before = other.copy();
    BoxBlur(other, 2, 0);
    EXPECT_EQ(other, before) << "only 24-bit pictures are blurred";
}

TEST(PictureOps, BlendBitmapsWeights) {
    QImage dst = Solid(3, 2, MakeColour24(10, 101, 255));
    const QImage src = Solid(3, 2, MakeColour24(21, 0, 0));
    // The expected result per channel is (w * dst + (256 - w) * src) / 256, rounded down. With w =
    // 128: red (1280 + 2688) / 256 = 15, green 12928 / 256 = 50, blue 32640 / 256 = 127.
    BlendBitmaps(dst, src, 128);
    EXPECT_EQ(PixelColour(dst, 2, 1), MakeColour24(15, 50, 127)); // averages rounded down

    QImage d2 = Solid(3, 2, MakeColour24(200, 0, 0));
    BlendBitmaps(d2, src, 1);
    EXPECT_EQ(PixelColour(d2, 0, 0), MakeColour24((1 * 200 + 255 * 21) / 256, 0, 0));
    // Weight 0 gives (0 * dst + 256 * src) / 256, which is the source exactly.
    BlendBitmaps(d2, src, 0);
    EXPECT_EQ(d2, src) << "weight 0 copies the source";
    QImage d3 = Solid(3, 2, kWhite);
    BlendBitmaps(d3, src, 256);
    EXPECT_EQ(PixelColour(d3, 0, 0), kWhite) << "weight above 255 does nothing";
    // The 2x2 source differs in size from the 3x2 destination, so nothing changes even at weight
    // -1.
    BlendBitmaps(d3, Solid(2, 2, kBlack), -1);
    EXPECT_EQ(PixelColour(d3, 0, 0), kWhite) << "sizes differ";
    // Blending a picture with itself at weight 0 copies it onto itself, leaving it white.
    BlendBitmaps(d3, d3, 0);
    EXPECT_EQ(PixelColour(d3, 0, 0), kWhite);
}

TEST(PictureOps, KeyedCopyReadsSamePlaceOrOrigin) {
    QImage dst = Solid(6, 4, kBlack);
    QImage src = Solid(6, 4, MakeColour24(1, 2, 3));
    src.setPixel(2, 1, ToQRgb(kWhite));
    // The rect is left, top, right, bottom, with right and bottom exclusive: columns 1 to 3, rows
    // 1 to 2. Each source pixel at the same place is copied unless it equals the key.
    KeyedCopy(dst, src, SkinRect{1, 1, 4, 3}, kWhite);
    EXPECT_EQ(PixelColour(dst, 1, 1), MakeColour24(1, 2, 3));
    EXPECT_EQ(PixelColour(dst, 2, 1), kBlack) << "key pixel skipped";
    EXPECT_EQ(PixelColour(dst, 4, 1), kBlack) << "right edge excluded";

    // A smaller source is read from its own top-left corner; the mask decides.
    QImage small = Solid(2, 2, MakeColour24(9, 9, 9));
    QImage mask = Solid(2, 2, kBlack);
    mask.setPixel(1, 0, ToQRgb(kWhite));
    QImage d2 = Solid(6, 4, kBlack);
    // The rect covers columns 3 to 4 and rows 2 to 3. It reads the 2x2 source from its own (0,0):
    // dst (3,2) takes src (0,0). Dst (4,2) takes (1,0), where the mask holds the key, so it stays
    // black. Dst (4,3) takes (1,1).
    KeyedCopy(d2, small, SkinRect{3, 2, 5, 4}, kWhite, mask);
    EXPECT_EQ(PixelColour(d2, 3, 2), MakeColour24(9, 9, 9));
    EXPECT_EQ(PixelColour(d2, 4, 2), kBlack);
    EXPECT_EQ(PixelColour(d2, 4, 3), MakeColour24(9, 9, 9));
}

TEST(MaskRegion, RunsPerRow) {
    QImage mask = Solid(5, 3, kWhite);
    mask.setPixel(0, 0, ToQRgb(kBlack));
    mask.setPixel(1, 0, ToQRgb(kBlack));
    mask.setPixel(4, 0, ToQRgb(kBlack)); // last column stays inside
    mask.setPixel(2, 2, ToQRgb(0x123456));
    // Each maximal stretch of non-key pixels in a row becomes a one-row rect, in row order. Row 0
    // gives x 0 to 1 and x 4; row 2 gives x 2. Any non-key colour counts, not only black.
    const std::vector<QRect> runs = MaskRuns(mask, kWhite);
    const std::vector<QRect> expected = {QRect(0, 0, 2, 1), QRect(4, 0, 1, 1), QRect(2, 2, 1, 1)};
    EXPECT_EQ(runs, expected);
    // A mask that is all key colour gives no runs.
    EXPECT_TRUE(MaskRuns(Solid(4, 4, kWhite), kWhite).empty());
}

TEST(MaskRegion, FromFileByBitDepth) {
    QTemporaryDir dir;
    QImage mask = Solid(8, 4, kWhite);
    for (int y = 0; y < 4; ++y) {
        for (int x = 2; x < 8; ++x) {
            mask.setPixel(x, y, ToQRgb(kBlack));
        }
    }
    // The same mask at each accepted depth must give the same region, so the file's bit depth
    // affects only decoding.
    for (int depth : {8, 16, 24, 32}) {
        const QString path = dir.filePath(QStringLiteral("m%1.bmp").arg(depth));
        WriteFile(path, EncodeBmp(mask, depth));
        const std::optional<QRegion> region = RegionFromMask(path, kWhite);
        ASSERT_TRUE(region.has_value()) << depth;
        // An empty XOR means the region equals the rect exactly, with no extra or missing pixels.
        EXPECT_TRUE(region->xored(QRegion(2, 0, 6, 4)).isEmpty()) << depth;
        EXPECT_TRUE(region->contains(QPoint(7, 3))) << "right column inside";
    }
    const QString oneBit = dir.filePath("m1.bmp");
    WriteFile(oneBit, EncodeBmp(mask, 1));
    EXPECT_FALSE(RegionFromMask(oneBit, kWhite).has_value()) << "1-bit masks are not taken";
    // A missing file gives no value, the same as a refused depth.
    EXPECT_FALSE(RegionFromMask(dir.filePath("missing.bmp"), kWhite).has_value());
    // An all-key mask gives a present but empty region, which is distinct from the no-value
    // failure.
    const QString empty = dir.filePath("white.bmp");
    WriteFile(empty, EncodeBmp(Solid(4, 4, kWhite)));
    ASSERT_TRUE(RegionFromMask(empty, kWhite).has_value());
    EXPECT_TRUE(RegionFromMask(empty, kWhite)->isEmpty());
}

TEST(ImageLoader, ErrorSemantics) {
    QTemporaryDir dir;
    const QImage picture = Solid(16, 8, MakeColour24(200, 100, 50));
    const QByteArray jpeg = EncodeJpeg(picture);
    const QByteArray bmp = EncodeBmp(picture);
    WriteFile(dir.filePath("a.jpg"), jpeg);
    WriteFile(dir.filePath("b.JPG"), jpeg);
    WriteFile(dir.filePath("c.bmp"), bmp);
    WriteFile(dir.filePath("empty.bmp"), QByteArray());
    WriteFile(dir.filePath("trunc.bmp"), bmp.left(bmp.size() / 2));
    WriteFile(dir.filePath("trunc.jpeg"), jpeg.left(20));
    WriteFile(dir.filePath("junk.bmp"), QByteArray("BMthis is not a picture at all"));
    WriteFile(dir.filePath("noext"), bmp);

    struct Case {
        const char* file;
        bool picture;
        bool error;
    };
    // For LoadSkinImage, a missing or zero-length file gives no picture but sets no error, while
    // content that fails to decode sets error text. An extensionless BMP loads, and the upper-case
    // .JPG fails as the existing comment says.
    const Case skinCases[] = {
        {"a.jpg", true, false},      {"b.JPG", false, true}, // upper case: read as BMP
        {"c.bmp", true, false},      {"missing.bmp", false, false},
        {"empty.bmp", false, false}, {"trunc.bmp", false, true},
        {"trunc.jpeg", false, true}, {"junk.bmp", false, true},
        {"noext", true, false},      {"", false, false},
    };
    for (const Case& c : skinCases) {
        QString error;
        // An empty name maps to an empty path rather than to the folder itself.
        const QString path = *c.file ? dir.filePath(c.file) : QString();
        const QImage image = LoadSkinImage(path, &error);
        EXPECT_EQ(!image.isNull(), c.picture) << c.file;
        EXPECT_EQ(!error.isEmpty(), c.error) << c.file << ": " << error.toStdString();
        if (!image.isNull()) {
            // Every picture LoadSkinImage returns, whether from JPEG or BMP, must come back in
            // kPictureFormat at the file's size.
            EXPECT_EQ(image.format(), kPictureFormat);
            EXPECT_EQ(image.size(), QSize(16, 8));
        }
    }
    // Menu pictures: extension without regard to case, no error reported.
    EXPECT_FALSE(LoadImageFile(dir.filePath("b.JPG"), 0, 0).isNull());
    // The extensionless BMP that LoadSkinImage accepted is refused here, as is the junk content.
    EXPECT_TRUE(LoadImageFile(dir.filePath("noext"), 0, 0).isNull());
    EXPECT_TRUE(LoadImageFile(dir.filePath("junk.bmp"), 0, 0).isNull());
    // The limits reduce a dimension only when they are nonzero and smaller than the picture. (10,
    // 0) turns 16x8 into 10x8; (20, 3) leaves the width at 16 and cuts the height to 3.
    EXPECT_EQ(LoadImageFile(dir.filePath("c.bmp"), 10, 0).size(), QSize(10, 8));
    EXPECT_EQ(LoadImageFile(dir.filePath("c.bmp"), 20, 3).size(), QSize(16, 3));

    // JPEG is lossy, so its channels are checked to within 3 of the source; the BMP below must
    // match exactly.
    const QImage jpegPixels = LoadSkinImage(dir.filePath("a.jpg"));
    const Colour24 c = PixelColour(jpegPixels, 5, 5);
    EXPECT_NEAR(RedOf(c), 200, 3);
    EXPECT_NEAR(GreenOf(c), 100, 3);
    EXPECT_NEAR(BlueOf(c), 50, 3);
    EXPECT_EQ(PixelColour(LoadSkinImage(dir.filePath("c.bmp")), 15, 7), MakeColour24(200, 100, 50));

    // The rect covers columns 12 to 19 and rows 4 to 5, making 8x2, but the file is only 16 wide.
    // Part column 3 is file x 15 and keeps the colour; part column 4 is x 16, outside the file, so
    // it stays black.
    const QImage part = LoadImagePart(dir.filePath("c.bmp"), SkinRect{12, 4, 20, 6});
    ASSERT_EQ(part.size(), QSize(8, 2));
    EXPECT_EQ(PixelColour(part, 3, 1), MakeColour24(200, 100, 50));
    EXPECT_EQ(PixelColour(part, 4, 1), kBlack) << "outside the file's picture";
}

// What Qt's own BMP reader makes of `bytes`, in the picture format: the
// reference every BMP we decode must match (a null picture: refused).
QImage QtReference(const QByteArray& bytes) {
    // The bytes are read from a QBuffer with the format forced to bmp, so Qt's reader is not left
    // to guess it.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "bmp");
    // Auto-transform is off, so Qt applies no orientation change and the comparison covers
    // decoding alone.
    reader.setAutoTransform(false);
    const QImage image = reader.read();
    // A null result stays null; anything else is converted so that format and pixels compare
    // directly with DecodeBmp.
    return image.isNull() ? image : image.convertToFormat(kPictureFormat);
}

// A state picture gives a back buffer the same pixels as the picture
// LoadSkinImage decodes, whether it kept the file's indices (palette files
// our decoder takes: `indexed`) or not.
void ExpectStatePictureAsLoaded(const QString& path, bool indexed) {
    // Both loaders must agree on success and on whether they report an error.
    QString stateError, loadError;
    const QImage state = LoadStatePicture(path, &stateError);
    const QImage loaded = LoadSkinImage(path, &loadError);
    EXPECT_EQ(stateError.isEmpty(), loadError.isEmpty());
    ASSERT_EQ(state.isNull(), loaded.isNull());
    if (loaded.isNull())
        return;
    EXPECT_EQ(state.format() == QImage::Format_Indexed8, indexed);
    // Both pictures are drawn with CopyArea into equal back buffers prefilled with a marker
    // colour. An indexed state picture and a 24-bit loaded one are therefore compared by what they
    // draw, not by their formats.
    QImage fromState(loaded.size(), kPictureFormat);
    fromState.fill(0xFF123456u);
    QImage fromLoaded = fromState.copy();
    const SkinRect rect{1, 0, loaded.width(), loaded.height()};
    CopyArea(fromState, state, rect);
    CopyArea(fromLoaded, loaded, rect);
    EXPECT_EQ(fromState, fromLoaded);
}

void ExpectSameAsQt(const QByteArray& bytes) {
    const QImage reference = QtReference(bytes);
    const DecodeResult decoded = DecodeBmp(bytes);
    // DecodeBmp must succeed exactly when Qt's reader does, and then match its format, resolution
    // and pixels.
    ASSERT_EQ(decoded.Ok(), !reference.isNull()) << decoded.error.toStdString();
    if (reference.isNull())
        return;
    EXPECT_EQ(decoded.image.format(), reference.format());
    EXPECT_EQ(decoded.image.dotsPerMeterX(), reference.dotsPerMeterX());
    EXPECT_EQ(decoded.image.dotsPerMeterY(), reference.dotsPerMeterY());
    EXPECT_TRUE(decoded.image == reference) << "pixels differ";
}

// An 8-bit palette BMP: `colours` grey levels 0, 40, 80, ... (the header's
// colour count 0 means 256), then `pixels` as they stand in the file.
QByteArray PaletteBmp(int width, int height, quint32 compression, const QByteArray& pixels,
                      quint32 colours = 4) {
    // A colour count of 0 writes a full 256-entry palette, at 4 bytes per entry.
    const int paletteSize = int(colours == 0 ? 256 : colours) * 4;
    // A 14-byte file header and a 40-byte info header, then the palette; the pixels are appended
    // after it.
    QByteArray bmp(14 + 40 + paletteSize, '\0');
    auto put32 = [&](int at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            bmp[at + i] = char((v >> (8 * i)) & 0xFF);
    };
    bmp[0] = 'B';
    bmp[1] = 'M';
    // Offset 2 holds the total file size, and offset 10 the offset of the pixel data, which starts
    // where the palette ends.
    put32(2, quint32(bmp.size() + pixels.size()));
    put32(10, quint32(bmp.size()));
    put32(14, 40);
    put32(18, quint32(width));
    // A negative height is written as its two's complement, which marks a top-down file.
    put32(22, quint32(height));
    bmp[26] = 1;
    bmp[28] = 8;
    put32(30, compression);
    put32(34, quint32(pixels.size()));
    // The horizontal and vertical resolutions differ, so the resolution checks in ExpectSameAsQt
    // would catch swapped axes.
    put32(38, 2835);
    put32(42, 3780);
    put32(46, colours);
    // Entries are stored blue, green, red, reserved. Blue and green are i * 40 % 256 and red is
    // 255 minus that, so index 1 gives blue 40, green 40, red 215.
    for (int i = 0; i < paletteSize / 4; ++i) {
        bmp[54 + 4 * i] = char(i * 40 % 256);
        bmp[54 + 4 * i + 1] = char(i * 40 % 256);
        bmp[54 + 4 * i + 2] = char(255 - i * 40 % 256);
    }
    return bmp + pixels;
}

// Our skins' pictures are 8-bit palette BMPs, plain or run-length coded,
// which the loader decodes itself; whatever such a file holds, the picture
// is the one Qt's reader gives, or refused where Qt refuses it.
TEST(ImageLoader, PaletteBmpsDecodeAsQtDecodesThem) {
    const auto x = [](const char* hex) {
        return QByteArray::fromHex(hex);
    };
    struct Case {
        const char* what;
        QByteArray bmp;
    };
    // The cases cover plain and run-length coded files, bottom-up and top-down rows, a full
    // palette, indices past the palette and damaged streams. For each case only agreement with Qt
    // and between the loaders is asserted.
    const Case cases[] = {
        {"plain, odd width padded", PaletteBmp(3, 2, 0,
                                               x("00010200"
                                                 "03020100"))},
        {"plain, top-down", PaletteBmp(3, -2, 0,
                                       x("00010200"
                                         "03020100"))},
        {"plain, 256 colours", PaletteBmp(2, 1, 0, x("ff100000"), 0)},
        {"plain, index beyond the palette", PaletteBmp(2, 1, 0, x("00070000"))},
        {"RLE8, runs", PaletteBmp(4, 2, 1, x("0401 0000 0203 0202 0001"))},
        {"RLE8, spelled-out odd count",
         PaletteBmp(4, 2, 1, x("0003 01020300 0101 0000 0402 0001"))},
        {"RLE8, no end mark", PaletteBmp(2, 2, 1, x("0201 0000 0202 0000"))},
        {"RLE8, short row", PaletteBmp(4, 2, 1, x("0201 0000 0402 0001"))},
        {"RLE8, jump", PaletteBmp(4, 2, 1, x("0201 00020100 0101 0000 0402 0001"))},
        {"RLE8, run past the row", PaletteBmp(2, 2, 1, x("0401 0000 0202 0001"))},
        {"RLE8, cut off", PaletteBmp(4, 2, 1, x("0401 00"))},
        {"RLE8, early end", PaletteBmp(4, 2, 1, x("0401 0001"))},
        {"RLE8, index beyond the palette", PaletteBmp(2, 1, 1, x("0209 0001"))},
        {"RLE8, top-down", PaletteBmp(2, -1, 1, x("0201 0001"))},
    };
    QTemporaryDir folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectSameAsQt(c.bmp);
        // A skin's state pictures are only checked at first: the check takes
        // what the decoder then gives, and refuses what it refuses.
        const QString path = folder.filePath(QStringLiteral("state.bmp"));
        WriteFile(path, c.bmp);
        bool later = false;
        QString checkError, loadError;
        // CheckSkinImage either returns the decoded picture now, or sets `later` and returns null
        // so decoding waits for first use. Either way its error must match LoadSkinImage's.
        const QImage checked = CheckSkinImage(path, later, &checkError);
        const QImage loaded = LoadSkinImage(path, &loadError);
        EXPECT_EQ(checkError.isEmpty(), loadError.isEmpty());
        EXPECT_TRUE(later ? checked.isNull() && !loaded.isNull() : checked == loaded);
        // `later` is passed as the expectation that the state picture kept Format_Indexed8.
        ExpectStatePictureAsLoaded(path, later);
    }
    // Of a JPEG only the header is read at first.
    const QByteArray jpeg = EncodeJpeg(Solid(8, 4, 0x336699));
    // Full, half and 20-byte JPEGs. CheckSkinImage never returns a picture for them; `later` must
    // be set exactly when it finds no error, and that must be exactly when the full load succeeds.
    for (const QByteArray& bytes : {jpeg, jpeg.left(jpeg.size() / 2), jpeg.left(20)}) {
        const QString path = folder.filePath(QStringLiteral("state.jpg"));
        WriteFile(path, bytes);
        bool later = false;
        QString checkError, loadError;
        EXPECT_TRUE(CheckSkinImage(path, later, &checkError).isNull());
        const QImage loaded = LoadSkinImage(path, &loadError);
        EXPECT_EQ(later, checkError.isEmpty());
        EXPECT_EQ(checkError.isEmpty(), loadError.isEmpty()) << bytes.size();
        EXPECT_EQ(later, !loaded.isNull());
    }
    // Every BMP under the build folder's generated skins must also decode as Qt decodes it, and
    // load as a state picture the same way LoadSkinImage loads it.
    int skinFiles = 0;
    QDirIterator files(QStringLiteral(HALVORN_BUILD_DIR "/skins"), {QStringLiteral("*.bmp")},
                       QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        SCOPED_TRACE(path.toStdString());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        ExpectSameAsQt(file.readAll());
        bool later = false;
        CheckSkinImage(path, later);
        ExpectStatePictureAsLoaded(path, later);
        ++skinFiles;
    }
    EXPECT_GT(skinFiles, 0) << "the generated skins were not found";
}

TEST(ImageLoader, HostileHeaders) {
    // Declared sizes far beyond any skin are refused before allocating.
    QByteArray bmp = EncodeBmp(Solid(4, 4, kBlack));
    // Bytes 18 to 21 hold the width, little-endian; this sets it to 0x7FFFFFFF, the largest
    // positive 32-bit value.
    bmp[18] = char(0xFF);
    bmp[19] = char(0xFF);
    bmp[20] = char(0xFF);
    bmp[21] = char(0x7F);
    EXPECT_FALSE(DecodeBmp(bmp).Ok());
    // A JPEG start-of-image marker followed by a lone byte, and empty input, must both fail.
    EXPECT_FALSE(DecodeJpeg(QByteArray("\xFF\xD8\xFF", 3)).Ok());
    EXPECT_FALSE(DecodeJpeg(QByteArray()).Ok());
    // The bit depth is read from the header alone; two bytes are too short to hold one.
    EXPECT_EQ(BmpBitDepth(EncodeBmp(Solid(2, 2, kBlack), 16)), 16);
    EXPECT_FALSE(BmpBitDepth(QByteArray("BM")).has_value());
}

} // namespace
} // namespace halvorn
