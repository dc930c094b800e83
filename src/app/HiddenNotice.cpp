#include "app/HiddenNotice.h"

#include "desktop/DesktopNotifications.h"

#include <QSystemTrayIcon>

namespace halvorn {

namespace {

constexpr char kIconName[] = "halvorn-mouse";

} // namespace

HiddenNotice::HiddenNotice(TrayProbe probe, Notifier notify)
    : probe_(probe ? std::move(probe)
                   : TrayProbe([] { return QSystemTrayIcon::isSystemTrayAvailable(); }))
    , notify_(notify
                  ? std::move(notify)
                  : Notifier([](const QString& summary, const QString& body, const QString& icon) {
                        return NotifyDesktop(summary, body, icon);
                    })) {}

bool HiddenNotice::WindowHidden() {
    if (told_ || probe_())
        return false;
    // Once per run, even when no notification service answered: the program
    // keeps running either way, and asking again at every hide would only
    // cost each hide the wait for a service that is not there.
    told_ = true;
    return notify_(QStringLiteral("Halvorn Wireless Gaming Mouse is running"),
                   QStringLiteral("This desktop shows no tray icon for it. Start the program "
                                  "again to show its window."),
                   QLatin1String(kIconName));
}

} // namespace halvorn
