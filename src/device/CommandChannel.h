#pragma once
// The single sender of device commands. Each command goes out in an output
// report and waits, processing events, for the input report that echoes its
// code; it gives up after the acknowledgement time-out. After the settings
// and button commands the mouse needs a short pause before the next one.

#include "device/DeviceCommand.h"
#include "device/DeviceEvents.h"
#include "device/ReceiverLink.h"

#include <QTimer>

#include <functional>

namespace halvorn {

class CommandChannel {
public:
    CommandChannel(ReceiverLink& link, const DeviceGate& gate);

    // True when the command was written completely and its echo came back
    // within the time-out. Not re-entrant: callers keep sends apart.
    bool SendCommand(const DeviceCommand& command);
    bool SendCommand(uint8_t code, uint8_t p1, uint8_t p2, uint8_t p3, uint8_t p4, uint8_t p5) {
        return SendCommand(DeviceCommand::Make(code, p1, p2, p3, p4, p5));
    }
    // Called with the first data byte of every input report: the echo of the
    // last command's code clears the pending acknowledgement.
    void Acknowledge(uint8_t code);

    bool AcknowledgementPending() const { return ackPending_; }
    const DeviceCommand& LastCommand() const { return lastCommand_; }
    bool Sending() const { return sending_; }

    int ackTimeoutMs = 3000;
    int pauseMs = 100;

    // Raised after every command with its outcome (progress, messages).
    std::function<void(const DeviceCommand&, bool ok)> OnCommandDone;

    // Work that overlaps the next command the mouse took: it runs once the
    // echo came, at the start of the command's pause (which goes on
    // meanwhile), or at once when it has none. Runs once; an empty one
    // withdraws what was set.
    void WhileWaiting(std::function<void()> work) { whileWaiting_ = std::move(work); }

private:
    bool Send(const DeviceCommand& command);
    void RunWhileWaiting();

    ReceiverLink& link_;
    const DeviceGate& gate_;
    std::function<void()> whileWaiting_;
    DeviceCommand lastCommand_;
    bool ackPending_ = false;
    bool sending_ = false;
    // The acknowledgement time-out and the pause share one timer, as they
    // never run at the same time. Disabled at start.
    QTimer ackTimer_;
};

} // namespace halvorn
