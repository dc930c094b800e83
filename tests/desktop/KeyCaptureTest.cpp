// Key capture's hold on the keyboard: on X11 the grab is taken once it can
// be (the window mapped, another program letting go) and taken again when
// the server ends it; on Wayland the desktop's keys reach the window only
// once the compositor has said so, not while it is still asking the user.
// The X11 cases run on a private Xvfb (skipped elsewhere).

#include "desktop/KeyCapture.h"
#include "desktop/ShortcutsInhibitor.h"
#include "support/TestApplication.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QRasterWindow>
#include <QWindow>

#include <X11/Xlib.h>

#include <memory>

#include <gtest/gtest.h>

namespace halvorn {
namespace {

QGuiApplication& App() {
    return test::TestApplication<QGuiApplication>();
}

// Runs the events until `condition` holds or 5 s have passed.
template <typename Condition>
bool EventsUntil(Condition condition) {
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

// A compositor whose answers the test gives.
class ScriptedInhibitor : public ShortcutsInhibitor {
public:
    explicit ScriptedInhibitor(std::function<void()> changed)
        : changed_(std::move(changed)) {}
    State Current() const override { return state_; }
    void Answer(State state) {
        state_ = state;
        changed_();
    }

private:
    State state_ = State::Requested;
    std::function<void()> changed_;
};

TEST(KeyboardGrabWayland, DesktopKeysReachOnlyOnceTheCompositorSaysSo) {
    App();
    ScriptedInhibitor* compositor = nullptr;
    KeyboardGrab grab([&](QWindow*, std::function<void()> changed) {
        auto inhibitor = std::make_unique<ScriptedInhibitor>(std::move(changed));
        compositor = inhibitor.get();
        return inhibitor;
    });
    int told = 0;
    grab.OnReachChanged = [&] {
        ++told;
    };
    QWindow window;
    window.create();
    ASSERT_TRUE(grab.Grab(&window));
    ASSERT_NE(compositor, nullptr);
    // GNOME Shell asks the user before it passes its shortcuts on; a
    // refusing sway says nothing. Until an answer, the desktop keeps them.
    EXPECT_FALSE(grab.DesktopKeysReach());

    using State = ShortcutsInhibitor::State;
    const struct {
        State answer;
        bool reach;
    } answers[] = {{State::Active, true}, {State::Inactive, false}, {State::Active, true}};
    for (const auto& [answer, reach] : answers) {
        const int before = told;
        compositor->Answer(answer);
        EXPECT_EQ(grab.DesktopKeysReach(), reach) << int(answer);
        EXPECT_EQ(told, before + 1);
    }
    grab.Release();
    EXPECT_FALSE(grab.IsGrabbed());
    EXPECT_FALSE(grab.DesktopKeysReach());
}

// Inside a real compositor (key_capture_compositors.py starts it and says
// in HALVORN_EXPECT_REACH what that compositor answers): sway passes its
// shortcuts on at once; GNOME Shell first asks the user, and a sway that
// refuses says nothing, so the keys never count as reaching the window.
TEST(KeyboardGrabCompositor, ReachesAsTheCompositorAnswers) {
    const QByteArray expect = qgetenv("HALVORN_EXPECT_REACH");
    if (expect.isEmpty() || !App().platformName().startsWith(QLatin1String("wayland")))
        GTEST_SKIP() << "runs inside a compositor (key_capture_compositors.py)";
    QRasterWindow window;
    window.resize(200, 100);
    window.show();
    ASSERT_TRUE(EventsUntil([&] { return window.isActive(); })) << "the window never got the focus";
    KeyboardGrab grab;
    int told = 0;
    grab.OnReachChanged = [&] {
        ++told;
    };
    ASSERT_TRUE(grab.Grab(&window));
    if (expect == "yes") {
        EXPECT_TRUE(EventsUntil([&] { return grab.DesktopKeysReach(); }));
        EXPECT_GE(told, 1);
    } else {
        // No answer within 2 s (the user has not answered GNOME's question).
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 2000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            ASSERT_FALSE(grab.DesktopKeysReach());
        }
    }
}

class KeyboardGrabX11 : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server (run under Xvfb)";
        window_ = std::make_unique<QWindow>();
        window_->resize(200, 100);
        window_->create();
    }

    std::unique_ptr<QWindow> window_;
};

TEST_F(KeyboardGrabX11, TakenOnceTheWindowIsMapped) {
    KeyboardGrab grab;
    int told = 0;
    grab.OnReachChanged = [&] {
        ++told;
    };
    // Not mapped yet, as when a window manager has still to map it.
    EXPECT_FALSE(grab.Grab(window_.get()));
    EXPECT_FALSE(grab.DesktopKeysReach());
    window_->show();
    ASSERT_TRUE(EventsUntil([&] { return grab.DesktopKeysReach(); }));
    EXPECT_EQ(told, 1);

    // Unmapped, the server ends the grab; mapped again, it is taken again.
    window_->hide();
    ASSERT_TRUE(EventsUntil([&] { return !grab.DesktopKeysReach(); }));
    EXPECT_EQ(told, 2);
    window_->show();
    ASSERT_TRUE(EventsUntil([&] { return grab.DesktopKeysReach(); }));
    EXPECT_EQ(told, 3);
    grab.Release();
    EXPECT_FALSE(grab.IsGrabbed());
}

TEST_F(KeyboardGrabX11, TakenOnceAnotherProgramLetsGo) {
    window_->show();
    ASSERT_TRUE(EventsUntil([&] { return window_->isExposed(); }));
    // Another program (a window manager in the middle of a binding) holds
    // the keyboard.
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    const Window root = DefaultRootWindow(other);
    ASSERT_EQ(XGrabKeyboard(other, root, False, GrabModeAsync, GrabModeAsync, CurrentTime),
              GrabSuccess);
    XSync(other, False);

    KeyboardGrab grab;
    EXPECT_FALSE(grab.Grab(window_.get()));
    QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    EXPECT_FALSE(grab.DesktopKeysReach());
    XUngrabKeyboard(other, CurrentTime);
    XSync(other, False);
    EXPECT_TRUE(EventsUntil([&] { return grab.DesktopKeysReach(); }));

    // Now ours: the other program cannot take it.
    EXPECT_EQ(XGrabKeyboard(other, root, False, GrabModeAsync, GrabModeAsync, CurrentTime),
              AlreadyGrabbed);
    grab.Release();
    XCloseDisplay(other);
}

} // namespace
} // namespace halvorn
