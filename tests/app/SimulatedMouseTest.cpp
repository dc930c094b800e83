#include "TestSupport.h"

#include "app/SimControlServer.h"
#include "app/SimPanel.h"
#include "app/SimulatedMouse.h"

#include <QFile>
#include <QLabel>
#include <QLocalSocket>
#include <QPointer>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace halvorn {
namespace {

using test::WaitUntil;

TEST(SimulatedMouse, ControlLinesAndTheirReplies) {
    test::App();
    SimulatedMouse mouse(0x1209, 0x0001);
    struct Step {
        const char* line;
        const char* reply; // prefix of the expected reply
    };
    const Step steps[] = {
        {"ping", "ok"},
        {"dpi up", "ok"},
        {"dpi  up ", "ok"},
        {"dpi sideways", "error"},
        {"battery 120", "ok"},
        {"battery 256", "error"},
        {"battery -1", "error"},
        {"battery x", "error"},
        {"charge start", "ok"},
        {"charge end", "ok"},
        {"charge full", "ok"},
        {"charge", "error"},
        {"plug", "error already plugged in"},
        {"plugged", "ok yes"},
        {"unplug", "ok"},
        {"unplug", "error already unplugged"},
        {"dpi up", "error receiver not plugged in"},
        {"battery 10", "error receiver not plugged in"},
        {"plugged", "ok no"},
        {"plug", "ok"},
        {"state", "ok {"},
        {"", "error"},
        {"unplug now please", "error"},
        {"rm -rf /", "error"},
        {"reboot", "error unknown command"},
    };
    for (const Step& step : steps) {
        const QString reply = mouse.Execute(QString::fromLatin1(step.line));
        EXPECT_TRUE(reply.startsWith(QLatin1String(step.reply)))
            << step.line << " -> " << reply.toStdString();
    }
}

TEST(SimulatedMouse, ThePluggedInAgainMouseKeepsItsStateAndIsAnnounced) {
    test::App();
    SimulatedMouse mouse(0x1209, 0x0001);
    int arrivals = 0;
    int unplugs = 0;
    mouse.Controller().OnArrival = [&](HidDevice&) {
        ++arrivals;
    };
    mouse.Controller().OnDeviceUnplug = [&](HidDevice&) {
        ++unplugs;
    };
    ASSERT_TRUE(mouse.PressDpiButton(1));
    ASSERT_TRUE(mouse.PressDpiButton(1));
    EXPECT_EQ(mouse.ActiveStage(), 2);
    ASSERT_TRUE(mouse.Unplug());
    EXPECT_EQ(unplugs, 1);
    ASSERT_TRUE(mouse.Plug());
    EXPECT_EQ(arrivals, 1);
    EXPECT_EQ(mouse.ActiveStage(), 2);
    EXPECT_TRUE(mouse.IsPlugged());
}

// Each replug brings a new receiver object; the old one goes once the
// program has let go of it, so that unplugging for hours keeps nothing. One
// the program still holds stays valid.
TEST(SimulatedMouse, AReplugDropsTheOldReceiverOnlyOnceReleased) {
    test::App();
    SimulatedMouse mouse(0x1209, 0x0001);
    SimHidController& controller = mouse.Controller();
    for (const bool released : {true, false}) {
        SCOPED_TRACE(released ? "released" : "still held");
        HidDevice* claimed = controller.ClaimFirst([](HidDevice&) { return true; });
        ASSERT_NE(claimed, nullptr);
        const QPointer<SimHidDevice> old(static_cast<SimHidDevice*>(claimed));
        ASSERT_TRUE(mouse.Unplug());
        if (released)
            controller.Release(claimed);
        ASSERT_TRUE(mouse.Plug());
        EXPECT_EQ(old.isNull(), released);
        EXPECT_EQ(controller.Devices().size(), 1u);
        EXPECT_NE(controller.Devices().front(), old.data());
    }
}

// The virtual mouse panel shows the stage as the window numbers its
// selectors (DPI1..DPI6) and follows an upload; a charging mouse keeps
// reporting so until charging ends, or the window's animation would stop.
TEST(SimPanel, FollowsUploadsAndChargingLastsUntilItEnds) {
    test::App();
    SimulatedMouse mouse(0x1209, 0x0001);
    mouse.SetChargingReportInterval(20);
    HidDevice* device = mouse.Controller().ClaimFirst([](HidDevice&) { return true; });
    ASSERT_NE(device, nullptr);
    SimPanel panel(mouse);
    auto status = [&] {
        for (const QLabel* label : panel.findChildren<QLabel*>()) {
            if (label->text().contains(QLatin1String("DPI stage"))) {
                return label->text();
            }
        }
        return QString();
    };
    EXPECT_TRUE(status().endsWith(QLatin1String("DPI stage 1"))) << status().toStdString();
    // The last stage command of an upload (report 5, 0xB2, stage 1, colour,
    // DPI code) makes stage 1, the window's DPI2, the active one.
    ASSERT_TRUE(device->Write(QByteArray::fromHex("05b20109000001")));
    EXPECT_TRUE(status().endsWith(QLatin1String("DPI stage 2"))) << status().toStdString();

    auto chargingReports = [&] {
        return mouse.Controller().Log().filter(QStringLiteral("in 05 75 00")).size();
    };
    ASSERT_TRUE(mouse.StartCharging());
    EXPECT_TRUE(WaitUntil([&] { return chargingReports() >= 4; }))
        << "charging reports: " << chargingReports();
    ASSERT_TRUE(mouse.EndCharging(false));
    WaitUntil([] { return false; }, 100); // let reports on their way arrive
    const qsizetype after = chargingReports();
    WaitUntil([] { return false; }, 150);
    EXPECT_EQ(chargingReports(), after) << "still charging after the end";
}

// A control socket listening in a private folder, for a test's clients.
class SimControlServerListening : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.Listen(path)) << server.Error().toStdString(); }

    // The application exists before the mouse and the server are made.
    QApplication& app = test::App();
    test::PrivateFolder folder;
    const QString path = folder.Path() + QStringLiteral("control");
    SimulatedMouse mouse{0x1209, 0x0001};
    SimControlServer server{mouse};
};

