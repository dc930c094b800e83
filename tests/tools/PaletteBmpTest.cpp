// The skin generator's 8-bit BMP files, read back through the skin's own BMP
// loader: exact for pictures of up to 256 colours, close for larger ones.
#include "skin/ImageLoader.h"
#include "skingen/BmpEncoder.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace halvorn {
namespace {

int LargestChannelDifference(const QImage& a, const QImage& b) {
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)),
                                std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
        }
    }
    return largest;
}

QImage Decoded(const QByteArray& bytes) {
    const DecodeResult result = DecodeBmp(bytes);
    EXPECT_TRUE(result.Ok()) << result.error.toStdString();
    return result.image.convertToFormat(QImage::Format_RGB32);
}

// Pictures of few colours in the shapes that RLE8 and plain rows meet:
// long runs, noise (absolute blocks and single pixels), odd widths.
TEST(PaletteBmp, FewColoursComeBackExactly) {
    QRandomGenerator random(7);
    struct Case {
        int width, height, colours;
        bool noise;
    };
    const Case cases[] = {{1, 1, 1, false},     {3, 2, 2, true},      {7, 5, 3, true},
                          {300, 40, 256, true}, {257, 3, 256, false}, {640, 30, 12, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " " << c.colours);
        QImage image(c.width, c.height, QImage::Format_RGB32);
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                const int k = c.noise ? int(random.bounded(c.colours)) : (x / 7 + y) % c.colours;
                image.setPixel(x, y, qRgb(k, 255 - k, (k * 37) % 256));
            }
        }
        const skingen::PaletteBmp bmp = skingen::encodePaletteBmp(image);
        EXPECT_EQ(bmp.maxChannelError, 0);
        ASSERT_EQ(BmpBitDepth(bmp.bytes), 8);
        const QImage back = Decoded(bmp.bytes);
        ASSERT_EQ(back.size(), image.size());
        EXPECT_EQ(back, image);
    }
}

TEST(PaletteBmp, ManyColoursComeBackClose) {
    // 4096 colours of a smooth gradient: 256 palette entries keep every
    // channel within a few steps.
    QImage image(64, 64, QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            image.setPixel(x, y, qRgb(x * 4, y * 4, 128));
        }
    }
    const skingen::PaletteBmp bmp = skingen::encodePaletteBmp(image);
    EXPECT_EQ(bmp.colours, 4096);
    const QImage back = Decoded(bmp.bytes);
    ASSERT_EQ(back.size(), image.size());
    EXPECT_EQ(LargestChannelDifference(back, image), bmp.maxChannelError);
    EXPECT_LE(bmp.maxChannelError, 8);
    EXPECT_EQ(skingen::encodePaletteBmp(image).bytes, bmp.bytes) << "the same file every time";
}

} // namespace
} // namespace halvorn
