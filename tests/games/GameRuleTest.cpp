#include "games/GameRule.h"

#include "device/DeviceFixture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <unistd.h>

#include <gtest/gtest.h>

#include <unistd.h>

namespace halvorn {
namespace {

TEST(GameRuleTest, WindowsProgramFromCommandLines) {
    struct Row {
        const char* executable;
        QStringList commandLine;
        const char* program;
    };
    const Row rows[] = {
        // Wine and Proton have put the Windows command line in place.
        {"/usr/lib/wine/wine64-preloader", {"Z:\\home\\ann\\Games\\Foo\\Foo.exe"}, "Foo.exe"},
        {"/home/ann/.steam/steam/steamapps/common/Proton 8.0/dist/bin/wine64-preloader",
         {"Z:\\home\\ann\\.steam\\steam\\steamapps\\common\\Bar\\Bar.EXE", "-dx11"},
         "Bar.EXE"},
        // The whole line in one word, program path with blanks.
        {"/usr/lib/wine/wine-preloader",
         {"C:\\Program Files (x86)\\Baz Studio\\Baz Game.exe -windowed -skipintro"},
         "Baz Game.exe"},
        {"/usr/lib/wine/wine64-preloader", {"\"C:\\Games\\Quoted.exe\" -w"}, "Quoted.exe"},
        {"/usr/lib/wine/wine64-preloader",
         {"C:\\windows\\system32\\explorer.exe", "/desktop"},
         "explorer.exe"},
        // Still wine's own command line.
        {"/usr/bin/wine", {"wine", "/home/ann/game.exe"}, "game.exe"},
        {"/usr/bin/wine64",
         {"wine64", "start", "/unix", "/home/ann/My Game/Launcher.exe"},
         "Launcher.exe"},
        {"/usr/bin/wine", {"wine", "--version"}, ""},
        // A native program that merely names a file ending in .exe.
        {"/usr/bin/vim", {"vim", "notes.exe"}, ""},
        {"/usr/bin/foo", {"/usr/bin/foo"}, ""},
        // ".exe" inside a longer name, or with nothing before it.
        {"/usr/lib/wine/wine64-preloader", {"Z:\\x\\setup.exe.bak"}, ""},
        {"/usr/lib/wine/wine64-preloader", {"Z:\\x\\.exe"}, ""},
        {"/usr/bin/wine", {}, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.commandLine.join(u'|').toStdString());
        EXPECT_EQ(WindowsProgramOf(QString::fromUtf8(row.executable), row.commandLine),
                  QString::fromUtf8(row.program));
    }
}

TEST(GameRuleTest, LowestMatchingProfileWins) {
    const FrontProgram native{1, "/opt/games/Quake/quake", "", ""};
    const FrontProgram windows{2, "/usr/lib/wine/wine64-preloader", "GAME.exe", "C:\\GAME.exe"};
    struct Row {
        std::array<QString, ProfileCount> games;
        FrontProgram program;
        std::optional<int> profile;
    };
    const Row rows[] = {
        {{"", "", "/opt/games/Quake/quake", "", ""}, native, 2},
        {{"", "/opt/games/Quake/quake", "/opt/games/Quake/quake", "", ""}, native, 1},
        // Native paths compare exactly: another case or a prefix is another program.
        {{"/opt/games/quake/quake", "/opt/games/Quake/qua", "", "", ""}, native, std::nullopt},
        // Windows programs compare by file name without case, wherever the library moved.
        {{"", "", "", "/mnt/old-library/common/Game/Game.exe", ""}, windows, 3},
        {{"", "", "", "/mnt/lib/Other.exe", "/mnt/lib/game.EXE"}, windows, 4},
        {{"/mnt/lib/Game", "", "", "", ""}, windows, std::nullopt},
        {{"", "", "", "", "/mnt/lib/GAME.exe"}, native, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.games[0].toStdString() + "|" + row.games[1].toStdString());
        EXPECT_EQ(MatchingProfile(row.games, row.program), row.profile);
    }
}

class ProcFolder : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    void AddProcess(qint64 pid, const QString& exe, const QByteArray& cmdline) {
        const QString folder = dir.filePath(QString::number(pid));
        QDir().mkpath(folder);
        if (!exe.isEmpty())
            QFile::link(exe, folder + QStringLiteral("/exe"));
        QFile file(folder + QStringLiteral("/cmdline"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(cmdline);
    }
    QTemporaryDir dir;
};

TEST_F(ProcFolder, ReadsTheProgramOrSaysWhyNot) {
    AddProcess(10, "/usr/lib/wine/wine64-preloader", QByteArray("Z:\\games\\Foo.exe\0-w\0", 19));
    AddProcess(11, "", "x"); // another user's process: its exe cannot be read
    AddProcess(12, "/opt/game/bin/game (deleted)", QByteArray("game\0", 5));

    const std::optional<FrontProgram> wine = ReadFrontProgram(10, nullptr, dir.path());
    ASSERT_TRUE(wine);
    EXPECT_EQ(wine->executable, u"/usr/lib/wine/wine64-preloader");
    EXPECT_EQ(wine->windowsProgram, u"Foo.exe");
    EXPECT_EQ(GamePathFor(*wine), u"/games/Foo.exe") << "what a profile stores for it";

    // A game updated on disk while it runs is still that game.
    const std::optional<FrontProgram> updated = ReadFrontProgram(12, nullptr, dir.path());
    ASSERT_TRUE(updated);
    EXPECT_EQ(updated->executable, u"/opt/game/bin/game");
    EXPECT_EQ(GamePathFor(*updated), u"/opt/game/bin/game");

    for (const qint64 pid : {qint64(11), qint64(13), qint64(0)}) {
        QString why;
        EXPECT_FALSE(ReadFrontProgram(pid, &why, dir.path())) << pid;
        EXPECT_FALSE(why.isEmpty()) << pid;
    }
}

TEST_F(ProcFolder, MatchesTheSameFileThroughAnotherPath) {
    // The game where the profile names it, and the same file under the path
    // a container's mounts give it (a second hard link stands in for the
    // mount); a copy is another file.
    QDir().mkpath(dir.filePath("library"));
    QDir().mkpath(dir.filePath("container/opt"));
    const QString host = dir.filePath("library/game");
    const QString inContainer = dir.filePath("container/opt/game");
    const QString copy = dir.filePath("library/copy");
    const QString chosenLink = dir.filePath("library/link");
    {
        QFile file(host);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("game");
    }
    ASSERT_EQ(
        ::link(QFile::encodeName(host).constData(), QFile::encodeName(inContainer).constData()), 0);
    ASSERT_TRUE(QFile::copy(host, copy));
    ASSERT_TRUE(QFile::link(host, chosenLink));
    AddProcess(20, inContainer, QByteArray("game\0", 5));
    const std::optional<FrontProgram> game = ReadFrontProgram(20, nullptr, dir.path());
    ASSERT_TRUE(game);
    EXPECT_EQ(game->executable, inContainer);

    const struct {
        QString gamePath;
        bool matches;
    } rows[] = {
        {host, true},
        {inContainer, true},
        {chosenLink, true},
        {copy, false},
        {dir.filePath("library/gone"), false},
        {QString(), false},
    };
    for (const auto& [gamePath, matches] : rows)
        EXPECT_EQ(GameMatches(gamePath, *game), matches) << gamePath.toStdString();

    // Without the file's identity only the path counts.
    FrontProgram unknown = *game;
    unknown.exeInode = 0;
    EXPECT_FALSE(GameMatches(host, unknown));
}

TEST_F(ProcFolder, OnlyTheProgramUsersOwnProcessesAreRead) {
    AddProcess(20, "/opt/game/bin/game", QByteArray("game\0", 5));
    const uint owner = QFileInfo(dir.filePath(QStringLiteral("20"))).ownerId();
    struct Case {
        const char* what;
        uint user;
        bool read;
    };
    const Case cases[] = {
        {"the program's own user", owner, true},
        {"another user's process", owner + 1, false},
        {"a process of root's for a program that is not root", 0, owner == 0},
    };
    for (const Case& c : cases) {
        QString why;
        const std::optional<FrontProgram> program = ReadFrontProgram(20, &why, dir.path(), c.user);
        EXPECT_EQ(program.has_value(), c.read) << c.what;
        if (!c.read) {
            EXPECT_TRUE(why.contains(QStringLiteral("another user"))) << why.toStdString();
        }
    }
}

TEST(GameRuleTest, AnotherUsersRealProcessIsNotRead) {
    test::EnsureApp();
    // Root may read every process: one started as nobody is the case that
    // matters. Another user may read no root process's program anyway, but
    // the owner says no before that.
    QProcess other;
    qint64 pid = 1;
    if (geteuid() == 0) {
        other.start(QStringLiteral("setpriv"),
                    {"--reuid=nobody", "--regid=nogroup", "--clear-groups", "sleep", "30"});
        ASSERT_TRUE(other.waitForStarted(10000));
        pid = other.processId();
        // Until it has changed its user, it is still root's.
        const QDeadlineTimer changed(10000);
        while (QFileInfo(QStringLiteral("/proc/%1").arg(pid)).ownerId() == 0 &&
               !changed.hasExpired())
            QThread::msleep(5);
        ASSERT_NE(QFileInfo(QStringLiteral("/proc/%1").arg(pid)).ownerId(), 0u);
    }
    QString why;
    EXPECT_FALSE(ReadFrontProgram(pid, &why));
    EXPECT_TRUE(why.contains(QStringLiteral("another user"))) << why.toStdString();
    if (other.state() != QProcess::NotRunning) {
        other.kill();
        other.waitForFinished(10000);
    }
}

TEST(GameRuleTest, ReadsARealProcess) {
    test::EnsureApp();
    const std::optional<FrontProgram> self = ReadFrontProgram(QCoreApplication::applicationPid());
    ASSERT_TRUE(self);
    EXPECT_EQ(self->executable,
              QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
    EXPECT_TRUE(self->windowsProgram.isEmpty());
}

} // namespace
} // namespace halvorn
