#include "device/DeviceLink.h"

namespace halvorn {

DeviceLink::DeviceLink(HidController& controller, ProfileStore& store, const QString& home,
                       const AppSettings& settings)
    : receiver(controller, hooks, settings.vendorId, settings.productId)
    , channel(receiver, hooks)
    , battery(settings.battery.lowLevel, settings.battery.fullLevel, settings.batteryValidMin,
              settings.batteryValidMax)
    , upload(channel, receiver, store, hooks, home)
    , input(receiver, channel, upload, battery, store, hooks, home) {
    receiver.OnAttached = [this] {
        upload.ResetResend();
        battery.StopCharging();
        battery.ResetReading();
    };
    receiver.OnDetached = [this] {
        upload.ResetResend();
        // The reading is kept: the picture falls back to it.
        battery.StopCharging();
    };
    receiver.OnReport = [this](HidDevice& d, const QByteArray& r) {
        input.HidCtrlDeviceData(d, r);
    };
    battery.OnChanged = [this] {
        if (hooks.ShowBattery)
            hooks.ShowBattery();
    };
}

} // namespace halvorn
