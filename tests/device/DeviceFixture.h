#pragma once
// One fixture for the device tests: a simulated receiver plugged into the
// program's mouse session (its device link and apply step), a throw-away home
// folder, and short timers where the behaviour does not depend on their
// values.

#include "apply/MouseSession.h"
#include "apply/ProfileApply.h"
#include "device/DeviceLink.h"
#include "profiles/ProfileStore.h"
#include "settings/Settings.h"
#include "sim/SimHidController.h"
#include "support/TestApplication.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace halvorn::test {

inline void EnsureApp() {
    TestApplication<QCoreApplication>();
}

// The commands of the "out" lines of a report log.
inline std::vector<DeviceCommand> SentCommands(const QStringList& log) {
    std::vector<DeviceCommand> out;
    for (const QString& line : log) {
        if (!line.startsWith(QLatin1String("out ")))
            continue;
        const QByteArray bytes = QByteArray::fromHex(line.mid(4).toLatin1());
        DeviceCommand c;
        for (int i = 0; i < 6 && i + 1 < bytes.size(); ++i)
            c.bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(bytes[i + 1]);
        out.push_back(c);
    }
    return out;
}

inline DeviceCommand Cmd(uint8_t code, uint8_t p1 = 0, uint8_t p2 = 0, uint8_t p3 = 0,
                         uint8_t p4 = 0, uint8_t p5 = 0) {
    return DeviceCommand::Make(code, p1, p2, p3, p4, p5);
}

// Runs the event loop until done() holds or timeoutMs passes; false on time-out.
inline bool RunUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Made first, so that the session's objects have their application.
struct WithApplication {
    WithApplication() { EnsureApp(); }
};

class DeviceFixture : public ::testing::Test, private WithApplication {
protected:
    void SetUp() override {
        EnsureApp();
        ASSERT_TRUE(home.isValid());
        settings = AppSettings{};
        MutableSettings() = settings;
        sim.SetLatency(0);
        receiverDevice = AddReceiver();
        MakeLink();
    }

    void TearDown() override { session.reset(); }

    SimHidDevice* AddReceiver(bool announce = false) {
        return sim.AddDevice(SimDeviceDescription::Receiver(settings.vendorId, settings.productId),
                             announce);
    }

    // The session's link over the controller; attaches what is present.
    void MakeLink() {
        link = &session->Link();
        apply = &session->Applier();
        Shorten(*link);
        // What the main window does about arrival and removal, recorded: its
        // state follows both; it is shown (or stays hidden when started with
        // Hide) on the first arrival, reloaded on every one, closed on removal.
        QObject::connect(&link->events, &DeviceEvents::ReceiverAttached, [this] {
            ++attachedStateCalls;
            showCalls.push_back({showOnFirstArrival, true});
            showOnFirstArrival = false;
        });
        QObject::connect(&link->events, &DeviceEvents::ReceiverLost, [this] {
            ++attachedStateCalls;
            ++closeCalls;
        });
        link->Start();
    }

    // Timer values that the tested behaviour does not depend on.
    static void Shorten(DeviceLink& l) {
        l.channel.ackTimeoutMs = 300;
        l.channel.pauseMs = 2;
        l.upload.SetResendInterval(20);
    }

    std::vector<DeviceCommand> Sent() const { return SentCommands(sim.Log()); }

    QTemporaryDir home;
    AppSettings settings;
    SimHidController sim;
    std::unique_ptr<MouseSession> session =
        std::make_unique<MouseSession>(&sim, home.path(), settings);
    ProfileStore& store = session->Profiles();
    SimHidDevice* receiverDevice = nullptr;
    DeviceLink* link = nullptr;
    ProfileApply* apply = nullptr;
    int attachedStateCalls = 0;
    int closeCalls = 0;
    bool showOnFirstArrival = true;
    std::vector<std::pair<bool, bool>> showCalls;
};

} // namespace halvorn::test
