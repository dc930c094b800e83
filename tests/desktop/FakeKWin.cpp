#include "desktop/FakeKWin.h"

#include <QDeadlineTimer>
#include <QMutexLocker>
#include <QVariant>

namespace halvorn {

// Stores the value and appends "sysName property=value" under the shared lock, e.g. "event5
// scrollFactor=1.5".
template <typename T>
void FakeKWinDevice::Record(const char* property, T value, T& field) {
    QMutexLocker lock(mutex);
    field = value;
    log->append(QStringLiteral("%1 %2=%3")
                    .arg(sysName, QLatin1String(property), QVariant(value).toString()));
}

void FakeKWinDevice::SetPointerAcceleration(double v) {
    Record("pointerAcceleration", v, speed);
}
void FakeKWinDevice::SetFlat(bool v) {
    Record("pointerAccelerationProfileFlat", v, flat);
}
void FakeKWinDevice::SetAdaptive(bool v) {
    Record("pointerAccelerationProfileAdaptive", v, adaptive);
}
void FakeKWinDevice::SetScrollFactor(double v) {
    // A positive slowScrollMs sleeps before recording, so only scroll-factor writes can be made
    // slow.
    if (slowScrollMs > 0)
        QThread::msleep(ulong(slowScrollMs));
    Record("scrollFactor", v, scrollFactor);
}

QStringList FakeKWinManager::DevicesSysNames() const {
    // Read on every call, so SetDelay takes effect on the next query; zero means no sleep.
    if (const int ms = delayMs.load())
        QThread::msleep(ulong(ms));
    return names;
}

FakeKWin::FakeKWin(QString busAddress, QList<FakeKWinDeviceSpec> devices)
    : address_(std::move(busAddress))
    , specs_(std::move(devices)) {}

FakeKWin::~FakeKWin() {
    quit();
    wait();
}

bool FakeKWin::Up() {
    start();
    QDeadlineTimer deadline(5000);
    // Polls every 5 ms; gives false if run() failed or 5 s passed first.
    while (!up_ && !failed_ && !deadline.hasExpired())
        QThread::msleep(5);
    return up_;
}

QStringList FakeKWin::Writes() const {
    QMutexLocker lock(&mutex_);
    return log_;
}

QVariant FakeKWin::Property(const QString& sysName, const char* property) const {
    QMutexLocker lock(&mutex_);
    for (const FakeKWinDevice* d : devices_) {
        if (d->sysName == sysName)
            return d->property(property);
    }
    return {};
}

void FakeKWin::SetDelay(int ms) {
    // manager_ is only set inside run(), so this needs Up() to have returned true.
    manager_->delayMs = ms;
}

void FakeKWin::run() {
    {
        // The inner scope drops this handle before disconnectFromBus below.
        QDBusConnection bus = QDBusConnection::connectToBus(address_, QStringLiteral("fake-kwin"));
        manager_ = new FakeKWinManager;
        for (const FakeKWinDeviceSpec& s : specs_) {
            auto* d = s.fixedScroll ? new FakeKWinFixedScrollDevice : new FakeKWinDevice;
            d->sysName = s.sysName;
            d->name = s.name;
            d->vendor = s.vendor;
            d->product = s.product;
            d->pointer = s.pointer;
            d->touchpad = s.touchpad;
            d->slowScrollMs = s.slowScrollMs;
            d->log = &log_;
            d->mutex = &mutex_;
            devices_.append(d);
            manager_->names.append(s.sysName);
            bus.registerObject(QStringLiteral("/org/kde/KWin/InputDevice/") + s.sysName, d,
                               QDBusConnection::ExportAllProperties);
        }
        bus.registerObject(QStringLiteral("/org/kde/KWin/InputDevice"), manager_,
                           QDBusConnection::ExportAllProperties);
        // Objects are registered before the service name is taken.
        if (!bus.isConnected() || !bus.registerService(QStringLiteral("org.kde.KWin"))) {
            failed_ = true;
            return;
        }
        up_ = true;
        // Blocks until quit() from the destructor.
        exec();
        bus.unregisterService(QStringLiteral("org.kde.KWin"));
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-kwin"));
    qDeleteAll(devices_);
    delete manager_;
}

} // namespace halvorn
