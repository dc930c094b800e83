/*
 * Helpers for Unix domain sockets: the system's text for an error, and a sockaddr_un filled from a
 * file path.
 */
#include "platform/UnixSocket.h"

#include <QByteArray>
#include <QFile>

#include <cstring>

#include <sys/socket.h>

namespace halvorn {

QString SystemErrorText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

bool MakeUnixSocketAddress(const QString& path, sockaddr_un& address) {
    const QByteArray encoded = QFile::encodeName(path);
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    // The zeroed sun_path must keep one byte for the terminating zero, so an empty path or one of
    // sizeof sun_path bytes or more fails.
    if (encoded.isEmpty() || encoded.size() >= static_cast<qsizetype>(sizeof address.sun_path)) {
        return false;
    }
    std::memcpy(address.sun_path, encoded.constData(), static_cast<size_t>(encoded.size()));
    return true;
}

} // namespace halvorn
