#pragma once

#include <QString>

namespace halvorn {

// One desktop notification through org.freedesktop.Notifications on the
// session bus: the program's icon, no sound, the server's own time-out. Waits
// at most one second for the server, so a missing or hung notification
// service costs the window at most that. False (with *error) when no
// notification could be shown: no session bus, no server, or a refusal.
bool NotifyDesktop(const QString& summary, const QString& body, const QString& iconName,
                   QString* error = nullptr);

} // namespace halvorn
