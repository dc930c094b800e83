#pragma once
// Which desktop and which kind of session the program runs in, answered in
// one place with one order of precedence:
//
// - The windows (where the program's own windows are shown): the Qt platform
//   plugin that runs ("xcb" is X11, "wayland..." is Wayland); before a
//   QGuiApplication exists, the first entry of QT_QPA_PLATFORM.
// - The session type (whose pointer settings apply): XDG_SESSION_TYPE when
//   it is set (x11, wayland; anything else, as tty, is neither); else a
//   Wayland compositor that can be reached; else an X display.
// - The displays that can be reached (for the sources of the program in
//   front, which try Wayland first, then X11): WAYLAND_DISPLAY naming a
//   socket that exists (a name is looked up in XDG_RUNTIME_DIR, as the
//   Wayland library does), and DISPLAY set (an X display may be remote, so
//   no socket is required).
// - The desktop: the entries of XDG_CURRENT_DESKTOP ("ubuntu:GNOME"),
//   without regard to case; sway also when SWAYSOCK (or I3SOCK) names a
//   socket that exists.
// Nothing here talks to a display or a bus, so it may be asked at any time,
// before the GUI starts too.

#include <QString>
#include <QStringList>

#include <functional>

namespace halvorn {

enum class SessionType { None, X11, Wayland };

struct DesktopSession {
    QStringList desktops; // XDG_CURRENT_DESKTOP's entries, in their order
    SessionType type = SessionType::None;
    bool wayland = false; // a Wayland compositor's socket is there
    bool x11 = false;     // an X display is named (XWayland's too)
    QString swaySocket;   // SWAYSOCK, else I3SOCK, when that socket is there
    QString platform;     // the Qt platform plugin (running, else asked for)

    // XDG_CURRENT_DESKTOP names `desktop`.
    bool Is(const QString& desktop) const;
    bool Sway() const;
    bool WindowsOnX11() const { return platform == QLatin1String("xcb"); }
    bool WindowsOnWayland() const { return platform.startsWith(QLatin1String("wayland")); }
    // Some display can be had: one is named, or a platform plugin is asked
    // for (offscreen needs none).
    bool DisplayPossible() const { return wayland || x11 || !platform.isEmpty(); }
};

// The session as an environment describes it. env: a variable's value
// (empty when unset). runningPlatform: the running Qt platform plugin's
// name, empty when no QGuiApplication exists.
DesktopSession SessionFrom(const std::function<QString(const char* name)>& env,
                           const QString& runningPlatform);

// This process's session: its environment and, once it runs, Qt's platform.
DesktopSession CurrentSession();

// The windows' part of CurrentSession alone, for callers that ask often:
// Qt's platform plugin, by the same rule.
bool WindowsOnX11();
bool WindowsOnWayland();

} // namespace halvorn
