// Skins on screens of a fractional density (1.25, 1.5): the back buffer at
// the window's device size, the pictures taken from the 2x files (or the 1x
// ones enlarged) and scaled down smoothly, the captions painted at the ratio
// itself, and every window-unit edge on one device pixel.

#include "SkinTestSupport.h"

#include "skin/MaskRegion.h"
#include "skin/PictureScale.h"

#include <QPainter>

#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace halvorn {
namespace {

using test::FakeHost;
using test::kDisable;
using test::kOver;
using test::SyntheticSkin;

constexpr int kDotsPerMetre96 = 3780;
constexpr Colour24 kText = 0xFFFFFF;

// A picture with detail at every pixel, so that each way of scaling it
// gives other pixels; of at most 256 colours where it goes to a palette file.
QImage Detailed(int width, int height, bool palette) {
    QImage image = NewPictureImage(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y,
                           palette
                               ? qRgb((x % 4) * 60, (y % 4) * 60, ((x + y) % 4) * 60 + 15)
                               : qRgb((x * 37 + y * 11) % 256, (x % 2) * 200 + 20, (y * 53) % 256));
    return image;
}

// The window's device pixels at a fractional ratio.
QImage SmoothlyTo(const QImage& twice, qreal ratio, QSize units) {
    return twice.scaled(DeviceSize(units, ratio), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(kPictureFormat);
}

// A host that also keeps the outline in device pixels.
struct DeviceShapeHost : FakeHost {
    std::optional<QRegion> device;
    qreal deviceScale = 0;
    int SetOwnerShapeAt(const std::optional<QRegion>& shape, qreal scale) override {
        device = shape;
        deviceScale = scale;
        return FakeHost::SetOwnerShapeAt(shape, scale);
    }
};

const QStringList kControls = {
    // Neighbours meeting at a unit that falls between device pixels at both
    // ratios, and a caption.
    QStringLiteral("One,33,21,14,11"),
    QStringLiteral("Two,47,21,14,11"),
    QStringLiteral("Label,10,50,120,30"),
};
const QString kCaption = QStringLiteral("Wheel 1600 dpi");

void ShowCaption(Skin& skin) {
    CaptionStyle style;
    style.align = 0;
    style.fontSize = 9;
    style.colour = int(kText);
    skin.SetCaptionStyle(QStringLiteral("Label"), kCaption, style);
    skin.RepaintAll();
}

// Qt's own text, drawn as a caption is into the given picture at its ratio.
void DrawReferenceCaption(QImage& picture, const QRect& textRect) {
    picture.setDotsPerMeterX(kDotsPerMetre96);
    picture.setDotsPerMeterY(kDotsPerMetre96);
    QPainter painter(&picture);
    QFont font;
    font.setPointSize(9);
    painter.setFont(font);
    painter.setPen(QColor(ToQRgb(kText)));
    const QString shown =
        painter.fontMetrics().elidedText(kCaption, Qt::ElideRight, textRect.width());
    painter.setClipRect(textRect);
    painter.drawText(textRect, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

struct Case {
    qreal ratio;
    bool twiceFiles; // the skin has 2x files; else only 1x ones (made by others)
    int bits = 24;   // of the normal picture's files; 8 keeps palette indices
};

class FractionalScale : public ::testing::TestWithParam<Case> {};

TEST_P(FractionalScale, PicturesCaptionsEdgesAndOutline) {
    const auto [ratio, twiceFiles, bits] = GetParam();
    SyntheticSkin::Options options;
    options.mask = QStringLiteral("mask.bmp");
    options.stateBits = bits;
    SyntheticSkin files(kControls, options);
    const QSize units(200, 100);
    // The 2x picture, or the 1x one enlarged pixel by pixel.
    QImage twice;
    if (twiceFiles) {
        twice = Detailed(400, 200, bits == 8);
        test::WriteFile(files.Folder() + "normal@2x.bmp", test::EncodeBmp(twice, bits));
    } else {
        const QImage once = Detailed(200, 100, bits == 8);
        test::WriteFile(files.Folder() + "normal.bmp", test::EncodeBmp(once, bits));
        twice = once.scaled(400, 200, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    }
    // The window's left column lies outside the outline.
    QImage mask = test::Solid(200, 100, kBlack);
    for (int y = 0; y < 100; ++y)
        mask.setPixel(0, y, ToQRgb(kWhite));
    test::WriteFile(files.Folder() + "mask.bmp", test::EncodeBmp(mask));

    DeviceShapeHost host;
    host.ratio = ratio;
    QString error;
    auto skin = Skin::Create(files.Folder(), files.File(), 0, 0, &host, {}, &error);
    ASSERT_TRUE(skin) << error.toStdString();
    EXPECT_EQ(skin->PictureScale(), ratio);
    EXPECT_EQ(skin->Size(), units);
    const QSize device(int(std::lround(200 * ratio)), int(std::lround(100 * ratio)));
    ASSERT_EQ(skin->BackBuffer().size(), device);
    EXPECT_EQ(skin->BackBuffer().devicePixelRatio(), ratio);

    // The picture: the 2x one smoothly scaled to the ratio, every pixel.
    ShowCaption(*skin);
    QImage expected = SmoothlyTo(twice, ratio, units);
    expected.setDevicePixelRatio(ratio);
    const SkinRect label{10, 50, 130, 80};
    const QRect labelDevice = DeviceRect(label, ratio);
    int differing = 0;
    for (int y = 0; y < device.height(); ++y)
        for (int x = 0; x < device.width(); ++x)
            if (!labelDevice.contains(x, y) &&
                skin->BackBuffer().pixel(x, y) != expected.pixel(x, y))
                ++differing;
    EXPECT_EQ(differing, 0) << "pixels of the picture unlike the 2x one scaled smoothly";

    // The caption: Qt's own text at the ratio over that picture.
    DrawReferenceCaption(expected, label.ToQRect());
    int textPixels = 0;
    differing = 0;
    for (int y = labelDevice.top(); y <= labelDevice.bottom(); ++y)
        for (int x = labelDevice.left(); x <= labelDevice.right(); ++x) {
            const QRgb shown = skin->BackBuffer().pixel(x, y);
            differing += shown != expected.pixel(x, y);
            textPixels += shown == ToQRgb(kText);
        }
    EXPECT_EQ(differing, 0) << "caption pixels unlike Qt's text at " << ratio;
    EXPECT_GT(textPixels, 20) << "no caption drawn";

    // Neighbours: the disabled one and the hovered one meet at one device
    // pixel column, with no column of the picture between them nor either
    // reaching past its edges.
    skin->SetEnabled(QStringLiteral("One"), false);
    skin->MouseUpdate(50, 25, true, false);
    const int left = DeviceEdge(33, ratio), meet = DeviceEdge(47, ratio),
              right = DeviceEdge(61, ratio);
    const int top = DeviceEdge(21, ratio), bottom = DeviceEdge(32, ratio);
    for (const int y : {top, DeviceEdge(26, ratio), bottom - 1}) {
        for (int x = left - 1; x <= right; ++x) {
            const Colour24 want = x < left || x >= right ? FromQRgb(expected.pixel(x, y))
                                  : x < meet             ? kDisable
                                                         : kOver;
            EXPECT_EQ(PixelColour(skin->BackBuffer(), x, y), want) << x << "," << y;
        }
    }
    for (const int y : {top - 1, bottom})
        EXPECT_EQ(skin->BackBuffer().pixel(meet, y), expected.pixel(meet, y)) << y;

    // The outline: the mask's units at the pictures' device edges, and the
    // units whose first device pixel it holds for a host in window units.
    EXPECT_EQ(skin->ApplyShape(), 1);
    EXPECT_EQ(host.deviceScale, ratio);
    ASSERT_TRUE(host.device);
    EXPECT_EQ(*host.device, QRegion(QRect(QPoint(DeviceEdge(1, ratio), 0),
                                          QPoint(device.width() - 1, device.height() - 1))));
    ASSERT_TRUE(host.shape && *host.shape);
    EXPECT_EQ(**host.shape, QRegion(1, 0, 199, 100));
}

INSTANTIATE_TEST_SUITE_P(Ratios, FractionalScale,
                         ::testing::Values(Case{1.25, true}, Case{1.5, true}, Case{1.25, false},
                                           Case{1.5, false}, Case{1.25, true, 8},
                                           Case{1.5, false, 8}),
                         [](const ::testing::TestParamInfo<Case>& param) {
                             return "At" + std::to_string(int(param.param.ratio * 100)) +
                                    (param.param.twiceFiles ? "_2xFiles" : "_1xFilesOnly") +
                                    (param.param.bits == 8 ? "_Palette" : "");
                         });

TEST(FractionalScale, ScalesEdgesAndRegions) {
    for (const auto& [ratio, scale] : std::vector<std::pair<qreal, qreal>>{
             {0.5, 1}, {1.0, 1}, {1.004, 1}, {1.25, 1.25}, {1.5, 1.5}, {2.0, 2}, {3.0, 2}})
        EXPECT_EQ(DrawingScaleFor(ratio), scale) << ratio;
    // Every unit's edge on the nearest device pixel (halves up), and each
    // device pixel in exactly one unit.
    const std::vector<int> edges{0, 1, 3, 4, 5, 6, 8, 9, 10};
    for (int unit = 0; unit < int(edges.size()); ++unit)
        EXPECT_EQ(DeviceEdge(unit, 1.25), edges[size_t(unit)]) << unit;
    for (const qreal ratio : {1.25, 1.5, 1.75})
        for (int pixel = -5; pixel < 40; ++pixel) {
            const int unit = UnitAt(pixel, ratio);
            EXPECT_TRUE(DeviceEdge(unit, ratio) <= pixel && pixel < DeviceEdge(unit + 1, ratio))
                << ratio << ": " << pixel;
        }
    // At 1.5 units start at device pixels 0, 2, 3, 5: device columns 1..4
    // touch units 0..2 and hold the first pixels of units 1 and 2.
    EXPECT_EQ(LogicalRegion(QRegion(1, 0, 4, 3), 1.5), QRegion(1, 0, 2, 2));
    EXPECT_EQ(CoveringRegion(QRegion(1, 0, 4, 3), 1.5), QRegion(0, 0, 3, 2));
    // A 2x outline carried to 1.25 cuts where the pictures' edges fall.
    EXPECT_EQ(RescaledRegion(QRegion(2, 4, 6, 2), 2, 1.25), QRegion(1, 3, 4, 1));
}

// A picture shown in a placeholder whose device size rounds one pixel short
// of the placeholder's (9 units from unit 1 at 1.25: 11 pixels against 12)
// fills it whole, its last column standing in; nothing of the window's
// picture or black shows through.
TEST(FractionalScale, ShownPictureFillsItsPlace) {
    constexpr Colour24 kPicture = 0x33CC66;
    SyntheticSkin files({QStringLiteral("Place,1,1,9,7")});
    test::WriteFile(files.Folder() + "picture.bmp", test::EncodeBmp(test::Solid(9, 7, kPicture)));
    FakeHost host;
    host.ratio = 1.25;
    auto skin = Skin::Create(files.Folder(), files.File(), 0, 0, &host, {}, nullptr);
    ASSERT_TRUE(skin);
    skin->MakePicture(QStringLiteral("Place"));
    ASSERT_TRUE(skin->ShowPicture(QStringLiteral("Place"), files.Folder(), "picture.bmp"));
    const QRect place = DeviceRect(SkinRect{1, 1, 10, 8}, 1.25);
    ASSERT_EQ(place.width(), 12);
    for (int y = place.top() - 1; y <= place.bottom() + 1; ++y)
        for (int x = place.left() - 1; x <= place.right() + 1; ++x)
            EXPECT_EQ(PixelColour(skin->BackBuffer(), x, y),
                      place.contains(x, y) ? kPicture : test::kNormal)
                << x << "," << y;
}

// The slider's thumb is drawn through its key colour: at a fractional ratio
// its pixels are the thumb's or what lies beneath, never a mix of the two.
TEST(FractionalScale, ThumbKeepsItsKeyColourExact) {
    SyntheticSkin files({QStringLiteral("T,0,0,100,10")}, {.thumb = QSize(10, 10)});
    FakeHost host;
    host.ratio = 1.5;
    auto skin = Skin::Create(files.Folder(), files.File(), 0, 0, &host, {}, nullptr);
    ASSERT_TRUE(skin);
    skin->MakeSlider(QStringLiteral("T"), 0, 9, 9, false);
    skin->RepaintAll();
    const QRect thumb = DeviceRect(SkinRect{90, 0, 100, 10}, 1.5);
    int red = 0;
    int beneath = 0;
    for (int y = thumb.top(); y <= thumb.bottom(); ++y)
        for (int x = thumb.left(); x <= thumb.right(); ++x) {
            const Colour24 c = PixelColour(skin->BackBuffer(), x, y);
            red += c == MakeColour24(255, 0, 0);
            // Beneath: the fill up to the thumb's centre, the track after it.
            beneath += c == test::kDown || c == test::kNormal;
            EXPECT_TRUE(c == MakeColour24(255, 0, 0) || c == test::kDown || c == test::kNormal)
                << x << "," << y;
        }
    EXPECT_GT(red, 100);
    EXPECT_GT(beneath, 0) << "the key colour is left out";
}

// The share of a caption's changes of brightness between neighbouring
// pixels (in rows) that are steep: at least half the text's contrast in one
// pixel. Text drawn at the device's resolution has them at most stroke
// edges; text drawn at 2x and scaled down spreads each edge over two.
double SteepShare(const QImage& picture, const QRect& area, Colour24 background) {
    const auto brightness = [](QRgb p) {
        return (qRed(p) * 299 + qGreen(p) * 587 + qBlue(p) * 114) / 1000;
    };
    const int contrast = std::abs(brightness(ToQRgb(kText)) - brightness(ToQRgb(background)));
    int steep = 0;
    int changes = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x < area.right(); ++x) {
            const int step =
                std::abs(brightness(picture.pixel(x, y)) - brightness(picture.pixel(x + 1, y)));
            changes += step > 8;
            steep += step * 2 >= contrast;
        }
    return changes ? double(steep) / changes : 0.0;
}

TEST(FractionalScale, CaptionsCrisperThanTheBufferScaledDown) {
    SyntheticSkin files(kControls);
    const SkinRect label{10, 50, 130, 80};
    for (const qreal ratio : {1.25, 1.5}) {
        // Before: the window drawn at 2 and the whole of it scaled down.
        FakeHost twiceHost;
        twiceHost.ratio = 2.0;
        auto atTwice = Skin::Create(files.Folder(), files.File(), 0, 0, &twiceHost, {}, nullptr);
        ASSERT_TRUE(atTwice);
        ShowCaption(*atTwice);
        const QImage before = SmoothlyTo(atTwice->BackBuffer(), ratio, atTwice->Size());
        // Now: drawn at the ratio.
        FakeHost host;
        host.ratio = ratio;
        auto skin = Skin::Create(files.Folder(), files.File(), 0, 0, &host, {}, nullptr);
        ASSERT_TRUE(skin);
        ShowCaption(*skin);
        const QRect area = DeviceRect(label, ratio);
        const double was = SteepShare(before, area, test::kNormal);
        const double now = SteepShare(skin->BackBuffer(), area, test::kNormal);
        std::printf("caption crispness at %.2f: steep one-pixel steps %.3f of the brightness "
                    "changes, against %.3f drawn at 2 and scaled down\n",
                    ratio, now, was);
        EXPECT_GT(now, was + 0.1) << ratio;
    }
}

} // namespace
} // namespace halvorn
