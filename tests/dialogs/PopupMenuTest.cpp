/*
 * Tests for the skinned popup menu and for PopupMenu. The fixture installs the skin with a
 * screen-copy callback that returns a uniform colour and counts its calls, so every expected pixel
 * can be worked out by hand. Each test builds a QMenu, wraps it in a MenuCapture, which is what
 * applies the skin, and opens it. It then grabs the widget and compares pixels, sizes and level
 * state with values derived from the weights. The skin must be installed before the capture is
 * made, and it is uninstalled again so later tests start without it. Tests that need a real screen
 * or a scale factor above 1 skip themselves on platforms that lack them. The last tests check
 * which window a popup belongs to and when a press near its opener leaves it open.
 */
#include "dialogs/MenuSkin.h"

#include "desktop/MenuMetrics.h"
#include "desktop/ScreenGrab.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QProxyStyle>
#include <QScreen>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace halvorn {
namespace {

// These are opaque ARGB values. QImage::pixel returns alpha 0xFF for Format_RGB32 images, so these
// compare directly with pixels from the converted grabs.
constexpr QRgb kGreen = 0xFF00FF00;
constexpr QRgb kBlackPixel = 0xFF000000;
constexpr QRgb kWhitePixel = 0xFFFFFFFF;
constexpr QRgb kGrey = 0xFF808080;

// A menu skin with the main window's values over a "screen" the test paints:
// a uniform colour, so that the blurred and mixed background is known to the
// pixel, and each copy of it is counted.
class MenuSkinFixture : public ::testing::Test {
protected:
    // Every test starts with the default settings. A test that needs other values calls Install
    // again, which replaces these.
    void SetUp() override { Install(MenuSkinSettings{}); }
    // The skin and the minimum width are set through free functions, so their state outlives the
    // fixture. Both are reset here so that one test's settings never reach the next.
    void TearDown() override {
        UninstallMenuSkin();
        SetMenuMinWidth(0);
    }

    void Install(const MenuSkinSettings& settings) {
        // The callback reads screenColour at the moment of each copy, not when it is installed. A
        // test can therefore change the colour between openings, and the next copy shows the new
        // colour.
        ASSERT_TRUE(InstallMenuSkin(settings, [this](const QRect& area) {
            ++grabs;
            QImage screen(area.size(), QImage::Format_RGB32);
            screen.fill(screenColour);
            return screen;
        }));
    }

    // Opens `menu` (already under a capture) and returns what it shows.
    static QImage Show(QMenu& menu, QPoint at = QPoint(100, 100)) {
        // The menu is only opened if it is not already visible. This lets a test call popup and
        // setActiveAction first without Show reopening the menu and losing the highlight.
        if (!menu.isVisible())
            menu.popup(at);
        // Processing events lets the popup lay out and paint before it is grabbed. Converting to
        // RGB32 makes every pixel opaque, so it compares equal to the k constants.
        QCoreApplication::processEvents();
        return menu.grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    static int Count(const QImage& image, const QRect& rect, QRgb colour) {
        int n = 0;
        // QRect's right() and bottom() are inclusive, so both loops use <= to cover the whole
        // rectangle.
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x)
                n += image.pixel(x, y) == colour;
        return n;
    }

    // Text is smoothed at its edges; its core pixels are what these look for.
    static int CountNear(const QImage& image, const QRect& rect, QRgb colour) {
        int n = 0;
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x) {
                const QRgb p = image.pixel(x, y);
                // A pixel counts when each channel is within 23 of the target. This catches the
                // solid core of anti-aliased text but not its blended edges.
                n += std::abs(qRed(p) - qRed(colour)) < 24 &&
                     std::abs(qGreen(p) - qGreen(colour)) < 24 &&
                     std::abs(qBlue(p) - qBlue(colour)) < 24;
            }
        return n;
    }

    // With this colour the default mix works out to qRgb(50, 25, 10): 200 * 64 / 256 = 50, 100 *
    // 64 / 256 = 25 and 40 * 64 / 256 = 10.
    QRgb screenColour = qRgb(200, 100, 40);
    int grabs = 0;
};

TEST_F(MenuSkinFixture, BackgroundIsMenuColourMixedThreeToOneOverTheScreenInsideAGreenFrame) {
    QMenu menu;
    menu.addAction(QStringLiteral("Copy"));
    MenuCapture capture(menu);
    const QImage shown = Show(menu);
    // 192 parts black, 64 parts screen (uniform, so the blur keeps it).
    const QRgb mixed = qRgb(200 * 64 / 256, 100 * 64 / 256, 40 * 64 / 256);
    EXPECT_EQ(shown.pixel(0, 0), kGreen);
    EXPECT_EQ(shown.pixel(shown.width() - 1, shown.height() - 1), kGreen);
    // The pixel at (1, 1) sits just inside a one-pixel frame. A second point past kFrameWidth
    // checks the interior as well.
    EXPECT_EQ(shown.pixel(1, 1), mixed);
    EXPECT_EQ(shown.pixel(menu_metrics::kFrameWidth + 2, shown.height() / 2), mixed);
    // A single opening makes exactly one screen copy and creates one menu level.
    EXPECT_EQ(grabs, 1);
    EXPECT_EQ(MenuLevelDepth(), 1);
    menu.hide();
}

