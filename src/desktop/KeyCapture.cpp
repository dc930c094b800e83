#include "desktop/KeyCapture.h"

#include "desktop/ShortcutsInhibitor.h"

#include <QGuiApplication>
#include <QWindow>

// After Qt: Xlib defines macros (None, Bool, KeyPress) that clash with Qt names.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace halvorn {

namespace {

Display* X11Display() {
    if (!qGuiApp)
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->display() : nullptr;
}

} // namespace

KeyboardGrab::KeyboardGrab() = default;

KeyboardGrab::~KeyboardGrab() {
    Release();
}

bool KeyboardGrab::DesktopKeysReach() const {
    if (!grabbed_)
        return false;
    return !inhibitor_ || inhibitor_->Current() != ShortcutsInhibitor::State::Inactive;
}

bool KeyboardGrab::Grab(QWindow* qwindow) {
    if (grabbed_)
        return true;
    if (!qwindow || !qwindow->handle())
        return false;
    if (ShortcutsInhibitor::Supported()) {
        inhibitor_ = ShortcutsInhibitor::Create(qwindow, [this] {
            if (OnReachChanged)
                OnReachChanged();
        });
        grabbed_ = inhibitor_ != nullptr;
        return grabbed_;
    }
    Display* display = X11Display();
    const auto window = static_cast<Window>(qwindow->winId());
    if (!display || window == 0)
        return false;
    if (!repeatChanged_) {
        // Also when the grab below fails: the keys that still reach the
        // window must not repeat as release and press pairs. The mode belongs
        // to the whole connection and is put back on release, so that other
        // windows of the program see repeats as Qt expects.
        Bool supported = False;
        const Bool wasOn = XkbGetDetectableAutoRepeat(display, &supported);
        if (supported && !wasOn)
            repeatChanged_ = XkbSetDetectableAutoRepeat(display, True, &supported) && supported;
    }
    const int status =
        XGrabKeyboard(display, window, False, GrabModeAsync, GrabModeAsync, CurrentTime);
    XFlush(display);
    grabbed_ = status == GrabSuccess;
    return grabbed_;
}

void KeyboardGrab::Release() {
    if (inhibitor_) {
        // The compositor takes its shortcuts back at once.
        inhibitor_.reset();
        grabbed_ = false;
    }
    if (!grabbed_ && !repeatChanged_)
        return;
    Display* display = X11Display();
    if (display && repeatChanged_) {
        Bool supported = False;
        XkbSetDetectableAutoRepeat(display, False, &supported);
    }
    if (display && grabbed_)
        XUngrabKeyboard(display, CurrentTime);
    if (display)
        XFlush(display);
    grabbed_ = false;
    repeatChanged_ = false;
}

} // namespace halvorn
