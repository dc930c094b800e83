#pragma once
// The HID controller on Linux hidraw nodes. A node whose report descriptor
// declares several top-level collections is presented as one HidDevice per
// collection, each with that collection's capabilities, as HID stacks do that
// give every top-level collection a device of its own: a receiver whose
// vendor collection shares its USB interface with a keyboard is still found by
// its collection's report layout. Input reports reach a device only when their
// report ID belongs to its collection.
//
// Plug and unplug come from the source's monitor descriptor through a
// QSocketNotifier, input reports through a QSocketNotifier on each open node:
// no thread, no polling timer.

#include "platform/HidController.h"
#include "platform/HidReportDescriptor.h"
#include "platform/linux/HidrawSource.h"

#include <QString>

#include <memory>
#include <vector>

class QSocketNotifier;

namespace halvorn {

class LinuxHidDevice;

// Text for an open() failure of a device node, with the remedy when there is
// one (permissions: the udev rule).
QString HidOpenErrorText(int error, const QString& devNode);

class LinuxHidController final : public HidController {
public:
    // How long arrival waits before the receiver is used. udev announces a
    // node only once its permissions are set, and nothing is sent on arrival,
    // so the wait only gives the receiver's firmware a moment after USB
    // enumeration; 50 ms is far below what a user notices.
    static constexpr int kArrivalSettleTime = 50;

    explicit LinuxHidController(std::unique_ptr<HidrawSource> source);
    ~LinuxHidController() override;
    LinuxHidController(const LinuxHidController&) = delete;
    LinuxHidController& operator=(const LinuxHidController&) = delete;

    void Enumerate() override;
    HidDevice* ClaimFirst(const DeviceCallback& accept) override;
    void Release(HidDevice* device) override;
    int ArrivalSettleTime() const override { return kArrivalSettleTime; }

    // Looks again at the nodes present: raises OnArrival for each device that
    // came and OnDeviceUnplug for each that went. The monitor calls it; tests
    // call it after changing a fake tree.
    void Rescan();

private:
    void AddNode(const HidrawNode& node, std::vector<std::shared_ptr<LinuxHidDevice>>& added);
    // Marks every device of a node unplugged, raises OnDeviceUnplug for each,
    // and forgets those not claimed.
    void NodeGone(const QString& sysPath);
    void Forget(const LinuxHidDevice* device);

    std::unique_ptr<HidrawSource> source_;
    QSocketNotifier* monitor_ = nullptr;
    std::vector<std::shared_ptr<LinuxHidDevice>> devices_;
};

} // namespace halvorn