TEST_F(MenuSkinFixture, HighlightIsAGreenBarWithBlackTextAndDisabledTextStaysGrey) {
    QMenu menu;
    QAction* normal = menu.addAction(QStringLiteral("Normal item"));
    QAction* copy = menu.addAction(QStringLiteral("Copy"));
    QAction* disabled = menu.addAction(QStringLiteral("Disabled"));
    disabled->setEnabled(false);
    MenuCapture capture(menu);

    // The menu is opened first so that setActiveAction takes effect on a visible menu. Show then
    // grabs it without reopening.
    menu.popup(QPoint(100, 100));
    menu.setActiveAction(copy);
    QImage shown = Show(menu);
    const QRect copyRect = menu.actionGeometry(copy);
    const QRect normalRect = menu.actionGeometry(normal);
    EXPECT_EQ(shown.pixel(copyRect.topLeft()), kGreen);
    EXPECT_EQ(shown.pixel(copyRect.bottomRight()), kGreen);
    // More than 10 near-black pixels means text was actually drawn on the bar. The corners alone
    // cannot show this.
    EXPECT_GT(CountNear(shown, copyRect, kBlackPixel), 10) << "black text on the bar";
    EXPECT_EQ(Count(shown, normalRect, kGreen), 0);
    EXPECT_GT(CountNear(shown, normalRect, kWhitePixel), 10) << "white text off the bar";

    // Moving the active action must repaint both items. The old bar has to disappear, and the
    // disabled item gets the bar with grey text rather than black.
    menu.setActiveAction(disabled);
    shown = Show(menu);
    const QRect disabledRect = menu.actionGeometry(disabled);
    EXPECT_EQ(shown.pixel(disabledRect.topLeft()), kGreen) << "disabled items highlight too";
    EXPECT_GT(CountNear(shown, disabledRect, kGrey), 10);
    EXPECT_EQ(CountNear(shown, disabledRect, kBlackPixel), 0);
    EXPECT_EQ(Count(shown, copyRect, kGreen), 0) << "the old highlight is gone";
    menu.hide();
}

TEST_F(MenuSkinFixture, HighlightAlphaZeroDrawsNoHighlight) {
    MenuSkinSettings settings;
    // A highlight alpha of 0 gives weight 0, so not a single pixel of the item may be pure green.
    settings.hiliteAlphaPercent = 0;
    Install(settings);
    QMenu menu;
    QAction* item = menu.addAction(QStringLiteral("Copy"));
    MenuCapture capture(menu);
    menu.popup(QPoint(100, 100));
    menu.setActiveAction(item);
    const QImage shown = Show(menu);
    EXPECT_EQ(Count(shown, menu.actionGeometry(item), kGreen), 0);
    menu.hide();
}

TEST_F(MenuSkinFixture, HalfHighlightIsMixedWithTheBackgroundUnderIt) {
    MenuSkinSettings settings;
    settings.hiliteAlphaPercent = 50; // weight 128
    Install(settings);
    QMenu menu;
    QAction* item = menu.addAction(QStringLiteral("Copy"));
    MenuCapture capture(menu);
    menu.popup(QPoint(100, 100));
    menu.setActiveAction(item);
    const QImage shown = Show(menu);
    const QRect r = menu.actionGeometry(item);
    const QRgb under = qRgb(200 * 64 / 256, 100 * 64 / 256, 40 * 64 / 256);
    // Worked numbers for weight 128 over (50, 25, 10): red 50 * 128 / 256 = 25, green (255 * 128 +
    // 25 * 128) / 256 = 140, and blue 10 * 128 / 256 = 5.
    const QRgb half = qRgb(qRed(under) * 128 / 256, (255 * 128 + qGreen(under) * 128) / 256,
                           qBlue(under) * 128 / 256);
    // The point is 2 pixels inside the item, so it falls inside the highlight bar rather than on
    // its edge.
    EXPECT_EQ(shown.pixel(r.left() + 2, r.top() + 2), half);
    menu.hide();
}

