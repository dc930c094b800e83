#pragma once
// The whole device link in one place: the receiver attachment, the command
// channel, the profile upload, the input reports and the battery state, wired
// together over one HID controller. It reports what happens through `events`;
// the program, the command-line tool and the tests listen to them.

#include "device/BatteryState.h"
#include "device/CommandChannel.h"
#include "device/DeviceEvents.h"
#include "device/InputReports.h"
#include "device/ProfileUpload.h"
#include "device/ReceiverLink.h"
#include "profiles/ProfileStore.h"
#include "settings/Settings.h"

namespace halvorn {

class DeviceLink {
public:
    // home: the writable folder (currentDpi.ini). settings: the receiver's
    // IDs, the battery levels and the DPI indicator choice; kept by
    // reference and read when needed.
    DeviceLink(HidController& controller, ProfileStore& store, const QString& home,
               const AppSettings& settings);
    DeviceLink(const DeviceLink&) = delete;
    DeviceLink& operator=(const DeviceLink&) = delete;

    // Looks for a receiver that is already present (start-up).
    void Start() { receiver.EnumerateIfNone(); }
    bool ReceiverReady() const { return receiver.Ready(); }

    DeviceGate gate; // first: everything below refers to it
    DeviceEvents events;
    ReceiverLink receiver;
    CommandChannel channel;
    BatteryState battery;
    ProfileUpload upload;
    InputReports input;
};

} // namespace halvorn
