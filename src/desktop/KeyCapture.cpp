#include "desktop/KeyCapture.h"

#include <QGuiApplication>

// After Qt: Xlib defines macros (None, Bool, KeyPress) that clash with Qt names.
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

KeyboardGrab::~KeyboardGrab() {
    Release();
}

bool KeyboardGrab::Grab(uintptr_t window) {
    if (grabbed_)
        return true;
    Display* display = X11Display();
    if (!display || window == 0)
        return false;
    const int status = XGrabKeyboard(display, static_cast<Window>(window), False, GrabModeAsync,
                                     GrabModeAsync, CurrentTime);
    XFlush(display);
    grabbed_ = status == GrabSuccess;
    return grabbed_;
}

void KeyboardGrab::Release() {
    if (!grabbed_)
        return;
    grabbed_ = false;
    if (Display* display = X11Display()) {
        XUngrabKeyboard(display, CurrentTime);
        XFlush(display);
    }
}

} // namespace halvorn
