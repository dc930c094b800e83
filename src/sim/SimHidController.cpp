/*
 * Simulates HID receivers behind the program's HID interface. The controller owns every
 * SimHidDevice, hands them out through ClaimFirst and Release, and moves unplugged ones to gone_
 * so their pointers stay valid until Forget. Write logs an output report, passes it to the
 * device's SimMouse and schedules the replies on single-shot timers tied to the device. Deliver
 * then logs each reply and raises OnDeviceData, but only while the device is plugged in and
 * checked out. A device must therefore be claimed before it writes or reports.
 */
#include "sim/SimHidController.h"

#include <algorithm>

namespace halvorn {

SimDeviceDescription SimDeviceDescription::Receiver(uint16_t vid, uint16_t pid) {
    SimDeviceDescription d;
    d.vendorId = vid;
    d.productId = pid;
    d.caps = HidCaps{0xF1F2, 0xF1F2, SimMouse::kInputReportLength, SimMouse::kOutputReportLength};
    d.inputReportIds = {SimMouse::kReportId};
    d.outputReportIds = {SimMouse::kReportId};
    return d;
}

SimHidDevice::SimHidDevice(SimHidController& controller, SimDeviceDescription description)
    : controller_(controller)
    , description_(std::move(description)) {
    batteryTimer_.setTimerType(Qt::PreciseTimer);
    connect(&batteryTimer_, &QTimer::timeout, this, [this] { SendBatteryReport(); });
}

bool SimHidDevice::ValueCapReportIds(HidReportType type, std::vector<uint8_t>& reportIds) const {
    reportIds.clear();
    if (description_.valueCapsQueryFails)
        return false;
    reportIds =
        type == HidReportType::Input ? description_.inputReportIds : description_.outputReportIds;
    return true;
}

bool SimHidDevice::Write(const QByteArray& report) {
    // A report that is not exactly caps.outputReportByteLength bytes is refused before logging and
    // never reaches the mouse, so it takes no command number.
    if (!pluggedIn_ || !checkedOut_ || mouse_.faults.writeFails ||
        report.size() != description_.caps.outputReportByteLength)
        return false;
    controller_.Record(true, report);
    std::vector<SimReply> replies = mouse_.HandleOutputReport(report);
    const int latency = controller_.Latency();
    // CommandCount now includes this report. The pluggedIn_ check skips the unplug if the device
    // was already unplugged by other means while the timer waited.
    if (mouse_.UnplugsDuring(mouse_.CommandCount())) {
        QTimer::singleShot(latency, Qt::PreciseTimer, this, [this] {
            if (pluggedIn_)
                controller_.Unplug(this);
        });
    }
    // Replies due at the same time go out from one timer so that they keep
    // their order.
    std::vector<QByteArray> now;
    for (SimReply& r : replies) {
        if (r.extraDelayMs == 0)
            now.push_back(std::move(r.report));
        else
            QTimer::singleShot(latency + r.extraDelayMs, Qt::PreciseTimer, this,
                               [this, rep = r.report] { Deliver({rep}); });
    }
    if (!now.empty())
        QTimer::singleShot(latency, Qt::PreciseTimer, this, [this, now] { Deliver(now); });
    // The replies are only queued at this point, even with zero latency, so the handler sees the
    // mouse's new state before any reply arrives.
    if (controller_.OnOutputReport)
        controller_.OnOutputReport(*this);
    return true;
}

void SimHidDevice::SendInputReport(const QByteArray& report, int delayMs) {
    QTimer::singleShot(controller_.Latency() + delayMs, Qt::PreciseTimer, this,
                       [this, report] { Deliver({report}); });
}

void SimHidDevice::PressDpiButton(int direction) {
    SendInputReport(mouse_.PressDpiButton(direction));
}

void SimHidDevice::SendBatteryReport() {
    SendInputReport(mouse_.BatteryReport());
}

void SimHidDevice::Deliver(const std::vector<QByteArray>& reports) {
    for (const QByteArray& report : reports) {
        // A device that went away or was released delivers nothing more.
        if (!pluggedIn_ || !checkedOut_)
            return;
        controller_.Record(false, report);
        if (OnDeviceData)
            OnDeviceData(*this, report);
    }
}

void SimHidDevice::SetCheckedOut(bool checkedOut) {
    checkedOut_ = checkedOut;
    if (checkedOut && mouse_.faults.unplugAfterMs > 0) {
        QTimer::singleShot(mouse_.faults.unplugAfterMs, Qt::PreciseTimer, this, [this] {
            if (pluggedIn_)
                controller_.Unplug(this);
        });
    }
    const int interval = controller_.BatteryInterval();
    if (checkedOut && interval > 0) {
        batteryTimer_.start(interval);
        // The mouse tells its battery soon after the receiver is opened.
        SendInputReport(mouse_.BatteryReport(), std::min(interval, 100));
    } else {
        batteryTimer_.stop();
    }
}

SimHidController::SimHidController() = default;
SimHidController::~SimHidController() = default;

SimHidDevice* SimHidController::AddDevice(const SimDeviceDescription& description, bool announce) {
    devices_.push_back(std::make_unique<SimHidDevice>(*this, description));
    SimHidDevice* device = devices_.back().get();
    if (announce && OnArrival)
        OnArrival(*device);
    return device;
}

void SimHidController::Unplug(SimHidDevice* device) {
    auto it = std::find_if(devices_.begin(), devices_.end(),
                           [device](const auto& d) { return d.get() == device; });
    if (it == devices_.end())
        return;
    // Moved into gone_ before the erase so the object outlives its removal. The cleared pluggedIn_
    // then makes Write fail and makes Deliver drop replies still queued.
    gone_.push_back(std::move(*it));
    devices_.erase(it);
    device->pluggedIn_ = false;
    device->batteryTimer_.stop();
    if (OnDeviceUnplug)
        OnDeviceUnplug(*device);
}

void SimHidController::Forget(SimHidDevice* device) {
    auto it = std::find_if(gone_.begin(), gone_.end(),
                           [device](const auto& d) { return d.get() == device; });
    // A device still checked out is kept; after Release, another Forget deletes it.
    if (it != gone_.end() && !(*it)->IsCheckedOut())
        gone_.erase(it);
}

std::vector<SimHidDevice*> SimHidController::Devices() const {
    std::vector<SimHidDevice*> out;
    for (const auto& d : devices_)
        out.push_back(d.get());
    return out;
}

void SimHidController::Enumerate() {
    // The handler may attach, unplug or add devices: walk a snapshot.
    for (SimHidDevice* device : Devices()) {
        if (!OnEnumerate || !OnEnumerate(*device))
            return;
    }
}

HidDevice* SimHidController::ClaimFirst(const DeviceCallback& accept) {
    for (SimHidDevice* device : Devices()) {
        // Devices() is in plug order, so the earliest plugged, unclaimed device that accept takes
        // wins.
        if (device->IsPluggedIn() && !device->IsCheckedOut() && accept(*device)) {
            device->SetCheckedOut(true);
            return device;
        }
    }
    return nullptr;
}

void SimHidController::Release(HidDevice* device) {
    // gone_ is searched too, because a device unplugged while claimed stays checked out until
    // released, and only then can Forget delete it.
    for (const auto* list : {&devices_, &gone_}) {
        for (const auto& d : *list) {
            if (d.get() == device) {
                d->SetCheckedOut(false);
                return;
            }
        }
    }
}

bool SimHidController::SetLogFile(const QString& path) {
    logFile_.close();
    logFailed_ = false;
    logFile_.setFileName(path);
    return logFile_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text);
}

QString SimHidController::LogLine(bool out, const QByteArray& report) {
    return QString::fromLatin1(out ? "out " : "in ") + QString::fromLatin1(report.toHex(' '));
}

void SimHidController::Record(bool out, const QByteArray& report) {
    const QString line = LogLine(out, report);
    // At 4096 lines the oldest 1024 go before the append, leaving 3073, so the list is shifted
    // once per 1024 lines instead of on each one.
    if (log_.size() >= kKeptLogLines)
        log_.remove(0, kKeptLogLines / 4);
    log_.append(line);
    if (logFile_.isOpen()) {
        const QByteArray bytes = line.toLatin1() + '\n';
        // Flushing each line keeps the file complete up to a failure; logFailed_ stays set until
        // the next SetLogFile.
        if (logFile_.write(bytes) != bytes.size() || !logFile_.flush())
            logFailed_ = true;
    }
}

} // namespace halvorn
