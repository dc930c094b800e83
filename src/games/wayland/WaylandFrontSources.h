#pragma once
// The source of the program in front for the Wayland desktop the program
// runs on.

#include "games/FrontProgramSource.h"

#include <memory>

namespace halvorn {

// sway (SWAYSOCK names a socket that answers), KDE Plasma
// (XDG_CURRENT_DESKTOP names KDE, KWin on the session bus) or GNOME (names
// GNOME, GNOME Shell on the bus), each only in a Wayland session; nullptr on
// any other desktop. The source is not started; the caller owns it through
// the returned pointer alone (it has no QObject parent, which would delete
// it a second time).
std::unique_ptr<FrontProgramSource> CreateWaylandFrontSource();

} // namespace halvorn
