// The mouse session with the simulated receiver: handed-over commands wait
// their turn instead of being refused, every result is true, files changed
// by another program are taken in, and the channel's values are checked.
#include "DeviceFixture.h"

#include "apply/InstanceCommands.h"
#include "apply/MouseSession.h"
#include "profiles/ProfileFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

namespace halvorn::test {
namespace {

// status stays -1 until the command is answered, and the tests poll for status >= 0. In these
// tests 0 marks success and 1 a refusal or failure.
struct Answer {
    int status = -1;
    QString text;
};

class MouseSessionTest : public DeviceFixture {
protected:
    // Every test starts with profiles read from the home folder and the receiver attached. H ends
    // in a slash and serves both as the folder the commands name and as the prefix ProfileFilePath
    // builds on.
    void SetUp() override {
        DeviceFixture::SetUp();
        ASSERT_TRUE(other.isValid());
        H = home.path() + u'/';
        session->ReloadProfiles();
        ASSERT_TRUE(session->Attached());
    }

    // Hands `words` to the session as the instance channel does; the answer
    // arrives when the command's turn has come.
    void Hand(const QStringList& words, Answer& answer) {
        // The first callback runs when the request's turn comes and stores the command's answer
        // and its words in order. The second stores status 1 with the reason when the request is
        // refused. answer is held by reference, so it must live until one of them has run.
        session->Submit(
            [this, words, &answer] {
                const InstanceCommandAnswer a = RunInstanceCommand(*session, words);
                answer = {a.status, a.text};
                order << words.join(u' ');
            },
            [&answer](const QString& why) {
                answer = {1, why};
            });
    }
    // Runs the event loop until the command has been answered or refused.
    Answer Run(const QStringList& words) {
        Answer answer;
        Hand(words, answer);
        EXPECT_TRUE(RunUntil([&] { return answer.status >= 0; }));
        return answer;
    }

    // A file that cannot be read as a profile yields a default record. File indexes count from 0,
    // while commands number profiles from 1.
    ProfileRecord FileOf(int index) {
        const ProfileFileContent content = ReadProfileFile(ProfileFilePath(H, index));
        return content.record.value_or(ProfileRecord{});
    }
    // Counts button commands whose first parameter byte is 0, which the select test counts as one
    // per profile upload.
    int ButtonUploads() const {
        int n = 0;
        for (const DeviceCommand& c : SentCommands(sim.Log()))
            n += c.Code() == CmdButton && c.bytes[1] == 0;
        return n;
    }

