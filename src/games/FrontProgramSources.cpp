/*
 * Picks a way to watch which program owns the window in front. On a Wayland session the
 * compositor's source is tried first, then an X display, and the first source that starts is
 * returned. Otherwise it returns null and passes back a reason, which SwitchingProblemLine joins
 * to a lead as a sentence.
 */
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
            // Keep the Wayland reason, but fall through: the session may also have an X display to
            // try.
            why = source->Problem();
        }
    }
    if (session.x11) {
        auto source = std::make_unique<X11FrontSource>(QString());
        if (source->Start())
            return source;
        // A reason from Wayland takes precedence over the X source's own reason.
        if (why.isEmpty())
            why = source->Problem();
    }
    // The line shown to the user already says that the program in front
    // cannot be seen: the reason says which part of the desktop is missing.
    if (why.isEmpty())
        why = session.wayland ? QStringLiteral("this Wayland compositor tells no program which "
                                               "window is active, and there is no X display")
                              : QStringLiteral("there is no Wayland compositor or X display "
                                               "to watch");
    if (problem)
        *problem = why;
    return nullptr;
}

QString SwitchingProblemLine(const QString& lead, const QString& problem) {
    QString reason = problem.trimmed();
    if (reason.isEmpty())
        return lead;
    // For example, lead "Cannot switch:" and problem " no display " give "Cannot switch: No
    // display.".
    reason[0] = reason[0].toUpper();
    const QChar last = reason.back();
    if (last != u'.' && last != u'!' && last != u'?')
        reason += u'.';
    return lead.isEmpty() ? reason : lead + u' ' + reason;
}

} // namespace halvorn
