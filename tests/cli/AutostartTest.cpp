// halvorn-mousectl autostart (the user's switch for the start at login) and
// --version, run as the real program with the XDG folders in a scratch folder.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace halvorn {
namespace {

// Every path the program can touch sits under one temporary folder: the user's entry under
// config/autostart, the system's under xdg/autostart.
class AutostartTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        userEntry = dir.filePath(QStringLiteral("config/autostart/halvorn-mouse.desktop"));
        systemEntry = dir.filePath(QStringLiteral("xdg/autostart/halvorn-mouse.desktop"));
    }

    // Runs halvorn-mousectl; returns its exit status, its output in *out.
    int Run(const QStringList& args, QString* out = nullptr) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // HALVORN_MOUSE_HOME, XDG_CONFIG_HOME and XDG_CONFIG_DIRS all point into the temporary
        // folder, so the run reads and writes no real configuration.
        env.insert(QStringLiteral("HALVORN_MOUSE_HOME"), dir.filePath(QStringLiteral("home")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_CONFIG_DIRS"), dir.filePath(QStringLiteral("xdg")));
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(HALVORN_BUILD_DIR "/halvorn-mousectl"), args);
        // A run still going after 30 s is killed and reported as -1, as is a run that ends by
        // crashing.
        if (!process.waitForFinished(30000)) {
            process.kill();
            process.waitForFinished();
            return -1;
        }
        if (out)
            *out =
                QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    QString State() {
        QString out;
        EXPECT_EQ(Run({QStringLiteral("autostart")}, &out), 0) << out.toStdString();
        // Only the first output line is kept, e.g. "Autostart: on".
        return out.section(u'\n', 0, 0);
    }

    void InstallSystemEntry() {
        // QFile::copy does not create folders, so the xdg/autostart folder is made first.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(systemEntry).path()));
        ASSERT_TRUE(QFile::copy(
            QStringLiteral(HALVORN_TEST_DATA "/../../data/desktop/halvorn-mouse-autostart.desktop"),
            systemEntry));
    }

    QTemporaryDir dir;
    QString userEntry;
    QString systemEntry;
};

TEST_F(AutostartTest, OffHidesTheSystemEntryForTheUserAndOnShowsItAgain) {
    InstallSystemEntry();
    EXPECT_EQ(State(), QStringLiteral("Autostart: on"));
    // Switching off twice must succeed both times and leave the state off.
    for (int twice = 0; twice < 2; ++twice) {
        EXPECT_EQ(Run({QStringLiteral("autostart"), QStringLiteral("off")}), 0);
        EXPECT_EQ(State(), QStringLiteral("Autostart: off"));
    }
    QFile file(userEntry);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // With a system entry present, off writes a user entry of the same name holding Hidden=true.
    EXPECT_TRUE(file.readAll().contains("\nHidden=true\n"));
    file.close();
    EXPECT_EQ(Run({QStringLiteral("autostart"), QStringLiteral("on")}), 0);
    EXPECT_EQ(State(), QStringLiteral("Autostart: on"));
    // Switching back on removes the user entry rather than rewriting it.
    EXPECT_FALSE(QFile::exists(userEntry)) << "the system entry counts again";
}

TEST_F(AutostartTest, WithoutASystemEntryOnWritesTheUsersOwn) {
    // With no entry anywhere the state starts off, and on must create the user's own file.
    EXPECT_EQ(State(), QStringLiteral("Autostart: off"));
    EXPECT_EQ(Run({QStringLiteral("autostart"), QStringLiteral("on")}), 0);
    EXPECT_EQ(State(), QStringLiteral("Autostart: on"));
    EXPECT_TRUE(QFile::exists(userEntry));
    EXPECT_EQ(Run({QStringLiteral("autostart"), QStringLiteral("off")}), 0);
    EXPECT_EQ(State(), QStringLiteral("Autostart: off"));
}

TEST_F(AutostartTest, BadUseAndAnEntryThatIsNoFile) {
    InstallSystemEntry();
    QString out;
    EXPECT_EQ(Run({QStringLiteral("autostart"), QStringLiteral("maybe")}, &out), 2);
    EXPECT_TRUE(out.contains(QStringLiteral("usage:"))) << out.toStdString();
    // mkpath makes a folder at the user entry's own path; off must then fail with status 1 and not
    // touch it.
    ASSERT_TRUE(QDir().mkpath(userEntry));
    EXPECT_EQ(Run({QStringLiteral("autostart"), QStringLiteral("off")}, &out), 1);
    EXPECT_TRUE(out.contains(QStringLiteral("not a regular file"))) << out.toStdString();
    EXPECT_TRUE(QFileInfo(userEntry).isDir()) << "left alone";
}

TEST_F(AutostartTest, VersionWhereverItStands) {
    // --version is accepted on its own and after another command; either way the output is exactly
    // one line with a three-part number.
    for (const QStringList& args : {QStringList{QStringLiteral("--version")},
                                    QStringList{QStringLiteral("profile"), QStringLiteral("show"),
                                                QStringLiteral("--version")}}) {
        QString out;
        EXPECT_EQ(Run(args, &out), 0);
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^halvorn-mousectl \\d+\\.\\d+\\.\\d+\\n$"))
                        .match(out)
                        .hasMatch())
            << out.toStdString();
    }
}

} // namespace
} // namespace halvorn
