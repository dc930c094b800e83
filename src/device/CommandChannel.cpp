#include "device/CommandChannel.h"

#include <algorithm>

namespace halvorn {

namespace {
// The report buffer is larger than any receiver's output report; only the
// first output-report-length bytes are written.
constexpr int kReportBufferSize = 128;
} // namespace

QString DeviceCommand::Describe() const {
    QString s = QStringLiteral("0x%1 (").arg(bytes[0], 2, 16, QLatin1Char('0'));
    for (size_t i = 1; i < bytes.size(); ++i) {
        if (i > 1)
            s += QLatin1Char(' ');
        s += QStringLiteral("%1").arg(bytes[i], 2, 16, QLatin1Char('0'));
    }
    return s + QLatin1Char(')');
}

CommandChannel::CommandChannel(ReceiverLink& link, const DeviceGate& gate)
    : link_(link)
    , gate_(gate) {
    ackTimer_.setSingleShot(true);
    // The pause is part of every command's cost: it must not stretch.
    ackTimer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ackTimer_, &QTimer::timeout, [] { WakeWaits(); });
}

bool CommandChannel::SendCommand(const DeviceCommand& command) {
    const bool ok = Send(command);
    if (OnCommandDone)
        OnCommandDone(command, ok);
    return ok;
}

bool CommandChannel::Send(const DeviceCommand& command) {
    if (!link_.Ready())
        return false;
    lastCommand_ = command;
    QByteArray report(kReportBufferSize, '\0');
    report[0] = static_cast<char>(ReceiverLink::kReportId);
    for (size_t i = 0; i < command.bytes.size(); ++i)
        report[static_cast<int>(i) + 1] = static_cast<char>(command.bytes[i]);
    HidDevice* receiver = link_.Receiver();
    const int length = std::clamp(receiver->Caps().outputReportByteLength, 1, kReportBufferSize);

    ackTimer_.stop();
    ackTimer_.start(ackTimeoutMs);
    ackPending_ = true;
    sending_ = true;
    if (!receiver->Write(report.left(length))) {
        ackTimer_.stop();
        sending_ = false;
        return false;
    }
    // The echo must come from the receiver the command went to: an unplug
    // followed by the attachment of another receiver ends the wait too.
    const uint64_t generation = link_.Generation();
    WaitUntil([&] {
        return !ackPending_ || !ackTimer_.isActive() || gate_.Terminating() || !link_.Ready() ||
               link_.Generation() != generation;
    });
    if (ackPending_) {
        ackTimer_.stop();
        sending_ = false;
        return false;
    }
    if (command.NeedsPause() && !gate_.Terminating()) {
        ackTimer_.stop();
        ackTimer_.start(pauseMs);
        RunWhileWaiting();
        WaitUntil([&] { return !ackTimer_.isActive() || gate_.Terminating(); });
    } else {
        RunWhileWaiting();
    }
    sending_ = false;
    return true;
}

void CommandChannel::RunWhileWaiting() {
    if (!whileWaiting_)
        return;
    const std::function<void()> work = std::move(whileWaiting_);
    whileWaiting_ = {};
    work();
}

void CommandChannel::Acknowledge(uint8_t code) {
    if (ackPending_ && code == lastCommand_.Code()) {
        ackPending_ = false;
        WakeWaits();
    }
}

} // namespace halvorn
