/*
 * Builds the device link's parts in member order and wires them together: the receiver's attach,
 * detach and report callbacks go to the upload, battery and input parts, and the battery's change
 * callback becomes the BatteryChanged signal.
 */
#include "device/DeviceLink.h"

namespace halvorn {

DeviceLink::DeviceLink(HidController& controller, ProfileStore& store, const QString& home,
                       const AppSettings& settings)
    : receiver(controller, gate, events, settings.vendorId, settings.productId)
    , channel(receiver, gate)
    , battery(settings.battery.lowLevel, settings.battery.fullLevel, settings.batteryValidMin,
              settings.batteryValidMax)
    , upload(channel, receiver, store, gate, settings)
    , input(receiver, channel, upload, battery, store, gate, events, home) {
    // A new receiver starts with no resend cycle, no charging animation and no battery reading.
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
        Q_EMIT events.BatteryChanged();
    };
}

} // namespace halvorn
