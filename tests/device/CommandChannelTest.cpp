// Sending one command and waiting for its echo.

#include "DeviceFixture.h"

using namespace halvorn;
using namespace halvorn::test;

namespace {

// Only the 0x53 command is followed by the pause: the first command must return within 50 ms and
// the second must take at least pauseMs. Each out report is answered by an in report with the same
// report ID and code and zeroed parameters.
TEST_F(DeviceFixture, EchoAcknowledgesAndPausesOnlyAfterSettingsAndButtonCommands) {
    // This is raised from the fixture's 2 ms so the pause stands clear of the 50 ms bound on the
    // first command.
    link->channel.pauseMs = 100; // the value is what is tested here
    sim.SetLatency(1);
    QElapsedTimer t;
    t.start();
    EXPECT_TRUE(link->channel.SendCommand(Cmd(0x51, 0, 1, 2, 3, 4)));
    // restart returns the time so far and starts again, so button measures the second command
    // alone.
    const qint64 chunk = t.restart();
    EXPECT_TRUE(link->channel.SendCommand(Cmd(0x53, 4, 0, 0, 0, 0)));
    const qint64 button = t.elapsed();
    EXPECT_LT(chunk, 50);
    EXPECT_GE(button, 100);
    EXPECT_LT(button, 1000);
    EXPECT_EQ(sim.Log(), (QStringList{"out 05 51 00 01 02 03 04", "in 05 51 00 00 00 00",
                                      "out 05 53 04 00 00 00 00", "in 05 53 00 00 00 00"}));
}

// Each case installs one fault on a freshly announced receiver, and SendCommand must return false.
// timesOut decides whether the wait lasts at least ackTimeoutMs (300 ms from Shorten) or ends
// before it.
TEST_F(DeviceFixture, FailuresEndTheWaitWithFalse) {
    struct Case {
        const char* name;
        std::function<void(SimFaults&)> fault;
        bool timesOut; // false: ends well before the time-out
    };
    const std::vector<Case> cases = {
        {"silent", [](SimFaults& f) { f.silent = true; }, true},
        {"no echo", [](SimFaults& f) { f.noEchoForCommand = 1; }, true},
        {"wrong echo", [](SimFaults& f) { f.wrongEchoForCommand = 1; }, true},
        {"echo too late",
         [](SimFaults& f) {
             f.lateEchoForCommand = 1;
             // 500 ms is past the 300 ms time-out, so the echo comes after the wait has given up.
             f.lateEchoMs = 500;
         },
         true},
        {"echo of wrong size or ID", [](SimFaults& f) { f.malformedEchoForCommand = 1; }, true},
        {"unplugged during the wait", [](SimFaults& f) { f.unplugDuringCommand = 1; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Swapping in a new receiver gives each case a clean fault set rather than the previous
        // case's faults.
        sim.Unplug(static_cast<SimHidDevice*>(link->receiver.Receiver()));
        SimHidDevice* r = AddReceiver(true);
        ASSERT_EQ(link->receiver.Receiver(), r);
        c.fault(r->Mouse().faults);
        sim.SetLatency(1);
        // The program stays alive during the wait: timers still fire.
        int ticks = 0;
        // A 10 ms timer over a wait of at least 300 ms should tick about 30 times, so more than
        // five shows the event loop kept running.
        QTimer alive;
        QObject::connect(&alive, &QTimer::timeout, [&] { ++ticks; });
        alive.start(10);
        QElapsedTimer t;
        t.start();
        EXPECT_FALSE(link->channel.SendCommand(Cmd(0x53, 0, 0xFF, 0xA5, 181, 0)));
        const qint64 elapsed = t.elapsed();
        if (c.timesOut) {
            EXPECT_GE(elapsed, link->channel.ackTimeoutMs);
            EXPECT_GT(ticks, 5);
        } else {
            EXPECT_LT(elapsed, link->channel.ackTimeoutMs);
        }
    }
}

// With no receiver the command fails before any report is written, so the log stays empty.
TEST_F(DeviceFixture, NoReceiverOrFailedWriteFailsAtOnce) {
    sim.Unplug(receiverDevice);
    sim.ClearLog();
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(link->channel.SendCommand(Cmd(0x31, 1, 2, 3, 0, 0)));
    EXPECT_TRUE(sim.Log().isEmpty());

    // A write the receiver refuses ends the command without a wait.
    SimHidDevice* r = AddReceiver(true);
    ASSERT_EQ(link->receiver.Receiver(), r);
    r->Mouse().faults.writeFails = true;
    EXPECT_FALSE(link->channel.SendCommand(Cmd(0x31, 1, 2, 3, 0, 0)));
    EXPECT_LT(t.elapsed(), link->channel.ackTimeoutMs);
}

TEST_F(DeviceFixture, UnplugWithAnotherReceiverPresentStillEndsTheWait) {
    AddReceiver(false); // found by the enumeration that follows the unplug
    receiverDevice->Mouse().faults.unplugDuringCommand = 1;
    sim.SetLatency(1);
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(link->channel.SendCommand(Cmd(0x51, 0, 0, 0, 0, 0)));
    EXPECT_LT(t.elapsed(), link->channel.ackTimeoutMs);
    EXPECT_TRUE(link->ReceiverReady()); // the other one is attached now
}

// The echo arrives 400 ms after the send, past the 300 ms time-out. The command fails but stays
// marked pending until the late echo clears it, and only then does the next command succeed.
TEST_F(DeviceFixture, LateEchoClearsThePendingFlagWithoutEffect) {
    receiverDevice->Mouse().faults.lateEchoForCommand = 1;
    receiverDevice->Mouse().faults.lateEchoMs = 400;
    EXPECT_FALSE(link->channel.SendCommand(Cmd(0x51, 0, 0, 0, 0, 0)));
    EXPECT_TRUE(link->channel.AcknowledgementPending());
    ASSERT_TRUE(RunUntil([&] { return !link->channel.AcknowledgementPending(); }));
    EXPECT_TRUE(link->channel.SendCommand(Cmd(0x51, 4, 0, 0, 0, 0)));
}

// An unrequested 0x62 input report arrives while the 0x51 command waits for an echo that never
// comes. It is not taken as that echo, so the command still fails.
TEST_F(DeviceFixture, ConfirmationDoesNotAcknowledgeAnything) {
    receiverDevice->Mouse().faults.noEchoForCommand = 1;
    receiverDevice->SendInputReport(SimMouse::InputReport(0x62, 0), 5);
    EXPECT_FALSE(link->channel.SendCommand(Cmd(0x51, 0, 0, 0, 0, 0)));
}

TEST_F(DeviceFixture, ApplicationEndingEndsTheWait) {
    receiverDevice->Mouse().faults.silent = true;
    // A 3000 ms time-out means an end within 1000 ms can only come from the ending flag set 20 ms
    // in, not from the time-out.
    link->channel.ackTimeoutMs = 3000;
    QTimer::singleShot(20, [&] {
        link->gate.ending = true;
        WakeWaits();
    });
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(link->channel.SendCommand(Cmd(0x51, 0, 0, 0, 0, 0)));
    EXPECT_LT(t.elapsed(), 1000);
}

} // namespace
