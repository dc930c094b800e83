// Skins on screens of twice the density: the 2x files where a skin has them,
// each missing one enlarged from its 1x file, every coordinate in window units.

#include "SkinTestSupport.h"

#include "skin/MaskRegion.h"
#include "skin/PictureScale.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace halvorn {
namespace {

using test::FakeHost;
using test::kNormal;
using test::kOver;
using test::SyntheticSkin;

constexpr Colour24 kFine = 0x00FF00; // one device pixel of the 2x normal picture

// The 2x normal picture: the normal colour with one device pixel (odd
// coordinates, so no enlarged picture has it) in the fine colour.
QImage NormalAt2x() {
    QImage image = test::Solid(400, 200, kNormal);
    image.setPixel(21, 21, ToQRgb(kFine));
    return image;
}

TEST(PictureScale, FileChosenPerFileAndEnlargedWhereMissing) {
    SyntheticSkin::Options options;
    options.mask = QStringLiteral("mask.bmp");
    SyntheticSkin files({QStringLiteral("Button001=Push,40,20,30,10")}, options);
    test::WriteFile(files.Folder() + "normal@2x.bmp", test::EncodeBmp(NormalAt2x()));
    // The mask only at 1x: the window's left column is outside.
    QImage mask = test::Solid(200, 100, kBlack);
    for (int y = 0; y < 100; ++y)
        mask.setPixel(0, y, ToQRgb(kWhite));
    test::WriteFile(files.Folder() + "mask.bmp", test::EncodeBmp(mask));

    FakeHost host;
    host.ratio = 2.0;
    QString error;
    auto skin = Skin::Create(files.Folder(), files.File(), 0, 0, &host, {}, &error);
    ASSERT_TRUE(skin) << error.toStdString();
    EXPECT_EQ(skin->PictureScale(), 2);
    EXPECT_EQ(skin->Size(), QSize(200, 100));
    ASSERT_EQ(skin->BackBuffer().size(), QSize(400, 200));
    EXPECT_EQ(skin->BackBuffer().devicePixelRatio(), 2.0);
    EXPECT_EQ(PixelColour(skin->BackBuffer(), 21, 21), kFine);
    EXPECT_EQ(PixelColour(skin->BackBuffer(), 20, 21), kNormal);
    ASSERT_FALSE(host.presents.empty());
    EXPECT_EQ(host.presents.back().changed, QRect(0, 0, 200, 100));

    // Hovered: the over picture, which has no 2x file, covers exactly the
    // control's rectangle in device pixels.
    skin->MouseUpdate(50, 25, true, false);
    const QRect device(80, 40, 60, 20);
    for (const QPoint& p : {device.topLeft(), device.bottomRight()})
        EXPECT_EQ(PixelColour(skin->BackBuffer(), p.x(), p.y()), kOver) << p.x() << "," << p.y();
    for (const QPoint& p : {device.topLeft() - QPoint(1, 1), device.bottomRight() + QPoint(1, 1)})
        EXPECT_EQ(PixelColour(skin->BackBuffer(), p.x(), p.y()), kNormal) << p.x() << "," << p.y();
    EXPECT_EQ(host.presents.back().changed.intersected(QRect(0, 0, 200, 100)),
              host.presents.back().changed);

    // The shape in window units from the enlarged 1x mask.
    EXPECT_EQ(skin->ApplyShape(), 1);
    ASSERT_TRUE(host.shape && *host.shape);
    EXPECT_EQ(**host.shape, QRegion(1, 0, 199, 100));

    // Back at 1x (a screen of normal density): the 1x files, the hover kept.
    skin->SetPictureScale(1);
    EXPECT_EQ(skin->BackBuffer().size(), QSize(200, 100));
    EXPECT_EQ(PixelColour(skin->BackBuffer(), 10, 10), kNormal);
    EXPECT_EQ(PixelColour(skin->BackBuffer(), 40, 20), kOver);
    EXPECT_EQ(PixelColour(skin->BackBuffer(), 39, 20), kNormal);
}

TEST(PictureScale, FileNamesAndRegions) {
    QTemporaryDir dir;
    const QString base = dir.path() + QStringLiteral("/a.b/pic.bmp");
    QDir().mkpath(dir.path() + QStringLiteral("/a.b"));
    test::WriteFile(base, test::EncodeBmp(test::Solid(2, 2, kNormal)));
    int fileScale = 0;
    EXPECT_EQ(PictureFileFor(base, 2, &fileScale), base);
    EXPECT_EQ(fileScale, 1);
    const QString twice = dir.path() + QStringLiteral("/a.b/pic@2x.bmp");
    test::WriteFile(twice, test::EncodeBmp(test::Solid(4, 4, kNormal)));
    EXPECT_EQ(PictureFileFor(base, 2, &fileScale), twice);
    EXPECT_EQ(fileScale, 2);
    EXPECT_EQ(PictureFileFor(base, 1, &fileScale), base);
    EXPECT_EQ(fileScale, 1);

    EXPECT_EQ(PictureScaleFor(1.0), 1);
    EXPECT_EQ(PictureScaleFor(1.25), 2);
    EXPECT_EQ(PictureScaleFor(3.0), 2);
    // A unit belongs to the region when its top-left device pixel does.
    EXPECT_EQ(LogicalRegion(QRegion(1, 0, 4, 3), 2), QRegion(1, 0, 2, 2));
    // The units it touches: a staircase cut at device pixels (a diagonal
    // outline) is covered whole, each step's half unit included.
    EXPECT_EQ(CoveringRegion(QRegion(1, 0, 4, 3), 2), QRegion(0, 0, 3, 2));
    QRegion stairs;
    for (int y = 0; y < 4; ++y)
        stairs += QRect(3 - y, y, 5 + y, 1);
    EXPECT_EQ(CoveringRegion(stairs, 2), QRegion(1, 0, 3, 1) + QRegion(0, 1, 4, 1));
    EXPECT_EQ(CoveringRegion(stairs, 1), stairs);
}

} // namespace
} // namespace halvorn
