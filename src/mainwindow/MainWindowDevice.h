#pragma once
// The receiver side of the main window: the device link over the program's
// HID controller, or over an empty one when the program has none (then no
// receiver is ever attached and the window stays hidden), and the apply step
// over it.

#include "apply/ProfileApply.h"
#include "device/DeviceLink.h"

#include <QString>

#include <memory>

namespace halvorn {

class HidController;
class PointerSettings;
class ProfileStore;

class MainWindowDevice {
public:
    MainWindowDevice(HidController* hid, PointerSettings* pointer, ProfileStore& store,
                     const QString& home);
    ~MainWindowDevice();
    MainWindowDevice(const MainWindowDevice&) = delete;
    MainWindowDevice& operator=(const MainWindowDevice&) = delete;

    DeviceLink& Link() { return *link_; }
    DeviceEvents& Events() { return link_->events; }
    DeviceGate& Gate() { return link_->gate; }
    ProfileApply& Applier() { return *apply_; }

    // Looks for a receiver that is already present.
    void Start() { link_->Start(); }
    bool Attached() const { return link_->ReceiverReady(); }

    // Makes the shown profile current, applies its pointer settings, saves
    // all five profiles and uploads the shown one (ProfileApply).
    ApplyResult ApplyProfile() { return apply_->ApplyProfile(); }

    BatteryState& Battery() { return link_->battery; }

private:
    std::unique_ptr<HidController> emptyController_;
    std::unique_ptr<DeviceLink> link_;
    std::unique_ptr<ProfileApply> apply_;
};

} // namespace halvorn
