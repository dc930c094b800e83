#include "desktop/PointerButtons.h"

#include <QGuiApplication>
#include <qguiapplication_platform.h>

#include <X11/Xlib.h>

namespace halvorn {

bool IsPrimaryButtonDown() {
    // On X11 the server applies the button mapping before it reports button
    // state, so Button1 is the primary button whether or not the user has
    // swapped the buttons; asking the server gives the state now rather than
    // that of the last event Qt has seen.
    if (auto* x11 =
            qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr) {
        if (Display* display = x11->display()) {
            Window root = 0;
            Window child = 0;
            int rootX = 0;
            int rootY = 0;
            int winX = 0;
            int winY = 0;
            unsigned int mask = 0;
            if (XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY,
                              &winX, &winY, &mask)) {
                return (mask & Button1Mask) != 0;
            }
        }
    }
    // Other platforms (offscreen, Wayland): Qt's view, already mapped to the
    // primary button.
    return (QGuiApplication::mouseButtons() & Qt::LeftButton) != 0;
}

} // namespace halvorn
