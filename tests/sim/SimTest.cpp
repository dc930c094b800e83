// The simulated mouse: what it answers, what it keeps, how it misbehaves.

#include "sim/SimHidController.h"
#include "support/TestApplication.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace halvorn;

namespace {

// Builds a 7-byte output report: report ID 5, then the command bytes, then zero padding. For
// example, Out({0x51}) is 05 51 00 00 00 00 00.
QByteArray Out(std::initializer_list<uint8_t> command) {
    QByteArray r(7, '\0');
    r[0] = 5;
    int i = 1;
    for (uint8_t b : command)
        r[i++] = static_cast<char>(b);
    return r;
}

// Calls the mouse directly and keeps only the report bytes of each reply, with no transport or
// latency involved.
std::vector<QByteArray> Replies(SimMouse& m, std::initializer_list<uint8_t> command) {
    std::vector<QByteArray> out;
    for (const SimReply& r : m.HandleOutputReport(Out(command)))
        out.push_back(r.report);
    return out;
}

QByteArray In(uint8_t code, uint8_t value = 0) {
    return SimMouse::InputReport(code, value);
}

TEST(SimMouse, KeepsButtonProgramsDecodedFromTheCommands) {
    SimMouse m;
    // The answer is one echo report carrying the command byte and value 0.
    EXPECT_EQ(Replies(m, {0x53, 0, 0xFF, 0xA5, 181, 0}), std::vector<QByteArray>{In(0x53)});
    Replies(m, {0x53, 4, 0, 0, 0, 0});
    // Copy on button 6.
    for (auto c : {std::vector<uint8_t>{0x51, 0, 6, 4, 0x5E, 0x03},
                   {0x51, 4, 0, 0, 0, 0},
                   {0x51, 8, 58, 48, 48, 58},
                   {0x52, 0x80, 0, 0, 0, 0}}) {
        // Each of the four commands, sent in order, must get exactly one echo of its own command
        // byte.
        const auto r = m.HandleOutputReport(Out({c[0], c[1], c[2], c[3], c[4], c[5]}));
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0].report, In(c[0]));
    }
    // A block with a wrong check byte is not taken: button 2 keeps nothing.
    Replies(m, {0x51, 0, 2, 1, 0x00, 0});
    Replies(m, {0x51, 4, 0, 0, 0, 0});
    Replies(m, {0x52, 0x80, 0, 0, 0, 0});

    EXPECT_EQ(m.Button(0).kind, SimButtonProgram::Kind::SingleCode);
    EXPECT_EQ(m.Button(0).code, 181);
    EXPECT_EQ(m.Button(4).kind, SimButtonProgram::Kind::Native);
    EXPECT_EQ(m.Button(2).kind, SimButtonProgram::Kind::Unset);
    const SimButtonProgram& copy = m.Button(6);
    ASSERT_EQ(copy.kind, SimButtonProgram::Kind::Sequence);
    EXPECT_EQ(copy.keys, (std::vector<uint8_t>{58, 48, 48, 58}));
    // State() exposes the same program as JSON. The four keys give four events, and events 1 and 2
    // are expected as a press followed by a release.
    const QJsonArray events = m.State()["buttons"].toArray()[6].toObject()["events"].toArray();
    ASSERT_EQ(events.size(), 4);
    EXPECT_TRUE(events[1].toObject()["press"].toBool());
    EXPECT_FALSE(events[2].toObject()["press"].toBool());
}

TEST(SimMouse, ConfirmsOnlyACompleteSettingsUpload) {
    SimMouse m;
    // With no confirm delay, the confirmation comes in the same reply list as the last echo.
    m.confirmDelayMs = 0;
    Replies(m, {0x31, 4, 0x04, 0x20, 0, 0});
    for (uint8_t s : {0, 1, 3, 4, 5})
        EXPECT_EQ(Replies(m, {0xB2, s, 9, 0, 0, 5}).size(), 1u);
    // The settings command, then stages 0, 1, 3, 4 and 5, then stage 2 completes the upload. The
    // final stage is answered with its echo plus an extra 0x62 report.
    EXPECT_EQ(Replies(m, {0xB2, 2, 9, 9, 0, 0}), (std::vector<QByteArray>{In(0xB2), In(0x62)}));
    EXPECT_EQ(m.ActiveStage(), 2); // the stage sent last
    // Stages without the settings first are not an upload.
    for (uint8_t s = 0; s < 6; ++s)
        EXPECT_EQ(Replies(m, {0xB2, s, 9, 0, 0, 5}).size(), 1u);
    // The final settings command alone is not confirmed.
    EXPECT_EQ(Replies(m, {0x31, 8, 0x04, 0x20, 0, 0}), std::vector<QByteArray>{In(0x31)});
    // The value from the unconfirmed command is still stored.
    EXPECT_EQ(m.ReportRate(), 8);
    m.faults.neverConfirm = true;
    Replies(m, {0x31, 4, 0, 0, 0, 0});
    for (uint8_t s = 0; s < 6; ++s)
        EXPECT_EQ(Replies(m, {0xB2, s, 0, 0, 0, 0}).size(), 1u);
    // With neverConfirm set, even a full upload adds nothing, so the count stays at the single
    // confirmation from the earlier upload.
    EXPECT_EQ(m.Confirmations(), 1);
}

TEST(SimMouse, DpiButtonsBatteryAndCharging) {
    SimMouse m;
    // Going down from the starting stage 0 wraps to 5, and going up from 5 returns to 0.
    EXPECT_EQ(m.PressDpiButton(-1), In(0x76, 5)); // wraps around
    EXPECT_EQ(m.PressDpiButton(+1), In(0x76, 0));
    m.SetBattery(200);
    EXPECT_EQ(m.BatteryReport(), In(0x75, 200));
    m.SetCharging(true);
    // While charging the report carries 0, and when full it carries 0xFF, whatever level was set.
    EXPECT_EQ(m.BatteryReport(), In(0x75, 0));
    m.SetFull();
    EXPECT_EQ(m.BatteryReport(), In(0x75, 0xFF));
}

