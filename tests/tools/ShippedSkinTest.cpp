// The default skin as the windows read it: the skin engine's own reader loads
// each description from the build's skins folder, and every item a window
// addresses must be there once, inside its pictures, on a shape that keeps it.

#include "skin/ImageLoader.h"
#include "skin/MaskRegion.h"
#include "skin/SkinDescription.h"
#include "skingen/WindowItems.h"

#include <QFile>
#include <QImageReader>
#include <QRegion>

#include <gtest/gtest.h>

#include <map>

namespace halvorn {
namespace {

// The build's skins folder, ending in a slash so that file names are appended directly, as in
// kSkins + file; ReadSkinDescription also receives it as the folder to read from.
const QString kSkins = QStringLiteral(HALVORN_BUILD_DIR "/skins/");

// A parsed description plus how many controls carry each name, so that a duplicated name shows as
// a count of 2 rather than being hidden by a lookup that stops at the first match.
struct LoadedSkin {
    SkinDescription description;
    std::map<QString, int> count;

    // Returns the first control with that name, or nullptr; the pointer points into
    // description.controls and is valid only while this LoadedSkin lives.
    const SkinDescription::Control* Find(const QString& name) const {
        for (const auto& c : description.controls) {
            if (c.name == name) {
                return &c;
            }
        }
        return nullptr;
    }
};

// Failures are recorded as non-fatal expectations, so a skin is still returned with whatever the
// reader left in it; the callers' ASSERTs on null pictures or missing controls then stop the test.
LoadedSkin Load(const QString& file) {
    LoadedSkin skin;
    QString error;
    EXPECT_TRUE(QFile::exists(kSkins + file)) << file.toStdString();
    EXPECT_TRUE(ReadSkinDescription(kSkins, file, skin.description, &error))
        << file.toStdString() << ": " << error.toStdString();
    // Counts every control by name; for example, two controls named "Apply" give count["Apply"] ==
    // 2.
    for (const auto& c : skin.description.controls) {
        ++skin.count[c.name];
    }
    return skin;
}

// The control's rectangle as a QRect; every geometry check in this file goes through it.
QRect RectOf(const SkinDescription::Control& c) {
    return c.area.Rect.ToQRect();
}

// One instance per window table from windowItemTables(); see the instantiation below.
class ShippedSkin : public ::testing::TestWithParam<SkinItemTable> {};

TEST_P(ShippedSkin, EveryAddressedItemExistsOnceInsideItsPictures) {
    const SkinItemTable& window = GetParam();
    const LoadedSkin skin = Load(window.file);
    const SkinDescription& d = skin.description;
    ASSERT_FALSE(d.normal.isNull()) << "no Normal picture";
    // Over, Down and Disable are taken by address from Image(); each must exist and match Normal's
    // size.
    for (const QImage* state : {&d.over.Image(), &d.down.Image(), &d.disable.Image()}) {
        ASSERT_FALSE(state->isNull());
        EXPECT_EQ(state->size(), d.normal.size()) << "state pictures must share one size";
    }
    // Normal's rect starts at (0, 0), so contains() below checks positions inside the picture.
    const QRect picture = d.normal.rect();

    // Every name any entry accepts, including alternative spellings and optional items; used
    // afterwards to flag controls that no entry names.
    std::map<QString, bool> known;
    for (const SkinItemEntry& entry : window.entries) {
        // Sums the counts over all spellings of one entry. An entry {"OK", "BUTTON_OK"} with one
        // control of each gives 2 and fails the check below.
        int present = 0;
        for (const QString& name : entry.names) {
            known[name] = true;
            const auto it = skin.count.find(name);
            present += it == skin.count.end() ? 0 : it->second;
        }
        // An optional entry may be absent (0) or present once; any other entry must be present
        // exactly once.
        if (entry.need == ItemNeed::Optional) {
            EXPECT_LE(present, 1) << entry.names.join(QStringLiteral(" or ")).toStdString();
        } else {
            EXPECT_EQ(present, 1) << entry.names.join(QStringLiteral(" or ")).toStdString();
        }
    }
    for (const auto& c : d.controls) {
        EXPECT_TRUE(known.count(c.name)) << "no window addresses " << c.name.toStdString();
        const QRect r = RectOf(c);
        EXPECT_GT(r.width(), 0) << c.name.toStdString();
        EXPECT_GT(r.height(), 0) << c.name.toStdString();
        EXPECT_TRUE(picture.contains(r)) << c.name.toStdString() << " lies outside the pictures";
        // The ring's bounding square is Centre ± OuterRadius. For example, Centre (30, 30) with
        // outer 25 gives QRect(5, 5, 50, 50), and that square must lie inside the control's
        // rectangle.
        if (c.area.Round) {
            const int outer = c.area.OuterRadius;
            const QRect ring(c.area.Centre - QPoint(outer, outer), QSize(2 * outer, 2 * outer));
            EXPECT_TRUE(r.contains(ring)) << c.name.toStdString() << ": ring outside its rectangle";
        }
    }
}

TEST_P(ShippedSkin, OutlineKeepsEveryControl) {
    const SkinItemTable& window = GetParam();
    const LoadedSkin skin = Load(window.file);
    // The window outline, built from the description's mask file with kWhite as the colour
    // argument; an empty optional means the mask did not load.
    const std::optional<QRegion> region = RegionFromMask(skin.description.maskFile, kWhite);
    ASSERT_TRUE(region.has_value())
        << "mask does not load: " << skin.description.maskFile.toStdString();
    const QRect picture = skin.description.normal.rect();
    // The outline must reach all four edges of the picture and go no further.
    EXPECT_EQ(region->boundingRect(), picture);
    for (const auto& c : skin.description.controls) {
        const QRect r = RectOf(c);
        // If intersecting with the outline leaves the whole rectangle, no pixel of the control
        // falls outside the shape.
        EXPECT_EQ(region->intersected(r), QRegion(r))
            << c.name.toStdString() << " is cut by the outline";
    }
    // The two page descriptions are left out of the corner check; they fill the frame's page slot
    // instead, as checked in PagesFitTheFrameAtPagePosition.
    const bool page = window.file == QLatin1String("skin_button_control.ini") ||
                      window.file == QLatin1String("skin_dpi_control.ini");
    if (!page) {
        // Windows of their own have a shaped outline, not a plain rectangle.
        EXPECT_FALSE(region->contains(QPoint(0, 0)));
        // The top-left and bottom-right pixels must both lie outside the region.
        EXPECT_FALSE(region->contains(QPoint(picture.right(), picture.bottom())));
    }
}

// Test names are the file names without ".ini", for example skin_dpi_control.
INSTANTIATE_TEST_SUITE_P(Windows, ShippedSkin, ::testing::ValuesIn(skingen::windowItemTables()),
                         [](const ::testing::TestParamInfo<SkinItemTable>& param) {
                             QString name = param.param.file;
                             name.remove(QStringLiteral(".ini"));
                             return name.toStdString();
                         });

// Each page is placed at the top-left of the frame's "Page position" control. It must lie inside
// the frame picture and have exactly the slot's size.
TEST(ShippedSkinSet, PagesFitTheFrameAtPagePosition) {
    const LoadedSkin frame = Load(QStringLiteral("skin_config.ini"));
    const auto* position = frame.Find(QStringLiteral("Page position"));
    ASSERT_NE(position, nullptr);
    const QRect slot = RectOf(*position);
    for (const QString& file :
         {QStringLiteral("skin_button_control.ini"), QStringLiteral("skin_dpi_control.ini")}) {
        const LoadedSkin page = Load(file);
        // Built from the page's own size, so that a page larger than its slot can still be
        // reported as leaving the frame, separately from the size mismatch.
        const QRect placed(slot.topLeft(), page.description.normal.size());
        EXPECT_TRUE(frame.description.normal.rect().contains(placed)) << file.toStdString();
        EXPECT_EQ(page.description.normal.size(), slot.size())
            << file.toStdString() << " does not fill the page position exactly";
    }
}

TEST(ShippedSkinSet, NamedPicturesLoadAndCoverTheirItems) {
    // Every picture the generator names must load through the engine's loader; the loader's error
    // text is added to the failure message.
    for (const QString& name : skingen::namedPictures()) {
        QString error;
        const QImage image = LoadSkinImage(kSkins + name, &error);
        EXPECT_FALSE(image.isNull()) << name.toStdString() << " " << error.toStdString();
    }
    // Battery and mouse pictures are copied into their item from the top-left
    // corner with the item's size: smaller pictures would leave stale pixels.
    const LoadedSkin frame = Load(QStringLiteral("skin_config.ini"));
    const auto* battery = frame.Find(QStringLiteral("BatteryImage"));
    ASSERT_NE(battery, nullptr);
    // Only BatteryState3.bmp and MouseImage4.jpg are checked against their item sizes.
    const QImage cell = LoadSkinImage(kSkins + QStringLiteral("BatteryState3.bmp"));
    EXPECT_GE(cell.width(), RectOf(*battery).width());
    EXPECT_GE(cell.height(), RectOf(*battery).height());
    const LoadedSkin buttons = Load(QStringLiteral("skin_button_control.ini"));
    const auto* mouse = buttons.Find(QStringLiteral("MouseImage"));
    ASSERT_NE(mouse, nullptr);
    const QImage picture = LoadSkinImage(kSkins + QStringLiteral("MouseImage/MouseImage4.jpg"));
    EXPECT_GE(picture.width(), RectOf(*mouse).width());
    EXPECT_GE(picture.height(), RectOf(*mouse).height());
}

TEST(ShippedSkinSet, SlidersCanShowTheirThumb) {
    // The engine gives a slider no thumb unless the track is at least as tall
    // as the thumb picture and more than half as wide as it is.
    const LoadedSkin buttons = Load(QStringLiteral("skin_button_control.ini"));
    const LoadedSkin dpi = Load(QStringLiteral("skin_dpi_control.ini"));
    const QImage& thumb = buttons.description.arrow;
    ASSERT_FALSE(thumb.isNull());
    // The thumb's centre pixel, converted by FromQRgb, must differ from arrowKey; otherwise the
    // middle of the thumb would be treated as transparent.
    EXPECT_NE(buttons.description.arrowKey,
              FromQRgb(thumb.pixel(thumb.width() / 2, thumb.height() / 2)))
        << "the thumb's middle must not be its transparent colour";
    const std::pair<const LoadedSkin*, QString> sliders[] = {
        {&buttons, QStringLiteral("Slider Pointer Speed")},
        {&buttons, QStringLiteral("Slider Double Click Speed")},
        {&buttons, QStringLiteral("Scroll speed")},
        {&dpi, QStringLiteral("Light")},
        {&dpi, QStringLiteral("Breath Speed")}};
    for (const auto& [skin, name] : sliders) {
        const auto* c = skin->Find(name);
        ASSERT_NE(c, nullptr) << name.toStdString();
        const QRect r = RectOf(*c);
        EXPECT_GE(r.height(), thumb.height()) << name.toStdString();
        // Integer halving: a thumb 16 pixels wide gives 8, so the track must be at least 9 pixels
        // wide.
        EXPECT_LT(thumb.width() / 2, r.width()) << name.toStdString();
    }
    // The dials travel on an arc.
    for (const QString& name : {QStringLiteral("Light"), QStringLiteral("Breath Speed")}) {
        const auto* c = dpi.Find(name);
        ASSERT_NE(c, nullptr);
        EXPECT_TRUE(c->area.Arc) << name.toStdString();
        // The dials must be set up as arcs with a sweep of more than half a circle.
        EXPECT_GT(c->area.Sweep, 180.0) << name.toStdString();
    }
}

TEST(ShippedSkinSet, SwatchesHaveAColourFieldAndLabelsKeepTheirBackground) {
    // A swatch shows its colour only where the picture is near white.
    const auto hasWhite = [](const QImage& image, const QRect& r) {
        // Both loops run inclusive of right() and bottom(), which in QRect are the last pixel
        // inside. The scan returns on the first pixel whose three channels are all above 224.
        for (int y = r.top(); y <= r.bottom(); ++y) {
            for (int x = r.left(); x <= r.right(); ++x) {
                const QRgb p = image.pixel(x, y);
                if (qRed(p) > 224 && qGreen(p) > 224 && qBlue(p) > 224) {
                    return true;
                }
            }
        }
        return false;
    };
    const LoadedSkin dpi = Load(QStringLiteral("skin_dpi_control.ini"));
    const LoadedSkin buttons = Load(QStringLiteral("skin_button_control.ini"));
    // Checks DPIColor1 through DPIColor6.
    for (int k = 1; k <= 6; ++k) {
        const auto* c = dpi.Find(QStringLiteral("DPIColor%1").arg(k));
        ASSERT_NE(c, nullptr);
        EXPECT_TRUE(hasWhite(dpi.description.normal, RectOf(*c))) << k;
    }
    // The BreathLightColor control is checked in both page descriptions.
    for (const LoadedSkin* skin : {&dpi, &buttons}) {
        const auto* c = skin->Find(QStringLiteral("BreathLightColor"));
        ASSERT_NE(c, nullptr);
        EXPECT_TRUE(hasWhite(skin->description.normal, RectOf(*c)));
    }
    // Captions the windows disable are drawn on the Disable picture: it must
    // show the same background there as the Normal one.
    const std::pair<const LoadedSkin*, QString> labels[] = {
        {&buttons, QStringLiteral("ReportRateCaption")},
        {&buttons, QStringLiteral("Moderate Power")},
        {&buttons, QStringLiteral("PointSpeedCaption")},
        {&buttons, QStringLiteral("DPIModeCaption")},
        {&dpi, QStringLiteral("DPIColorCaption")},
        {&dpi, QStringLiteral("DPIColorMode3")},
        {&dpi, QStringLiteral("BrightnessCaption")},
        {&dpi, QStringLiteral("BreathLighFuncCaption")}};
    for (const auto& [skin, name] : labels) {
        const auto* c = skin->Find(name);
        ASSERT_NE(c, nullptr) << name.toStdString();
        // Compares only the caption's own rectangle, cut from each state picture.
        const QRect r = RectOf(*c);
        // Compared as colours: a state picture keeps its file's palette indices.
        EXPECT_EQ(skin->description.disable.Image().copy(r).convertToFormat(kPictureFormat),
                  skin->description.normal.copy(r).convertToFormat(kPictureFormat))
            << name.toStdString();
    }
}

TEST(ShippedSkinSet, TrayIconsLoadInSeveralSizes) {
    for (const char* name : {"Icon.ico", "IconUnplug.ico"}) {
        // The icons are read from the build folder itself, not from the skins folder.
        QImageReader reader(QStringLiteral(HALVORN_BUILD_DIR "/") + QLatin1String(name));
        ASSERT_TRUE(reader.canRead()) << name << ": " << reader.errorString().toStdString();
        // Each icon must hold at least 3 images, and the first one read must have an alpha
        // channel.
        EXPECT_GE(reader.imageCount(), 3) << name;
        const QImage first = reader.read();
        ASSERT_FALSE(first.isNull()) << name;
        EXPECT_TRUE(first.hasAlphaChannel()) << name;
    }
}

} // namespace
} // namespace halvorn
