#include "TestSupport.h"

#include "app/SimControlServer.h"
#include "app/SimulatedMouse.h"

#include <QFile>
#include <QLocalSocket>

#include <gtest/gtest.h>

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

TEST(SimControlServer, AnswersLineByLineAndDropsOverlongLines) {
    test::App();
    test::PrivateFolder folder;
    const QString path = folder.Path() + QStringLiteral("control");
    SimulatedMouse mouse(0x1209, 0x0001);
    SimControlServer server(mouse);
    ASSERT_TRUE(server.Listen(path)) << server.Error().toStdString();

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
