#include "games/GameSwitcher.h"
#include "games/GameSettings.h"

#include "apply/InstanceCommands.h"
#include "device/DeviceFixture.h"
#include "profiles/ProfileFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace halvorn {
namespace {

using test::RunUntil;

// What the switcher logged, and how many commands had gone to the mouse
// when it did.
struct GamesLogLine {
    QString text;
    size_t sentBefore = 0;
};
std::vector<GamesLogLine>* gamesLog = nullptr;
std::function<size_t()> sentSoFar;

void RecordGamesLog(QtMsgType, const QMessageLogContext& context, const QString& text) {
    if (gamesLog && context.category == QLatin1String("halvorn.games"))
        gamesLog->push_back({text, sentSoFar ? sentSoFar() : 0});
}

// The simulated mouse behind the real device link and apply step, the
// profiles in their files, and two programs to put in front: this test
// itself (profile 3's game) and a `sleep` that is no game.
class GameSwitcherTest : public test::DeviceFixture {
protected:
    void SetUp() override {
        DeviceFixture::SetUp();
        ASSERT_TRUE(RunUntil([this] { return link->ReceiverReady(); }));
        LoadProfiles(store, home.path(), -1);
        store.Profile(2).SetGamePath(
            QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
        ASSERT_TRUE(SaveProfiles(store, home.path(), -1));
        other.start(QStringLiteral("sleep"), {QStringLiteral("60")});
        ASSERT_TRUE(other.waitForStarted());
        MakeSwitcher();
    }

    void TearDown() override {
        switcher.reset();
        other.kill();
        other.waitForFinished();
        DeviceFixture::TearDown();
    }

    void MakeSwitcher() {
        switcher.reset();
        switcher = std::make_unique<GameSwitcher>(store, *link, *apply, home.path(), ConfigPath());
        switcher->SettleTimer().setInterval(kSettleMs);
        switcher->WindowShown = [this] {
            return windowShown;
        };
        QObject::connect(apply, &ProfileApply::Started, [this] { ++uploads; });
    }

    QString ConfigPath() const { return home.filePath(QStringLiteral("config.ini")); }
    qint64 Game() const { return QCoreApplication::applicationPid(); }
    qint64 NoGame() const { return other.processId(); }

    // Lets the settle time pass with room to spare, then waits for an upload
    // that started to end.
    void Settle() {
        RunUntil([] { return false; }, kSettleMs * 3);
        RunUntil([this] { return !store.ProfileBusy(); });
    }

    static constexpr int kSettleMs = 60;
    QProcess other;
    std::unique_ptr<GameSwitcher> switcher;
    bool windowShown = false;
    int uploads = 0;
};

TEST_F(GameSwitcherTest, GameInFrontUploadsItsProfileAndLeavingReturnsToTheDesktopProfile) {
    ASSERT_TRUE(switcher->Enabled()) << "on by default once a profile has a game";
    sim.ClearLog();
    switcher->FrontProgramChanged(Game());
    EXPECT_TRUE(Sent().empty()) << "nothing before the program settled";
    Settle();
    EXPECT_EQ(uploads, 1);
    EXPECT_EQ(store.CurrentProfile(), 2);
    EXPECT_EQ(store.ShownProfile(), 2) << "made current as its tab and Apply make it";
    EXPECT_FALSE(Sent().empty());

    switcher->FrontProgramChanged(NoGame());
    Settle();
    EXPECT_EQ(uploads, 2);
    EXPECT_EQ(store.CurrentProfile(), 0) << "back to the profile chosen by hand";

    // The mouse holds the desktop profile already: another program sends nothing.
    sim.ClearLog();
    switcher->FrontProgramChanged(0); // a window without a process: no switch at all
    Settle();
    switcher->FrontProgramChanged(Game() + 1000000); // gone by the time it is read
    Settle();
    EXPECT_EQ(uploads, 2);
    // The resend cycle of the last upload may still run; no button went out.
    for (const DeviceCommand& c : Sent())
        EXPECT_TRUE(c.Code() == 0x31 || c.Code() == 0xB2) << int(c.Code());
}

TEST_F(GameSwitcherTest, OnlyTheProgramThatStaysInFrontCounts) {
    // Alt-tab: game, other, game, other within the settle time.
    for (const qint64 pid : {Game(), NoGame(), Game(), NoGame(), Game()})
        switcher->FrontProgramChanged(pid);
    Settle();
    EXPECT_EQ(uploads, 1);
    EXPECT_EQ(store.CurrentProfile(), 2);
}

TEST_F(GameSwitcherTest, AnUploadThatRunsFinishesThenOnlyTheLatestProgramCounts) {
    // The user's Apply of profile 2 is running when programs change twice.
    SetShownProfile(store, 1);
    link->channel.pauseMs = 40; // long enough for the changes to land inside it
    QTimer::singleShot(0, [this] {
        switcher->FrontProgramChanged(Game());
        QTimer::singleShot(kSettleMs * 2, [this] { switcher->FrontProgramChanged(NoGame()); });
    });
    apply->ApplyProfile();
    EXPECT_EQ(uploads, 1);
    Settle();
    Settle();
    // Profile 2 was chosen by hand and the mouse holds it: the game that
    // came and went inside the upload sends nothing.
    EXPECT_EQ(store.CurrentProfile(), 1);
    EXPECT_EQ(uploads, 1);
    EXPECT_EQ(switcher->DesktopProfile(), 1);
}

TEST_F(GameSwitcherTest, WaitsWhileTheWindowIsShownAndForAReceiver) {
    windowShown = true;
    switcher->FrontProgramChanged(Game());
    Settle();
    EXPECT_EQ(uploads, 0) << "the window's unsaved edits are never overwritten";
    windowShown = false;
    switcher->WindowHidden();
    Settle();
    EXPECT_EQ(uploads, 1);
    EXPECT_EQ(store.CurrentProfile(), 2);

    // Unplugged: nothing, and the arrival sends nothing either; the next
    // change of the program in front switches.
    sim.Unplug(receiverDevice);
    ASSERT_TRUE(RunUntil([this] { return !link->ReceiverReady(); }));
    switcher->FrontProgramChanged(NoGame());
    Settle();
    EXPECT_EQ(uploads, 1);
    receiverDevice = AddReceiver(true);
    ASSERT_TRUE(RunUntil([this] { return link->ReceiverReady(); }));
    Settle();
    EXPECT_EQ(uploads, 1);
    switcher->FrontProgramChanged(Game());
    switcher->FrontProgramChanged(NoGame());
    Settle();
    EXPECT_EQ(uploads, 2);
    EXPECT_EQ(store.CurrentProfile(), 0);
}

TEST_F(GameSwitcherTest, TheDesktopProfileAndTheChoiceOutliveARestart) {
    // Profile 4 applied by hand, then the game's profile by switching.
    SetShownProfile(store, 3);
    apply->ApplyProfile();
    switcher->FrontProgramChanged(Game());
    Settle();
    ASSERT_EQ(store.CurrentProfile(), 2);
    switcher->SetEnabled(false);

    MakeSwitcher();
    EXPECT_FALSE(switcher->Enabled());
    EXPECT_EQ(switcher->DesktopProfile(), 3) << "the game's profile is current, not chosen";
    EXPECT_EQ(ReadGameSwitching(ConfigPath()).enabled, false);

    // Off: programs in front change nothing.
    switcher->FrontProgramChanged(NoGame());
    Settle();
    EXPECT_EQ(store.CurrentProfile(), 2);
    switcher->SetEnabled(true);
    Settle();
    EXPECT_EQ(store.CurrentProfile(), 3);
}

TEST_F(GameSwitcherTest, AGameSwitchAndAHandedOverCommandAtTheSameTimeBothComplete) {
    // As the program wires it: a switch waits for the session's requests.
    switcher->SessionBusy = [this] {
        return session->Busy() || session->WaitingRequests() > 0;
    };
    link->channel.pauseMs = 40; // long enough for the other to land inside
    InstanceCommandAnswer answer{-1, {}};
    const auto select = [this, &answer](int n) {
        session->Submit([this, &answer, n] {
            answer = RunInstanceCommand(*session, {"select", home.path(), QString::number(n)});
        });
    };

    // A command line comes while the switch uploads: it runs after it.
    QObject::connect(switcher.get(), &GameSwitcher::Switching,
                     [&] { QTimer::singleShot(0, [&] { select(2); }); });
    switcher->FrontProgramChanged(Game());
    ASSERT_TRUE(RunUntil([&] { return answer.status >= 0 && !session->Busy(); }, 20000));
    EXPECT_EQ(answer.status, 0) << answer.text.toStdString();
    EXPECT_EQ(uploads, 2);
    EXPECT_EQ(store.CurrentProfile(), 1) << "the command line came last";

    // The game settles while a command line uploads: its switch runs after.
    QObject::disconnect(switcher.get(), &GameSwitcher::Switching, nullptr, nullptr);
    answer = {-1, {}};
    int answeredAtSwitch = -2;
    QObject::connect(switcher.get(), &GameSwitcher::Switching,
                     [&] { answeredAtSwitch = answer.status; });
    QTimer::singleShot(0, [&] { switcher->FrontProgramChanged(Game()); });
    select(4);
    ASSERT_TRUE(RunUntil([&] { return uploads == 4 && !session->Busy(); }, 20000));
    EXPECT_EQ(answer.status, 0) << answer.text.toStdString();
    EXPECT_EQ(answeredAtSwitch, 0) << "the switch started after the command was done";
    EXPECT_EQ(store.CurrentProfile(), 2) << "the game's switch came last";
}

TEST_F(GameSwitcherTest, ASaveThatFailsDuringASwitchIsLoggedNamingTheFileAfterTheUpload) {
    // config.ini cannot be replaced (a folder stands in its place, as a full
    // disk or a read-only home would refuse it): the switch cannot record
    // the current profile.
    ASSERT_TRUE(QFile::remove(ConfigPath()) || !QFile::exists(ConfigPath()));
    ASSERT_TRUE(QDir().mkpath(ConfigPath()));
    std::vector<GamesLogLine> log;
    gamesLog = &log;
    sentSoFar = [this] {
        return Sent().size();
    };
    const QtMessageHandler previous = qInstallMessageHandler(RecordGamesLog);
    sim.ClearLog();
    switcher->FrontProgramChanged(Game());
    Settle();
    qInstallMessageHandler(previous);
    gamesLog = nullptr;
    sentSoFar = nullptr;

    EXPECT_EQ(uploads, 1);
    EXPECT_EQ(store.CurrentProfile(), 2) << "the mouse got the game's profile all the same";
    const size_t sent = Sent().size();
    EXPECT_GT(sent, 0u);
    const QString unsaved = QStringLiteral("could not save ") + ConfigPath();
    const auto line = std::find_if(log.begin(), log.end(),
                                   [&](const GamesLogLine& l) { return l.text.contains(unsaved); });
    ASSERT_NE(line, log.end()) << "nothing logged names " << unsaved.toStdString();
    EXPECT_GT(line->sentBefore, 0u) << "the failure is logged after the upload, not before it";
}

} // namespace
} // namespace halvorn
