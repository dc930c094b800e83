#pragma once
// A stand-in for KWin's input devices on the test's private session bus: the
// manager object with the device names and one object per device, with the
// properties KWin's own settings module reads and writes. It records every
// property write. It runs on a thread of its own, because the store under
// test waits for D-Bus answers without running the event loop.

#include <QDBusConnection>
#include <QMutex>
#include <QObject>
#include <QStringList>
#include <QThread>

#include <atomic>

namespace halvorn {

class FakeKWinDevice : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.KWin.InputDevice")
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString sysName MEMBER sysName)
    Q_PROPERTY(quint32 vendor MEMBER vendor)
    Q_PROPERTY(quint32 product MEMBER product)
    Q_PROPERTY(bool pointer MEMBER pointer)
    Q_PROPERTY(bool touchpad MEMBER touchpad)
    Q_PROPERTY(double pointerAcceleration READ PointerAcceleration WRITE SetPointerAcceleration)
    Q_PROPERTY(bool pointerAccelerationProfileFlat READ Flat WRITE SetFlat)
    Q_PROPERTY(bool pointerAccelerationProfileAdaptive READ Adaptive WRITE SetAdaptive)
    Q_PROPERTY(double scrollFactor READ ScrollFactor WRITE SetScrollFactor)

public:
    QString name;
    QString sysName;
    quint32 vendor = 0;
    quint32 product = 0;
    bool pointer = true;
    bool touchpad = false;
    double speed = 0;
    bool flat = false;
    bool adaptive = true;
    double scrollFactor = 1;
    // A write of the scroll factor is answered only after this long.
    int slowScrollMs = 0;
    QStringList* log = nullptr;
    QMutex* mutex = nullptr;

    double PointerAcceleration() const { return speed; }
    bool Flat() const { return flat; }
    bool Adaptive() const { return adaptive; }
    double ScrollFactor() const { return scrollFactor; }
    void SetPointerAcceleration(double v);
    void SetFlat(bool v);
    void SetAdaptive(bool v);
    void SetScrollFactor(double v);

private:
    template <typename T>
    void Record(const char* property, T value, T& field);
};

// A device whose scroll factor cannot be written: KWin answers such a write
// with an error, as it does for a device that went away.
class FakeKWinFixedScrollDevice : public FakeKWinDevice {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.KWin.InputDevice")
    Q_PROPERTY(double scrollFactor READ ScrollFactor)
};

class FakeKWinManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.KWin.InputDeviceManager")
    Q_PROPERTY(QStringList devicesSysNames READ DevicesSysNames)

public:
    QStringList names;
    std::atomic<int> delayMs{0};
    QStringList DevicesSysNames() const;
};

struct FakeKWinDeviceSpec {
    QString sysName;
    QString name;
    quint32 vendor;
    quint32 product;
    bool pointer;
    bool touchpad;
    bool fixedScroll = false;
    int slowScrollMs = 0;
};

class FakeKWin : public QThread {
public:
    FakeKWin(QString busAddress, QList<FakeKWinDeviceSpec> devices);
    ~FakeKWin() override;

    // Starts the thread and waits until the service name is taken.
    bool Up();
    QStringList Writes() const;
    // The value a device's property holds now, read on the fake's thread.
    QVariant Property(const QString& sysName, const char* property) const;
    // The device list answers only after this long (a KWin that hangs).
    void SetDelay(int ms);

protected:
    void run() override;

private:
    QString address_;
    QList<FakeKWinDeviceSpec> specs_;
    mutable QMutex mutex_;
    QStringList log_;
    QList<FakeKWinDevice*> devices_;
    FakeKWinManager* manager_ = nullptr;
    std::atomic<bool> up_{false};
    std::atomic<bool> failed_{false};
};

} // namespace halvorn