TEST_F(MenuSkinFixture, SeparatorIsEightPixelsWithAGreenLineInItsMiddle) {
    QMenu menu;
    menu.addAction(QStringLiteral("Copy"));
    QAction* separator = menu.addSeparator();
    menu.addAction(QStringLiteral("Paste"));
    MenuCapture capture(menu);
    const QImage shown = Show(menu);
    const QRect r = menu.actionGeometry(separator);
    // The separator row is 8 high, and its line sits in row 4 counted from the top. The line spans
    // every column except the first and the last.
    ASSERT_EQ(r.height(), 8);
    const int middle = r.top() + 4;
    EXPECT_EQ(Count(shown, QRect(r.left() + 1, middle, r.width() - 2, 1), kGreen), r.width() - 2);
    EXPECT_NE(shown.pixel(r.left(), middle), kGreen);
    EXPECT_NE(shown.pixel(r.right(), middle), kGreen);
    // The four rows above the line and the three rows below it must hold no green. Together with
    // the line row these cover all 8 rows.
    EXPECT_EQ(Count(shown, QRect(r.left(), r.top(), r.width(), 4), kGreen), 0);
    EXPECT_EQ(Count(shown, QRect(r.left(), middle + 1, r.width(), 3), kGreen), 0);
    menu.hide();
}

TEST_F(MenuSkinFixture, FirstLevelIsAsWideAsTheItemItOpensFromAndSubmenusAreNot) {
    QMenu menu;
    QAction* first = menu.addAction(QStringLiteral("A"));
    QMenu* sub = menu.addMenu(QStringLiteral("B"));
    QAction* inner = sub->addAction(QStringLiteral("C"));
    SetMenuMinWidth(120);
    // The width passed in is the whole menu's width. The stored minimum is that width less the
    // check column and both frames, plus 1. The menu must then come out exactly 120 wide.
    EXPECT_EQ(MenuMinWidth(), 120 - menu_metrics::kCheckWidth - 2 * menu_metrics::kFrameWidth + 1);
    MenuCapture capture(menu);
    Show(menu);
    EXPECT_GE(menu.actionGeometry(first).width(), MenuMinWidth());
    EXPECT_EQ(menu.width(), 120);
    // The submenu opens at its parent's top-right corner. Its items keep their natural width,
    // which is narrower than the first level's minimum.
    Show(*sub, menu.geometry().topRight());
    EXPECT_LT(sub->actionGeometry(inner).width(), MenuMinWidth());
    sub->hide();
    menu.hide();
}

TEST_F(MenuSkinFixture, ItemsAreAtLeastEighteenHighAndLongTextsWidenTheMenu) {
    QMenu menu;
    QAction* shortItem = menu.addAction(QStringLiteral("A"));
    QAction* longItem = menu.addAction(QString(60, QLatin1Char('W')));
    MenuCapture capture(menu);
    Show(menu);
    EXPECT_GE(menu.actionGeometry(shortItem).height(), 18);
    const int textWidth = menu.fontMetrics().horizontalAdvance(longItem->text());
    // 22 and 12 are the text's left and right insets, the same insets the scaled test passes to
    // drawText. A 60-character text must widen the item by at least that much.
    EXPECT_GE(menu.actionGeometry(longItem).width(), textWidth + 22 + 12);
    menu.hide();
}

TEST_F(MenuSkinFixture, CheckMarkAndSubmenuArrowAreDrawnInTheTextColour) {
    QMenu menu;
    QAction* checked = menu.addAction(QStringLiteral("On"));
    checked->setCheckable(true);
    checked->setChecked(true);
    QMenu* sub = menu.addMenu(QStringLiteral("More"));
    sub->addAction(QStringLiteral("Inner"));
    MenuCapture capture(menu);
    const QImage shown = Show(menu);

    const QRect c = menu.actionGeometry(checked);
    // The check mark is 7 pixels high and centred in the item, and y is 2 rows below its top. The
    // listed points are corners of the tick, given relative to the item's left. Their y values are
    // already absolute because y includes c.top().
    const int y = c.top() + (c.height() - 7) / 2 + 2;
    for (const QPoint p :
         {QPoint(4, y), QPoint(6, y + 2), QPoint(10, y - 2), QPoint(10, y), QPoint(4, y + 2)})
        EXPECT_EQ(shown.pixel(c.left() + p.x(), p.y()), kWhitePixel) << p.x() << "," << p.y();
    // The tick's top-right end at (11, y - 3) must stay unpainted. The stroke stops short of its
    // last point.
    EXPECT_NE(shown.pixel(c.left() + 11, y - 3), kWhitePixel) << "the last point is left out";

    const QRect s = menu.actionGeometry(sub->menuAction());
    const int right = s.left() + s.width();
    // The arrow is 6 pixels high and centred vertically. Its back edge is at right - 10, from top
    // to top + 6, and its tip at top + 3 reaches right - 8 but not right - 6.
    const int top = s.top() + (s.height() - 6) / 2;
    EXPECT_EQ(shown.pixel(right - 10, top), kWhitePixel);
    EXPECT_EQ(shown.pixel(right - 10, top + 6), kWhitePixel);
    EXPECT_EQ(shown.pixel(right - 8, top + 3), kWhitePixel);
    EXPECT_NE(shown.pixel(right - 6, top + 3), kWhitePixel);
    menu.hide();
}

