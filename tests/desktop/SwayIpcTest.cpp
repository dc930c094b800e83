// The IPC client against a socket server of the test that speaks (or breaks)
// the protocol: frames split anywhere, replies that never come, bytes that are
// not frames. A real sway is driven by the compositor tests.

#include "desktop/SwayIpc.h"

#include "support/TestApplication.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMutex>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace halvorn {
namespace {

TEST(SwayIpcFrames, SplitFramesAreTakenWholeAndBadBytesAreRefused) {
    // One reply frame of type 0, then one event frame, whose type has the high bit set.
    QByteArray stream =
        SwayIpc::Frame(0, "[{\"success\":true}]") + SwayIpc::Frame(0x80000003, "{}");
    // Fed one byte at a time, exactly two frames come out, in order.
    QByteArray buffer;
    QList<quint32> types;
    for (char byte : stream) {
        buffer.append(byte);
        quint32 type = 0;
        QByteArray payload;
        bool bad = false;
        // TakeFrame returns false while a frame is still incomplete and leaves the partial bytes
        // in the buffer. Each frame it takes is removed, so the buffer ends up empty.
        while (SwayIpc::TakeFrame(buffer, &type, &payload, &bad))
            types.append(type);
        ASSERT_FALSE(bad);
    }
    EXPECT_EQ(types, (QList<quint32>{0, 0x80000003}));
    EXPECT_TRUE(buffer.isEmpty());

    struct Case {
        const char* what;
        QByteArray bytes;
    };
    // A frame with an empty payload, whose length field at offset 6 is overwritten in host byte
    // order with one more than the limit.
    QByteArray huge = SwayIpc::Frame(0, {});
    const quint32 tooLong = SwayIpc::kMaxPayload + 1;
    memcpy(huge.data() + 6, &tooLong, sizeof tooLong);
    // Each malformed input must be refused at once, with bad set, rather than buffered while
    // waiting for more bytes.
    for (const Case& c :
         {Case{"wrong magic", QByteArray("i4-ipc\0\0\0\0\0\0\0\0", 14)},
          Case{"wrong first byte", QByteArray("x")}, Case{"length beyond the limit", huge}}) {
        QByteArray bytes = c.bytes;
        quint32 type = 0;
        QByteArray payload;
        bool bad = false;
        EXPECT_FALSE(SwayIpc::TakeFrame(bytes, &type, &payload, &bad)) << c.what;
        EXPECT_TRUE(bad) << c.what;
    }
}

// A single shared application instance, which the local sockets and the event-loop waits need.
QCoreApplication& App() {
    return test::TestApplication<QCoreApplication>();
}

using Answer = std::function<QByteArray(quint32, const QByteArray&)>;

// A compositor of the test on a thread of its own (the client blocks while it
// waits), answering each request frame with what the answer function makes
// of it.
class FakeCompositor : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        path_ = dir_.path() + "/ipc.sock";
    }
    void TearDown() override { Stop(); }

    // Stop runs first so each case gets a fresh server on the same path. The server listens on the
    // calling thread and is then moved, so its slots run on the compositor's thread. The server is
    // deleted through deleteLater when that thread finishes.
    void Start(Answer answer) {
        Stop();
        thread_ = new QThread;
        auto* server = new QLocalServer;
        ASSERT_TRUE(server->listen(path_));
        server->moveToThread(thread_);
        QObject::connect(thread_, &QThread::finished, server, &QObject::deleteLater);
        QObject::connect(server, &QLocalServer::newConnection, server, [this, server, answer] {
            while (QLocalSocket* client = server->nextPendingConnection()) {
                // Each client gets its own buffer, kept alive by the lambda's copies between
                // readyRead calls, so a frame split across reads is joined.
                auto buffer = std::make_shared<QByteArray>();
                QObject::connect(client, &QLocalSocket::readyRead, client,
                                 [this, client, buffer, answer] {
                                     *buffer += client->readAll();
                                     quint32 type = 0;
                                     QByteArray payload;
                                     bool bad = false;
                                     while (SwayIpc::TakeFrame(*buffer, &type, &payload, &bad)) {
                                         {
                                             // The lock is needed because the test thread reads
                                             // received_ through Received while this thread
                                             // appends to it.
                                             QMutexLocker lock(&mutex_);
                                             received_.append(payload);
                                         }
                                         // A null answer leaves the request unanswered, which is
                                         // the silent-compositor case.
                                         if (answer)
                                             client->write(answer(type, payload));
                                     }
                                 });
            }
        });
        thread_->start();
    }
    void Stop() {
        if (!thread_)
            return;
        // quit and wait let the server be deleted on its own thread. removeServer then clears the
        // socket file so the next listen on the same path succeeds.
        thread_->quit();
        thread_->wait();
        delete thread_;
        thread_ = nullptr;
        QLocalServer::removeServer(path_);
    }
    QList<QByteArray> Received() {
        QMutexLocker lock(&mutex_);
        return received_;
    }

    QTemporaryDir dir_;
    QString path_;
    QThread* thread_ = nullptr;
    QMutex mutex_;
    QList<QByteArray> received_;
};

