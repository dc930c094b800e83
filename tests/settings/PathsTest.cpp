/*
 * Checks how ResolveFolders turns a PathInputs into ProgramFolders. The inputs are the executable
 * folder, user home, installed data folder, environment values, a write flag and a --home option.
 * The fixture builds, inside one temporary root, a portable folder with skins beside it and a bare
 * usr/bin folder; which one the executable folder points at decides the portable or installed
 * layout the tests expect. HomeOption and WithoutHomeOption are checked on raw argument lists. The
 * last test installs folders globally with SetProgramFolders, which SettingsTemplatePath and
 * SettingsFiles::FromFolders then read.
 */
#include "settings/Paths.h"
#include "settings/Settings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace halvorn {
namespace {

class PathsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The trailing slashes matter because the expected folders are built by appending to these
        // strings, and every resolved folder is expected to end in '/'.
        portable_ = root_.filePath(QStringLiteral("portable/"));
        installedBin_ = root_.filePath(QStringLiteral("usr/bin/"));
        // A skins folder beside the executable is what separates this portable tree from
        // installedBin_, which has none.
        ASSERT_TRUE(QDir().mkpath(portable_ + QStringLiteral("skins")));
        ASSERT_TRUE(QDir().mkpath(installedBin_));
    }
    PathInputs Inputs(const QString& executable) const {
        PathInputs inputs;
        inputs.executableFolder = executable;
        inputs.userHome = root_.filePath(QStringLiteral("user"));
        inputs.installedData = root_.filePath(QStringLiteral("opt/share/halvorn-mouse"));
        return inputs;
    }

    QTemporaryDir root_;
    QString portable_;
    QString installedBin_;
};

TEST_F(PathsTest, PortableCopyKeepsEverythingBesideTheExecutable) {
    const ProgramFolders f = ResolveFolders(Inputs(portable_));
    EXPECT_TRUE(f.portable);
    EXPECT_EQ(f.program, portable_);
    EXPECT_EQ(f.skins, portable_ + QStringLiteral("skins/"));
    EXPECT_EQ(f.home, portable_);
    EXPECT_EQ(f.config, portable_ + QStringLiteral("config/"));
}

TEST_F(PathsTest, SkinsBesideAFolderThatCannotBeWrittenAreStillFound) {
    // A copy on read-only media or a build tree mounted read-only: the skins
    // are its own, the written files go where an installed program's go.
    PathInputs inputs = Inputs(portable_);
    // Clearing the write flag alone turns the portable case into an installed one for home. Skins
    // and data still resolve beside the executable.
    inputs.programFolderWritable = false;
    const ProgramFolders f = ResolveFolders(inputs);
    EXPECT_FALSE(f.portable);
    EXPECT_EQ(f.skins, portable_ + QStringLiteral("skins/"));
    EXPECT_EQ(f.data, portable_);
    EXPECT_EQ(f.home, root_.filePath(QStringLiteral("user/.config/halvorn-mouse/")));
}

TEST_F(PathsTest, InstalledProgramUsesSharedDataAndXdgConfig) {
    const QString user = root_.filePath(QStringLiteral("user"));
    const QString xdg = root_.filePath(QStringLiteral("xdg"));
    const struct {
        const char* name;
        QString xdgConfigHome;
        QString expectedHome;
    } cases[] = {
        {"XDG_CONFIG_HOME set", xdg, xdg + QStringLiteral("/halvorn-mouse/")},
        {"unset", QString(), user + QStringLiteral("/.config/halvorn-mouse/")},
        {"relative is ignored", QStringLiteral("rel/dir"),
         user + QStringLiteral("/.config/halvorn-mouse/")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PathInputs inputs = Inputs(installedBin_);
        inputs.xdgConfigHome = c.xdgConfigHome;
        const ProgramFolders f = ResolveFolders(inputs);
        EXPECT_FALSE(f.portable);
        EXPECT_EQ(f.home, c.expectedHome);
        EXPECT_EQ(f.config, c.expectedHome + QStringLiteral("config/"));
        // With no share folder beside the usr/bin prefix yet, skins come from installedData.
        EXPECT_EQ(f.skins, root_.filePath(QStringLiteral("opt/share/halvorn-mouse/skins/")));
    }

    // A relocated install finds its data beside its own prefix.
    ASSERT_TRUE(QDir().mkpath(root_.filePath(QStringLiteral("usr/share/halvorn-mouse/skins"))));
    EXPECT_EQ(ResolveFolders(Inputs(installedBin_)).skins,
              root_.filePath(QStringLiteral("usr/share/halvorn-mouse/skins/")));
}

TEST_F(PathsTest, HomeOptionBeatsEnvironmentBeatsDefault) {
    const QString option = root_.filePath(QStringLiteral("opt-home"));
    const QString environment = root_.filePath(QStringLiteral("env-home"));
    for (const QString& executable : {portable_, installedBin_}) {
        PathInputs inputs = Inputs(executable);
        inputs.homeEnvironment = environment;
        // With only the environment value set, it wins over the default. Once homeOption is set as
        // well, the option wins. Both results get a trailing '/'.
        EXPECT_EQ(ResolveFolders(inputs).home, environment + QLatin1Char('/'));
        inputs.homeOption = option;
        const ProgramFolders f = ResolveFolders(inputs);
        EXPECT_EQ(f.home, option + QLatin1Char('/'));
        EXPECT_EQ(f.config, option + QStringLiteral("/config/"));
        // The skins stay where the program is.
        EXPECT_EQ(f.skins, ResolveFolders(Inputs(executable)).skins);
    }
}

TEST(HomeOption, ParsedAndRemoved) {
    const struct {
        QStringList arguments;
        QString home;
        QStringList rest;
    } cases[] = {
        {{"Hide", "--home", "/x"}, "/x", {"Hide"}},
        {{"--home=/y", "Destroy"}, "/y", {"Destroy"}},
        {{"--home"}, {}, {}},
        {{"--homes", "/z"}, {}, {"--homes", "/z"}},
        {{"--home", "/a", "--home", "/b"}, "/b", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        EXPECT_EQ(HomeOption(c.arguments), c.home);
        EXPECT_EQ(WithoutHomeOption(c.arguments), c.rest);
    }
}

TEST_F(PathsTest, TemplateInHomeIsPreferred) {
    const QString home = root_.filePath(QStringLiteral("home/"));
    PathInputs inputs = Inputs(portable_);
    inputs.homeOption = home;
    SetProgramFolders(ResolveFolders(inputs));
    // Before a template exists in home, the template path is the one beside the program. Merely
    // creating an empty file in home switches the next call's result, so the choice is made on
    // each call.
    EXPECT_EQ(SettingsTemplatePath(), portable_ + QStringLiteral("config-set.ini"));
    ASSERT_TRUE(QDir().mkpath(home));
    QFile file(home + QStringLiteral("config-set.ini"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_EQ(SettingsTemplatePath(), home + QStringLiteral("config-set.ini"));
    EXPECT_EQ(SettingsFiles::FromFolders().config, home + QStringLiteral("config.ini"));
}

} // namespace
} // namespace halvorn