TEST_F(MenuSkinFixture, ReopeningASubmenuTakesAFreshScreenCopy) {
    QMenu menu;
    menu.addAction(QStringLiteral("A"));
    QMenu* sub = menu.addMenu(QStringLiteral("B"));
    sub->addAction(QStringLiteral("C"));
    MenuCapture capture(menu);
    Show(menu);
    Show(*sub, menu.geometry().topRight());
    // Each open level makes its own copy of the screen, so two levels give two copies and a depth
    // of 2.
    EXPECT_EQ(grabs, 2);
    EXPECT_EQ(MenuLevelDepth(), 2);
    EXPECT_FALSE(MenuLevelPicture(*sub).isNull());

    sub->hide();
    EXPECT_EQ(MenuLevelDepth(), 1);
    // Hiding the submenu pops its level and frees its picture. The parent's level stays.
    EXPECT_TRUE(MenuLevelPicture(*sub).isNull()) << "closing frees the level's picture";

    // A blue value of 252 is used because 252 * 64 / 256 = 63 exactly. The grab count rising to 3
    // shows that the copy was taken again, not reused.
    screenColour = qRgb(0, 0, 252);
    const QImage again = Show(*sub, menu.geometry().topRight());
    EXPECT_EQ(grabs, 3);
    EXPECT_EQ(again.pixel(1, 1), qRgb(0, 0, 63)) << "the new screen shows through";
    sub->hide();
    menu.hide();
}

TEST_F(MenuSkinFixture, OpaqueBackgroundNeedsNoScreenCopy) {
    MenuSkinSettings settings;
    // At 100 % the background weight is 256. No screen shows through, so no copy is taken and the
    // background is pure black.
    settings.backAlphaPercent = 100;
    Install(settings);
    QMenu menu;
    menu.addAction(QStringLiteral("A"));
    MenuCapture capture(menu);
    const QImage shown = Show(menu);
    EXPECT_EQ(grabs, 0);
    EXPECT_EQ(shown.pixel(1, 1), kBlackPixel);
    EXPECT_EQ(shown.pixel(0, 0), kGreen);
    menu.hide();
}

// The same menus on a denser screen (the program run with Qt's scale
// factor, as CTest does for 1.25, 1.5 and 2): every item is drawn at the
// screen's resolution, so its text equals the text Qt draws at that ratio and
// is not the window-unit drawing enlarged; the frame and the highlight's
// outline are whole device pixels. Skipped at a ratio of 1.
class MenuSkinAtScale : public MenuSkinFixture {
protected:
    // The test is skipped before the base SetUp runs, so no skin is installed for a skipped test.
    void SetUp() override {
        if (qApp->devicePixelRatio() == 1.0)
            GTEST_SKIP() << "run with QT_SCALE_FACTOR above 1";
        MenuSkinFixture::SetUp();
    }

    // Each edge is rounded on its own and the size is taken from the difference. This way,
    // neighbouring unit rectangles map onto device rectangles without gaps or overlaps. For
    // example, at ratio 1.5, x = 1 and width 3 give left 2 and right 6, so the width is 4.
    static QRect Device(const QRect& r, qreal ratio) {
        const int left = qRound(r.x() * ratio);
        const int top = qRound(r.y() * ratio);
        return QRect(left, top, qRound((r.x() + r.width()) * ratio) - left,
                     qRound((r.y() + r.height()) * ratio) - top);
    }
};

