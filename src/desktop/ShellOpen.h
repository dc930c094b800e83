#pragma once
// Opens a web address with the desktop's URL handler. Only absolute http and
// https addresses with a host are opened; the handler is started directly,
// never through a shell, so an address cannot smuggle in a command.

#include <QString>

namespace halvorn {

// True when `address` is an absolute http or https address with a host.
bool IsOpenableWebAddress(const QString& address);

// Opens `address` when it is openable; false when it was refused or the
// desktop could not open it.
bool ShellOpenUrl(const QString& address);

} // namespace halvorn
