#pragma once
// The whole device link in one place: the receiver attachment, the command
// channel, the profile upload, the input reports and the battery state, wired
// together over one HID controller. The main window owns one and fills its
// hooks; the command-line tool and the tests use it the same way.

#include "device/BatteryState.h"
#include "device/CommandChannel.h"
#include "device/DeviceHooks.h"
#include "device/InputReports.h"
#include "device/ProfileUpload.h"
#include "device/ReceiverLink.h"
#include "profiles/ProfileStore.h"
#include "settings/Settings.h"

namespace halvorn {

class DeviceLink {
public:
    // home: the writable folder (config.ini, currentDpi.ini, the profiles).
    DeviceLink(HidController& controller, ProfileStore& store, const QString& home,
               const AppSettings& settings = Settings());
    DeviceLink(const DeviceLink&) = delete;
    DeviceLink& operator=(const DeviceLink&) = delete;

    // Looks for a receiver that is already present (start-up).
    void Start() { receiver.EnumerateIfNone(); }
    bool ReceiverReady() const { return receiver.Ready(); }
    ApplyResult ApplyProfile() { return upload.ApplyProfile(); }

    DeviceHooks hooks; // first: everything below refers to it
    ReceiverLink receiver;
    CommandChannel channel;
    BatteryState battery;
    ProfileUpload upload;
    InputReports input;
};

} // namespace halvorn
