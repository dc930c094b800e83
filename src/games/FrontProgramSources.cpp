#include "games/FrontProgramSources.h"

#include "games/X11FrontSource.h"

#include "desktop/Session.h"

#include "games/wayland/WaylandFrontSources.h"

namespace halvorn {

std::unique_ptr<FrontProgramSource> CreateFrontProgramSource(QString* problem) {
    QString why;
    const DesktopSession session = CurrentSession();
    if (session.wayland) {
        if (std::unique_ptr<FrontProgramSource> source = CreateWaylandFrontSource()) {
            if (source->Start())
                return source;
            why = source->Problem();
        }
    }
    if (session.x11) {
        auto source = std::make_unique<X11FrontSource>(QString());
        if (source->Start())
            return source;
        if (why.isEmpty())
            why = source->Problem();
    }
    if (problem)
        *problem = why.isEmpty() ? QStringLiteral("game switching cannot see the program in front "
                                                  "on this desktop")
                                 : why;
    return nullptr;
}

} // namespace halvorn
