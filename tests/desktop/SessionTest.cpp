// Which desktop and session the environment describes: one table over the
// variables and the sockets they name (real sockets in a temporary folder).

#include "desktop/Session.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace halvorn {
namespace {

// A listening Unix socket at `path`, as a compositor or sway leaves one.
int MakeSocket(const QString& path) {
    // The descriptor is checked together with bind and listen, so any one failure is reported
    // once. The failure is non-fatal, so the remaining rows still run.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray bytes = QFile::encodeName(path);
    // At most sun_path minus one bytes are copied, so the zero-initialised address stays
    // NUL-terminated. A longer path would be cut short.
    std::memcpy(address.sun_path, bytes.constData(),
                std::min<size_t>(size_t(bytes.size()), sizeof address.sun_path - 1));
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, 1) != 0)
        ADD_FAILURE() << "no socket at " << path.toStdString();
    // The caller keeps the descriptor open while the rows are checked, because a closed listener
    // would count as a stale socket.
    return fd;
}

// A single table checks the whole precedence: which variables count, and whether each named socket
// really exists and is a socket.
TEST(DesktopSessionTable, OnePrecedenceOverVariablesAndSockets) {
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    const QString dir = runtime.path();
    const int wayland = MakeSocket(dir + "/wayland-1");
    const int sway = MakeSocket(dir + "/sway-ipc.sock");
    // A plain file with a socket-like name, so the check cannot rely on the file simply existing.
    QFile plain(dir + "/wayland-plain");
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();

    struct Row {
        const char* what;
        QMap<QString, QString> env;
        QString running; // Qt's platform plugin, once it runs
        SessionType type;
        bool wayland, x11, sway, possible;
        QString platform;
    };
    using T = SessionType;
    // A bare socket name, resolved against XDG_RUNTIME_DIR. Without that variable it resolves to
    // nothing.
    const QString w = "wayland-1";
    // XDG_SESSION_TYPE decides the type when Wayland and X11 are both present, and "tty" gives
    // None even with a display. A named socket that does not exist or is not a socket yields no
    // Wayland. QT_QPA_PLATFORM contributes only its first entry, up to ';' or ':'. The running
    // platform overrides the requested one.
    const Row rows[] = {
        {"nothing at all", {}, {}, T::None, false, false, false, false, {}},
        {"an X display", {{"DISPLAY", ":0"}}, {}, T::X11, false, true, false, true, {}},
        {"a compositor's socket by name",
         {{"WAYLAND_DISPLAY", w}, {"XDG_RUNTIME_DIR", dir}},
         {},
         T::Wayland,
         true,
         false,
         false,
         true,
         {}},
        {"a compositor's socket by path",
         {{"WAYLAND_DISPLAY", dir + "/wayland-1"}},
         {},
         T::Wayland,
         true,
         false,
         false,
         true,
         {}},
        {"a name without a runtime folder",
         {{"WAYLAND_DISPLAY", w}},
         {},
         T::None,
         false,
         false,
         false,
         false,
         {}},
        {"a stale compositor name and an X display (a terminal multiplexer's)",
         {{"WAYLAND_DISPLAY", "wayland-9"}, {"XDG_RUNTIME_DIR", dir}, {"DISPLAY", ":1"}},
         {},
         T::X11,
         false,
         true,
         false,
         true,
         {}},
        {"a file that is no socket",
         {{"WAYLAND_DISPLAY", "wayland-plain"}, {"XDG_RUNTIME_DIR", dir}},
         {},
         T::None,
         false,
         false,
         false,
         false,
         {}},
        {"XWayland beside the compositor, the session says wayland",
         {{"WAYLAND_DISPLAY", w},
          {"XDG_RUNTIME_DIR", dir},
          {"DISPLAY", ":0"},
          {"XDG_SESSION_TYPE", "wayland"}},
         {},
         T::Wayland,
         true,
         true,
         false,
         true,
         {}},
        {"a nested compositor in an X session",
         {{"WAYLAND_DISPLAY", w},
          {"XDG_RUNTIME_DIR", dir},
          {"DISPLAY", ":0"},
          {"XDG_SESSION_TYPE", "x11"}},
         {},
         T::X11,
         true,
         true,
         false,
         true,
         {}},
        {"a text login with an X display",
         {{"DISPLAY", ":0"}, {"XDG_SESSION_TYPE", "tty"}},
         {},
         T::None,
         false,
         true,
         false,
         true,
         {}},
        {"sway's socket",
         {{"SWAYSOCK", dir + "/sway-ipc.sock"}},
         {},
         T::None,
         false,
         false,
         true,
         false,
         {}},
        {"i3's name for it",
         {{"I3SOCK", dir + "/sway-ipc.sock"}},
         {},
         T::None,
         false,
         false,
         true,
         false,
         {}},
        {"sway's socket gone",
         {{"SWAYSOCK", dir + "/gone.sock"}},
         {},
         T::None,
         false,
         false,
         false,
         false,
         {}},
        {"sway by name alone",
         {{"XDG_CURRENT_DESKTOP", "sway"}},
         {},
         T::None,
         false,
         false,
         true,
         false,
         {}},
        {"a platform asked for, first of a list",
         {{"QT_QPA_PLATFORM", "wayland;xcb"}},
         {},
         T::None,
         false,
         false,
         false,
         true,
         "wayland"},
        {"a platform with options",
         {{"QT_QPA_PLATFORM", "offscreen:fontengine=freetype"}},
         {},
         T::None,
         false,
         false,
         false,
         true,
         "offscreen"},
        {"the running platform wins",
         {{"QT_QPA_PLATFORM", "wayland"}, {"DISPLAY", ":0"}},
         "xcb",
         T::X11,
         false,
         true,
         false,
         true,
         "xcb"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // QMap::value returns an empty QString for a variable the row does not set, which is how
        // an unset variable looks.
        const DesktopSession s = SessionFrom(
            [&](const char* name) { return row.env.value(QLatin1String(name)); }, row.running);
        EXPECT_EQ(s.type, row.type);
        EXPECT_EQ(s.wayland, row.wayland);
        EXPECT_EQ(s.x11, row.x11);
        EXPECT_EQ(s.Sway(), row.sway);
        EXPECT_EQ(s.DisplayPossible(), row.possible);
        EXPECT_EQ(s.platform, row.platform);
    }

    // XDG_CURRENT_DESKTOP is a colon-separated list. Is matches whole entries regardless of case
    // and of the space after the colon, so "gnome" and "ubuntu" match, but "GNOME-Flashback" is
    // not a match for GNOME.
    const DesktopSession ubuntu = SessionFrom(
        [](const char* name) {
            return QString::fromLatin1(name) == u"XDG_CURRENT_DESKTOP" ? "ubuntu: GNOME" : "";
        },
        {});
    EXPECT_TRUE(ubuntu.Is("gnome"));
    EXPECT_TRUE(ubuntu.Is("ubuntu"));
    EXPECT_FALSE(ubuntu.Is("KDE"));
    EXPECT_FALSE(ubuntu.Is("GNOME-Flashback"));
    // The running platform alone, with no variables set, decides WindowsOnWayland.
    EXPECT_TRUE(
        SessionFrom([](const char*) { return QString(); }, "wayland-egl").WindowsOnWayland());
    ::close(wayland);
    ::close(sway);
}

} // namespace
} // namespace halvorn
