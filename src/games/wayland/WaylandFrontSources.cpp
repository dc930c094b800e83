#include "games/wayland/WaylandFrontSources.h"

#include "games/wayland/GnomeShellFrontSource.h"
#include "games/wayland/KWinFrontSource.h"
#include "games/wayland/SwayFrontSource.h"

#include "desktop/Session.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>

namespace halvorn {

namespace {

bool OnBus(const QDBusConnection& bus, const QString& service) {
    return bus.isConnected() && bus.interface()->isServiceRegistered(service).value();
}

} // namespace

std::unique_ptr<FrontProgramSource> CreateWaylandFrontSource() {
    const DesktopSession session = CurrentSession();
    if (!session.wayland)
        return nullptr;
    std::unique_ptr<SwayFrontSource> sway;
    if (const QString socket = SwayIpc::SocketPath(); !socket.isEmpty()) {
        sway = std::make_unique<SwayFrontSource>(socket);
        if (sway->Connect())
            return sway;
    }
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (session.Is(QStringLiteral("KDE")) && OnBus(bus, QStringLiteral("org.kde.KWin")))
        return std::make_unique<KWinFrontSource>(bus);
    if (session.Is(QStringLiteral("GNOME")) && OnBus(bus, QStringLiteral("org.gnome.Shell")))
        return std::make_unique<GnomeShellFrontSource>(bus);
    // A sway session whose socket does not answer: its Start() says so,
    // rather than the desktop seeming to have no source at all.
    return sway;
}

} // namespace halvorn
