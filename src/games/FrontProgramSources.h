#pragma once
// Picks the source of the program in front for the desktop the program runs
// on.

#include "games/FrontProgramSource.h"

#include <QString>

#include <memory>

namespace halvorn {

// A started source: a Wayland compositor's own where one answers, else the
// X server's (an X11 desktop, or X11 programs under XWayland). Nothing when
// no source can see the program in front here; `problem` then says why in a
// line for the user. The caller owns the source through the returned
// pointer alone: it has no QObject parent.
std::unique_ptr<FrontProgramSource> CreateFrontProgramSource(QString* problem = nullptr);

} // namespace halvorn