TEST_F(SimControlServerListening, AnswersLineByLineAndDropsOverlongLines) {

    QLocalSocket client;
    client.connectToServer(path);
    ASSERT_TRUE(client.waitForConnected(1000));
    client.write("ping\ndpi up\nbogus\n");
    QByteArray replies;
    ASSERT_TRUE(WaitUntil([&] {
        replies += client.readAll();
        return replies.count('\n') >= 3;
    }));
    EXPECT_EQ(replies.left(replies.indexOf("bogus")),
              QByteArray("ok\nok\nerror unknown command: "));
    EXPECT_EQ(mouse.ActiveStage(), 1);

    client.write(QByteArray(1000, 'x'));
    EXPECT_TRUE(WaitUntil([&] {
        replies += client.readAll();
        return client.state() == QLocalSocket::UnconnectedState;
    }));
    EXPECT_TRUE(replies.endsWith("error line too long\n"));
}

// Every open connection costs a descriptor: a few are kept, more are refused
// with a line that says why, and idle ones give their place up.
TEST_F(SimControlServerListening, KeepsAFewConnectionsAndRefusesMore) {

    auto ask = [](QLocalSocket& client, const QByteArray& line) {
        client.write(line);
        QByteArray reply;
        WaitUntil([&] {
            reply += client.readAll();
            return reply.endsWith('\n') || client.state() == QLocalSocket::UnconnectedState;
        });
        return reply;
    };
    std::vector<std::unique_ptr<QLocalSocket>> clients;
    for (int i = 0; i < 8; ++i) {
        clients.push_back(std::make_unique<QLocalSocket>());
        clients.back()->connectToServer(path);
        ASSERT_TRUE(clients.back()->waitForConnected(1000));
        ASSERT_EQ(ask(*clients.back(), "ping\n"), QByteArray("ok\n")) << "client " << i;
    }
    QLocalSocket extra;
    extra.connectToServer(path);
    ASSERT_TRUE(extra.waitForConnected(1000));
    EXPECT_EQ(ask(extra, ""), QByteArray("error too many connections (8 are open); close one "
                                         "first\n"));
    EXPECT_TRUE(WaitUntil([&] { return extra.state() == QLocalSocket::UnconnectedState; }));
    EXPECT_EQ(server.OpenConnections(), 8);

    // A closed one frees its place; a silent one gives it up after the limit.
    clients.front()->disconnectFromServer();
    ASSERT_TRUE(WaitUntil([&] { return server.OpenConnections() == 7; }));
    server.SetIdleLimit(100);
    QLocalSocket late;
    late.connectToServer(path);
    ASSERT_TRUE(late.waitForConnected(1000));
    EXPECT_EQ(ask(late, ""), QByteArray("error idle for too long\n"));
    EXPECT_TRUE(WaitUntil([&] { return late.state() == QLocalSocket::UnconnectedState; }));
}

// A script that sends and never reads its replies costs a bounded amount of
// memory: once the socket and the kept replies are full, it is dropped.
TEST_F(SimControlServerListening, DropsAPeerThatNeverReadsItsReplies) {

    QLocalSocket client;
    client.connectToServer(path);
    ASSERT_TRUE(client.waitForConnected(1000));
    QByteArray lines;
    for (int i = 0; i < 200000; ++i)
        lines += "ping\n";
    client.write(lines);
    EXPECT_TRUE(WaitUntil([&] { return server.OpenConnections() == 0; }, 20000));
}

TEST(SimControlServer, RefusesAPathThatIsAFileOrInUse) {
    test::App();
    test::PrivateFolder folder;
    SimulatedMouse mouse(0x1209, 0x0001);
    const QString file = folder.Path() + QStringLiteral("notes.txt");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep me");
    }
    SimControlServer onFile(mouse);
    EXPECT_FALSE(onFile.Listen(file));
    EXPECT_EQ(QFile(file).size(), 7);

    const QString path = folder.Path() + QStringLiteral("control");
    SimControlServer first(mouse);
    ASSERT_TRUE(first.Listen(path));
    SimControlServer second(mouse);
    EXPECT_FALSE(second.Listen(path));
}

} // namespace
} // namespace halvorn