TEST_F(MenuSkinAtScale, TextIsDrawnAtTheScreensResolutionInsideWholePixelLines) {
    QMenu menu;
    QAction* normal = menu.addAction(QStringLiteral("Normal item"));
    QAction* copy = menu.addAction(QStringLiteral("Copy"));
    menu.addSeparator();
    menu.addAction(QStringLiteral("After"));
    MenuCapture capture(menu);
    menu.popup(QPoint(100, 100));
    menu.setActiveAction(copy);
    const QImage shown = Show(menu);
    const qreal ratio = menu.devicePixelRatioF();
    ASSERT_GT(ratio, 1.0);
    ASSERT_EQ(shown.size(), Device(menu.rect(), ratio).size());
    // This is the width in device pixels of an outline that is one unit wide, never less than 1.
    // qRound gives 1 at 1.25 and 2 at both 1.5 and 2.
    const int line = std::max(1, qRound(ratio));
    const QRgb mixed = qRgb(200 * 64 / 256, 100 * 64 / 256, 40 * 64 / 256);

    // The normal item: its background, and its text exactly as Qt draws the
    // text at this ratio over it.
    const QRect unitRect = menu.actionGeometry(normal);
    const QRect device = Device(unitRect, ratio);
    // The reference image is the item's device-pixel rectangle filled with the mixed background.
    // The text is then drawn over it exactly as Qt would draw it at this ratio.
    QImage wanted(device.size(), QImage::Format_RGB32);
    wanted.fill(mixed);
    // Setting the ratio lets the painter work in window units, so the rectangle and the insets
    // match the menu's own drawing.
    wanted.setDevicePixelRatio(ratio);
    {
        QPainter p(&wanted);
        p.setFont(menu.font());
        p.setPen(Qt::white);
        p.drawText(QRect(QPoint(0, 0), unitRect.size()).adjusted(22, 0, -12, 0),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic,
                   normal->text());
    }
    // The ratio is reset to 1 so that pixel(x, y) indexes device pixels, which is how the copy cut
    // from the grab is indexed.
    wanted.setDevicePixelRatio(1.0);
    const QImage item = shown.copy(device);
    int differ = 0;
    int text = 0;
    for (int y = 0; y < item.height(); ++y)
        for (int x = 0; x < item.width(); ++x) {
            differ += item.pixel(x, y) != wanted.pixel(x, y);
            text += wanted.pixel(x, y) != mixed;
        }
    // Requiring more than 20 text pixels ensures the comparison covers real text, so a zero differ
    // count cannot come from an empty item.
    EXPECT_GT(text, 20);
    EXPECT_EQ(differ, 0) << "of " << text << " text pixels at ratio " << ratio;

    // The highlighted item: a green bar whose outline is whole pixels, with
    // the mixed background right outside it.
    const QRect bar = Device(menu.actionGeometry(copy), ratio);
    // The bar's two corners are green, and so is a point one outline width inside it. This checks
    // that the outline covers whole device pixels.
    for (const QPoint p : {bar.topLeft(), bar.bottomRight(), bar.topLeft() + QPoint(line, line)})
        EXPECT_EQ(shown.pixel(p), kGreen) << p.x() << "," << p.y();
    // The row just below the bar must be plain background, so the highlight does not spill into
    // the next item.
    EXPECT_EQ(shown.pixel(bar.left() + bar.width() / 2, bar.bottom() + 1), mixed);

    // The separator: a green line of whole pixels across the middle.
    const QList<QAction*> actions = menu.actions();
    const QRect separator = Device(menu.actionGeometry(actions[2]), ratio);
    // The half-height is taken in units with integer division and then scaled. For an 8-high
    // separator at ratio 1.5 that is 4 * 1.5 = 6 device rows down.
    const int middle = qRound(menu.actionGeometry(actions[2]).height() / 2 * ratio);
    // Rows from middle to middle + line - 1 must be green. The row above them and the row at
    // middle + line must be the background.
    for (int dy = -1; dy <= line; ++dy) {
        const QRgb expected = dy >= 0 && dy < line ? kGreen : mixed;
        EXPECT_EQ(shown.pixel(separator.center().x(), separator.top() + middle + dy), expected)
            << dy;
    }
    EXPECT_EQ(shown.pixel(0, 0), kGreen);
    EXPECT_EQ(shown.pixel(shown.width() - 1, shown.height() - 1), kGreen);
    menu.hide();
}

TEST_F(MenuSkinAtScale, CheckPictureTakesItsTwiceFileWhereThereIsOne) {
    const QRgb red = qRgb(220, 0, 0);
    const QRgb blue = qRgb(0, 0, 220);
    const struct {
        bool twice;
        QRgb shown;
    } cases[] = {{false, red}, {true, blue}};
    for (const auto& c : cases) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        // Each picture's bottom-left pixel is its transparent colour.
        const auto write = [](const QString& path, int side, QRgb colour) {
            QImage picture(side, side, QImage::Format_RGB32);
            picture.fill(colour);
            // The bottom-left pixel is set to white, marking white as the transparent colour. The
            // centre sampled later keeps the picture's fill colour.
            picture.setPixel(0, side - 1, qRgb(255, 255, 255));
            ASSERT_TRUE(picture.save(path, "BMP"));
        };
        write(dir.filePath(QStringLiteral("check.bmp")), 16, red);
        if (c.twice)
            write(dir.filePath(QStringLiteral("check@2x.bmp")), 32, blue);
        MenuSkinSettings settings;
        settings.checkPicture = dir.filePath(QStringLiteral("check.bmp"));
        Install(settings);
        QMenu menu;
        QAction* checked = menu.addAction(QStringLiteral("On"));
        checked->setCheckable(true);
        checked->setChecked(true);
        MenuCapture capture(menu);
        const QImage shown = Show(menu);
        const qreal ratio = menu.devicePixelRatioF();
        const QRect r = menu.actionGeometry(checked);
        // The picture's centre is worked out in units, 10 right of the item's left and halfway
        // down a 16-high picture centred in the item, and then scaled to device pixels.
        const QPoint centre(qRound((r.left() + 10) * ratio),
                            qRound((r.top() + (r.height() - 16) / 2 + 8) * ratio));
        EXPECT_EQ(shown.pixel(centre), c.shown) << "with a 2x file: " << c.twice;
        menu.hide();
    }
}

