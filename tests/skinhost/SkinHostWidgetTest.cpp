// The widget host: what it shows after a present, what it hands the skin for
// press, move and release, and the outline it gives its window.

#include "skinhost/SkinHostWidget.h"
#include "SkinTestSupport.h"
#include "skin/Skin.h"
#include "support/TestApplication.h"

#include <QApplication>
#include <QMouseEvent>

#include <cmath>

#include <gtest/gtest.h>

namespace halvorn {
namespace {

[[maybe_unused]] const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new test::TestApplicationEnvironment<QApplication>);

QImage Filled(QSize size, QRgb colour) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

TEST(SkinHostWidget, PresentCopiesOnlyTheChangedPart) {
    QWidget window;
    SkinHostWidget host(&window);
    QImage buffer = Filled(QSize(40, 20), 0xFF000000u);
    host.PresentPicture(buffer, buffer.rect());
    EXPECT_EQ(host.size(), QSize(40, 20)) << "the host takes the picture's size";
    buffer.fill(0xFFFFFFFFu);
    host.PresentPicture(buffer, QRect(5, 5, 10, 10));
    EXPECT_EQ(host.Picture().pixel(5, 5), 0xFFFFFFFFu);
    EXPECT_EQ(host.Picture().pixel(14, 14), 0xFFFFFFFFu);
    EXPECT_EQ(host.Picture().pixel(15, 15), 0xFF000000u) << "outside the changed part";
    host.PresentPicture(QImage(), QRect());
    EXPECT_EQ(host.size(), QSize(0, 0)) << "an empty skin shrinks the host";
}

// A skin's host shows the skin's back buffer itself: a window holds one
// picture of what it shows, not two. What it shows stays through idle
// packing and after the skin is gone; a hidden skin's host holds nothing.
TEST(SkinHostWidget, ShowsTheSkinsBackBufferWithoutACopy) {
    test::SyntheticSkin files({"A,10,10,20,20"}, {.stateBits = 8, .normalBits = 8});
    QWidget window;
    auto* host = new SkinHostWidget(&window);
    auto skin = Skin::Create(files.Folder(), files.File(), 0, 0, host, {});
    ASSERT_TRUE(skin);
    skin->SetChecked("A", true); // a part from another picture
    EXPECT_EQ(skin->ImgNormal().format(), QImage::Format_Indexed8)
        << "the normal picture of a palette file keeps its indices";
    EXPECT_EQ(host->Picture().constBits(), skin->BackBuffer().constBits());
    const QImage shown = host->Picture().copy();
    EXPECT_EQ(shown.pixel(5, 5), ToQRgb(test::kNormal));
    EXPECT_EQ(shown.pixel(15, 15), ToQRgb(test::kDown));

    skin->PackPictures(false); // as when idle
    EXPECT_EQ(host->Picture(), shown);
    skin->PackPictures(true); // as when hidden
    EXPECT_TRUE(host->Picture().isNull());
    skin->UnpackPictures();
    EXPECT_EQ(host->Picture(), shown);
    skin.reset();
    EXPECT_EQ(host->Picture(), shown) << "the host keeps what it showed until the next skin";
}

TEST(SkinHostWidget, ForwardsPositionAndEventButtonState) {
    QWidget window;
    SkinHostWidget host(&window);
    host.PresentPicture(Filled(QSize(50, 50), 0xFF000000u), QRect(0, 0, 50, 50));
    std::vector<std::pair<QPoint, bool>> seen;
    host.SetPointerHandler([&](QPoint p) { seen.emplace_back(p, host.PrimaryButtonDown()); });

    struct Step {
        QEvent::Type type;
        Qt::MouseButton button;
        Qt::MouseButtons buttons;
        bool down;
    };
    const Step steps[] = {
        {QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, true},
        {QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, true},
        {QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, false},
        {QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, false}, // a move
    };
    for (const Step& s : steps) {
        QMouseEvent event(s.type, QPointF(7, 9), host.mapToGlobal(QPointF(7, 9)), s.button,
                          s.buttons, Qt::NoModifier);
        QApplication::sendEvent(&host, &event);
    }
    ASSERT_EQ(seen.size(), 4u);
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].first, QPoint(7, 9)) << i;
        EXPECT_EQ(seen[i].second, steps[i].down) << i;
    }
    host.SetPointerHandler({});
    QMouseEvent late(QEvent::MouseMove, QPointF(1, 1), QPointF(1, 1), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&host, &late);
    EXPECT_EQ(seen.size(), 4u) << "a detached handler hears nothing";
}

// A compositor that moves the window keeps the release of the press that
// began the move (KWin does): the next press of that button is first told
// to the skin as a let-go, so a new drag can begin.
TEST(SkinHostWidget, APressWhoseReleaseNeverCameIsFirstHeardLetGo) {
    QWidget window;
    SkinHostWidget host(&window);
    host.PresentPicture(Filled(QSize(50, 50), 0xFF000000u), QRect(0, 0, 50, 50));
    std::vector<bool> downs;
    host.SetPointerHandler([&](QPoint) { downs.push_back(host.PrimaryButtonDown()); });
    const auto press = [&] {
        QMouseEvent event(QEvent::MouseButtonPress, QPointF(7, 9), host.mapToGlobal(QPointF(7, 9)),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&host, &event);
    };
    press();
    press();
    EXPECT_EQ(downs, (std::vector<bool>{true, false, true}));
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(7, 9), host.mapToGlobal(QPointF(7, 9)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&host, &release);
    press();
    EXPECT_EQ(downs, (std::vector<bool>{true, false, true, false, true}))
        << "after a release a press is told once";
    host.SetPointerHandler({});
}

