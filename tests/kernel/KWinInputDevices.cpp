// KWin's input devices on the session bus, for a guest where KWin cannot
// run with its input: KWin reaches input devices only through libinput on its
// DRM backend, which wants a seat from logind, while the backend it can run
// without one (--virtual) has no input devices and offers no device objects
// at all. This stand-in offers the input devices the guest's kernel really
// has (/sys/class/input/eventN: name, USB IDs, whether it moves a pointer),
// under the names, paths and properties KWin gives them, and keeps what is
// written to them until it ends.
//
//   halvorn-kwin-input-devices      (on DBUS_SESSION_BUS_ADDRESS; SIGTERM ends it)
//
// It prints one line per device it offers, then "ready".

#include "desktop/FakeKWin.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>

namespace halvorn {
namespace {

QString ReadLine(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readLine()).trimmed();
}

// An event device moves a pointer when it reports relative X and Y.
bool MovesPointer(const QString& device) {
    bool ok = false;
    const qulonglong rel = ReadLine(device + QStringLiteral("/capabilities/rel"))
                               .section(u' ', -1)
                               .toULongLong(&ok, 16);
    return ok && (rel & 0x3) == 0x3;
}

QList<FakeKWinDeviceSpec> InputDevices() {
    QList<FakeKWinDeviceSpec> devices;
    const QDir input(QStringLiteral("/sys/class/input"));
    for (const QString& sysName :
         input.entryList({QStringLiteral("event*")}, QDir::Dirs | QDir::System, QDir::Name)) {
        const QString device = input.filePath(sysName) + QStringLiteral("/device");
        FakeKWinDeviceSpec d;
        d.sysName = sysName;
        d.name = ReadLine(device + QStringLiteral("/name"));
        d.vendor = ReadLine(device + QStringLiteral("/id/vendor")).toUInt(nullptr, 16);
        d.product = ReadLine(device + QStringLiteral("/id/product")).toUInt(nullptr, 16);
        d.pointer = MovesPointer(device);
        d.touchpad = false;
        devices.append(d);
    }
    return devices;
}

} // namespace
} // namespace halvorn

int main(int argc, char** argv) {
    using namespace halvorn;
    QCoreApplication app(argc, argv);
    const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    if (address.isEmpty()) {
        std::fprintf(stderr, "halvorn-kwin-input-devices: no DBUS_SESSION_BUS_ADDRESS\n");
        return 1;
    }
    const QList<FakeKWinDeviceSpec> devices = InputDevices();
    FakeKWin kwin(address, devices);
    if (!kwin.Up()) {
        std::fprintf(stderr, "halvorn-kwin-input-devices: cannot own org.kde.KWin on %s\n",
                     qPrintable(address));
        return 1;
    }
    for (const FakeKWinDeviceSpec& d : devices)
        std::printf("%s %04x:%04x %s%s\n", qPrintable(d.sysName), d.vendor, d.product,
                    d.pointer ? "pointer " : "", qPrintable(d.name));
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