TEST(PercentToWeight, ClampsAndScales) {
    const struct {
        int percent;
        int weight;
    } cases[] = {{150, 256}, {100, 256}, {75, 192}, {50, 128}, {1, 2}, {0, 0}, {-5, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(PercentToWeight(c.percent), c.weight) << c.percent;
}

// Marker adds nothing to QProxyStyle. It only gives the test a style object of its own, whose
// address shows whether the menu still uses it.
class Marker : public QProxyStyle {};

// On a real X server: the menu's background comes from the screen itself.
// A window of one colour fills the screen, so the copy under the menu, its
// blur and its mix are known to the pixel; a second opening copies again and
// sees a changed screen.
TEST(MenuSkinOnScreen, BackgroundIsMixedFromTheScreenUnderTheMenu) {
    if (!ScreenGrabAvailable())
        GTEST_SKIP() << "no screen to copy (offscreen platform); run under Xvfb";
    // Any skin left over is removed first. The skin is then installed without a copy callback, so
    // the copy comes from the real screen.
    UninstallMenuSkin();
    ASSERT_TRUE(InstallMenuSkin(MenuSkinSettings{}));

    QWidget backdrop(nullptr, Qt::FramelessWindowHint);
    backdrop.setAutoFillBackground(true);
    const auto paintBackdrop = [&backdrop](QColor colour) {
        QPalette palette = backdrop.palette();
        palette.setColor(QPalette::Window, colour);
        backdrop.setPalette(palette);
        backdrop.repaint();
        // What reaches the screen is what the copy sees: wait until it shows.
        for (int i = 0;
             i < 100 && GrabScreenArea(QRect(150, 150, 1, 1)).pixel(0, 0) != colour.rgb(); ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
    };
    backdrop.setGeometry(QGuiApplication::primaryScreen()->geometry());
    backdrop.show();
    paintBackdrop(QColor(200, 100, 40));

    QMenu menu;
    menu.addAction(QStringLiteral("Copy"));
    menu.addAction(QStringLiteral("Paste"));
    // Each call makes its own MenuCapture and hides the menu inside that scope. Every opening is
    // therefore a fresh popup with a fresh screen copy.
    const auto open = [&menu] {
        MenuCapture capture(menu);
        menu.popup(QPoint(100, 100));
        QCoreApplication::processEvents();
        const QImage shown = menu.grab().toImage().convertToFormat(QImage::Format_RGB32);
        menu.hide();
        return shown;
    };

    const QImage first = open();
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first.pixel(0, 0), kGreen);
    EXPECT_EQ(first.pixel(1, first.height() / 2),
              qRgb(200 * 64 / 256, 100 * 64 / 256, 40 * 64 / 256));

    paintBackdrop(QColor(40, 200, 120));
    const QImage second = open();
    ASSERT_FALSE(second.isNull());
    // The new colour's mix is 40 * 64 / 256 = 10, 200 * 64 / 256 = 50 and 120 * 64 / 256 = 30.
    EXPECT_EQ(second.pixel(1, second.height() / 2),
              qRgb(40 * 64 / 256, 200 * 64 / 256, 120 * 64 / 256))
        << "each opening copies the screen afresh";
    UninstallMenuSkin();
}

// A backdrop of one-pixel black and white squares at the screen's device
// resolution: finer than a window unit on a denser screen.
class DeviceChecker : public QWidget {
public:
    DeviceChecker()
        : QWidget(nullptr, Qt::FramelessWindowHint) {}
    // Neighbouring device pixels always differ in parity, so they alternate between black and
    // white.
    static QRgb At(int x, int y) { return (x + y) % 2 ? kWhitePixel : kBlackPixel; }

protected:
    void paintEvent(QPaintEvent*) override {
        const qreal ratio = devicePixelRatioF();
        // The image holds one pixel per device pixel. Giving it the widget's ratio makes drawImage
        // at (0, 0) cover the widget one to one, with no scaling.
        QImage squares(qRound(width() * ratio), qRound(height() * ratio), QImage::Format_RGB32);
        for (int y = 0; y < squares.height(); ++y)
            for (int x = 0; x < squares.width(); ++x)
                squares.setPixel(x, y, At(x, y));
        squares.setDevicePixelRatio(ratio);
        QPainter(this).drawImage(0, 0, squares);
    }
};

// On a real X server with Qt's scale factor above 1: the screen under a menu
// is copied at its device pixels, not in window units and enlarged, so that
// detail finer than a unit reaches the blur. Over one-pixel squares the
// background is then their average grey; a copy in window units sees only
// every other pixel, all of one colour, and gives black or white.
TEST(MenuSkinOnDenseScreen, TheScreenIsCopiedAtDevicePixels) {
    if (!ScreenGrabAvailable())
        GTEST_SKIP() << "no screen to copy (offscreen platform); run under Xvfb";
    const qreal ratio = qApp->devicePixelRatio();
    if (ratio == 1.0)
        GTEST_SKIP() << "run with QT_SCALE_FACTOR above 1";
    UninstallMenuSkin();
    DeviceChecker backdrop;
    backdrop.setGeometry(QGuiApplication::primaryScreen()->geometry());
    backdrop.show();
    const QRect area(100, 100, 40, 30);
    // The copy's first pixel is the device pixel at the area's scaled top-left. Offsetting by this
    // origin keeps the expected checker pattern in phase with the copy.
    const QPoint origin(qRound(area.x() * ratio), qRound(area.y() * ratio));
    const auto shows = [&](const QImage& copy) {
        for (int y = 0; y < copy.height(); ++y)
            for (int x = 0; x < copy.width(); ++x)
                if (copy.pixel(x, y) != DeviceChecker::At(origin.x() + x, origin.y() + y))
                    return false;
        return true;
    };
    // What reaches the screen is what the copy sees: wait until it shows.
    QImage copy;
    // The loop waits up to 300 rounds, each made of event processing and a 20 ms sleep, until the
    // copy has device size and matches every square. The expectations below then report whatever
    // was last seen.
    for (int i = 0; i < 300; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        copy = GrabScreenArea(area).convertToFormat(QImage::Format_RGB32);
        if (copy.size() == QSize(qRound(40 * ratio), qRound(30 * ratio)) && shows(copy))
            break;
        QThread::msleep(20);
    }
    EXPECT_EQ(copy.size(), QSize(qRound(40 * ratio), qRound(30 * ratio)))
        << "the copy has the screen's device pixels";
    EXPECT_EQ(copy.devicePixelRatio(), ratio);
    EXPECT_TRUE(shows(copy)) << "every one-pixel square is in the copy";

    ASSERT_TRUE(InstallMenuSkin(MenuSkinSettings{}));
    QMenu menu;
    menu.addAction(QStringLiteral("Copy"));
    menu.addAction(QStringLiteral("Paste"));
    QImage shown;
    {
        MenuCapture capture(menu);
        menu.popup(QPoint(100, 100));
        QCoreApplication::processEvents();
        shown = menu.grab().toImage().convertToFormat(QImage::Format_RGB32);
        menu.hide();
    }
    ASSERT_FALSE(shown.isNull());
    // Left of the items' text, halfway down: the menu's black at 75 % over
    // the blurred squares, 255 / 2 * 64 / 256.
    const QRgb back = shown.pixel(qRound(4 * ratio), shown.height() / 2);
    for (const int channel : {qRed(back), qGreen(back), qBlue(back)})
        EXPECT_NEAR(channel, 32, 3) << "the background mixes the squares' average grey";
    UninstallMenuSkin();
}

TEST(MenuSkinInstall, WithoutAScreenCopyMenusAreTranslucentAndKeepTheLook) {
    UninstallMenuSkin();
    // This test only covers platforms without screen copies, where the skin falls back to a
    // translucent window instead of mixing the colours itself.
    if (ScreenGrabAvailable())
        GTEST_SKIP() << "this platform can copy the screen";
    // The test platform has no screen to copy, as on Wayland: the compositor
    // does the mix, so the menu's own pixels carry the weights.
    ASSERT_TRUE(InstallMenuSkin(MenuSkinSettings{}));
    EXPECT_TRUE(MenuSkinActive());

    QMenu menu;
    menu.addAction(QStringLiteral("Copy"));
    QAction* paste = menu.addAction(QStringLiteral("Paste"));
    QImage shown;
    QRect item;
    {
        MenuCapture capture(menu);
        menu.popup(QPoint(100, 100));
        menu.setActiveAction(paste);
        QCoreApplication::processEvents();
        EXPECT_TRUE(menu.testAttribute(Qt::WA_TranslucentBackground));
        // Converting to ARGB32 keeps the menu's alpha channel, so the weights can be read from the
        // pixels' alpha.
        shown = menu.grab().toImage().convertToFormat(QImage::Format_ARGB32);
        item = menu.actionGeometry(paste);
        menu.hide();
    }
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown.pixel(0, 0), kGreen) << "the frame line is opaque";
    const QRgb back = shown.pixel(1, 1);
    // An alpha of 192 is 75 % of 256. The colour bits are all zero because the menu colour is
    // black.
    EXPECT_NEAR(qAlpha(back), 192, 1) << "the background weighs 75 % over what lies beneath";
    EXPECT_EQ(back & 0xFFFFFF, 0u);
    EXPECT_EQ(shown.pixel(item.left() + 2, item.center().y()), kGreen)
        << "the highlight is an opaque green bar";
    UninstallMenuSkin();
}

TEST(MenuSkinInstall, ThePopupCallGivesTheMenuItsStyleBack) {
    UninstallMenuSkin();
    QMenu menu;
    Marker own;
    menu.setStyle(&own);
    {
        MenuCapture capture(menu);
        // With no skin installed, the capture leaves the menu's own style in place.
        EXPECT_EQ(menu.style(), &own) << "nothing changes while the look is off";
    }
    // The callback returns a null image. This test looks only at the style, so no usable copy is
    // needed.
    ASSERT_TRUE(InstallMenuSkin(MenuSkinSettings{}, [](const QRect&) { return QImage(); }));
    {
        MenuCapture capture(menu);
        EXPECT_NE(menu.style(), &own);
    }
    // The capture has gone out of scope here, and the menu must be back on the Marker style it had
    // before.
    EXPECT_EQ(menu.style(), &own) << "the popup call gives the menu its style back";
    UninstallMenuSkin();
}

// A menu without a parent widget opens as a popup of the window it belongs
// to, never of whichever window happens to have the focus: the window given,
// else a modal window in front. Its submenus stay popups of the menu.
TEST(PopupMenuOwner, TheMenuIsAPopupOfTheWindowItOpensFrom) {
    UninstallMenuSkin();
    QWidget owner;
    owner.resize(200, 100);
    owner.show();
    QWidget modal;
    modal.setWindowModality(Qt::ApplicationModal);
    modal.resize(100, 50);

    struct Case {
        const char* what;
        QWidget* given;
        bool modalShown;
        QWidget* expected;
    };
    for (const Case& c : {Case{"the window given", &owner, false, &owner},
                          Case{"a modal window in front", nullptr, true, &modal}}) {
        modal.setVisible(c.modalShown);
        QMenu menu;
        menu.addAction(QStringLiteral("Copy"));
        QMenu* sub = menu.addMenu(QStringLiteral("More"));
        sub->addAction(QStringLiteral("Paste"));
        QWindow* parent = nullptr;
        QWindow* subParent = nullptr;
        // The checks after PopupMenu rely on this zero-delay timer running while the menu is open.
        // The timer records the transient parents, opens the submenu and closes the menu.
        QTimer::singleShot(0, &menu, [&] {
            parent = menu.windowHandle() ? menu.windowHandle()->transientParent() : nullptr;
            sub->popup(QPoint(150, 20));
            subParent = sub->windowHandle() ? sub->windowHandle()->transientParent() : nullptr;
            menu.close();
        });
        // In the first case the owner window is given. In the second case no window is given and a
        // modal window is shown, so the modal must become the parent.
        PopupMenu(menu, QPoint(20, 20), c.given);
        EXPECT_EQ(parent, c.expected->windowHandle()) << c.what;
        EXPECT_EQ(subParent, menu.windowHandle()) << c.what << ": the submenu";
    }
}

// A press on the control the menu opened from, as the second click of a
// double click, leaves the menu open; a press elsewhere, or a deliberate
// later click on the control, closes it as before.
TEST(PopupMenuOpener, TheSecondClickOfADoubleClickKeepsTheMenuOpen) {
    UninstallMenuSkin();
    QStyleHints* hints = QGuiApplication::styleHints();
    const int interval = hints->mouseDoubleClickInterval();
    QWidget owner;
    owner.setGeometry(0, 0, 300, 200);
    owner.show();
    const QRect opener(10, 10, 80, 20);

    struct Case {
        const char* what;
        QPoint at;
        // 60000 ms makes every press count as a quick second click. 1 ms with a 50 ms wait makes
        // the press come after the interval has passed.
        int intervalMs; // far longer, or far shorter, than the wait
        int afterMs;
        bool open;
    };
    for (const Case& c :
         {Case{"on the control at once", QPoint(30, 20), 60000, 0, true},
          Case{"elsewhere at once", QPoint(30, 150), 60000, 0, false},
          Case{"on the control after the interval", QPoint(30, 20), 1, 50, false}}) {
        hints->setMouseDoubleClickInterval(c.intervalMs);
        QMenu menu;
        menu.addAction(QStringLiteral("Copy"));
        bool stillOpen = false;
        // The press and release are sent straight to the menu, at the global point mapped into the
        // menu. The lambda notes whether the menu survived, then closes it so that PopupMenu
        // returns.
        auto press = [&] {
            for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
                QMouseEvent event(type, QPointF(menu.mapFromGlobal(c.at)), QPointF(c.at),
                                  Qt::LeftButton,
                                  type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                  Qt::NoModifier);
                QApplication::sendEvent(&menu, &event);
            }
            QCoreApplication::processEvents();
            stillOpen = menu.isVisible();
            menu.close();
        };
        QTimer::singleShot(c.afterMs, &menu, press);
        // The opener's rectangle is registered before the menu opens. Points inside it, such as
        // (30, 20) in the 10, 10, 80, 20 rectangle, count as the control.
        SetMenuOpener(opener);
        PopupMenu(menu, QPoint(100, 20), &owner);
        EXPECT_EQ(stillOpen, c.open) << c.what;
    }
    // The double-click interval is a global style hint, so the value saved at the start is
    // restored for later tests.
    hints->setMouseDoubleClickInterval(interval);
}

} // namespace
} // namespace halvorn
