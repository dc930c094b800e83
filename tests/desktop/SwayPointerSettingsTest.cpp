// sway: which inputs are the receiver's, the commands that set them, and the
// whole store against an IPC server of the test's that records the commands
// (headless sway has no pointer device to set; the e2e case sends the same
// commands to a real sway).

#include "desktop/SwayIpc.h"
#include "desktop/SwayPointerCommands.h"
#include "support/TestApplication.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMutex>
#include <QMutexLocker>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>

#include <gtest/gtest.h>

namespace halvorn {
namespace {

constexpr PointerDeviceIds kIds{0x1209, 0x0001};

// What sway's get_inputs says about the receiver (its pointer and keyboard
// parts) and a touchpad.
const char kInputs[] = R"([
  {"identifier": "4617:1:Test_Receiver_Mouse", "name": "Test Receiver Mouse",
   "vendor": 4617, "product": 1, "type": "pointer", "scroll_factor": 1.0,
   "libinput": {"accel_speed": 0.0, "accel_profile": "adaptive"}},
  {"identifier": "4617:1:Test_Receiver_Keyboard", "vendor": 4617, "product": 1,
   "type": "keyboard"},
  {"identifier": "1739:52781:Laptop_Touchpad", "vendor": 1739, "product": 52781,
   "type": "touchpad", "scroll_factor": 1.0,
   "libinput": {"accel_speed": 0.3, "accel_profile": "adaptive"}}
])";

TEST(SwayPointer, FindsTheReceiversPointerAndBuildsItsCommands) {
    const QList<SwayPointerInput> inputs =
        SwayPointerInputs(QJsonDocument::fromJson(kInputs), kIds);
    ASSERT_EQ(inputs.size(), 1);
    EXPECT_EQ(inputs[0].identifier, "4617:1:Test_Receiver_Mouse");
    EXPECT_EQ(inputs[0].values.profile, AccelProfile::Adaptive);
    EXPECT_EQ(SwayPointerInputs(QJsonDocument::fromJson("{\"not\": \"a list\"}"), kIds).size(), 0);

    SwayPointerValues all{AccelProfile::Flat, LibinputSpeed(9), ScrollFactorFor(4)};
    EXPECT_EQ(SwayPointerCommand("4617:1:Test_Receiver_Mouse", all),
              "input \"4617:1:Test_Receiver_Mouse\" accel_profile flat; "
              "input \"4617:1:Test_Receiver_Mouse\" pointer_accel -0.111; "
              "input \"4617:1:Test_Receiver_Mouse\" scroll_factor 1.333");
    EXPECT_EQ(SwayPointerCommand("4617:1:Mouse", {std::nullopt, 0.1, std::nullopt}),
              "input \"4617:1:Mouse\" pointer_accel 0.100");
    // Identifiers that would break out of the quotes or into a new command.
    for (const char* bad : {"", "a\"b", "a;b", "a,b", "a\\b", "a\nb"})
        EXPECT_TRUE(SwayPointerCommand(bad, all).isEmpty()) << bad;
}

// Answers get_inputs with kInputs (speeds as last set) and records every
// run_command; on its own thread, since the client waits without an event loop.
class FakeSway : public QThread {
public:
    explicit FakeSway(QString path)
        : path_(std::move(path)) {}
    ~FakeSway() override {
        quit();
        wait();
    }
    bool Up() {
        start();
        for (int i = 0; i < 500 && !up_; ++i)
            QThread::msleep(5);
        return up_;
    }
    QStringList Commands() const {
        QMutexLocker lock(&mutex_);
        return commands_;
    }
    std::atomic<bool> refuse{false};

protected:
    void run() override {
        QLocalServer server;
        if (!server.listen(path_))
            return;
        QByteArray buffer;
        QObject::connect(&server, &QLocalServer::newConnection, [&] {
            QLocalSocket* client = server.nextPendingConnection();
            QObject::connect(client, &QLocalSocket::readyRead, [&, client] {
                buffer += client->readAll();
                quint32 type = 0;
                QByteArray payload;
                bool bad = false;
                while (SwayIpc::TakeFrame(buffer, &type, &payload, &bad))
                    client->write(SwayIpc::Frame(type, Answer(type, payload)));
            });
        });
        up_ = true;
        exec();
    }

private:
    QByteArray Answer(quint32 type, const QByteArray& payload) {
        if (type == quint32(SwayMessage::GetInputs)) {
            QJsonArray inputs = QJsonDocument::fromJson(kInputs).array();
            QJsonObject mouse = inputs[0].toObject();
            QJsonObject libinput = mouse["libinput"].toObject();
            libinput["accel_speed"] = speed_;
            libinput["accel_profile"] = profile_;
            mouse["libinput"] = libinput;
            mouse["scroll_factor"] = factor_;
            inputs[0] = mouse;
            return QJsonDocument(inputs).toJson();
        }
        QMutexLocker lock(&mutex_);
        commands_ << QString::fromUtf8(payload);
        QJsonArray results;
        for (const QByteArray& command : payload.split(';')) {
            const QList<QByteArray> words = command.trimmed().split(' ');
            const bool ok = !refuse;
            if (ok && words.size() == 4 && words[2] == "pointer_accel")
                speed_ = words[3].toDouble();
            if (ok && words.size() == 4 && words[2] == "accel_profile")
                profile_ = QString::fromUtf8(words[3]);
            if (ok && words.size() == 4 && words[2] == "scroll_factor")
                factor_ = words[3].toDouble();
            results.append(QJsonObject{{"success", ok}});
        }
        return QJsonDocument(results).toJson();
    }

