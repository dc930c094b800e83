/*
 * Works out the session from environment variables. SessionFrom takes a lookup function and the
 * running platform's name, so a test can hand it a made-up environment; CurrentSession feeds it
 * the process environment and Qt's running plugin. WindowsOnX11 and WindowsOnWayland apply only
 * the platform rule, so they agree with DesktopSession's methods of the same names without
 * building a whole session. Beyond reading variables, the only outside access is checking whether
 * socket paths exist.
 */
#include "desktop/Session.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

namespace halvorn {

namespace {

// Anything that exists and is neither a directory nor a regular file passes: a socket does, and so
// would a FIFO or a device node. A path that does not exist fails.
bool SocketThere(const QString& path) {
    const QFileInfo info(path);
    return info.exists() && !info.isDir() && !info.isFile();
}

QString Platform(const std::function<QString(const char* name)>& env,
                 const QString& runningPlatform) {
    // Once a GUI application runs, its plugin wins over the variable, since Qt may have fallen
    // back to a later entry of the list. Example: unset QT_QPA_PLATFORM with no GUI gives an empty
    // name; "xcb:dpi=96" gives "xcb".
    if (!runningPlatform.isEmpty())
        return runningPlatform;
    // "wayland;xcb" asks for the first that works; "xcb:option" carries options.
    return env("QT_QPA_PLATFORM").section(u';', 0, 0).section(u':', 0, 0);
}

QString Environment(const char* name) {
    return qEnvironmentVariable(name);
}

QString RunningPlatform() {
    // A QCoreApplication (the command line, the tests below the windows)
    // runs no platform plugin.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance())
               ? QGuiApplication::platformName()
               : QString();
}

} // namespace

bool DesktopSession::Is(const QString& desktop) const {
    // Entries are trimmed, but `desktop` is compared as given. Example: "ubuntu:GNOME" is split
    // into "ubuntu" and "GNOME", and Is("gnome") is true.
    for (const QString& entry : desktops)
        if (entry.trimmed().compare(desktop, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool DesktopSession::Sway() const {
    // A reachable I3SOCK also fills swaySocket, so an i3 session answers true here as well.
    return Is(QStringLiteral("sway")) || !swaySocket.isEmpty();
}

DesktopSession SessionFrom(const std::function<QString(const char* name)>& env,
                           const QString& runningPlatform) {
    DesktopSession session;
    const QString desktops = env("XDG_CURRENT_DESKTOP");
    if (!desktops.isEmpty())
        session.desktops = desktops.split(u':', Qt::SkipEmptyParts);

    // A relative name such as "wayland-0" is joined to XDG_RUNTIME_DIR; with no runtime directory,
    // a relative name leaves wayland false.
    if (const QString name = env("WAYLAND_DISPLAY"); !name.isEmpty()) {
        const QString runtime = env("XDG_RUNTIME_DIR");
        if (QDir::isAbsolutePath(name))
            session.wayland = SocketThere(name);
        else if (!runtime.isEmpty())
            session.wayland = SocketThere(QDir(runtime).filePath(name));
    }
    session.x11 = !env("DISPLAY").isEmpty();

    QString sway = env("SWAYSOCK");
    if (sway.isEmpty())
        sway = env("I3SOCK");
    if (!sway.isEmpty() && SocketThere(sway))
        session.swaySocket = sway;

    // A session that says what it is (tty too: a login without a desktop of
    // its own) is taken at its word.
    if (const QString type = env("XDG_SESSION_TYPE").toLower(); !type.isEmpty()) {
        // The value is lowercased first. A set value other than x11 or wayland (tty, for one)
        // leaves the type None: the sockets are not consulted then.
        if (type == u"x11")
            session.type = SessionType::X11;
        else if (type == u"wayland")
            session.type = SessionType::Wayland;
    } else if (session.wayland)
        session.type = SessionType::Wayland;
    else if (session.x11)
        session.type = SessionType::X11;

    session.platform = Platform(env, runningPlatform);
    return session;
}

DesktopSession CurrentSession() {
    return SessionFrom(Environment, RunningPlatform());
}

bool WindowsOnX11() {
    // Reads only QT_QPA_PLATFORM or the running plugin, not the rest of the environment that
    // SessionFrom reads.
    return Platform(Environment, RunningPlatform()) == QLatin1String("xcb");
}

bool WindowsOnWayland() {
    return Platform(Environment, RunningPlatform()).startsWith(QLatin1String("wayland"));
}

} // namespace halvorn
