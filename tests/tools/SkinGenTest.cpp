// The generator's own guarantees: its checks refuse a faulty layout, every
// description line reads back through the skin engine as the rectangle and
// ring that drew the pictures, and its icon files read as icons.

#include "skin/SkinDescription.h"
#include "skingen/SkinWriter.h"
#include "skingen/Windows.h"

#include <QBuffer>
#include <QImageReader>

#include <gtest/gtest.h>

#include <functional>

namespace halvorn {
namespace {

using skingen::Item;
using skingen::Look;
using skingen::WindowSkin;

// Only the name, rectangle and look are set; Look::Push is the default, and every other field
// keeps Item's own defaults.
Item MakeItem(const QString& name, QRect rect, Look look = Look::Push) {
    Item item;
    item.name = name;
    item.rect = rect;
    item.look = look;
    return item;
}

// A small valid window: a button, a label and an OK that may be spelled two
// ways; the names also allow an Edit item it does not have. Each row below
// breaks one thing.
WindowSkin Fixture() {
    WindowSkin w;
    w.file = QStringLiteral("fixture.ini");
    w.size = QSize(200, 100);
    // The three rectangles do not overlap and all lie inside 200x100: Apply spans y 10–29, Caption
    // y 40–55, and BUTTON_OK x 120–179, y 70–89.
    w.items = {MakeItem(QStringLiteral("Apply"), QRect(10, 10, 60, 20)),
               MakeItem(QStringLiteral("Caption"), QRect(10, 40, 100, 16), Look::Label),
               MakeItem(QStringLiteral("BUTTON_OK"), QRect(120, 70, 60, 20))};
    return w;
}

SkinItemTable FixtureNames() {
    SkinItemTable t{QStringLiteral("fixture.ini"), {}};
    // Add returns the table, so calls chain. AddEither makes one entry with two accepted
    // spellings, and Edit is optional and absent here.
    t.Add(QStringLiteral("Apply")).Add(QStringLiteral("Caption"));
    t.AddEither({QStringLiteral("OK"), QStringLiteral("BUTTON_OK")});
    t.Add(QStringLiteral("Edit"), ItemNeed::Optional);
    return t;
}

// The baseline for RefuseEachFault; without it, a checker that rejects everything would pass that
// test.
TEST(SkinGenChecks, AcceptTheFixture) {
    QStringList errors;
    skingen::checkWindow(Fixture(), FixtureNames(), errors);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

TEST(SkinGenChecks, RefuseEachFault) {
    struct Case {
        const char* what;
        std::function<void(WindowSkin&)> breakIt;
    };
    const Case cases[] = {
        {"a name the window addresses is missing",
         [](WindowSkin& w) {
             // Removes "Apply", a required name.
             w.items.removeAt(0);
         }},
        {"a name is present twice",
         [](WindowSkin& w) {
             w.items.append(MakeItem(QStringLiteral("Apply"), QRect(10, 70, 40, 20)));
         }},
        {"both spellings of OK are present",
         [](WindowSkin& w) {
             // "OK" next to the existing "BUTTON_OK" gives the either-entry a count of 2.
             w.items.append(MakeItem(QStringLiteral("OK"), QRect(60, 70, 40, 20)));
         }},
        {"an item the window may do without is present twice",
         [](WindowSkin& w) {
             w.items.append(MakeItem(QStringLiteral("Edit"), QRect(10, 70, 40, 20)));
             // Optional still allows at most one "Edit"; two are refused.
             w.items.append(MakeItem(QStringLiteral("Edit"), QRect(60, 70, 40, 20)));
         }},
        {"a name no window addresses",
         [](WindowSkin& w) {
             // "Aply" appears in no entry of FixtureNames.
             w.items.append(MakeItem(QStringLiteral("Aply"), QRect(10, 70, 40, 20)));
         }},
        {"a zero width",
         [](WindowSkin& w) {
             w.items[0].rect.setWidth(0);
         }},
        {"a rectangle leaving the window",
         [](WindowSkin& w) {
             // Width 60 moved to x 150 spans 150–209, past the window's width of 200.
             w.items[2].rect.moveLeft(150);
         }},
        {"a name with a comma",
         [](WindowSkin& w) {
             w.items[1].name = QStringLiteral("Cap,tion");
         }},
        {"two visible items overlapping",
         [](WindowSkin& w) {
             // Caption then spans y 20–35 and x 10–109, which overlaps Apply at y 10–29 and x
             // 10–69.
             w.items[1].rect.moveTop(20);
         }},
        {"a dial whose ring leaves its rectangle",
         [](WindowSkin& w) {
             Item& dial = w.items[0];
             dial.look = Look::Dial;
             dial.rect = QRect(10, 10, 40, 40);
             dial.centre = QPoint(30, 30);
             // With the rectangle spanning 10–49 and centre (30, 30), outer 25 reaches 5–55 on
             // both axes, outside the rectangle.
             dial.outer = 25;
             dial.inner = 15;
             dial.arcStart = QPoint(20, 40);
             dial.arcEnd = QPoint(40, 40);
         }},
    };
    for (const Case& c : cases) {
        // A fresh fixture for each case, so each run carries exactly one fault.
        WindowSkin w = Fixture();
        c.breakIt(w);
        QStringList errors;
        skingen::checkWindow(w, FixtureNames(), errors);
        EXPECT_FALSE(errors.isEmpty()) << c.what;
    }
}

TEST(SkinGenChecks, PagesMustFillThePagePosition) {
    QVector<WindowSkin> windows = skingen::buildWindows();
    QStringList errors;
    // errors is not cleared before the second call, so the first call must add nothing. The size
    // of 1 afterwards then means exactly one error from the shortened page.
    skingen::checkSkinSet(windows, errors);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    for (WindowSkin& w : windows) {
        if (w.file == QLatin1String("skin_dpi_control.ini")) {
            // Shrinks the DPI page's height by one pixel in place, so it no longer matches the
            // page slot.
            w.size.rheight() -= 1;
        }
    }
    skingen::checkSkinSet(windows, errors);
    EXPECT_EQ(errors.size(), 1);
}

TEST(SkinGenDescriptions, EveryLineReadsBackAsItsLayoutRow) {
    for (const WindowSkin& w : skingen::buildWindows()) {
        // Round-trip: the generated text is parsed by the engine's own SkinIni, not by the
        // generator.
        const SkinIni ini = SkinIni::FromBytes(skingen::descriptionText(w).toUtf8());
        EXPECT_EQ(ini.Value(QStringLiteral("SCREEN"), QStringLiteral("Normal")),
                  skingen::pictureName(w, skingen::State::Normal));
        EXPECT_EQ(ini.Value(QStringLiteral("SCREEN"), QStringLiteral("Mask")),
                  skingen::maskName(w));
        const QStringList keys = ini.Keys(QStringLiteral("BUTTONPOS"));
        ASSERT_EQ(keys.size(), w.items.size()) << w.file.toStdString();
        // Key i is matched with item i, so the description must list the BUTTONPOS lines in the
        // same order as w.items.
        for (int i = 0; i < keys.size(); ++i) {
            const Item& item = w.items[i];
            const std::optional<SkinControlLine> line =
                ParseControlLine(ini.Value(QStringLiteral("BUTTONPOS"), keys[i]));
            ASSERT_TRUE(line.has_value()) << item.name.toStdString();
            EXPECT_EQ(line->name, item.name);
            EXPECT_EQ(QRect(line->x, line->y, line->w, line->h), item.rect)
                << item.name.toStdString();
            const SkinArea area = AreaFromLine(*line);
            // A ring is read back only for items that have one, and every such ring is read as an
            // arc.
            EXPECT_EQ(area.Round, item.hasRing()) << item.name.toStdString();
            if (item.hasRing()) {
                EXPECT_EQ(area.Centre, item.centre);
                EXPECT_EQ(area.OuterRadius, item.outer);
                EXPECT_EQ(area.InnerRadius, item.inner);
                EXPECT_TRUE(area.Arc);
                // The dials open at the bottom: from the lower left, clockwise
                // round to the lower right.
                EXPECT_DOUBLE_EQ(area.StartAngle, 135.0) << item.name.toStdString();
                // 135 + 270 = 405, which is the same as 45 degrees, leaving a 90-degree gap.
                EXPECT_DOUBLE_EQ(area.Sweep, 270.0) << item.name.toStdString();
            }
        }
    }
}

TEST(SkinGenWords, ControlsWhoseWordsTheWindowsDrawAreFreeOfWords) {
    // These words follow the language as captions; a word painted into the
    // picture below them would stay in one language.
    const struct {
        const char* file;
        const char* item;
    } captioned[] = {{"skin_button_control.ini", "Radio scrollspeed_ON_OFF"},
                     {"skin_button_control.ini", "Radio one page"},
                     {"skin_dpi_control.ini", "Standard Mode"},
                     {"skin_dpi_control.ini", "Breath Mode"},
                     {"skin_macro_manager.ini", "BUTTON_Delay_ON_OFF"},
                     {"skin_macro_manager.ini", "BUTTON_LoopTimes_ON_OFF"}};
    const QVector<WindowSkin> windows = skingen::buildWindows();
    for (const auto& c : captioned) {
        const WindowSkin* window = nullptr;
        // If more than one window shared a file name, the last one would be kept; the pointer
        // stays nullptr when none matches.
        for (const WindowSkin& w : windows)
            if (w.file == QLatin1String(c.file))
                window = &w;
        ASSERT_NE(window, nullptr) << c.file;
        const Item* item = window->find(QLatin1String(c.item));
        ASSERT_NE(item, nullptr) << c.item;
        // The item's text must be empty, meaning no words are drawn into its picture.
        EXPECT_TRUE(item->text.isEmpty())
            << c.item << " has \"" << item->text.toStdString() << "\" in its picture";
    }
}

TEST(SkinGenIcons, IcoFileReadsBackEverySizeWithTransparency) {
    // A fully transparent 16x16 image with one opaque green pixel, and an opaque 32x32 image,
    // written together as one icon file.
    QImage a(16, 16, QImage::Format_ARGB32);
    a.fill(Qt::transparent);
    a.setPixel(3, 5, qRgba(0, 255, 0, 255));
    QImage b(32, 32, QImage::Format_ARGB32);
    b.fill(qRgba(200, 10, 10, 255));
    QByteArray bytes = skingen::icoFile({a, b});
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    // Read back through Qt's own "ico" reader from memory, not through the generator.
    QImageReader reader(&buffer, "ico");
    ASSERT_EQ(reader.imageCount(), 2);
    const QImage first = reader.read().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(first.size(), QSize(16, 16));
    // The corner must stay transparent, and the green pixel must return at (3, 5), not at the
    // mirrored row.
    EXPECT_EQ(qAlpha(first.pixel(0, 0)), 0);
    EXPECT_EQ(first.pixel(3, 5), qRgba(0, 255, 0, 255)) << "rows must not be flipped";
    // Moves the reader on to the 32x32 image before the second read().
    ASSERT_TRUE(reader.jumpToNextImage());
    const QImage second = reader.read().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(second.size(), QSize(32, 32));
    EXPECT_EQ(second.pixel(31, 31), qRgba(200, 10, 10, 255));
}

} // namespace
} // namespace halvorn
