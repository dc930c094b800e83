#pragma once
// Which HID device is the mouse's receiver, and attaching to it: at start-up,
// when it is plugged in, and again after the attached one goes away. At most
// one receiver is attached at a time.

#include "device/DeviceEvents.h"
#include "platform/HidController.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace halvorn {

class ReceiverLink {
public:
    static constexpr uint16_t kUsagePage = 0xF1F2;
    static constexpr uint16_t kUsage = 0xF1F2;
    static constexpr int kInputReportLength = 6;
    static constexpr int kOutputReportLength = 7;
    static constexpr uint8_t kReportId = 5;

    ReceiverLink(HidController& controller, const DeviceGate& gate, DeviceEvents& events,
                 uint16_t vid, uint16_t pid);
    ~ReceiverLink();
    ReceiverLink(const ReceiverLink&) = delete;
    ReceiverLink& operator=(const ReceiverLink&) = delete;

    // The recognition rule: plugged in, the configured IDs, the vendor
    // collection with 6-byte input and 7-byte output reports, and report ID 5
    // among both the input and the output value capabilities.
    bool IsReceiver(HidDevice& device) const;
    // The first recognition test a device fails, in words; empty when it passes.
    static QString FirstFailedTest(HidDevice& device, uint16_t vid, uint16_t pid);

    // A device is attached, still plugged in and claimed by us.
    bool Ready() const;
    HidDevice* Receiver() const { return receiver_; }
    // Changes with every attach and detach, so a wait can tell that the
    // receiver it wrote to went away even when another one took its place.
    uint64_t Generation() const { return generation_; }
    HidController& Controller() { return controller_; }

    void HidCtrlArrival(HidDevice& device);
    bool HidCtrlEnumerate(HidDevice& device);
    void HidCtrlDeviceUnplug(HidDevice& device);
    // Enumerates when no receiver is ready (start-up).
    void EnumerateIfNone();
    // Why no receiver is attached although one is present: the open error
    // of the first device that passes the recognition tests but could not be
    // claimed (permissions, busy). Empty when none is present, or when one is
    // attached.
    QString UnopenedReceiverError();

    // Raised when a receiver has been attached, before the arrival waits
    // (resend and battery state are reset there).
    std::function<void()> OnAttached;
    // Raised when the attached receiver has gone, after it was released.
    std::function<void()> OnDetached;
    // Every input report of the attached receiver.
    std::function<void(HidDevice&, const QByteArray&)> OnReport;

private:
    HidController& controller_;
    const DeviceGate& gate_;
    DeviceEvents& events_;
    uint16_t vid_;
    uint16_t pid_;
    HidDevice* receiver_ = nullptr;
    uint64_t generation_ = 0;
};

} // namespace halvorn
