// halvorn-mousectl apply and battery end to end, against the simulated mouse:
// the report log it writes and what the mouse holds afterwards.

#include "DeviceFixture.h"
#include "ExpectedMouseState.h"

#include "profiles/FunctionTemplates.h"
#include "profiles/ProfileFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

using namespace halvorn;
using namespace halvorn::test;

namespace {

struct CliRun {
    int exitCode = -1;
    QString out;
    QString err;
};

class MousectlTest : public ::testing::Test {
protected:
    // EnsureApp runs before anything else, and a temporary folder that could not be made stops the
    // test before the tool is started.
    void SetUp() override {
        EnsureApp();
        ASSERT_TRUE(home.isValid());
    }

    // homeDir: the --home given; the test's folder when empty.
    CliRun RunTool(const QStringList& args, const QString& homeDir = {}) {
        // Runs the built tool synchronously with its own environment and returns its exit code and
        // both output streams decoded as UTF-8.
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Removed so that a value set where the tests run never reaches the tool; only the --home
        // given below decides its folder.
        env.remove("HALVORN_MOUSE_HOME");
        env.insert("HALVORN_POINTER_BACKEND", "file");
        p.setProcessEnvironment(env);
        // --home always comes first, ahead of the test's arguments.
        p.start(QStringLiteral(HALVORN_BUILD_DIR "/halvorn-mousectl"),
                QStringList{"--home", homeDir.isEmpty() ? home.path() : homeDir} + args);
        // After 30 s the expectation fails, but the exit code and whatever output arrived are
        // still returned.
        EXPECT_TRUE(p.waitForFinished(30000));
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }
    // A missing log fails the expectation, and readAll on the unopened file gives an empty list;
    // lines are split on newlines with empty ones dropped.
    QStringList Log() {
        QFile f(LogPath());
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return QString::fromLatin1(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
    // A missing or unparsable state file yields an empty object, so the comparisons that use it
    // fail rather than crash.
    QJsonObject MouseState() {
        QFile f(home.filePath("state.json"));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return QJsonDocument::fromJson(f.readAll()).object();
    }
    // Unlike Log and MouseState, a missing config.ini is not a failure here; it reads as an empty
    // string, which the Click test relies on.
    QString ConfigText() const {
        QFile f(home.filePath("config.ini"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    QString LogPath() const { return home.filePath("device.log"); }
    // Keeps the simulated mouse's log and state inside the test folder, so each run writes where
    // the test reads back.
    QStringList SimArgs() const {
        return {"--simulate", "--device-log", LogPath(), "--sim-state",
                home.filePath("state.json")};
    }

    QTemporaryDir home;
};

// The upload a profile must produce, worked out from the record.
std::vector<DeviceCommand> ExpectedApply(const ProfileRecord& p) {
    std::vector<DeviceCommand> c;
    // One 0x53 command per button in button order: a function with a single key carries 0xFF 0xA5
    // and the device key code, and anything else gets zeros.
    for (int n = 0; n < ButtonCount; ++n) {
        const FunctionRecord f = p.Button(n).function;
        if (f.SingleKey())
            c.push_back(Cmd(0x53, uint8_t(n), 0xFF, 0xA5, DeviceKeyCode(f.SingleKey()), 0));
        else
            c.push_back(Cmd(0x53, uint8_t(n), 0, 0, 0, 0)); // factory: native functions
    }
    const ColourLevels colour = p.ProfileColour();
    // The first settings command carries report-rate byte 4 rather than the profile's rate; the
    // profile's own rate goes out only in the final command at the end.
    c.push_back(Cmd(0x31, 4, 0x04, 0x20, 0, 0));
    // Every stage but the current one in ascending order, then the current one last; for example,
    // with current stage 1 the order is 0, 2, 3 and so on, then 1.
    std::vector<int> order;
    for (int s = 0; s < DpiStageCount; ++s)
        if (s != p.CurrentStage())
            order.push_back(s);
    order.push_back(p.CurrentStage());
    for (int s : order)
        c.push_back(Cmd(0xB2, uint8_t(s), colour.red, colour.green, colour.blue,
                        DpiDeviceCodeTable[p.Stage(s).DpiIndex()]));
    c.push_back(Cmd(0x31, p.ReportRate(), 0x04, 0x20, 0, 0));
    return c;
}

// Profile numbers on the command line start at 1, while FactoryProfile takes an index from 0, so
// run i uses --profile i+1.
TEST_F(MousectlTest, ApplyOfEveryFactoryProfileWritesItsSequenceAndTheMouseHoldsIt) {
    for (int i = 0; i < ProfileCount; ++i) {
        SCOPED_TRACE(i);
        const CliRun r =
            RunTool(QStringList{"apply", "--profile", QString::number(i + 1)} + SimArgs());
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QStringList log = Log();
        EXPECT_EQ(SentCommands(log), ExpectedApply(FactoryProfile(i)));
        // Every command was answered by its echo; the log has both directions.
        EXPECT_TRUE(log.contains("out 05 53 00 ff a5 b5 00"));
        EXPECT_TRUE(log.contains("in 05 53 00 00 00 00"));
        EXPECT_EQ(ProfilePart(MouseState()), ExpectedMouseState(FactoryProfile(i), false));
    }
}

TEST_F(MousectlTest, ApplyLoadsAFileIntoTheProfile) {
    ProfileStore store;
    SetShownProfile(store, 2);
    AssignTemplate(store, 6, TemplateId::Copy);
    // Shown profile index 2 with button 6 set to Copy is saved to a file and applied as profile 3,
    // the same slot counted from 1.
    const QString file = home.filePath("copy.pro");
    ASSERT_TRUE(SaveProfileAs(store, file));
    const CliRun r = RunTool(QStringList{"apply", "--profile", "3", file} + SimArgs());
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const std::vector<DeviceCommand> sent = SentCommands(Log());
    ASSERT_GE(sent.size(), 10u);
    // A Copy button is not a single key, and its command at position 6 is a 0x51 command, not the
    // zero-filled 0x53 that ExpectedApply would build.
    EXPECT_EQ(sent[6], Cmd(0x51, 0, 6, 4, 0x5E, 0x03));
    EXPECT_EQ(sent[9], Cmd(0x52, 0x80));
    EXPECT_EQ(ProfilePart(MouseState()), ExpectedMouseState(store.Shown(), false));
    // Apply saved it as profile 3 and made it current.
    ProfileStore reloaded;
    // The files in the test folder are read back; slot 2 must now hold the Copy function from the
    // file.
    LoadProfiles(reloaded, home.path(), -1);
    EXPECT_EQ(reloaded.Profile(2).Button(6).function, store.Shown().Button(6).function);
}

TEST_F(MousectlTest, FailuresExitWithWhatFailed) {
    struct Case {
        QStringList args;
        const char* message;
    };
    // Command numbers count from 1, so no-echo=4 fails at the fourth command, which the message
    // names as button 4 and which is button index 3.
    const std::vector<Case> cases = {
        // One count for failure and success: the final settings command too.
        {{"--sim-fault", "no-echo=4"}, "command 4 of 18 (button 4) failed: 0x53 (03 00 00 00 00)"},
        {{"--sim-fault", "unplug=12"},
         "command 12 of 18 (DPI stage 1) failed: 0xb2 (00 09 09 00 05), no receiver"},
        {{"--sim-fault", "silent"}, "command 1 of 18 (button 1) failed"},
        {{"--sim-fault", "never-confirm", "--sim-fault", "no-echo=19"},
         "command 18 of 18 (settings with the report rate) failed"},
        {{"--profile", "6"}, "--profile takes 1..5"},
        {{home.filePath("missing.pro")}, "is not a valid profile file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        // The case's arguments come after SimArgs, so --profile 6 and the missing file reach apply
        // together with the simulator flags.
        const CliRun r = RunTool(QStringList{"apply"} + SimArgs() + c.args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.contains(QLatin1String(c.message))) << r.err.toStdString();
        // Exactly one newline: the message is the only thing on stderr.
        EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    }
}

TEST_F(MousectlTest, SuccessCountsTheSameCommandsAndPrintsOnlyTheResult) {
    const CliRun r = RunTool(QStringList{"apply"} + SimArgs());
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Not a terminal: no progress anywhere, the result alone on stdout.
    EXPECT_EQ(r.out, "applied profile 1 (18 commands)\n");
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    // The log holds the same 18 commands that the printed count names.
    EXPECT_EQ(SentCommands(Log()).size(), 18u);
}

TEST_F(MousectlTest, SelectMakesAProfileCurrentAndUploadsIt) {
    const CliRun r = RunTool(QStringList{"profile", "select", "3"} + SimArgs());
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "applied profile 3 (18 commands)\n");
    // select 3 uploads the factory profile at index 2.
    EXPECT_EQ(SentCommands(Log()), ExpectedApply(FactoryProfile(2)));
    // The next apply without --profile takes the selected one.
    const CliRun again = RunTool(QStringList{"apply"} + SimArgs());
    ASSERT_EQ(again.exitCode, 0) << again.err.toStdString();
    // The equality holds only if the second run's log contains just its own commands and none from
    // the first run.
    EXPECT_EQ(SentCommands(Log()), ExpectedApply(FactoryProfile(2)));
}

TEST_F(MousectlTest, SimulatorFilesThatCannotBeWrittenOrAreNotOursFail) {
    // A file holding foreign text; the check at the end shows that refusing it as a state file
    // left its contents untouched.
    QFile broken(home.filePath("broken.json"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("my notes, not a mouse state");
    broken.close();
    struct Case {
        QStringList args;
        const char* message;
    };
    const std::vector<Case> cases = {
        {{"apply", "--simulate", "--sim-state", home.filePath("no/such/folder/s.json")},
         "cannot be written"},
        {{"battery", "--simulate", "--sim-state", home.path()}, "cannot be written"},
        {{"apply", "--simulate", "--sim-state", home.filePath("broken.json")},
         "is not a state file of the simulated mouse"},
        {{"apply", "--simulate", "--device-log", "/dev/full"},
         "/dev/full: the device log could not be written"},
        {{"battery", "--simulate", "--device-log", "/dev/full"},
         "/dev/full: the device log could not be written"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        // No SimArgs here; each case brings its own simulator flags.
        const CliRun r = RunTool(c.args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.contains(QLatin1String(c.message))) << r.err.toStdString();
    }
    QFile again(home.filePath("broken.json"));
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), "my notes, not a mouse state");
}

TEST_F(MousectlTest, BatteryRangeThatAcceptsNothingAndBadIniTextAreNamed) {
    QFile ini(home.filePath("config.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // The minimum lies above the maximum, so no reading can fall within the range; 150 is the
    // reading supplied.
    ini.write("[Setting]\nBatteryValidMin=200\nBatteryValidMax=100\n");
    ini.close();
    CliRun r = RunTool({"battery", "--simulate", "--sim-battery", "150"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("BatteryValidMin=200 .. BatteryValidMax=100 accepts no reading"))
        << r.err.toStdString();

    ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The value contains a NUL byte and an ESC sequence; the size minus 1 drops only the literal's
    // terminator, so the embedded NUL is still written.
    static const char text[] = "[Setting]\nBatteryValidMin=2\0"
                               "00\x1b"
                               "[31m\n";
    ini.write(QByteArray(text, sizeof text - 1));
    ini.close();
    r = RunTool({"battery", "--simulate"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_FALSE(r.err.contains(QChar(0)));
    EXPECT_FALSE(r.err.contains(QChar(0x1b)));
    // Both bytes must appear escaped: "2", then \x00, then "00", then \x1b, then "[31m".
    EXPECT_TRUE(r.err.contains("2\\x0000\\x1b[31m")) << r.err.toStdString();
}

TEST_F(MousectlTest, ApplyGivesUpWhenTheMouseNeverConfirms) {
    // The tool gives up after 10 s, which fits within RunTool's 30 s wait.
    const CliRun r = RunTool(QStringList{"apply", "--sim-fault", "never-confirm"} + SimArgs());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("did not confirm the settings within 10 s")) << r.err.toStdString();
}

TEST_F(MousectlTest, ApplyThatCannotSaveUploadsAndFailsNamingTheFile) {
    // Root writes through permissions, so the cases are made of paths that
    // cannot be written by anyone.
    struct Case {
        const char* name;
        QString homeDir;
        QString regularFile; // made a regular file first
        QString unsaved;     // the file the message must name
    };
    const QString folder = home.path();
    const std::vector<Case> cases = {
        {"home is a regular file", folder + "/home", folder + "/home", folder + "/home/config.ini"},
        {"home below a regular file", folder + "/file/home", folder + "/file",
         folder + "/file/home/config.ini"},
        {"config folder is a regular file", folder + "/h", folder + "/h/config",
         folder + "/h/config/Default1.pro"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Parent folders are made first, then an empty regular file at the path that must block
        // saving.
        QDir().mkpath(QFileInfo(c.regularFile).path());
        QFile f(c.regularFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.close();
        // Removing the log makes the check below see only this case's upload.
        QFile::remove(LogPath());
        const CliRun r = RunTool(QStringList{"apply"} + SimArgs(), c.homeDir);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err.count(u'\n'), 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("profile 1 was written into the mouse (18 commands), but could "
                                   "not save " +
                                   c.unsaved))
            << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        // The upload itself went through.
        EXPECT_EQ(SentCommands(Log()), ExpectedApply(FactoryProfile(0)));
        // Cleared so the next case starts without these paths; the home folder may not exist at
        // all.
        QDir(c.homeDir).removeRecursively();
        QFile::remove(c.regularFile);
    }
}

TEST_F(MousectlTest, ApplyOfAProfileWithoutClickSendsNothing) {
    // Every byte 0xff, with a valid checksum: no button holds Click.
    ProfileRecord noClick =
        *ProfileRecord::FromBytes(std::vector<uint8_t>(ProfileRecord::Size, 0xff));
    const QString file = home.filePath("noclick.pro");
    ASSERT_TRUE(WriteProfileFile(file, noClick));
    ASSERT_EQ(ReadProfileFile(file).status, ProfileFileStatus::Valid);
    // The same record is tried twice: as a file argument, and as stored profile index 1 chosen
    // with --profile 2.
    for (const QStringList& args : {QStringList{file}, QStringList{"--profile", "2"}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        if (args.first() == "--profile") { // the same profile, stored as profile 2
            ASSERT_TRUE(WriteProfileFile(ProfileFilePath(home.path(), 1), noClick));
        }
        QFile::remove(LogPath());
        const CliRun r = RunTool(QStringList{"apply"} + args + SimArgs());
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.contains("has no button with Click: not applied")) << r.err.toStdString();
        // Passes either when no log was written or when the log holds no commands.
        EXPECT_TRUE(!QFile::exists(LogPath()) || SentCommands(Log()).empty());
    }
    // Neither made current nor saved.
    ProfileStore reloaded;
    LoadProfiles(reloaded, home.path(), -1);
    EXPECT_EQ(reloaded.Profile(0), FactoryProfile(0));
    // Also passes when config.ini was never written, since ConfigText then gives an empty string.
    EXPECT_FALSE(ConfigText().contains("CurrentProfile=1"));
}

TEST_F(MousectlTest, BatteryPrintsReadingPictureAndCharging) {
    // A reading of 240 lies between low 212 and full 255.
    CliRun r = RunTool({"battery", "--simulate", "--sim-battery", "240"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out,
              "reading: 240 (low 212, full 255)\npicture: 5 (BatteryState4.bmp)\ncharging: no\n");
    r = RunTool({"battery", "--simulate", "--sim-battery", "charging"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("charging: yes")) << r.out.toStdString();
}

TEST_F(MousectlTest, BatterySaysTheReceiverWentAwayWhileItWaited) {
    // Gone before its first battery report (100 ms after opening).
    const CliRun r = RunTool({"battery", "--simulate", "--sim-fault", "unplug-after=20"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("the receiver was removed while waiting for the battery report"))
        << r.err.toStdString();
    // The message must not describe a timeout.
    EXPECT_FALSE(r.err.contains("within")) << r.err.toStdString();
}

TEST_F(MousectlTest, JsonOfBatteryAndDevices) {
    CliRun r = RunTool({"battery", "--json", "--simulate", "--sim-battery", "240"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonObject battery = QJsonDocument::fromJson(r.out.toUtf8()).object();
    EXPECT_EQ(battery["reading"].toInt(), 240);
    EXPECT_EQ(battery["picture"].toInt(), 5);
    EXPECT_EQ(battery["pictureFile"].toString(), "BatteryState4.bmp");
    EXPECT_FALSE(battery["charging"].toBool());

    r = RunTool({"devices", "--simulate", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonObject devices = QJsonDocument::fromJson(r.out.toUtf8()).object();
    EXPECT_EQ(devices["vendorId"].toString(), "1209");
    // The first entry is the simulated receiver.
    const QJsonObject receiver = devices["devices"].toArray()[0].toObject();
    EXPECT_EQ(receiver["path"].toString(), "sim:receiver");
    EXPECT_TRUE(receiver["receiver"].toBool());
    EXPECT_TRUE(receiver["canBeOpened"].toBool());
    EXPECT_TRUE(receiver["rejectedBecause"].isNull());
    EXPECT_EQ(receiver["outputReportLength"].toInt(), 7);
}

TEST_F(MousectlTest, DevicesExplainsTheSimulatedReceiver) {
    const CliRun r = RunTool({"devices", "--simulate"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("sim:receiver  1209:0001  usage page f1f2 usage f1f2  input 6 bytes "
                               "(IDs 5)  output 7 bytes (IDs 5)\n    the receiver, can be opened"))
        << r.out.toStdString();
}

} // namespace
