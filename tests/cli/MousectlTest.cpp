/*
 * Runs the built halvorn-mousectl as a child process and checks its exit statuses, its messages
 * and the bytes it writes, against records the test builds itself with the profile library
 * (FactoryProfile, ProfileRecord setters, UpdateChecksum). Every run gets HALVORN_MOUSE_HOME, by
 * default a folder that does not exist, so no test reaches the user's files. Devices come from
 * fake sysfs trees under the temporary folder, reached through HALVORN_HIDRAW_ROOT, and a running
 * program is played by an InstanceServer listening in this process. Across the tables, status 0 is
 * success, 2 a usage error and 1 a refused value or a failed file or device.
 */
#include "platform/InstanceChannel.h"
#include "profiles/FunctionTemplates.h"
#include "profiles/MacroTable.h"
#include "profiles/ProfileRecord.h"
#include "support/TestApplication.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <functional>

#include <unistd.h>

#include <gtest/gtest.h>

namespace halvorn {
namespace {

struct CliRun {
    // Stays -1 when the run timed out (an empty CliRun is returned) or did not end by a normal
    // exit.
    int status = -1;
    QString out;
    QString err;
};

// Runs halvorn-mousectl with `pieces` written to its standard input one after
// another, `gapMs` apart, as a slow producer at the other end of a pipe does.
CliRun MousectlFedInPieces(const QStringList& args, const QList<QByteArray>& pieces, int gapMs,
                           QByteArray* binaryOut = nullptr, const QProcessEnvironment& env = {}) {
    QProcess process;
    // An empty environment argument means "inherit the system environment".
    QProcessEnvironment environment =
        env.isEmpty() ? QProcessEnvironment::systemEnvironment() : env;
    // No test may read or write the user's own files.
    if (!environment.contains(QStringLiteral("HALVORN_MOUSE_HOME")))
        environment.insert(QStringLiteral("HALVORN_MOUSE_HOME"), QStringLiteral("/nonexistent"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(HALVORN_BUILD_DIR "/halvorn-mousectl"), args);
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (i > 0) {
            // The piece before is in the pipe before the pause begins.
            process.waitForStarted(30000);
            while (process.bytesToWrite() > 0 && process.state() == QProcess::Running)
                process.waitForBytesWritten(1000);
            QThread::msleep(gapMs);
        }
        process.write(pieces[i]);
    }
    // Closing the write channel gives the program end-of-file; a program reading standard input to
    // its end would otherwise wait until the 30 s limit.
    process.closeWriteChannel();
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    CliRun run;
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    // Standard output is read once and kept both raw, for profile bytes written to "-", and
    // decoded as text.
    const QByteArray out = process.readAllStandardOutput();
    if (binaryOut)
        *binaryOut = out;
    run.out = QString::fromUtf8(out);
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

CliRun Mousectl(const QStringList& args, const QProcessEnvironment& env = {},
                const QByteArray& input = {}, QByteArray* binaryOut = nullptr) {
    // One piece with no gap; an empty input still leads to closing the channel, so the program
    // sees an empty standard input.
    return MousectlFedInPieces(args, {input}, 0, binaryOut, env);
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    // A missing or unreadable file reads as empty, so comparing against an empty result cannot
    // tell them apart.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class MousectlTest : public testing::Test {
protected:
    // Each test gets its own temporary folder, removed when the fixture ends.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    QTemporaryDir dir;
};

TEST_F(MousectlTest, FactoryProfilesAreWrittenExactlyAndShownBack) {
    // Factory numbers on the command line are 1..5; each written file must equal test data
    // DefaultN.pro byte for byte and read back as valid, e.g. stage 2 at 1000 DPI and button 5 as
    // "DPI +".
    for (int n = 1; n <= 5; ++n) {
        SCOPED_TRACE(n);
        const QString file = dir.filePath(QStringLiteral("p%1.pro").arg(n));
        const CliRun factory = Mousectl({"profile", "factory", QString::number(n), file});
        ASSERT_EQ(factory.status, 0) << factory.err.toStdString();
        EXPECT_TRUE(factory.err.isEmpty());
        EXPECT_EQ(ReadAll(file),
                  ReadAll(QStringLiteral(HALVORN_TEST_DATA "/profiles/Default%1.pro").arg(n)));

        const CliRun show = Mousectl({"profile", "show", file});
        ASSERT_EQ(show.status, 0) << show.err.toStdString();
        EXPECT_TRUE(show.out.contains(QStringLiteral("Name:              Default%1").arg(n)));
        EXPECT_TRUE(show.out.contains(QStringLiteral("(valid)")));
        EXPECT_TRUE(show.out.contains(QStringLiteral("Report rate:       125 Hz")));
        EXPECT_TRUE(show.out.contains(QStringLiteral("Btn1: Click\n")));
        EXPECT_TRUE(show.out.contains(QStringLiteral("Btn10: Fire Key\n")));
        EXPECT_TRUE(show.out.contains(QStringLiteral("6: 7200 DPI, colour 0 9 9 (#00ffff)")));

        const CliRun json = Mousectl({"profile", "show", "--json", file});
        ASSERT_EQ(json.status, 0);
        const QJsonObject o = QJsonDocument::fromJson(json.out.toUtf8()).object();
        EXPECT_EQ(o["name"].toString(), QStringLiteral("Default%1").arg(n));
        EXPECT_TRUE(o["checksumValid"].toBool());
        EXPECT_EQ(o["reportRate"].toObject()["hz"].toInt(), 125);
        EXPECT_EQ(o["dpiStages"].toArray().size(), 6);
        EXPECT_EQ(o["dpiStages"].toArray()[1].toObject()["dpi"].toInt(), 1000);
        const QJsonArray buttons = o["buttons"].toArray();
        ASSERT_EQ(buttons.size(), 10);
        EXPECT_EQ(buttons[4].toObject()["text"].toString(), QStringLiteral("DPI +"));
        EXPECT_EQ(o["pointer"].toObject()["doubleClickTime"].toInt(), 550);
    }
}

TEST_F(MousectlTest, ExitStatusesAndMessages) {
    // An empty short.pro makes the "0 bytes" case hit a real file.
    QFile(Path("short.pro")).open(QIODevice::WriteOnly);
    struct Row {
        QStringList args;
        int status;
        const char* stderrHas;
    };
    // An empty stderrHas always matches, since every string contains the empty one; the help rows
    // check only their status.
    const Row rows[] = {
        {{"--help"}, 0, ""},
        {{"profile", "show", "--help"}, 0, ""},
        {{}, 2, "no command"},
        {{"frobnicate"}, 2, "unknown command"},
        {{"profile"}, 2, "unknown command"},
        {{"profile", "show"}, 2, "usage:"},
        {{"profile", "show", "a", "b"}, 2, "usage:"},
        {{"profile", "show", "x.pro", "--colour"}, 2, "unknown option --colour"},
        {{"profile", "factory", "1"}, 2, "usage:"},
        {{"--home"}, 2, "--home needs a folder"},
        {{"profile", "show", Path("missing.pro")}, 1, "no such file"},
        {{"profile", "show", Path("short.pro")}, 1, "not a profile file (0 bytes"},
        {{"profile", "show", dir.path()}, 1, "cannot be read"},
        {{"--home", ""}, 2, "--home needs a folder"},
        {{"--home=", "profile", "show", "x.pro"}, 2, "--home needs a folder"},
        {{"profile", "edit", Path("x.pro")}, 2, "usage:"},
        {{"profile", "edit", "dpi.1=500"}, 2, "usage:"},
        {{"profile", "edit", "--profile"}, 2, "--profile needs a number"},
        {{"profile", "edit", Path("x.pro"), "--profile", "1", "rate=125"}, 2, "usage:"},
        {{"profile", "edit", Path("x.pro"), "rate=125", "stray"}, 2, "no SETTING=VALUE"},
        {{"profile", "edit", "--profile", "7", "rate=125"}, 1, "--profile takes 1..5"},
        {{"profile", "edit", Path("missing.pro"), "rate=125"}, 1, "no such file"},
        {{"profile", "from-json", Path("missing.json")}, 2, "usage:"},
        {{"profile", "from-json", Path("missing.json"), Path("x.pro")}, 1, "no such file"},
        {{"profile", "select"}, 2, "usage:"},
        {{"profile", "select", "6"}, 1, "must be 1..5"},
        {{"apply", "--profile"}, 2, "--profile needs a value"},
        {{"apply", "--profile", "7"}, 1, "--profile takes 1..5"},
        {{"apply", "--frobnicate"}, 2, "unknown option"},
        {{"battery", "extra"}, 2, "usage:"},
        {{"devices", "--profile", "1"}, 2, "unknown option"},
        {{"profile", "factory", "0", Path("x.pro")}, 1, "must be 1..5"},
        {{"profile", "factory", "6", Path("x.pro")}, 1, "must be 1..5"},
        {{"profile", "factory", "two", Path("x.pro")}, 1, "must be 1..5"},
        {{"profile", "factory", "1", dir.path()}, 1, "cannot be written"},
        {{"profile", "factory", "1", Path("no/such/folder/x.pro")}, 1, "cannot be written"},
        {{"macros", "show", Path("missing.rux")}, 1, "no such file"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.args.join(u' ').toStdString());
        const CliRun run = Mousectl(row.args);
        EXPECT_EQ(run.status, row.status) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QString::fromLatin1(row.stderrHas))) << run.err.toStdString();
        // Every refusal with status 1 must fit on exactly one stderr line.
        if (row.status == 1) {
            EXPECT_EQ(run.err.count(u'\n'), 1) << "one line on stderr";
        }
    }
    // None of the rows naming x.pro may leave it behind, including the refused factory numbers.
    EXPECT_FALSE(QFile::exists(Path("x.pro")));
    const CliRun help = Mousectl({"--help"});
    for (const char* command :
         {"profile show", "profile factory", "profile edit", "profile from-json", "profile select",
          "macros show", "devices", "apply", "battery", "--version"})
        EXPECT_TRUE(help.out.contains(QString::fromLatin1(command))) << command;
    const CliRun version = Mousectl({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_TRUE(version.out.startsWith(QStringLiteral("halvorn-mousectl ")))
        << version.out.toStdString();
}

QByteArray Bytes(const ProfileRecord& record) {
    // The first 2020 bytes of the record are the bytes every test writes to and compares with
    // profile files.
    return QByteArray(reinterpret_cast<const char*>(record.Bytes().data()), 2020);
}

void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // Fails only this helper on error; the test goes on and fails later on the content.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

ButtonSlot WithFunction(ButtonSlot slot, TemplateId id) {
    // Only the function part changes; the slot's details, such as repeat modes, stay as they were.
    slot.function = FunctionTemplate(id);
    return slot;
}

// A home whose macro file holds one macro "Reload" (S down, S up).
ButtonSlot SaveOneMacro(const QString& home) {
    // The macro file is saved into `home`, and the slot is returned as the table stores it, which
    // is what the edits test compares a button against.
    MacroTable table;
    const int index = AddMacro(table);
    ButtonSlot macro = NewMacroRecord();
    macro.details.SetName(QStringLiteral("Reload"));
    WriteMacroEvents(macro.function, {MakeMacroEvent(19, true), MakeMacroEvent(19, false)});
    StoreMacro(table, index, macro);
    EXPECT_TRUE(SaveMacros(table, home));
    return table.Macro(index);
}

TEST_F(MousectlTest, EditsChangeTheRecordAsTheWindowWould) {
    // Each row runs the edit through the program and builds the same change with setters on a copy
    // of FactoryProfile(1); after UpdateChecksum both must match byte for byte.
    const ButtonSlot macro = SaveOneMacro(dir.path());
    const ProfileRecord factory = FactoryProfile(1);
    struct Row {
        QStringList settings;
        std::function<void(ProfileRecord&)> expected;
    };
    // Reads stage n, lets `change` alter the copy and writes it back, since Stage returns a value.
    const auto stage = [](ProfileRecord& p, int n, auto change) {
        DpiStage s = p.Stage(n);
        change(s);
        p.SetStage(n, s);
    };
    const Row rows[] = {
        {{"button.3=Right Click"},
         [](ProfileRecord& p) {
             // Button numbers on the command line start at 1 and SetButton indexes start at 0:
             // button.3 is index 2.
             p.SetButton(2, WithFunction(p.Button(2), TemplateId::MouseBtnRight));
         }},
        {{"button.2=click", "button.1=COPY"},
         [](ProfileRecord& p) {
             p.SetButton(1, WithFunction(p.Button(1), TemplateId::MouseBtnLeft));
             p.SetButton(0, WithFunction(p.Button(0), TemplateId::Copy));
         }},
        {{"button.6=Disable", "button.7=Play / Pause", "button.8=Show Desktop"},
         [](ProfileRecord& p) {
             p.SetButton(5, WithFunction(p.Button(5), TemplateId::KeyDisable));
             p.SetButton(6, WithFunction(p.Button(6), TemplateId::PlayPause));
             p.SetButton(7, WithFunction(p.Button(7), TemplateId::Desktop));
         }},
        {{"button.4=Ctrl+Alt+A"},
         [](ProfileRecord& p) {
             ButtonSlot s = p.Button(3);
             s.function = FunctionTemplate(TemplateId::HotKey);
             // Of the five combo flags only Ctrl and Alt are set; the events press the modifiers
             // in order, tap A, then release the modifiers in reverse order.
             for (int f = 0; f < 5; ++f)
                 s.details.SetComboFlag(ComboFlag(f), ComboFlag(f) == ComboFlag::Ctrl ||
                                                          ComboFlag(f) == ComboFlag::Alt);
             WriteMacroEvents(s.function,
                              {MakeMacroEvent(KeyLeftCtrl, true), MakeMacroEvent(KeyLeftAlt, true),
                               MakeMacroEvent(KeyA, true), MakeMacroEvent(KeyA, false),
                               MakeMacroEvent(KeyLeftAlt, false),
                               MakeMacroEvent(KeyLeftCtrl, false)});
             p.SetButton(3, s);
         }},
        {{"button.9=F5"},
         [](ProfileRecord& p) {
             ButtonSlot s = p.Button(8);
             s.function = FunctionTemplate(TemplateId::HotKey);
             // A plain key clears all five combo flags and writes just a press and a release.
             for (int f = 0; f < 5; ++f)
                 s.details.SetComboFlag(ComboFlag(f), false);
             WriteMacroEvents(s.function,
                              {MakeMacroEvent(KeyF4 + 1, true), MakeMacroEvent(KeyF4 + 1, false)});
             p.SetButton(8, s);
         }},
        // The macro's record; the repeat choice stays the button's, as in the
        // selection dialog.
        {{"button.10=macro:Reload"},
         [&macro](ProfileRecord& p) {
             ButtonSlot s = macro;
             // The whole macro slot replaces the button, but repeat modes 1..3 are copied back
             // from the button it replaces.
             for (int r = 1; r <= 3; ++r)
                 s.details.SetRepeatMode(r, p.Button(9).details.RepeatMode(r));
             p.SetButton(9, s);
         }},
        {{"dpi.2=7200", "dpi.3.color=#FF8000", "dpi.5.enabled=off"},
         [&](ProfileRecord& p) {
             // dpi.2=7200 is stage index 1 with DPI index 5, the sixth value in
             // 500|1000|2000|3000|4000|7200; #FF8000 is stored as the components 9, 4, 0.
             stage(p, 1, [](DpiStage& s) { s.SetDpiIndex(5); });
             stage(p, 2, [](DpiStage& s) { s.SetColour({9, 4, 0}); });
             stage(p, 4, [](DpiStage& s) { s.SetEnabled(false); });
         }},
        {{"dpi.current=4"},
         [](ProfileRecord& p) {
             // dpi.current=4 becomes stage index 3.
             p.SetCurrentStage(3);
         }},
        {{"rate=1000", "light=breathing", "brightness=1", "speed=3", "color=#00FFFF"},
         [](ProfileRecord& p) {
             // Rates map to codes: 125→1, 250→2, 500→4, 1000→8, so rate=1000 stores 8; breathing
             // is light mode 1.
             p.SetReportRate(8);
             p.SetLightMode(1);
             p.SetBrightness(1);
             p.SetBreathSpeed(3);
             p.SetProfileColour({0, 9, 9});
         }},
        {{"pointer.speed=17", "pointer.acceleration=on", "pointer.doubleclick=410",
          "pointer.wheel=7"},
         [](ProfileRecord& p) {
             p.SetPointerSpeed(17);
             // pointer.acceleration=on is stored as precision 1.
             p.SetPointerPrecision(1);
             p.SetDoubleClickTime(410);
             p.SetWheelLines(7);
         }},
        {{"pointer.wheel=page"},
         [](ProfileRecord& p) {
             // page sets only the page flag; the wheel line count is left as the factory had it.
             p.SetWheelPage(1);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.settings.join(u' ').toStdString());
        const QString file = Path("edit.pro");
        // Each row starts again from the factory bytes, so no row's edits carry into the next.
        ProfileRecord start = factory;
        WriteAll(file, Bytes(start));
        const CliRun run =
            Mousectl(QStringList{"--home", dir.path(), "profile", "edit", file} + row.settings);
        ASSERT_EQ(run.status, 0) << run.err.toStdString();
        // A successful edit writes the file and prints nothing on either stream.
        EXPECT_TRUE(run.out.isEmpty() && run.err.isEmpty());
        ProfileRecord expected = factory;
        row.expected(expected);
        expected.UpdateChecksum();
        EXPECT_EQ(ReadAll(file), Bytes(expected));
    }
}

TEST_F(MousectlTest, RefusedEditsNameTheSettingAndLeaveTheFileAlone) {
    SaveOneMacro(dir.path());
    // FactoryProfile takes indexes from 0, so this is the record the tool writes as Default1.
    ProfileRecord start = FactoryProfile(0);
    const QString file = Path("keep.pro");
    struct Row {
        QStringList settings;
        const char* message;
    };
    const Row rows[] = {
        {{"rate=300"}, "rate: takes 125|250|500|1000"},
        {{"dpi.2=750"}, "dpi.2: takes 500|1000|2000|3000|4000|7200"},
        {{"dpi.7=500"}, "dpi.7: stages are 1..6"},
        {{"dpi.1.color=red"}, "dpi.1.color: takes a colour #RRGGBB"},
        {{"dpi.2.enabled=off"}, "the active stage cannot be switched off"},
        {{"dpi.6.enabled=off", "dpi.current=6"}, "stage 6 is switched off"},
        {{"brightness=4"}, "brightness: takes 0..3"},
        {{"light=blink"}, "light: takes steady|breathing"},
        {{"pointer.speed=0"}, "pointer.speed: takes 1..20"},
        {{"pointer.wheel=11"}, "pointer.wheel: takes 1..10 (lines) or page"},
        {{"pointer.doubleclick=50"}, "pointer.doubleclick: takes 200..900"},
        {{"volume=3"}, "volume: is no setting"},
        {{"button.11=Click"}, "button.11: buttons are 1..10"},
        {{"button.2=Teleport"}, "'Teleport' is no function"},
        {{"button.2=Ctrl+Teleport"}, "is no function"},
        {{"button.3=DPI +"}, "DPI + is only for button 5"},
        {{"button.1=Fire Key"}, "Fire Key is only for button 10"},
        {{"button.2=DPI -"}, "DPI - is only for button 4"},
        {{"button.1=Copy"}, "no button would keep Click"},
        {{"button.2=macro:Nothing"}, "no macro named 'Nothing'"},
        // One bad setting stops the good ones before it too.
        {{"rate=1000", "dpi.1=500", "brightness=9"}, "brightness: takes 0..3"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.settings.join(u' ').toStdString());
        WriteAll(file, Bytes(start));
        const CliRun run =
            Mousectl(QStringList{"--home", dir.path(), "profile", "edit", file} + row.settings);
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(run.err.contains(QString::fromLatin1(row.message))) << run.err.toStdString();
        EXPECT_EQ(run.err.count(u'\n'), 1) << run.err.toStdString();
        // Every refusal, including one that comes after valid settings, leaves the file as it was.
        EXPECT_EQ(ReadAll(file), Bytes(start));
    }
    // Moving Click first keeps the rule within one call.
    WriteAll(file, Bytes(start));
    // button.1=Copy alone is refused; with button 3 set to Click in the same call some button
    // still holds Click once both apply, so the call succeeds.
    EXPECT_EQ(Mousectl({"profile", "edit", file, "button.3=Click", "button.1=Copy"}).status, 0);
}

TEST_F(MousectlTest, HomeProfilesAreEditedInPlace) {
    // The home has no config folder yet; the result equals FactoryProfile(2) with rate 250 (code
    // 2), so a missing home profile is started from its factory record.
    const CliRun run =
        Mousectl({"--home", dir.path(), "profile", "edit", "--profile", "3", "rate=250"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    ProfileRecord expected = FactoryProfile(2);
    expected.SetReportRate(2);
    expected.UpdateChecksum();
    EXPECT_EQ(ReadAll(dir.filePath("config/Default3.pro")), Bytes(expected));
}

TEST_F(MousectlTest, JsonRoundTripGivesTheSameFile) {
    SaveOneMacro(dir.path());
    std::vector<QStringList> edits;
    // Five unedited factory profiles, then one more with edits: for k = 5, min(k, 4) starts again
    // from factory index 4.
    for (int n = 1; n <= 5; ++n)
        edits.push_back({});
    edits.push_back({"button.4=Ctrl+Shift+Alt+Win+F4", "button.9=macro:Reload", "dpi.2=4000",
                     "dpi.3.color=#123456", "light=breathing", "pointer.wheel=page"});
    for (std::size_t k = 0; k < edits.size(); ++k) {
        SCOPED_TRACE(k);
        const QString file = Path("a.pro");
        WriteAll(file, Bytes(FactoryProfile(int(std::min<std::size_t>(k, 4)))));
        if (!edits[k].isEmpty()) {
            ASSERT_EQ(
                Mousectl(QStringList{"--home", dir.path(), "profile", "edit", file} + edits[k])
                    .status,
                0);
        }
        const CliRun json = Mousectl({"profile", "show", "--json", file});
        ASSERT_EQ(json.status, 0);
        WriteAll(Path("a.json"), json.out.toUtf8());
        // JSON from show --json fed to from-json must rebuild the very same file, including the
        // macro button and the hotkey.
        const CliRun back = Mousectl({"profile", "from-json", Path("a.json"), Path("b.pro")});
        ASSERT_EQ(back.status, 0) << back.err.toStdString();
        EXPECT_EQ(ReadAll(Path("b.pro")), ReadAll(file));
    }
}

TEST_F(MousectlTest, BadJsonIsRefusedWithItsPathAndNothingIsWritten) {
    const CliRun json = Mousectl(
        {"profile", "show", "--json", QStringLiteral(HALVORN_TEST_DATA "/profiles/Default1.pro")});
    ASSERT_EQ(json.status, 0);
    const QJsonObject good = QJsonDocument::fromJson(json.out.toUtf8()).object();
    // Copies the good object, applies one change and serialises it, so each row differs from a
    // valid profile in one place.
    const auto with = [&good](const std::function<void(QJsonObject&)>& change) {
        QJsonObject o = good;
        change(o);
        return QJsonDocument(o).toJson();
    };
    // toArray and toObject return copies, so the changed stage is written back into the array and
    // the array into the object.
    const auto stageField = [](QJsonObject& o, int n, const char* key, const QJsonValue& v) {
        QJsonArray stages = o["dpiStages"].toArray();
        QJsonObject s = stages[n].toObject();
        s[QLatin1String(key)] = v;
        stages[n] = s;
        o["dpiStages"] = stages;
    };
    struct Row {
        QByteArray text;
        const char* message;
    };
    // Each message starts with a JSON path, $ being the top object, e.g. $.dpiStages[2].dpiIndex.
    const Row rows[] = {
        {"{", "$: not JSON"},
        {"[]", "$: must be an object"},
        {with([](QJsonObject& o) { o["colour"] = 1; }), "$.colour: unknown key"},
        {with([](QJsonObject& o) { o.remove("name"); }), "$.name: missing"},
        {with([](QJsonObject& o) { o["name"] = 5; }), "$.name: must be a string"},
        {with([](QJsonObject& o) { o["name"] = QStringLiteral("a name far longer than twenty"); }),
         "$.name: takes at most 20"},
        {with([&](QJsonObject& o) { stageField(o, 2, "dpiIndex", 9); }),
         "$.dpiStages[2].dpiIndex: takes 0..5"},
        {with([&](QJsonObject& o) { stageField(o, 2, "dpiIndex", 1.5); }),
         "$.dpiStages[2].dpiIndex: must be a whole number"},
        {with([&](QJsonObject& o) { stageField(o, 0, "enabled", QStringLiteral("yes")); }),
         "$.dpiStages[0].enabled: must be true or false"},
        {with([&](QJsonObject& o) { stageField(o, 1, "extra", 1); }),
         "$.dpiStages[1].extra: unknown key"},
        {with([](QJsonObject& o) {
             // A whole object with code 3 alone; the message names the code, the first thing
             // refused.
             o["reportRate"] = QJsonObject{{"code", 3}};
         }),
         "$.reportRate.code: takes 1, 2, 4 or 8"},
        {with([](QJsonObject& o) { o["wakeMode"] = QStringLiteral("never"); }),
         "$.wakeMode: takes \"key\"|\"motion\""},
        {with([](QJsonObject& o) { o["buttons"] = QJsonArray{}; }),
         "$.buttons: must have 10 entries"},
        {with([](QJsonObject& o) {
             QJsonArray b = o["buttons"].toArray();
             QJsonObject one = b[3].toObject();
             one["details"] = QStringLiteral("zz");
             b[3] = one;
             o["buttons"] = b;
         }),
         "$.buttons[3].details: takes 74 hexadecimal digits"},
        {with([](QJsonObject& o) {
             QJsonArray b = o["buttons"].toArray();
             QJsonObject one = b[3].toObject();
             one["eventCount"] = 41;
             b[3] = one;
             o["buttons"] = b;
         }),
         "$.buttons[3].eventCount: takes 0..40"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.message);
        const QString out = Path("out.pro");
        // The output file holds "precious" beforehand; a refusal must not create, truncate or
        // rewrite it.
        WriteAll(out, "precious");
        // "-" reads the JSON from standard input, fed here with the row's text.
        const CliRun run = Mousectl({"profile", "from-json", "-", out}, {}, row.text);
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(run.err.contains(QString::fromLatin1(row.message))) << run.err.toStdString();
        EXPECT_EQ(ReadAll(out), QByteArray("precious"));
    }
}

TEST_F(MousectlTest, HostileNamesAndPathsAreRefusedFromJsonAndShownEscaped) {
    const CliRun json = Mousectl(
        {"profile", "show", "--json", QStringLiteral(HALVORN_TEST_DATA "/profiles/Default1.pro")});
    ASSERT_EQ(json.status, 0);
    const QJsonObject good = QJsonDocument::fromJson(json.out.toUtf8()).object();
    struct Row {
        const char* key;
        QString value;
        const char* message;
    };
    const Row rows[] = {
        {"name", QStringLiteral("\x1b]0;owned\x07"), "$.name: the profile name holds a control"},
        {"name", QStringLiteral("a\nName: fake"), "$.name: the profile name holds a control"},
        {"name", QStringLiteral("LONE"), "$.name: the profile name holds half of a character"},
        {"gamePath", QStringLiteral("games/quake"), "$.gamePath: games/quake: not an absolute"},
        {"gamePath", QStringLiteral("/usr/bin/true\nName: fake"),
         "$.gamePath: /usr/bin/true\\x0aName: fake: a game program's path holds no control"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.message);
        QJsonObject o = good;
        o[QLatin1String(row.key)] = row.value;
        const QString out = Path("out.pro");
        WriteAll(out, "precious");
        // A lone surrogate can only be written as JSON's escape.
        const QByteArray text = QJsonDocument(o).toJson().replace("\"LONE\"", "\"\\udc00\"");
        const CliRun run = Mousectl({"profile", "from-json", "-", out}, {}, text);
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(row.message))) << run.err.toStdString();
        // One line on stderr even when the refused value held a newline, because the path is shown
        // escaped, e.g. \x0a.
        EXPECT_EQ(run.err.count(u'\n'), 1) << run.err.toStdString();
        EXPECT_EQ(ReadAll(out), QByteArray("precious"));
    }

    // A game installed only where the profile was made comes in as written.
    {
        QJsonObject o = good;
        // The path points into the temporary folder where no file exists; from-json stores it as
        // written without the existence check that `profile game` makes.
        o[QLatin1String("gamePath")] = Path("elsewhere/game");
        const CliRun run =
            Mousectl({"profile", "from-json", "-", Path("out.pro")}, {}, QJsonDocument(o).toJson());
        EXPECT_EQ(run.status, 0) << run.err.toStdString();
        const QByteArray bytes = ReadAll(Path("out.pro"));
        const std::optional<ProfileRecord> read = ProfileRecord::FromBytes(
            std::span(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())));
        ASSERT_TRUE(read);
        EXPECT_EQ(read->GamePathText(), Path("elsewhere/game"));
    }

    // A shared file can hold anything: show prints it with its controls escaped.
    ProfileRecord hostile = FactoryProfile(0);
    // The setters accept these controls, so the file holds what from-json would refuse; ESC, CR,
    // BEL, LF and U+009B all appear.
    hostile.SetName(QStringLiteral("\x1b[2J\rName: x"));
    hostile.SetGamePath(QStringLiteral("/g\x1b]0;t\x07\nButtons: none\u009b"));
    hostile.UpdateChecksum();
    WriteAll(Path("hostile.pro"), Bytes(hostile));
    const CliRun shown = Mousectl({"profile", "show", Path("hostile.pro")});
    EXPECT_EQ(shown.status, 0) << shown.err.toStdString();
    // Allowed on output: newline, and any character from 0x20 up except 0x7F..0x9F.
    for (const QChar c : shown.out)
        EXPECT_TRUE(c == u'\n' ||
                    (c.unicode() >= 0x20 && (c.unicode() < 0x7F || c.unicode() > 0x9F)))
            << "a control character reached the terminal: " << int(c.unicode());
    // Each control is written as \x with two lowercase hex digits: ESC as \x1b, CR as \x0d.
    EXPECT_TRUE(shown.out.contains(QStringLiteral("Name:              \\x1b[2J\\x0dName: x\n")))
        << shown.out.toStdString();
    EXPECT_TRUE(shown.out.contains(
        QStringLiteral("Game program:      /g\\x1b]0;t\\x07\\x0aButtons: none\\x9b\n")))
        << shown.out.toStdString();
}

// A receiver-like node in a fake sysfs tree for devices: its descriptor and
// its /dev entry (empty: none).
void AddFakeNode(const QString& root, const QString& name, const QByteArray& descriptor,
                 const QString& linkTarget) {
    // Builds sys/class/hidraw/<name> with a uevent naming the node, a device folder with its own
    // uevent and report descriptor, and dev/<name> as a symbolic link to linkTarget when one is
    // given.
    const QString folder = root + "/sys/class/hidraw/" + name + "/device";
    ASSERT_TRUE(QDir().mkpath(folder));
    WriteAll(root + "/sys/class/hidraw/" + name + "/uevent",
             "MAJOR=241\nDEVNAME=" + name.toUtf8() + "\n");
    WriteAll(folder + "/uevent",
             "DRIVER=hid-generic\nHID_ID=0003:00001209:00000001\nHID_NAME=Fake\n");
    WriteAll(folder + "/report_descriptor", descriptor);
    QDir().mkpath(root + "/dev");
    // Without a target there is no /dev entry at all.
    if (!linkTarget.isEmpty())
        QFile::link(linkTarget, root + "/dev/" + name);
}

TEST_F(MousectlTest, DevicesSaysWhyANodeIsNotTheReceiver) {
    const QByteArray receiver =
        QByteArray::fromHex("06f2f10af2f1a1018505090115002600ff750895058102090295069102c0");
    AddFakeNode(dir.path(), "hidraw0", QByteArray::fromHex("a101"), {});
    AddFakeNode(dir.path(), "hidraw1", receiver, dir.filePath("nowhere"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HALVORN_HIDRAW_ROOT", dir.path());
    // devices lists nodes even when it finds no receiver, so it still ends with status 0.
    const CliRun run = Mousectl({"--home", dir.filePath("home"), "devices"}, env);
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("not the receiver: report descriptor rejected"))
        << run.out.toStdString();
    // hidraw0 must be reported through the descriptor being rejected, not through the usage check.
    EXPECT_FALSE(run.out.contains("usage page/usage is not")) << run.out.toStdString();
    // hidraw1 passes the descriptor check, but its /dev link points at a path that does not exist.
    EXPECT_TRUE(run.out.contains("cannot be opened: " + dir.filePath("dev/hidraw1") +
                                 " is not a hidraw node"))
        << run.out.toStdString();
}

TEST_F(MousectlTest, CommandsThatCannotOpenTheReceiverSayWhyAndNameTheRule) {
    const QByteArray receiver =
        QByteArray::fromHex("06f2f10af2f1a1018505090115002600ff750895058102090295069102c0");
    // A node that refuses to be opened for writing with "permission denied",
    // even to root (who ignores file modes): a read-only sysctl file.
    AddFakeNode(dir.path(), "hidraw0", receiver, "/proc/sys/kernel/osrelease");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HALVORN_HIDRAW_ROOT", dir.path());
    const QString home = dir.filePath("home");
    const QString expected = "the receiver cannot be opened: permission denied on " +
                             dir.filePath("dev/hidraw0") +
                             ": install the udev rule 70-halvorn-mouse.rules";
    // Each command that opens the receiver must fail with status 1 and name the udev rule.
    for (const QStringList& command :
         {QStringList{"apply"}, QStringList{"profile", "select", "2"}, QStringList{"battery"}}) {
        SCOPED_TRACE(command.join(' ').toStdString());
        const CliRun run = Mousectl(QStringList{"--home", home} + command, env);
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(run.err.contains(expected)) << run.err.toStdString();
    }
    // Without a receiver the advice stays the devices command.
    QDir(dir.filePath("sys")).removeRecursively();
    const CliRun run = Mousectl({"--home", home, "battery"}, env);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.contains("no receiver found (see: halvorn-mousectl devices)"))
        << run.err.toStdString();
}

TEST_F(MousectlTest, DashIsStandardInputAndOutput) {
    QByteArray factory;
    // "-" as the output file writes the profile to standard output, caught here as raw bytes.
    ASSERT_EQ(Mousectl({"profile", "factory", "2", "-"}, {}, {}, &factory).status, 0);
    EXPECT_EQ(factory, ReadAll(QStringLiteral(HALVORN_TEST_DATA "/profiles/Default2.pro")));

    const CliRun shown = Mousectl({"profile", "show", "-"}, {}, factory);
    EXPECT_EQ(shown.status, 0);
    EXPECT_TRUE(shown.out.contains(QStringLiteral("File:              standard input")));
    EXPECT_TRUE(shown.out.contains(QStringLiteral("Name:              Default2")));

    QByteArray edited;
    ASSERT_EQ(Mousectl({"profile", "edit", "-", "rate=500"}, {}, factory, &edited).status, 0);
    ProfileRecord expected = FactoryProfile(1);
    expected.SetReportRate(4);
    expected.UpdateChecksum();
    EXPECT_EQ(edited, Bytes(expected));

    const CliRun json = Mousectl({"profile", "show", "--json", "-"}, {}, edited);
    QByteArray back;
    ASSERT_EQ(Mousectl({"profile", "from-json", "-", "-"}, {}, json.out.toUtf8(), &back).status, 0);
    EXPECT_EQ(back, edited);

    // A standard input cut to 100 bytes is refused, and the message gives its length and calls it
    // standard input.
    const CliRun truncated = Mousectl({"profile", "show", "-"}, {}, factory.left(100));
    EXPECT_EQ(truncated.status, 1);
    EXPECT_TRUE(
        truncated.err.contains(QStringLiteral("standard input: not a profile file (100 bytes")));
}

// Splits `bytes` into `count` pieces, the cuts inside strings and records.
QList<QByteArray> Pieces(const QByteArray& bytes, int count) {
    QList<QByteArray> pieces;
    // step is size / count + 1, so there are at most count pieces: 2020 bytes in 3 give 674, 674
    // and 672.
    const qsizetype step = bytes.size() / count + 1;
    for (qsizetype at = 0; at < bytes.size(); at += step)
        pieces << bytes.mid(at, step);
    return pieces;
}

TEST_F(MousectlTest, StandardInputIsReadToItsEndWhateverItsPace) {
    QByteArray factory;
    ASSERT_EQ(Mousectl({"profile", "factory", "3", "-"}, {}, {}, &factory).status, 0);
    const QByteArray json = Mousectl({"profile", "show", "--json", "-"}, {}, factory).out.toUtf8();
    ASSERT_FALSE(json.isEmpty());

    // A profile and its JSON, each arriving in three pieces a second apart.
    const CliRun shown = MousectlFedInPieces({"profile", "show", "-"}, Pieces(factory, 3), 1000);
    EXPECT_EQ(shown.status, 0) << shown.err.toStdString();
    EXPECT_TRUE(shown.out.contains(QStringLiteral("Name:              Default3")));
    QByteArray edited;
    EXPECT_EQ(
        MousectlFedInPieces({"profile", "edit", "-", "rate=500"}, Pieces(factory, 3), 1000, &edited)
            .status,
        0);
    // An edit fed piece by piece still writes a whole record.
    EXPECT_EQ(edited.size(), factory.size());
    QByteArray back;
    const CliRun fromJson =
        MousectlFedInPieces({"profile", "from-json", "-", "-"}, Pieces(json, 3), 1000, &back);
    EXPECT_EQ(fromJson.status, 0) << fromJson.err.toStdString();
    EXPECT_EQ(back, factory);

    // Far more than a pipe holds at once; past the documented 4 MiB it is
    // refused by name rather than cut.
    QByteArray large = json;
    // Inserting after the opening brace adds 100 KiB of whitespace, which is still valid JSON and
    // must be read whole.
    large.insert(1, QByteArray(100 * 1024, ' '));
    back.clear();
    const CliRun big = Mousectl({"profile", "from-json", "-", "-"}, {}, large, &back);
    EXPECT_EQ(big.status, 0) << big.err.toStdString();
    EXPECT_EQ(back, factory);
    // Another 4 MiB pushes the input past the limit; status 1 with the limit named, nothing
    // written.
    large.insert(1, QByteArray(4 * 1024 * 1024, ' '));
    const CliRun tooLarge = Mousectl({"profile", "from-json", "-", "-"}, {}, large);
    EXPECT_EQ(tooLarge.status, 1);
    EXPECT_TRUE(tooLarge.err.contains(
        QStringLiteral("standard input: longer than a profile's JSON can be (4 MiB)")))
        << tooLarge.err.toStdString();
}

TEST_F(MousectlTest, DamagedProfileIsShownButReportedAndLeftAlone) {
    ProfileRecord record = FactoryProfile(0);
    QByteArray bytes(reinterpret_cast<const char*>(record.Bytes().data()), 2020);
    // The stored checksum no longer fits the content.
    bytes[0] = 'X'; // name changed, checksum not updated
    const QString file = Path("bad.pro");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    const CliRun run = Mousectl({"profile", "show", file});
    // show still prints the damaged record but ends with status 1 and names the checksum the
    // content gives.
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.out.contains(QStringLiteral("Name:              Xefault1")));
    EXPECT_TRUE(run.out.contains(QStringLiteral("(invalid: content gives 0x44D1)")));
    EXPECT_TRUE(run.err.contains(QStringLiteral("checksum does not match")));
    // The file is compared unchanged after show.
    EXPECT_EQ(ReadAll(file), bytes); // showing never rewrites
}

TEST_F(MousectlTest, MacrosOfTheHomeFolderOrAGivenFile) {
    MacroTable table;
    const int index = AddMacro(table);
    ButtonSlot macro = NewMacroRecord();
    macro.details.SetName(QStringLiteral("Reload"));
    // Three events: key 19 pressed and released, then key 40 pressed with no release.
    WriteMacroEvents(macro.function, {MakeMacroEvent(19, true), MakeMacroEvent(19, false),
                                      MakeMacroEvent(40, true)});
    StoreMacro(table, index, macro);
    ASSERT_TRUE(SaveMacros(table, dir.path()));

    const CliRun text = Mousectl({"--home", dir.path(), "macros", "show"});
    ASSERT_EQ(text.status, 0) << text.err.toStdString();
    EXPECT_TRUE(text.out.contains(QStringLiteral("Macros: 1")));
    // The line gives loop 1 and delay on for a new macro record, and counts the events.
    EXPECT_TRUE(text.out.contains(QStringLiteral("1. Reload (loop 1, delay on, 3 events)")));
    EXPECT_TRUE(text.out.contains(QStringLiteral("press   S\n")));
    EXPECT_TRUE(text.out.contains(QStringLiteral("release S\n")));
    EXPECT_TRUE(text.out.contains(QStringLiteral("press   key 40\n"))); // a nameless key

    // HALVORN_MOUSE_HOME stands in for --home; --home may follow the command.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HALVORN_MOUSE_HOME"), dir.path());
    // The home comes from HALVORN_MOUSE_HOME alone, with no --home on the command line.
    const CliRun json = Mousectl({"macros", "show", "--json"}, env);
    ASSERT_EQ(json.status, 0);
    const QJsonArray macros =
        QJsonDocument::fromJson(json.out.toUtf8()).object()["macros"].toArray();
    ASSERT_EQ(macros.size(), 1);
    EXPECT_EQ(macros[0].toObject()["name"].toString(), QStringLiteral("Reload"));
    EXPECT_EQ(macros[0].toObject()["events"].toArray().size(), 3);

    const CliRun after = Mousectl({"macros", "show", "--home", dir.path()});
    EXPECT_EQ(after.status, 0);
    // --home after the command must give the same text as before it.
    EXPECT_EQ(after.out, text.out);
}

TEST_F(MousectlTest, NameAndGameOfAHomeProfile) {
    // A program, a program without the execute permission, a script, a
    // text file, a Windows program, and a program behind a link.
    const QString game = Path("game");
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/true"), game));
    // QFile::copy may not keep the mode, so the owner's execute bit is set again.
    QFile::setPermissions(game, QFile::permissions(game) | QFile::ExeOwner);
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/true"), Path("library")));
    // The copy keeps only the owner's read and write bits, so it is a program that may not be
    // executed.
    QFile::setPermissions(Path("library"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    WriteAll(Path("start.sh"), "#!/bin/sh\nexec ./game\n");
    QFile::setPermissions(Path("start.sh"), QFile::permissions(Path("start.sh")) | QFile::ExeOwner);
    WriteAll(Path("notes.txt"), "hello");
    // Both files begin with the same 64 bytes, "MZ" then zeros; since only their names differ,
    // accepting one and refusing the other depends on the name.
    WriteAll(Path("Game.EXE"), QByteArray("MZ") + QByteArray(62, '\0'));
    WriteAll(Path("Game.dll"), QByteArray("MZ") + QByteArray(62, '\0'));
    ASSERT_TRUE(QFile::link(game, Path("link")));
    // A folder deep enough that a program in it has a path longer than 520.
    QString deep = dir.path();
    // Adds '/' plus 100 'd' until the path passes 520 characters.
    while (deep.size() <= 520)
        deep += u'/' + QString(100, u'd');
    ASSERT_TRUE(QDir().mkpath(deep));
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/true"), deep + QStringLiteral("/g")));

    const QString home = Path("home");
    auto ctl = [&](const QStringList& args) {
        return Mousectl(QStringList{"--home", home, "profile"} + args);
    };
    ASSERT_EQ(ctl({"name", "3", "Sniper"}).status, 0);
    // The link is resolved before storing, so show prints the target path.
    ASSERT_EQ(ctl({"game", "3", Path("link")}).status, 0);
    const QString file = home + QStringLiteral("/config/Default3.pro");
    CliRun shown = Mousectl({"profile", "show", file});
    EXPECT_TRUE(shown.out.contains(QStringLiteral("Name:              Sniper\n")))
        << shown.out.toStdString();
    EXPECT_TRUE(shown.out.contains(QStringLiteral("Game program:      %1\n").arg(game)))
        << "stored with the link resolved, as the running game is seen";
    // Game.EXE is accepted; the refused rows below are compared against the file as it is after
    // this.
    ASSERT_EQ(ctl({"game", "2", Path("Game.EXE")}).status, 0);

    // Every refused row below must leave these bytes as they are.
    const QByteArray before = ReadAll(file);
    struct Row {
        QStringList args;
        int status;
        const char* message;
    };
    const Row rows[] = {
        {{"name", "3", QString(21, u'n')}, 1, "at most 20"},
        {{"name", "3", "two\nlines"}, 1, "control character"},
        {{"name", "6", "x"}, 1, "must be 1..5"},
        {{"name", "3"}, 2, "usage:"},
        {{"game", "3", Path("missing")}, 1, "no such file"},
        {{"game", "3", Path("library")}, 1, "may not be executed"},
        {{"game", "3", Path("start.sh")}, 1, "a script"},
        {{"game", "3", Path("notes.txt")}, 1, "not a program"},
        {{"game", "3", Path("Game.dll")}, 1, "not a program"},
        {{"game", "3", dir.path()}, 1, "not a regular file"},
        {{"game", "3", deep + QStringLiteral("/g")}, 1, "at most 520"},
        {{"game", "3", "--remove"}, 2, "unknown option --remove"},
        {{"game", "0", game}, 1, "must be 1..5"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.args.join(u' ').left(80).toStdString());
        const CliRun run = ctl(row.args);
        EXPECT_EQ(run.status, row.status);
        EXPECT_TRUE(run.err.contains(QLatin1String(row.message))) << run.err.toStdString();
        if (row.status == 1) {
            EXPECT_EQ(run.err.count(u'\n'), 1) << run.err.toStdString();
        }
    }
    EXPECT_EQ(ReadAll(file), before) << "a refused value stores nothing";

    // --clear empties the game path and keeps the name set earlier.
    ASSERT_EQ(ctl({"game", "3", "--clear"}).status, 0);
    shown = Mousectl({"profile", "show", "--json", file});
    const QJsonObject json = QJsonDocument::fromJson(shown.out.toUtf8()).object();
    EXPECT_EQ(json.value("gamePath").toString(), QString());
    EXPECT_EQ(json.value("name").toString(), QStringLiteral("Sniper"));
}

// hidraw lets two processes write to one receiver. A program of ours that
// has the receiver open and that this command did not reach through its
// socket (another XDG_RUNTIME_DIR) is found by the node itself: the command
// sends nothing.
TEST_F(MousectlTest, AReceiverAnotherProgramOfOursHasOpenIsLeftAlone) {
    const QByteArray receiver =
        QByteArray::fromHex("06f2f10af2f1a1018505090115002600ff750895058102090295069102c0");
    // An empty regular file serves as the node, so any byte a command sends would show up in it.
    const QString node = Path("node");
    WriteAll(node, {});
    AddFakeNode(dir.path(), "hidraw0", receiver, node);
    // The running program, as far as the node can tell: a process of this
    // user named halvorn-mouse that holds the node open.
    ASSERT_TRUE(QDir().mkpath(Path("holder")));
    const QString holder = Path("holder/halvorn-mouse");
    // The shell binary is copied under the name halvorn-mouse, following /bin/sh's link first when
    // it is one, so the holding process carries that name.
    ASSERT_TRUE(QFile::copy(QFile::symLinkTarget("/bin/sh").isEmpty()
                                ? QStringLiteral("/bin/sh")
                                : QFile::symLinkTarget("/bin/sh"),
                            holder));
    QProcess program;
    // The word after the -c script becomes $0, so the shell opens the node read-write on
    // descriptor 3, prints ready and blocks reading its standard input.
    program.start(holder, {"-c", "exec 3<>\"$0\" && echo ready && read x", node});
    ASSERT_TRUE(program.waitForReadyRead(30000));
    ASSERT_EQ(program.readAll(), QByteArray("ready\n"));

    // The runtime folder has mode 0700 and no socket, and TMPDIR points there too, so the command
    // cannot reach the holder through a socket.
    const QString runtime = Path("runtime");
    ASSERT_TRUE(QDir().mkpath(runtime));
    ASSERT_TRUE(
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HALVORN_HIDRAW_ROOT", dir.path());
    env.insert("XDG_RUNTIME_DIR", runtime);
    env.insert("TMPDIR", runtime);
    // The message names the node and the holder's process id.
    const QString said = QStringLiteral("the receiver %1 is open in halvorn-mouse (process %2)")
                             .arg(dir.filePath("dev/hidraw0"))
                             .arg(program.processId());
    for (const QStringList& command :
         {QStringList{"apply"}, QStringList{"profile", "select", "2"}, QStringList{"battery"}}) {
        SCOPED_TRACE(command.join(' ').toStdString());
        const CliRun run = Mousectl(QStringList{"--home", Path("home")} + command, env);
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(run.err.contains(said)) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains("another XDG_RUNTIME_DIR")) << run.err.toStdString();
    }
    EXPECT_EQ(ReadAll(node), QByteArray()) << "something was written to the receiver";
    // Closing its standard input ends the read, so the holding shell exits.
    program.closeWriteChannel();
    EXPECT_TRUE(program.waitForFinished(30000));
}
// A program started without XDG_RUNTIME_DIR keeps its socket in the
// temporary folder; a command line that has the variable must still find it
// there rather than open the receiver beside it (hidraw lets both write).
TEST_F(MousectlTest, TheRunningProgramIsFoundWhateverXdgRuntimeDirSays) {
    // The InstanceServer and the event loop below need a QCoreApplication.
    test::TestApplication<QCoreApplication>();
    const QString tmp = Path("tmp");
    const QString runtime = Path("runtime");
    // The socket sits in tmp/halvorn-mouse-<uid>, while XDG_RUNTIME_DIR names a different, empty
    // folder.
    const QString programFolder =
        tmp + QStringLiteral("/halvorn-mouse-%1").arg(static_cast<qulonglong>(getuid()));
    for (const QString& folder : {tmp, runtime, programFolder}) {
        ASSERT_TRUE(QDir().mkpath(folder));
        // Each folder is left at mode 0700.
        ASSERT_TRUE(
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    InstanceServer program;
    ASSERT_TRUE(program.Listen(InstanceSocketPath(programFolder + u'/')));
    QStringList handed;
    QObject::connect(&program, &InstanceServer::CommandReceived,
                     [&](quint64 id, const QStringList& words) {
                         handed = words;
                         program.Answer(id, 0, QStringLiteral("done by the running program"));
                     });

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", runtime);
    env.insert("TMPDIR", tmp);
    // The hidraw root does not exist, so there is no receiver and success can only come from the
    // running program.
    env.insert("HALVORN_HIDRAW_ROOT", Path("no-devices"));
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(HALVORN_BUILD_DIR "/halvorn-mousectl"),
                  {"--home", Path("home"), "profile", "select", "2"});
    // The fake program answers from this event loop while the command waits.
    QElapsedTimer waited;
    waited.start();
    // A blocking waitForFinished would stop this thread's event loop, where the server answers;
    // the loop polls every 10 ms, up to 30 s.
    while (!process.waitForFinished(10) && waited.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_EQ(process.state(), QProcess::NotRunning) << "the command line did not end in 30 s";
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    const QString err = QString::fromUtf8(process.readAllStandardError());
    EXPECT_EQ(process.exitCode(), 0) << err.toStdString();
    EXPECT_EQ(out, QStringLiteral("done by the running program\n")) << out.toStdString();
    ASSERT_FALSE(handed.isEmpty()) << "nothing reached the running program";
    // Of the words handed over, the first must be "select".
    EXPECT_EQ(handed.value(0), QStringLiteral("select"));
}

} // namespace
} // namespace halvorn