class SimTransport : public ::testing::Test {
protected:
    void SetUp() override {
        test::TestApplication<QCoreApplication>();
        device = sim.AddDevice(SimDeviceDescription::Receiver(0x1209, 1), false);
        device->OnDeviceData = [this](HidDevice&, const QByteArray& r) {
            received.push_back(r);
        };
        // The catch-all predicate must claim the only device; the writes in the tests need it
        // claimed.
        ASSERT_EQ(sim.ClaimFirst([](HidDevice&) { return true; }), device);
    }
    // Spins the Qt event loop for ms milliseconds so the simulator's queued replies and timers can
    // fire. Without it, nothing reaches received.
    void Run(int ms) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    SimHidController sim;
    SimHidDevice* device = nullptr;
    std::vector<QByteArray> received;
};

TEST_F(SimTransport, RepliesComeLaterAndAreLoggedInBothDirections) {
    sim.SetLatency(0);
    ASSERT_TRUE(device->Write(Out({0x53, 0, 0xFF, 0xA5, 0xB5, 0})));
    EXPECT_TRUE(received.empty()); // never from inside the write
    Run(20);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(sim.Log(), (QStringList{"out 05 53 00 ff a5 b5 00", "in 05 53 00 00 00 00"}));
    // A 6-byte write is refused, and after Release every write is refused.
    EXPECT_FALSE(device->Write(Out({0x53}).left(6))); // not the output report length
    sim.Release(device);
    EXPECT_FALSE(device->Write(Out({0x53})));
}

// A long run keeps the most recent lines in memory and every line in the
// log file.
TEST_F(SimTransport, TheLogKeepsTheRecentLinesAndTheFileKeepsAll) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("device.log"));
    ASSERT_TRUE(sim.SetLogFile(path));
    sim.SetLatency(0);
    // Each command adds two log lines, so this many commands produce twice the kept capacity. The
    // memory log must drop old lines while the file keeps them all.
    const int commands = int(SimHidController::kKeptLogLines); // two lines each
    for (int i = 0; i < commands; ++i) {
        const size_t replies = received.size();
        ASSERT_TRUE(device->Write(Out({0x53, 0, 0xFF, quint8(i), 0xB5, 0})));
        QElapsedTimer waited;
        waited.start();
        // Waiting for each reply, with a one-second limit, keeps the log in strict out/in pairs.
        while (received.size() == replies && waited.elapsed() < 1000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        ASSERT_GT(received.size(), replies);
    }
    EXPECT_LE(sim.Log().size(), SimHidController::kKeptLogLines);
    // The lower bound allows the memory log to be trimmed by up to a quarter at a time rather than
    // line by line.
    EXPECT_GE(sim.Log().size(), SimHidController::kKeptLogLines * 3 / 4);
    EXPECT_EQ(sim.Log().back(), QStringLiteral("in 05 53 00 00 00 00"));
    // The last command sends quint8(commands - 1), which the test expects to print as ff.
    EXPECT_EQ(sim.Log()[sim.Log().size() - 2], QStringLiteral("out 05 53 00 ff ff b5 00"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().count('\n'), 2 * commands);
}

TEST_F(SimTransport, UnplugDuringTheNthCommand) {
    int unplugs = 0;
    sim.OnDeviceUnplug = [&](HidDevice& d) {
        EXPECT_EQ(&d, device);
        ++unplugs;
    };
    // The second write triggers the unplug: only the first command's echo arrives, and the device
    // leaves the device list.
    device->Mouse().faults.unplugDuringCommand = 2;
    ASSERT_TRUE(device->Write(Out({0x51})));
    ASSERT_TRUE(device->Write(Out({0x51, 4})));
    Run(20);
    EXPECT_EQ(unplugs, 1);
    EXPECT_FALSE(device->IsPluggedIn());
    EXPECT_EQ(received.size(), 1u); // the second command's echo never came
    EXPECT_TRUE(sim.Devices().empty());
}

TEST_F(SimTransport, NoiseAndMalformedEchoes) {
    sim.SetLatency(0);
    device->Mouse().faults.noiseBeforeEveryEcho = true;
    device->Mouse().faults.malformedEchoForCommand = 2;
    device->Write(Out({0x51}));
    device->Write(Out({0x52, 0x80}));
    Run(20);
    // Command 1: two bad reports, then the echo; command 2: bad reports only.
    ASSERT_EQ(received.size(), 8u);
    EXPECT_EQ(received[2], In(0x51));
    // Every report other than the echo must not look like one; an echo is six bytes starting with
    // report ID 5.
    for (size_t i : {0u, 1u, 3u, 4u, 5u, 6u, 7u})
        EXPECT_TRUE(received[i].size() != 6 || received[i][0] != 5) << i;
}

TEST_F(SimTransport, BatteryReportsWhileCheckedOutOnly) {
    sim.Release(device);
    // The device is released before the interval is set and claimed again afterwards. Over 60 ms
    // at a 10 ms interval, at least two battery reports are expected, and none after the final
    // release.
    sim.SetBatteryInterval(10);
    sim.ClaimFirst([](HidDevice&) { return true; });
    Run(60);
    EXPECT_GE(received.size(), 2u);
    sim.Release(device);
    const size_t count = received.size();
    Run(40);
    EXPECT_EQ(received.size(), count);
}

} // namespace
