#pragma once
// The HID device controller: finds HID devices, follows plug and unplug,
// reserves one device for reading and writing, and hands its input reports to
// the owner. Everything happens on the thread of the event loop that created
// the controller; no callback is ever raised from another thread.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace halvorn {

// Top-level capabilities of a HID device as its report descriptor declares
// them. Report byte lengths include the report ID byte.
struct HidCaps {
    uint16_t usagePage = 0;
    uint16_t usage = 0;
    int inputReportByteLength = 0;
    int outputReportByteLength = 0;
};

enum class HidReportType { Input = 0, Output = 1 };

class HidDevice {
public:
    virtual ~HidDevice() = default;

    // False once the device has gone away; the object itself stays valid
    // until the controller forgets it (after the unplug event and CheckIn).
    virtual bool IsPluggedIn() const = 0;
    virtual bool IsCheckedOut() const = 0;
    virtual uint16_t VendorId() const = 0;
    virtual uint16_t ProductId() const = 0;
    virtual HidCaps Caps() const = 0;
    // The report IDs of the value capabilities of one report type, one entry
    // per value item (at most 512). False when the query failed, which callers
    // treat as no records.
    virtual bool ValueCapReportIds(HidReportType type, std::vector<uint8_t>& reportIds) const = 0;
    // Writes one output report, report ID first. False when the device is not
    // claimed or the write failed.
    virtual bool Write(const QByteArray& report) = 0;
    // Where the device lives (a /dev/hidraw node, or a name for a simulated one).
    virtual QString Path() const = 0;
    // Why the device cannot be opened, when a check-out of it failed
    // (permissions, busy); empty otherwise.
    virtual QString OpenError() const { return {}; }
    // Tries to open the device read-write and closes it again, without
    // checking it out; returns why it cannot be opened (also kept as
    // OpenError()), empty when it can or when it is claimed already.
    virtual QString ProbeOpen() { return {}; }
    // The product name the device reports, when it reports one.
    virtual QString Name() const { return {}; }
    // Why the device's report descriptor could not be read or was rejected
    // (its capabilities are then all 0); empty when it was understood.
    virtual QString DescriptorError() const { return {}; }

    // Raised with each input report, report ID first, while claimed.
    std::function<void(HidDevice&, const QByteArray& report)> OnDeviceData;
};

class HidController {
public:
    using DeviceCallback = std::function<bool(HidDevice&)>;

    virtual ~HidController() = default;

    // Calls OnEnumerate for every HID device present, in the controller's
    // order, and stops as soon as it returns false.
    virtual void Enumerate() = 0;
    // Reserves (opens read-write) the first present, plugged-in, not yet
    // claimed device for which accept returns true; nullptr when none does.
    virtual HidDevice* ClaimFirst(const DeviceCallback& accept) = 0;
    // Releases a claimed device; input reports stop.
    virtual void Release(HidDevice* device) = 0;
    // How long arrival waits before the device is used, in milliseconds.
    virtual int ArrivalSettleTime() const = 0;

    DeviceCallback OnEnumerate;
    std::function<void(HidDevice&)> OnArrival;
    // Raised when a device goes away; the device then reports not plugged in.
    std::function<void(HidDevice&)> OnDeviceUnplug;
};

// The program's controller for the HID devices of this system (hidraw nodes
// through udev). Needs a running Qt event dispatcher on the calling thread.
// HALVORN_HIDRAW_ROOT=DIR makes it read the fake tree DIR/sys, DIR/dev laid
// out as platform/linux/HidrawSource.h describes; otherwise, with
// HALVORN_NO_DEVICE set (as every test has it), it sees no device at all.
std::unique_ptr<HidController> CreateHidController();

} // namespace halvorn
