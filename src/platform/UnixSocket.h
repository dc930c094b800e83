#pragma once

#include <QString>

#include <sys/un.h>

namespace halvorn {

// The system's text for an errno value, in the locale's encoding.
QString SystemErrorText(int error);

// Fills `address` with the Unix socket path `path`; false when the path is
// empty or does not fit (the kernel would cut it short silently).
bool MakeUnixSocketAddress(const QString& path, sockaddr_un& address);

} // namespace halvorn
