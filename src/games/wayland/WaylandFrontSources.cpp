#include "games/wayland/WaylandFrontSources.h"

#include "games/wayland/GnomeShellFrontSource.h"
#include "games/wayland/KWinFrontSource.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>

namespace {

// XDG_CURRENT_DESKTOP is a colon-separated list ("ubuntu:GNOME").
bool DesktopIs(const QString& name) {
    const QStringList desktops =
        qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'));
    return desktops.contains(name, Qt::CaseInsensitive);
}

bool OnBus(const QDBusConnection& bus, const QString& service) {
    return bus.isConnected() && bus.interface()->isServiceRegistered(service).value();
}

} // namespace

std::unique_ptr<FrontProgramSource> CreateWaylandFrontSource(QObject* parent) {
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return nullptr;
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (DesktopIs(QStringLiteral("KDE")) && OnBus(bus, QStringLiteral("org.kde.KWin")))
        return std::make_unique<KWinFrontSource>(bus, parent);
    if (DesktopIs(QStringLiteral("GNOME")) && OnBus(bus, QStringLiteral("org.gnome.Shell")))
        return std::make_unique<GnomeShellFrontSource>(bus, parent);
    return nullptr;
}