TEST_F(FakeCompositor, CommandsReportTheCompositorsOwnError) {
    Start([](quint32 type, const QByteArray& payload) {
        if (payload.startsWith("input"))
            return SwayIpc::Frame(type, "[{\"success\":true}]");
        return SwayIpc::Frame(type, "[{\"success\":false,\"error\":\"Unknown/invalid command\"}]");
    });
    SwayIpc ipc;
    ASSERT_TRUE(ipc.Connect(path_));
    // A reply with success false makes RunCommand fail, and Error carries the compositor's own
    // message.
    EXPECT_TRUE(ipc.RunCommand("input 1133:49291:Mouse pointer_accel 0.5"));
    EXPECT_FALSE(ipc.RunCommand("bogus"));
    EXPECT_EQ(ipc.Error(), "Unknown/invalid command");
    EXPECT_EQ(Received().first(), "input 1133:49291:Mouse pointer_accel 0.5");
}

// Every broken reply must end in failure within roughly the 300 ms time-out, each with an error
// text.
TEST_F(FakeCompositor, ASilentOrBrokenCompositorCostsOnlyTheTimeOut) {
    struct Case {
        const char* what;
        std::function<QByteArray(quint32, const QByteArray&)> answer;
    };
    const std::vector<Case> cases = {
        {"no answer", nullptr},
        {"garbage",
         [](quint32, const QByteArray&) {
             return QByteArray("HTTP/1.1 400\r\n");
         }},
        {"another type",
         [](quint32, const QByteArray&) {
             // A reply whose type differs from the request's must not be taken as the answer.
             return SwayIpc::Frame(4, "{}");
         }},
        {"half a frame",
         [](quint32 t, const QByteArray&) {
             // Ten bytes cut the header short, so the frame never completes.
             return SwayIpc::Frame(t, "[{}]").left(10);
         }},
    };
    for (const Case& c : cases) {
        Start(c.answer);
        SwayIpc ipc;
        ASSERT_TRUE(ipc.Connect(path_)) << c.what;
        QElapsedTimer clock;
        clock.start();
        EXPECT_FALSE(ipc.Request(SwayMessage::GetInputs, {}, 300)) << c.what;
        EXPECT_LT(clock.elapsed(), 5000) << c.what; // a hang would be far longer
        EXPECT_FALSE(ipc.Error().isEmpty()) << c.what;
    }
    // Without a connection, Request fails instead of waiting.
    SwayIpc nowhere;
    EXPECT_FALSE(nowhere.Connect(dir_.path() + "/none.sock"));
    EXPECT_FALSE(nowhere.Request(SwayMessage::GetTree));
}

TEST_F(FakeCompositor, SubscribedEventsArriveAsTheyCome) {
    // The event arrives in the same write as the reply. The client must still pass the event on
    // after it has consumed the reply.
    Start([](quint32 type, const QByteArray&) {
        // The reply and a first event in one write.
        return SwayIpc::Frame(type, "{\"success\":true}") +
               SwayIpc::Frame(0x80000003, "{\"change\":\"focus\",\"container\":{\"pid\":42}}");
    });
    SwayIpc ipc;
    ASSERT_TRUE(ipc.Connect(path_));
    QList<qint64> pids;
    QObject::connect(&ipc, &SwayIpc::Event, [&](quint32 type, const QJsonObject& body) {
        EXPECT_EQ(type, static_cast<quint32>(SwayEvent::Window));
        pids.append(body["container"].toObject()["pid"].toInteger());
    });
    ASSERT_TRUE(ipc.Subscribe({"window"}));
    // Subscribe sends the event names as a JSON array.
    EXPECT_EQ(Received().last(), "[\"window\"]");
    QElapsedTimer clock;
    clock.start();
    // Events reach the handler only through the event loop, so it is run in 50 ms waits for up to
    // 5 s.
    while (pids.isEmpty() && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_EQ(pids, QList<qint64>{42});
}

} // namespace
} // namespace halvorn
