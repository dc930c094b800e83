#include "mainwindow/MainWindowDevice.h"

#include "device/BatteryState.h"
#include "device/CommandChannel.h"
#include "device/ReceiverLink.h"
#include "profiles/ProfileFiles.h"
#include "profiles/ProfileStore.h"
#include "settings/Settings.h"

namespace halvorn {

MainWindowDevice::MainWindowDevice(HidController* hid, PointerSettings* pointer,
                                   ProfileStore& store, QString home)
    : hid_(hid)
    , pointer_(pointer)
    , store_(store)
    , home_(std::move(home)) {
    const AppSettings& settings = Settings();
    battery_ = std::make_unique<BatteryState>(settings.battery.lowLevel, settings.battery.fullLevel,
                                              settings.batteryValidMin, settings.batteryValidMax);
    battery_->OnChanged = [this] {
        if (hooks.ShowBattery)
            hooks.ShowBattery();
    };
    if (hid_) {
        link_ = std::make_unique<ReceiverLink>(*hid_, hooks, settings.vendorId, settings.productId);
        channel_ = std::make_unique<CommandChannel>(*link_, hooks);
        link_->OnAttached = [this] {
            battery_->StopCharging(), battery_->ResetReading();
        };
        link_->OnDetached = [this] {
            battery_->StopCharging();
        };
    }
}

MainWindowDevice::~MainWindowDevice() = default;

void MainWindowDevice::SetShowOnFirstArrival(bool show) {
    if (link_)
        link_->showOnFirstArrival = show;
}

void MainWindowDevice::Start() {
    if (link_)
        link_->EnumerateIfNone();
}

bool MainWindowDevice::Attached() const {
    return link_ && link_->Ready();
}

void MainWindowDevice::ApplyProfile() {
    ProfileStore::BusyScope busy(store_);
    if (hooks.LockUserInterface)
        hooks.LockUserInterface(true);
    MakeCurrent(store_, -1, home_);
    SaveProfiles(store_, home_, -1);
    if (hooks.LockUserInterface)
        hooks.LockUserInterface(false);
}

} // namespace halvorn
