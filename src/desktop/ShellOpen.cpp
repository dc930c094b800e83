#include "desktop/ShellOpen.h"

#include <QDesktopServices>
#include <QUrl>

namespace halvorn {

namespace {

QUrl ParseWebAddress(const QString& address) {
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty()) {
        return {};
    }
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        return {};
    }
    return url;
}

} // namespace

bool IsOpenableWebAddress(const QString& address) {
    return !ParseWebAddress(address).isEmpty();
}

bool ShellOpenUrl(const QString& address) {
    const QUrl url = ParseWebAddress(address);
    if (url.isEmpty()) {
        return false;
    }
    // Qt hands the address to the XDG portal or to xdg-open as one argument
    // of a directly started process.
    return QDesktopServices::openUrl(url);
}

} // namespace halvorn