    QTemporaryDir other; // another folder: not the home
    QString H;           // the home, as the command line names it
    QStringList order;
};

// Worked through: "edit H 4 rate=250" lands in file index 3 with report-rate value 2, and
// selecting "3" last leaves current profile index 2.
TEST_F(MouseSessionTest, CommandsThatComeDuringAnUploadWaitTheirTurnAndAllSucceed) {
    // The second and third arrive while the first one's upload waits for
    // the mouse: they run after it, in the order they came.
    sim.SetLatency(2);
    Answer first, second, third;
    // This fires while the first select's upload waits out the 2 ms latency, so both commands are
    // handed over during it.
    QTimer::singleShot(1, [&] {
        ASSERT_TRUE(session->Busy());
        Hand({"select", H, "3"}, second);
        Hand({"edit", H, "4", "rate=250"}, third);
    });
    Hand({"select", H, "2"}, first);
    ASSERT_TRUE(RunUntil([&] { return third.status >= 0; }, 20000));
    EXPECT_EQ(first.status, 0) << first.text.toStdString();
    EXPECT_EQ(second.status, 0) << second.text.toStdString();
    EXPECT_EQ(third.status, 0) << third.text.toStdString();
    EXPECT_EQ(order, (QStringList{"select " + H + " 2", "select " + H + " 3",
                                  "edit " + H + " 4 rate=250"}));
    EXPECT_EQ(ButtonUploads(), 2) << "each select uploaded once, one after the other";
    EXPECT_EQ(session->Profiles().CurrentProfile(), 2);
    EXPECT_EQ(FileOf(3).ReportRate(), 2);
}

// One more request is handed over than the session lets wait. The last one is refused with a
// reason, and the others all run after the outer request ends.
TEST_F(MouseSessionTest, WaitingIsBoundedAndSaysWhy) {
    std::vector<Answer> answers(MouseSession::kMaxWaiting + 1);
    // Everything is asked for inside one running request.
    session->Submit([&] {
        for (Answer& a : answers)
            Hand({"select", H, "1"}, a);
    });
    ASSERT_TRUE(RunUntil([&] { return answers.front().status >= 0; }, 30000));
    EXPECT_EQ(answers.back().status, 1);
    EXPECT_TRUE(answers.back().text.contains(QLatin1String("waiting already")))
        << answers.back().text.toStdString();
    ASSERT_TRUE(RunUntil(
        [&] { return answers[std::size_t(MouseSession::kMaxWaiting) - 1].status >= 0; }, 60000));
    for (int i = 0; i < MouseSession::kMaxWaiting; ++i)
        EXPECT_EQ(answers[std::size_t(i)].status, 0) << i;
}

// The inner RunUntil keeps the running request open for up to two seconds, far past the 50 ms wait
// limit, so the waiting select is refused and never runs.
TEST_F(MouseSessionTest, ARequestThatWaitedTooLongIsRefusedWithTheReason) {
    session->SetWaitLimit(50);
    Answer late;
    // The running request outlasts the limit (as a question left open would).
    session->Submit([&] {
        Hand({"select", H, "2"}, late);
        RunUntil([&] { return late.status >= 0; }, 2000);
    });
    ASSERT_TRUE(RunUntil([&] { return late.status >= 0; }));
    EXPECT_EQ(late.status, 1);
    EXPECT_TRUE(late.text.contains(QLatin1String("was busy for"))) << late.text.toStdString();
    EXPECT_TRUE(late.text.contains(QLatin1String("nothing was done")));
    EXPECT_TRUE(order.isEmpty()) << "a refused request never runs";
}

// Both select and apply must fail with status 1, and the message must both name the unsaved file
// and say the mouse was written.
TEST_F(MouseSessionTest, ASaveThatFailsOnTheHandedOverPathFailsNamingTheFile) {
    // config.ini cannot be replaced (a folder stands in its place, as a full
    // disk or a read-only home would refuse it).
    ASSERT_TRUE(QDir().mkpath(H + QStringLiteral("config.ini")));
    for (const QStringList& words :
         {QStringList{"select", H, "4"}, QStringList{"apply", H, "5", ""}}) {
        SCOPED_TRACE(words.join(u' ').toStdString());
        const Answer answer = Run(words);
        EXPECT_EQ(answer.status, 1);
        EXPECT_TRUE(answer.text.contains(QStringLiteral("could not save %1config.ini").arg(H)))
            << answer.text.toStdString();
        EXPECT_TRUE(answer.text.contains(QLatin1String("was written into the mouse")))
            << answer.text.toStdString();
    }
}

// File index 1 (profile "2") is changed on disk to report-rate value 2. The select of profile "1"
// must take that in rather than write the old record back.
TEST_F(MouseSessionTest, AProfileFileChangedOutsideSurvivesTheNextSelect) {
    ProfileRecord edited = FileOf(1);
    edited.SetReportRate(2);
    ASSERT_TRUE(WriteProfileFile(ProfileFilePath(H, 1), edited));
    // Not waiting for the watcher: the request itself takes the change in first.
    const Answer answer = Run({"select", H, "1"});
    EXPECT_EQ(answer.status, 0) << answer.text.toStdString();
    EXPECT_EQ(FileOf(1).ReportRate(), 2) << "the select wrote the old profile 2 back";
    EXPECT_EQ(session->Profiles().Profile(1).ReportRate(), 2);

    // And an edit of it by number is not taken for an unsaved change.
    EXPECT_EQ(Run({"edit", H, "2", "rate=1000"}).status, 0);
    // rate=1000 reaches the file as value 8.
    EXPECT_EQ(FileOf(1).ReportRate(), 8);
}

// With no request running, only the file watcher can bring the renamed profile in, and it arrives
// counted as saved.
TEST_F(MouseSessionTest, AnIdleSessionSeesAChangedFileThroughTheWatcher) {
    int changes = 0;
    QObject::connect(session.get(), &MouseSession::ProfilesChanged, [&] { ++changes; });
    ProfileRecord edited = FileOf(2);
    edited.SetName(QStringLiteral("Outside"));
    ASSERT_TRUE(WriteProfileFile(ProfileFilePath(H, 2), edited));
    ASSERT_TRUE(RunUntil([&] { return changes > 0; }));
    EXPECT_EQ(session->Profiles().Profile(2).Name(), QStringLiteral("Outside"));
    EXPECT_FALSE(session->Profiles().HasUnsavedChanges(2));
}

TEST_F(MouseSessionTest, AnOutsideChangeOfAProfileWithUnsavedChangesIsLeftToTheUser) {
    std::vector<int> conflicts;
    QObject::connect(session.get(), &MouseSession::ChangedOutside,
                     [&](int index) { conflicts.push_back(index); });
    ProfileRecord& mine = session->Profiles().Profile(0);
    // Adding 1 modulo 4 gives a different value for any brightness from 0 to 3, so the profile in
    // memory surely differs from its file.
    const uint8_t brightness = uint8_t((mine.Brightness() + 1) % 4);
    mine.SetBrightness(brightness); // the window's edit
    ProfileRecord edited = FileOf(0);
    edited.SetName(QStringLiteral("Outside"));
    ASSERT_TRUE(WriteProfileFile(ProfileFilePath(H, 0), edited));
    // The outside change meets an unsaved edit of profile 0, so it is only reported through
    // ChangedOutside and the edit stays.
    session->TakeOutsideChanges();
    ASSERT_EQ(conflicts, std::vector<int>{0});
    EXPECT_EQ(session->Profiles().Profile(0).Brightness(), brightness)
        << "mine is kept until asked";
    session->TakeOutsideChanges();
    EXPECT_EQ(conflicts.size(), 1u) << "asked once per change of the file";
    // Taking the file's version drops the edit and adopts the outside name.
    session->TakeFileVersion(0);
    EXPECT_EQ(session->Profiles().Profile(0).Name(), QStringLiteral("Outside"));
    EXPECT_FALSE(session->Profiles().HasUnsavedChanges(0));
}

// File index 2 is deleted and index 3 is overwritten with text. Editing profile "3" and renaming
// profile "4" both succeed from factory values and write fresh files.
TEST_F(MouseSessionTest, AMissingOrDamagedHomeProfileCountsAsFactoryValues) {
    ASSERT_TRUE(QFile::remove(ProfileFilePath(H, 2)));
    QFile damaged(ProfileFilePath(H, 3));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("not a profile");
    damaged.close();
    const Answer edit = Run({"edit", H, "3", "rate=250"});
    EXPECT_EQ(edit.status, 0) << edit.text.toStdString();
    EXPECT_EQ(FileOf(2).ReportRate(), 2);
    const Answer name = Run({"name", H, "4", "Fresh"});
    EXPECT_EQ(name.status, 0) << name.text.toStdString();
    EXPECT_EQ(FileOf(3).Name(), QStringLiteral("Fresh"));
}

TEST_F(MouseSessionTest, TheChannelChecksNamesAndGamePathsAsTheCommandLineDoes) {
    const QString script = other.path() + QStringLiteral("/start.sh");
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n");
    file.close();
    const ProfileRecord before = FileOf(2);
    struct Row {
        QString verb;
        QString value;
        const char* message;
    };
    // Each value must be refused with status 1 and a message containing the fragment. The script
    // row uses an existing file that starts with a shebang, and the last name is a lone high
    // surrogate.
    const Row rows[] = {
        {"game", "relative/game", "not an absolute path"},
        {"game", "/usr/bin/true\nName: fake", "control characters"},
        {"game", other.path() + QStringLiteral("/missing"), "no such file"},
        {"game", script, "a script"},
        {"name", "two\nlines", "control character"},
        {"name", QString(21, u'n'), "at most 20"},
        {"name", QString(QChar(0xD800)), "half of a character"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE((row.verb + u' ' + row.value).toStdString());
        const Answer answer = Run({row.verb, H, "3", row.value});
        EXPECT_EQ(answer.status, 1);
        EXPECT_TRUE(answer.text.contains(QLatin1String(row.message))) << answer.text.toStdString();
        EXPECT_FALSE(answer.text.contains(u'\n')) << "the message prints no raw control byte";
    }
    EXPECT_EQ(FileOf(2), before) << "a refused value stores nothing";
    EXPECT_EQ(session->Profiles().Profile(2), before);
    // An apply with a relative file path answers status 2, apart from the refusals above.
    EXPECT_EQ(Run({"apply", H, "1", "relative.pro"}).status, 2);
}

// A symlink to the home, the same with a trailing slash, and a path through ".." and "." all count
// as the home. Another folder is refused with status 1, or with NotOurHome for edit-file.
TEST_F(MouseSessionTest, TheHomeIsRecognisedByItsCanonicalPath) {
    const QString link = other.path() + QStringLiteral("/link");
    ASSERT_TRUE(QFile::link(home.path(), link));
    const QString parent = QFileInfo(home.path()).path();
    const QString name = QFileInfo(home.path()).fileName();
    for (const QString& same :
         {link, link + u'/', parent + u'/' + name + QStringLiteral("/../") + name + u'/' + u'.'}) {
        SCOPED_TRACE(same.toStdString());
        EXPECT_EQ(Run({"name", same, "1", "Same"}).status, 0);
    }
    const Answer elsewhere = Run({"name", other.path(), "1", "Other"});
    EXPECT_EQ(elsewhere.status, 1);
    EXPECT_TRUE(elsewhere.text.contains(QLatin1String("runs with the home folder")))
        << elsewhere.text.toStdString();
    EXPECT_EQ(Run({"edit-file", other.path(), "1", "rate=250"}).status, NotOurHome);
    // Profile "1" keeps the last accepted name, so the refused rename left it alone.
    EXPECT_EQ(FileOf(0).Name(), QStringLiteral("Same"));
}

} // namespace
} // namespace halvorn::test
