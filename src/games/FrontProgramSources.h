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

// The line that tells the user why game switching is off: `lead` (a whole
// sentence of the language list) followed by the sources' `problem`. The
// problem is written for the log too, often as a clause in lower case
// without a full stop; in the line it becomes a sentence of its own,
// capitalised and closed. An empty problem leaves `lead` alone.
QString SwitchingProblemLine(const QString& lead, const QString& problem);

} // namespace halvorn
