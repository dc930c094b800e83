// The program's bus object on a private dbus-daemon: who may report the
// window in front, and what a report may carry.

#include "games/wayland/FrontProgramBus.h"
#include "support/PrivateSessionBus.h"

#include "support/TestApplication.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

namespace halvorn {
namespace {

// Each test gets its own private dbus-daemon, and every connection opened through Connect is
// recorded by its unique name so that TearDown can drop all of them.
class FrontProgramBusTest : public ::testing::Test {
protected:
    // Qt's bus connections and event loop need a QCoreApplication, made once before any test of
    // the suite runs.
    static void SetUpTestSuite() { test::TestApplication<QCoreApplication>(); }

    void SetUp() override {
        // Without a running daemon there is no address to connect to, so the test stops here
        // rather than failing at every later connect.
        ASSERT_TRUE(daemon_.Start()) << daemon_.Error().toStdString();
        address_ = daemon_.Address();
    }

    void TearDown() override {
        // A connection made with connectToBus stays registered under its name until
        // disconnectFromBus, so each is dropped here before the next test makes its own.
        for (const QString& name : names_)
            QDBusConnection::disconnectFromBus(name);
    }

    QDBusConnection Connect(const QString& name) {
        // The count of names so far is appended, so a first Connect("program") becomes "program-0"
        // and a following Connect("kwin") becomes "kwin-1"; two calls with the same name never
        // share one connection.
        const QString unique = QStringLiteral("%1-%2").arg(name).arg(names_.size());
        names_.push_back(unique);
        QDBusConnection connection = QDBusConnection::connectToBus(address_, unique);
        EXPECT_TRUE(connection.isConnected()) << connection.lastError().message().toStdString();
        return connection;
    }

    // Calls Activated from `from` with the given arguments and runs the event
    // loop (the object lives on this thread) until the answer is in.
    static QDBusMessage CallActivated(const QDBusConnection& from, const QVariantList& arguments) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QString::fromLatin1(kFrontProgramService), QString::fromLatin1(kFrontProgramPath),
            QString::fromLatin1(kFrontProgramInterface), QStringLiteral("Activated"));
        call.setArguments(arguments);
        // The call goes out asynchronously because the object that answers it lives on this same
        // thread, so a blocking call would wait for a reply that only this thread's event loop can
        // produce.
        QDBusPendingCall pending = from.asyncCall(call, 5000);
        // This deadline runs a little past the call's own 5000 ms timeout, so a call that gets no
        // answer ends with its timeout error before the loop gives up.
        const QDeadlineTimer deadline(6000);
        while (!pending.isFinished() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return pending.reply();
    }

