/*
 * Recognises the mouse's receiver among HID devices, claims it and follows it through the
 * controller's arrival, enumeration and unplug callbacks. Arrival claims a matching device, moves
 * the generation on, routes its reports to OnReport and raises OnAttached. It then waits out the
 * controller's settle time in a nested loop before emitting ReceiverAttached. Unplug releases the
 * device, moves the generation on, wakes waits and enumerates again so that another present
 * receiver can attach.
 */
#include "device/ReceiverLink.h"

#include <QTimer>

#include <algorithm>

namespace halvorn {

namespace {
bool HasReportId(const HidDevice& device, HidReportType type, uint8_t id) {
    std::vector<uint8_t> ids;
    // A failed query counts as no records.
    if (!device.ValueCapReportIds(type, ids))
        return false;
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}
} // namespace

ReceiverLink::ReceiverLink(HidController& controller, const DeviceGate& gate, DeviceEvents& events,
                           uint16_t vid, uint16_t pid)
    : controller_(controller)
    , gate_(gate)
    , events_(events)
    , vid_(vid)
    , pid_(pid) {
    // These three handlers capture this, so the destructor clears them before the object goes
    // away.
    controller_.OnArrival = [this](HidDevice& d) {
        HidCtrlArrival(d);
    };
    controller_.OnEnumerate = [this](HidDevice& d) {
        return HidCtrlEnumerate(d);
    };
    controller_.OnDeviceUnplug = [this](HidDevice& d) {
        HidCtrlDeviceUnplug(d);
    };
}

ReceiverLink::~ReceiverLink() {
    controller_.OnArrival = nullptr;
    controller_.OnEnumerate = nullptr;
    controller_.OnDeviceUnplug = nullptr;
    // The report handler also captures this, so it is cleared before the device is handed back to
    // the controller.
    if (receiver_) {
        receiver_->OnDeviceData = nullptr;
        controller_.Release(receiver_);
    }
}

// The tests run in order and stop at the first failure: a device with wrong IDs reports only that,
// even if its usage is wrong too.
QString ReceiverLink::FirstFailedTest(HidDevice& device, uint16_t vid, uint16_t pid) {
    if (!device.IsPluggedIn())
        return QStringLiteral("not plugged in");
    if (device.VendorId() != vid || device.ProductId() != pid)
        return QStringLiteral("vendor/product ID is not %1:%2")
            .arg(vid, 4, 16, QLatin1Char('0'))
            .arg(pid, 4, 16, QLatin1Char('0'));
    // A descriptor that could not be read or understood leaves the caps at
    // zero; its own reason says more than the usage test would.
    if (!device.DescriptorError().isEmpty())
        return device.DescriptorError();
    const HidCaps caps = device.Caps();
    if (caps.usagePage != kUsagePage || caps.usage != kUsage)
        return QStringLiteral("usage page/usage is not f1f2:f1f2");
    if (caps.inputReportByteLength != kInputReportLength)
        return QStringLiteral("input report length is %1, not %2")
            .arg(caps.inputReportByteLength)
            .arg(kInputReportLength);
    if (caps.outputReportByteLength != kOutputReportLength)
        return QStringLiteral("output report length is %1, not %2")
            .arg(caps.outputReportByteLength)
            .arg(kOutputReportLength);
    if (!HasReportId(device, HidReportType::Input, kReportId))
        return QStringLiteral("no input report with ID 5");
    if (!HasReportId(device, HidReportType::Output, kReportId))
        return QStringLiteral("no output report with ID 5");
    return {};
}

bool ReceiverLink::IsReceiver(HidDevice& device) const {
    return FirstFailedTest(device, vid_, pid_).isEmpty();
}

// All three must hold: a pointer, the device still plugged in and the claim still ours.
bool ReceiverLink::Ready() const {
    return receiver_ && receiver_->IsPluggedIn() && receiver_->IsCheckedOut();
}

void ReceiverLink::HidCtrlArrival(HidDevice& device) {
    // While a receiver is ready, a second matching device is ignored.
    if (!gate_.Ready() || gate_.Terminating() || Ready())
        return;
    if (device.VendorId() != vid_ || device.ProductId() != pid_ || !IsReceiver(device))
        return;
    // ClaimFirst may return another matching device than the one that arrived; whichever it
    // returns becomes the receiver.
    HidDevice* checkedOut = controller_.ClaimFirst([this](HidDevice& d) { return IsReceiver(d); });
    if (!checkedOut)
        return;
    receiver_ = checkedOut;
    ++generation_;
    // Reports from any device other than the current receiver are dropped.
    receiver_->OnDeviceData = [this](HidDevice& d, const QByteArray& report) {
        if (&d == receiver_ && OnReport)
            OnReport(d, report);
    };
    // If the claimed device is not plugged in and checked out, it stays stored but neither
    // OnAttached nor the signal is raised.
    if (!Ready())
        return;
    if (OnAttached)
        OnAttached();

    // Give the receiver its settling time; the wait keeps events flowing, so
    // the receiver may go away meanwhile.
    const uint64_t generation = generation_;
    if (const int sleep = controller_.ArrivalSettleTime(); sleep > 0) {
        QTimer sleepTimer;
        sleepTimer.setSingleShot(true);
        sleepTimer.setTimerType(Qt::PreciseTimer);
        // The timeout only wakes the waits; the condition then sees the timer stopped. With a 500
        // ms settle time and an unplug at 200 ms, the unplug moves the generation on and wakes the
        // wait. The arrival then returns without ReceiverAttached.
        QObject::connect(&sleepTimer, &QTimer::timeout, [] { WakeWaits(); });
        sleepTimer.start(sleep);
        WaitUntil([&] {
            return !sleepTimer.isActive() || generation_ != generation || gate_.Terminating();
        });
        if (generation_ != generation || !Ready() || gate_.Terminating())
            return;
    }
    Q_EMIT events_.ReceiverAttached();
}

bool ReceiverLink::HidCtrlEnumerate(HidDevice& device) {
    if (!gate_.Ready() || gate_.Terminating())
        return false;
    if (IsReceiver(device)) {
        // False once a receiver is attached; true for every other device, including a matching one
        // that could not be claimed.
        HidCtrlArrival(device);
        if (Ready())
            return false;
    }
    return true;
}

void ReceiverLink::HidCtrlDeviceUnplug(HidDevice& device) {
    if (!gate_.Ready() || gate_.Terminating() || &device != receiver_)
        return;
    // The pointer is cleared first, so Ready() is already false inside OnDetached and in the
    // ReceiverLost listeners.
    HidDevice* gone = receiver_;
    receiver_ = nullptr;
    ++generation_;
    gone->OnDeviceData = nullptr;
    controller_.Release(gone);
    if (OnDetached)
        OnDetached();
    // A command waiting for this receiver's echo ends now.
    WakeWaits();
    Q_EMIT events_.ReceiverLost();
    // Enumerates only after the listeners have returned.
    controller_.Enumerate();
}

QString ReceiverLink::UnopenedReceiverError() {
    if (Ready())
        return {};
    QString error;
    // The controller has one enumeration handler: borrow it for the walk.
    HidController::DeviceCallback own = std::move(controller_.OnEnumerate);
    controller_.OnEnumerate = [&](HidDevice& d) {
        // Claimed or non-matching devices are passed with true. The first unclaimed receiver fills
        // error from OpenError, or else from ProbeOpen, and answers false once error is non-empty.
        if (d.IsCheckedOut() || !IsReceiver(d))
            return true;
        error = d.OpenError();
        if (error.isEmpty())
            error = d.ProbeOpen();
        return error.isEmpty();
    };
    controller_.Enumerate();
    controller_.OnEnumerate = std::move(own);
    return error;
}

void ReceiverLink::EnumerateIfNone() {
    if (!Ready())
        controller_.Enumerate();
}

} // namespace halvorn
