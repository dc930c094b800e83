// Recognising the receiver and following plug and unplug.

#include "DeviceFixture.h"

using namespace halvorn;
using namespace halvorn::test;

namespace {

// For each case, the first failed test's message is checked by its start, and then a fresh
// ReceiverLink enumerates the same controller and must be ready only when no test failed.
TEST(ReceiverRecognition, EachFailedTestKeepsTheDeviceOut) {
    EnsureApp();
    const uint16_t vid = 0x1209, pid = 0x0001;
    struct Case {
        const char* name;
        std::function<void(SimDeviceDescription&)> change;
        const char* failure; // start of FirstFailedTest, empty = passes
    };
    const std::vector<Case> cases = {
        {"the receiver", [](SimDeviceDescription&) {}, ""},
        {"other vendor", [](SimDeviceDescription& d) { d.vendorId = 0x1208; }, "vendor/product"},
        {"other product", [](SimDeviceDescription& d) { d.productId = 2; }, "vendor/product"},
        {"generic desktop mouse",
         [](SimDeviceDescription& d) {
             d.caps.usagePage = 1;
             d.caps.usage = 2;
         },
         "usage page"},
        {"input report 9 bytes", [](SimDeviceDescription& d) { d.caps.inputReportByteLength = 9; },
         "input report length"},
        {"output report 8 bytes",
         [](SimDeviceDescription& d) { d.caps.outputReportByteLength = 8; },
         "output report length"},
        {"no input report 5",
         [](SimDeviceDescription& d) {
             d.inputReportIds = {1, 4};
         },
         "no input report"},
        {"output lacks report 5", [](SimDeviceDescription& d) { d.outputReportIds = {6}; },
         "no output report"},
        {"failed value caps query", [](SimDeviceDescription& d) { d.valueCapsQueryFails = true; },
         "no input report"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new controller for each case, so devices from earlier cases are not enumerated.
        SimHidController sim;
        SimDeviceDescription d = SimDeviceDescription::Receiver(vid, pid);
        c.change(d);
        SimHidDevice* device = sim.AddDevice(d, false);
        const QString failed = ReceiverLink::FirstFailedTest(*device, vid, pid);
        // An empty failure text means the device must pass every test and yield an empty message.
        if (*c.failure)
            EXPECT_TRUE(failed.startsWith(QLatin1String(c.failure))) << failed.toStdString();
        else
            EXPECT_TRUE(failed.isEmpty()) << failed.toStdString();
        DeviceGate gate;
        DeviceEvents events;
        ReceiverLink link(sim, gate, events, vid, pid);
        link.EnumerateIfNone();
        EXPECT_EQ(link.Ready(), QString(c.failure).isEmpty());
    }
}

TEST_F(DeviceFixture, EnumerationAttachesWithoutSendingAndUnplugDetaches) {
    EXPECT_TRUE(link->ReceiverReady());
    EXPECT_EQ(link->receiver.Receiver(), receiverDevice);
    // One call on arrival, then the unplug below makes it two.
    EXPECT_EQ(attachedStateCalls, 1);
    EXPECT_EQ(showCalls, (std::vector<std::pair<bool, bool>>{{true, true}}));
    // Arrival sends nothing to the mouse, so its log stays empty.
    EXPECT_TRUE(sim.Log().isEmpty()); // nothing goes to the mouse on arrival

    sim.Unplug(receiverDevice);
    EXPECT_FALSE(link->ReceiverReady());
    // Unplugging must also release the device, not just mark the link as not ready.
    EXPECT_FALSE(receiverDevice->IsCheckedOut());
    EXPECT_EQ(attachedStateCalls, 2);
    EXPECT_EQ(closeCalls, 1);

    // Plugged in again: attached, but the window is not shown a second time.
    SimHidDevice* again = AddReceiver(true);
    EXPECT_EQ(link->receiver.Receiver(), again);
    EXPECT_EQ(showCalls.back(), std::make_pair(false, true));
}

TEST_F(DeviceFixture, StartedHiddenAttachesAndKeepsTheWindowHidden) {
    sim.Unplug(receiverDevice);
    showCalls.clear();
    showOnFirstArrival = false; // started with Hide
    AddReceiver(true);
    EXPECT_TRUE(link->ReceiverReady());
    EXPECT_EQ(showCalls, (std::vector<std::pair<bool, bool>>{{false, true}}));
    EXPECT_TRUE(SentCommands(sim.Log()).empty());
}

TEST_F(DeviceFixture, SecondReceiverIsIgnoredUntilTheFirstGoes) {
    SimHidDevice* second = AddReceiver(true);
    EXPECT_EQ(link->receiver.Receiver(), receiverDevice);
    // While the first receiver is held, the second is not checked out.
    EXPECT_FALSE(second->IsCheckedOut());
    sim.Unplug(receiverDevice);
    EXPECT_EQ(link->receiver.Receiver(), second); // the enumeration after the unplug found it
    EXPECT_TRUE(link->ReceiverReady());
}

TEST_F(DeviceFixture, EventsBeforeReadyOrWhileEndingAreIgnored) {
    sim.Unplug(receiverDevice);
    // While the gate is not ready, arrival is ignored; after that, ending still blocks
    // enumeration, and only with both cleared does EnumerateIfNone take r.
    link->gate.ready = false;
    SimHidDevice* r = AddReceiver(true);
    EXPECT_FALSE(link->ReceiverReady());
    link->gate.ready = true;
    link->gate.ending = true;
    link->receiver.EnumerateIfNone();
    EXPECT_FALSE(link->ReceiverReady());
    link->gate.ending = false;
    link->receiver.EnumerateIfNone();
    EXPECT_EQ(link->receiver.Receiver(), r);
}

TEST_F(DeviceFixture, ArrivalWaitsTheSettlingTimeAndCopesWithUnplugMeanwhile) {
    sim.Unplug(receiverDevice);
    showCalls.clear();
    // Arrival waits 2000 ms to settle, and the unplug is scheduled 5 ms in.
    sim.SetArrivalSettleTime(2000);
    SimHidDevice* r = AddReceiver(false);
    // The timer can fire only if EnumerateIfNone runs the event loop while it waits.
    QTimer::singleShot(5, [&] { sim.Unplug(r); });
    QElapsedTimer t;
    t.start();
    link->receiver.EnumerateIfNone();
    EXPECT_LT(t.elapsed(), 1000); // ended by the unplug, not the settling time
    EXPECT_FALSE(link->ReceiverReady());
    EXPECT_TRUE(showCalls.empty()); // the window is not shown for a receiver that left

    // A later receiver still attaches, and the window is shown once.
    AddReceiver(true);
    EXPECT_TRUE(link->ReceiverReady());
    EXPECT_EQ(showCalls.size(), 1u);
}

} // namespace
