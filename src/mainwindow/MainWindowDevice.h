#pragma once
// The receiver side of the main window: the device link's parts put together
// with the window's hooks. Kept apart from the window so that the window only
// asks "is a receiver attached", "apply this profile" and "what does the
// battery show".

#include "device/DeviceHooks.h"

#include <QString>

#include <functional>
#include <memory>

namespace halvorn {

class HidController;
class PointerSettings;
class ProfileStore;
class ReceiverLink;
class CommandChannel;
class BatteryState;

class MainWindowDevice {
public:
    // hid may be null: the window then never sees a receiver.
    MainWindowDevice(HidController* hid, PointerSettings* pointer, ProfileStore& store,
                     QString home);
    ~MainWindowDevice();
    MainWindowDevice(const MainWindowDevice&) = delete;
    MainWindowDevice& operator=(const MainWindowDevice&) = delete;

    // Filled by the window before Start().
    DeviceHooks hooks;

    void SetShowOnFirstArrival(bool show);
    // Looks for a receiver that is already present.
    void Start();
    bool Attached() const;

    // Makes the shown profile current, applies its pointer settings, saves
    // all five profiles and uploads the shown one; the hooks lock the user
    // interface meanwhile.
    void ApplyProfile();

    BatteryState& Battery() { return *battery_; }

private:
    HidController* hid_;
    PointerSettings* pointer_;
    ProfileStore& store_;
    QString home_;
    std::unique_ptr<ReceiverLink> link_;
    std::unique_ptr<CommandChannel> channel_;
    std::unique_ptr<BatteryState> battery_;
};

} // namespace halvorn