    // Runs the event loop for 100 ms so that any Activated emission still queued reaches the
    // lambdas before a test checks what was reported.
    static void Settle() {
        const QDeadlineTimer deadline(100);
        while (!deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    PrivateSessionBus daemon_;
    QString address_;
    std::vector<QString> names_;
};

struct Report {
    const char* what;
    QVariantList arguments;
    // The pid that the Activated signal should carry for these arguments.
    qint64 expected;
};

TEST_F(FrontProgramBusTest, TakesThePidInAnyIntegerTypeFromTheCompositorAlone) {
    QDBusConnection program = Connect(QStringLiteral("program"));
    QDBusConnection kwin = Connect(QStringLiteral("kwin"));
    QDBusConnection stranger = Connect(QStringLiteral("stranger"));
    // The kwin connection owns the compositor's name, which the bus object is given next; calls
    // from the owner of that name are accepted.
    ASSERT_TRUE(kwin.registerService(QStringLiteral("org.kde.KWin")));

    FrontProgramBus bus(program, QStringLiteral("org.kde.KWin"));
    QString error;
    ASSERT_TRUE(bus.Register(&error)) << error.toStdString();
    std::vector<qint64> reported;
    QObject::connect(&bus, &FrontProgramBus::Activated,
                     [&](qint64 pid) { reported.push_back(pid); });

    // Every integer type a script engine may send comes out as qint64, a whole double such as
    // 1234.0 counts as an integer, and a negative pid such as -1 is reported as 0, the same as no
    // window in front.
    const Report reports[] = {
        {"int32 as a KWin script sends it", {qint32(4242)}, 4242},
        {"int64 as the GNOME Shell extension sends it", {qint64(5151)}, 5151},
        {"uint32", {quint32(77)}, 77},
        {"a whole double from a script engine", {double(1234)}, 1234},
        {"in a variant", {QVariant::fromValue(QDBusVariant(qint64(99)))}, 99},
        {"no window in front", {qint32(0)}, 0},
        {"a negative, unknown PID", {qint32(-1)}, 0},
    };
    for (const Report& r : reports) {
        reported.clear();
        const QDBusMessage answer = CallActivated(kwin, r.arguments);
        EXPECT_EQ(answer.type(), QDBusMessage::ReplyMessage)
            << r.what << ": " << answer.errorMessage().toStdString();
        // Each accepted call gives exactly one signal, carrying the widened value.
        EXPECT_EQ(reported, std::vector<qint64>{r.expected}) << r.what;
    }

    // Any other process of the session is refused and switches nothing.
    reported.clear();
    const QDBusMessage refused = CallActivated(stranger, {qint32(4242)});
    // The stranger connection owns no name, so its call is refused with AccessDenied.
    EXPECT_EQ(refused.type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(refused.errorName(), QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"));
    // The refusal is the answer; settling afterwards checks that no signal follows it late.
    Settle();
    EXPECT_TRUE(reported.empty());
}

TEST_F(FrontProgramBusTest, RefusesReportsThatCarryNoPid) {
    QDBusConnection program = Connect(QStringLiteral("program"));
    QDBusConnection shell = Connect(QStringLiteral("shell"));
    ASSERT_TRUE(shell.registerService(QStringLiteral("org.gnome.Shell")));
    FrontProgramBus bus(program, QStringLiteral("org.gnome.Shell"));
    // A null error pointer must be accepted by Register.
    ASSERT_TRUE(bus.Register(nullptr));
    int reports = 0;
    QObject::connect(&bus, &FrontProgramBus::Activated, [&](qint64) { ++reports; });

    // None of these is exactly one whole number; the shell owns its name, so they are refused for
    // what they carry, not for who sent them.
    const std::pair<const char*, QVariantList> bad[] = {
        {"nothing", {}},
        {"a string", {QStringLiteral("1234")}},
        {"two numbers", {qint32(1), qint32(2)}},
        {"a fraction", {1.5}},
        {"not a number", {qQNaN()}},
    };
    for (const auto& [what, arguments] : bad) {
        const QDBusMessage answer = CallActivated(shell, arguments);
        EXPECT_EQ(answer.errorName(), QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"))
            << what;
    }
    Settle();
    EXPECT_EQ(reports, 0);
}

TEST_F(FrontProgramBusTest, FollowsTheCompositorNameToItsNextOwner) {
    QDBusConnection program = Connect(QStringLiteral("program"));
    QDBusConnection firstShell = Connect(QStringLiteral("first"));
    QDBusConnection nextShell = Connect(QStringLiteral("next"));
    // Register comes before any connection owns org.gnome.Shell, so the sender has to be matched
    // against whoever owns the name when the call arrives.
    FrontProgramBus bus(program, QStringLiteral("org.gnome.Shell"));
    // The compositor may take its name after the program started.
    ASSERT_TRUE(bus.Register(nullptr));
    std::vector<qint64> reported;
    QObject::connect(&bus, &FrontProgramBus::Activated,
                     [&](qint64 pid) { reported.push_back(pid); });

    ASSERT_TRUE(firstShell.registerService(QStringLiteral("org.gnome.Shell")));
    EXPECT_EQ(CallActivated(firstShell, {qint64(10)}).type(), QDBusMessage::ReplyMessage);

    // The shell restarts: its old connection is no one now.
    ASSERT_TRUE(firstShell.unregisterService(QStringLiteral("org.gnome.Shell")));
    ASSERT_TRUE(nextShell.registerService(QStringLiteral("org.gnome.Shell")));
    // Once the name has passed to nextShell, firstShell is refused, so 11 is never reported and
    // the list ends as 10 then 12.
    EXPECT_EQ(CallActivated(firstShell, {qint64(11)}).type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(CallActivated(nextShell, {qint64(12)}).type(), QDBusMessage::ReplyMessage);
    Settle();
    EXPECT_EQ(reported, (std::vector<qint64>{10, 12}));
}

TEST_F(FrontProgramBusTest, AFloodOfRefusedCallsDoesNotHoldUpTheCompositor) {
    QDBusConnection program = Connect(QStringLiteral("program"));
    QDBusConnection kwin = Connect(QStringLiteral("kwin"));
    ASSERT_TRUE(kwin.registerService(QStringLiteral("org.kde.KWin")));
    FrontProgramBus bus(program, QStringLiteral("org.kde.KWin"));
    ASSERT_TRUE(bus.Register(nullptr));
    std::vector<qint64> reported;
    QObject::connect(&bus, &FrontProgramBus::Activated,
                     [&](qint64 pid) { reported.push_back(pid); });

    // Another process of the session sends 20,000 calls as fast as the bus
    // takes them, while this one goes on with its work.
    constexpr int kFlood = 20000;
    // The halvorn-bus-flood helper connects to the same private daemon, sends kFlood Activated
    // calls without waiting for any, then pings the daemon and exits 0 only once that ping is
    // answered.
    QProcess attacker;
    attacker.start(QStringLiteral(HALVORN_BUILD_DIR "/tests/halvorn-bus-flood"),
                   {address_, QString::number(kFlood)});
    ASSERT_TRUE(attacker.waitForStarted(10000)) << attacker.errorString().toStdString();
    // Each flooding call is refused by this process's own event loop, so it keeps processing
    // events while it waits; blocking in waitForFinished would leave the calls unanswered.
    const QDeadlineTimer floodLimit(120000);
    while (attacker.state() != QProcess::NotRunning && !floodLimit.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // A nonzero exit means the daemon did not take the whole flood, and the timing below would
    // then measure nothing.
    ASSERT_EQ(attacker.exitCode(), 0) << attacker.readAllStandardError().toStdString();

    // Right after it the compositor's report is taken as it always is.
    QElapsedTimer answered;
    answered.start();
    const QDBusMessage answer = CallActivated(kwin, {qint32(77)});
    const qint64 ms = answered.elapsed();
    EXPECT_EQ(answer.type(), QDBusMessage::ReplyMessage) << answer.errorMessage().toStdString();
    // A bound far above the usual few milliseconds, for a loaded machine;
    // a flood that is answered call by call holds it up for many seconds.
    EXPECT_LT(ms, 2000) << "the compositor's report was answered after " << ms << " ms";
    // Printed so that the time shows in the log even when the check passes.
    std::printf("compositor answered %lld ms after a flood of %d refused calls\n",
                static_cast<long long>(ms), kFlood);
    Settle();
    // None of the refused calls reached the signal; only the compositor's 77 did.
    EXPECT_EQ(reported, std::vector<qint64>{77});
}

TEST_F(FrontProgramBusTest, RegisterSaysWhenTheNameIsTaken) {
    QDBusConnection other = Connect(QStringLiteral("other"));
    // Another connection takes the program's service name first, so Register cannot own it.
    ASSERT_TRUE(other.registerService(QString::fromLatin1(kFrontProgramService)));
    QDBusConnection program = Connect(QStringLiteral("program"));
    FrontProgramBus bus(program, QStringLiteral("org.kde.KWin"));
    QString error;
    EXPECT_FALSE(bus.Register(&error));
    // The error names the service that was taken.
    EXPECT_TRUE(error.contains(QString::fromLatin1(kFrontProgramService))) << error.toStdString();
}

} // namespace
} // namespace halvorn