    QString path_;
    mutable QMutex mutex_;
    QStringList commands_;
    double speed_ = 0;
    QString profile_ = "adaptive";
    double factor_ = 1;
    std::atomic<bool> up_{false};
};

TEST(SwayPointer, SetsTheReceiverOverIpcOnceAndFallsBackWhenRefused) {
    test::TestApplication<QCoreApplication>();
    QTemporaryDir dir;
    const QString socket = dir.path() + "/sway.sock";
    FakeSway sway(socket);
    ASSERT_TRUE(sway.Up());
    qputenv("SWAYSOCK", socket.toUtf8());
    qputenv("HALVORN_POINTER_BACKEND", "sway");
    auto store = CreatePointerSettings(dir.path() + "/pointer.ini", kIds);
    EXPECT_EQ(store->DesktopName(), "sway");
    EXPECT_FALSE(store->ReachesDesktop(PointerSetting::DoubleClickTime));

    EXPECT_EQ(ApplyPointerProfile(*store, {0, 14, 340, 6}),
              (PointerChanges{true, true, true, true}));
    EXPECT_EQ(sway.Commands(),
              QStringList{"input \"4617:1:Test_Receiver_Mouse\" accel_profile flat; "
                          "input \"4617:1:Test_Receiver_Mouse\" pointer_accel 0.400; "
                          "input \"4617:1:Test_Receiver_Mouse\" scroll_factor 2.000"});
    // Read back from sway: the same profile changes nothing.
    auto again = CreatePointerSettings(dir.path() + "/pointer.ini", kIds);
    EXPECT_EQ(again->Speed(), 14);
    EXPECT_EQ(again->WheelLines(), 6);
    EXPECT_EQ(ApplyPointerProfile(*again, {0, 14, 340, 6}), PointerChanges{});
    EXPECT_EQ(sway.Commands().size(), 1);
    // The double-click time has no place in sway: the file keeps it.
    EXPECT_EQ(CreateFilePointerSettings(dir.path() + "/pointer.ini")->DoubleClickTime(), 340);

    sway.refuse = true;
    EXPECT_EQ(ApplyPointerProfile(*again, {1, 3, 340, 6}), PointerChanges{});
    EXPECT_EQ(CreateFilePointerSettings(dir.path() + "/pointer.ini")->Speed(), 3);

    // The socket is gone: the file again, nothing hangs.
    qputenv("SWAYSOCK", QByteArray(dir.path().toUtf8() + "/gone.sock"));
    auto lost = CreatePointerSettings(dir.path() + "/pointer.ini", kIds);
    EXPECT_EQ(ApplyPointerProfile(*lost, {1, 7, 340, 6}), PointerChanges{});
    EXPECT_EQ(CreateFilePointerSettings(dir.path() + "/pointer.ini")->Speed(), 7);
    qunsetenv("SWAYSOCK");
    qunsetenv("HALVORN_POINTER_BACKEND");
}

} // namespace
} // namespace halvorn

namespace halvorn {
namespace {

// On a real sway (the e2e case pointer.sway_takes_the_commands runs this with
// HALVORN_REAL_SWAY=1 inside headless sway): the commands the store sends are
// ones sway accepts, and sway refuses a value outside libinput's range.
TEST(SwayCompositor, TakesTheStoresCommands) {
    if (qEnvironmentVariableIsEmpty("HALVORN_REAL_SWAY"))
        GTEST_SKIP() << "runs inside a headless sway only";
    test::TestApplication<QCoreApplication>();
    SwayIpc ipc;
    ASSERT_TRUE(ipc.Connect(SwayIpc::SocketPath(), 2000)) << ipc.Error().toStdString();
    const QString id = "4617:1:Test_Receiver_Mouse";
    for (int speed : {1, 9, 14, 20}) {
        SwayPointerValues values{AccelProfileFor(speed % 2), LibinputSpeed(speed),
                                 ScrollFactorFor(speed / 2)};
        EXPECT_TRUE(ipc.RunCommand(SwayPointerCommand(id, values), 2000))
            << speed << ": " << ipc.Error().toStdString();
    }
    EXPECT_FALSE(ipc.RunCommand(QString("input \"%1\" pointer_accel 2.5").arg(id), 2000));
    std::optional<QJsonDocument> inputs = ipc.Request(SwayMessage::GetInputs, {}, 2000);
    ASSERT_TRUE(inputs.has_value());
    EXPECT_TRUE(inputs->isArray());
}

} // namespace
} // namespace halvorn
