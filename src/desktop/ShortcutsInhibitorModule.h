#pragma once
// The two functions of the Wayland key-capture module. The program loads the
// module only on a Wayland session (ShortcutsInhibitor.cpp): an X11 session
// maps none of the Wayland client libraries.

#include "desktop/ShortcutsInhibitor.h"

#include <functional>

class QWindow;

namespace halvorn {

inline constexpr char kShortcutsInhibitorModule[] = "halvorn-wayland-keys.so";

} // namespace halvorn

extern "C" {
// True when the compositor offers the keyboard-shortcuts-inhibit protocol.
using HalvornInhibitSupported = bool();
// An inhibitor for the window's surface that calls *onChanged (moved from)
// when its state changes; null when the window has no surface yet.
using HalvornInhibitCreate = halvorn::ShortcutsInhibitor*(QWindow* window,
                                                          std::function<void()>* onChanged);
}