// A click on a window that is not the active one (left so when a modal box
// closed without a window manager to hand the focus back) still counts, as a
// click activates a window on any desktop; hovering it does not.
TEST(SkinHostWidget, APressOnAnInactiveWindowCountsAsInTheForeground) {
    QWidget window; // never shown, so never active
    SkinHostWidget host(&window);
    host.PresentPicture(Filled(QSize(50, 50), 0xFF000000u), QRect(0, 0, 50, 50));
    ASSERT_FALSE(window.isActiveWindow());
    std::vector<bool> foreground;
    host.SetPointerHandler([&](QPoint) { foreground.push_back(host.OwnerIsForeground()); });
    const auto send = [&host](QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(7, 9), host.mapToGlobal(QPointF(7, 9)), button, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(&host, &event);
    };
    send(QEvent::MouseMove, Qt::NoButton, Qt::NoButton);
    send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
    const bool activated = window.isActiveWindow();
    send(QEvent::MouseMove, Qt::NoButton, Qt::NoButton);
    host.SetPointerHandler({});
    ASSERT_EQ(foreground.size(), 5u);
    EXPECT_FALSE(foreground[0]) << "hovering an inactive window";
    EXPECT_TRUE(foreground[1]) << "the press";
    EXPECT_TRUE(foreground[2]) << "moving while held";
    EXPECT_TRUE(foreground[3]) << "the release that completes the click";
    EXPECT_EQ(foreground[4], activated) << "afterwards only a real activation counts";
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget& widget) { widget.installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Runs the posted events (updates included) until none are left; bounded by
// rounds, not by time.
void Settle() {
    for (int round = 0; round < 20; ++round)
        QApplication::processEvents();
}

// A shown window draws only when something changed: a host out of sight
// letting go of its picture and the window gaining or losing the focus
// repaint nothing (each did the whole page once).
TEST(SkinHostWidget, NothingRepaintsWithoutAChange) {
    QWidget window;
    window.resize(60, 60);
    SkinHostWidget behind(&window);
    SkinHostWidget front(&window);
    behind.PresentPicture(Filled(QSize(50, 50), 0xFFFF0000u), QRect(0, 0, 50, 50));
    front.PresentPicture(Filled(QSize(50, 50), 0xFF0000FFu), QRect(0, 0, 50, 50));
    front.EnableKeyboard(true);
    window.show();
    Settle();
    PaintCounter behindPaints(behind);
    PaintCounter frontPaints(front);

    behind.DropPicture();
    QFocusEvent in(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(&front, &in);
    QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(&front, &out);
    Settle();
    EXPECT_EQ(frontPaints.paints, 0);
    EXPECT_EQ(behindPaints.paints, 0);
    EXPECT_EQ(behind.size(), QSize(50, 50)) << "the covered host keeps its place";
    EXPECT_TRUE(behind.Picture().isNull());

    // The count does see a real change.
    front.PresentPicture(Filled(QSize(50, 50), 0xFF00FF00u), QRect(0, 0, 5, 5));
    Settle();
    EXPECT_GE(frontPaints.paints, 1);
}

TEST(SkinHostWidget, ShapesAndMovesItsWindow) {
    QWidget window;
    window.resize(100, 100);
    window.move(10, 20);
    SkinHostWidget host(&window);
    host.MoveHost(QPoint(30, 40));
    EXPECT_EQ(host.pos(), QPoint(30, 40));
    EXPECT_EQ(host.SetOwnerShape(QRegion(0, 0, 5, 5)), 1);
    EXPECT_EQ(window.mask(), QRegion(30, 40, 5, 5)) << "in the window's coordinates";
    host.SetOwnerShape(std::nullopt);
    EXPECT_TRUE(window.mask().isEmpty());
    host.MoveOwnerBy(QPoint(3, -4));
    EXPECT_EQ(window.pos(), QPoint(13, 16));
}

} // namespace
} // namespace halvorn

namespace halvorn {
namespace {

// At a fractional ratio (this case runs again with QT_SCALE_FACTOR 1.25 and
// 1.5) the skin's back buffer has the window's device size, captions drawn
// at that ratio, and the window shows it pixel for pixel: nothing is scaled
// on the way.
TEST(SkinHostWidget, AtAFractionalRatioShowsTheBufferPixelForPixel) {
    QWidget window;
    const qreal ratio = window.devicePixelRatioF();
    if (!qEnvironmentVariableIsSet("QT_SCALE_FACTOR"))
        GTEST_SKIP() << "runs with QT_SCALE_FACTOR set";
    ASSERT_EQ(ratio, qEnvironmentVariable("QT_SCALE_FACTOR").toDouble());
    test::SyntheticSkin files({"A,10,10,23,20", "B,33,10,20,20"});
    auto* host = new SkinHostWidget(&window);
    auto skin = Skin::Create(files.Folder(), files.File(), 0, 0, host, {});
    ASSERT_TRUE(skin);
    skin->SetCaption("A", "Aa");
    skin->SetChecked("B", true);
    window.resize(host->size());
    EXPECT_EQ(host->size(), QSize(200, 100));
    const QImage& buffer = skin->BackBuffer();
    ASSERT_EQ(buffer.size(), QSize(int(std::lround(200 * ratio)), int(std::lround(100 * ratio))));
    const QImage shown = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), buffer.size());
    int differing = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            differing += shown.pixel(x, y) != buffer.pixel(x, y);
    EXPECT_EQ(differing, 0) << "pixels shown unlike the back buffer at " << ratio;
}

} // namespace
} // namespace halvorn
