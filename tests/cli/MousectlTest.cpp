#include "profiles/MacroTable.h"
#include "profiles/ProfileRecord.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace halvorn {
namespace {

struct CliRun {
    int status = -1;
    QString out;
    QString err;
};

CliRun Mousectl(const QStringList& args, const QProcessEnvironment& env = {}) {
    QProcess process;
    QProcessEnvironment environment =
        env.isEmpty() ? QProcessEnvironment::systemEnvironment() : env;
    // No test may read or write the user's own files.
    if (!environment.contains(QStringLiteral("HALVORN_MOUSE_HOME")))
        environment.insert(QStringLiteral("HALVORN_MOUSE_HOME"), QStringLiteral("/nonexistent"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(HALVORN_BUILD_DIR "/halvorn-mousectl"), args);
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    CliRun run;
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class MousectlTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    QTemporaryDir dir;
};

TEST_F(MousectlTest, FactoryProfilesAreWrittenExactlyAndShownBack) {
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
    QFile(Path("short.pro")).open(QIODevice::WriteOnly);
    struct Row {
        QStringList args;
        int status;
        const char* stderrHas;
    };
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
        if (row.status == 1) {
            EXPECT_EQ(run.err.count(u'\n'), 1) << "one line on stderr";
        }
    }
    EXPECT_FALSE(QFile::exists(Path("x.pro")));
    const CliRun help = Mousectl({"--help"});
    for (const char* command : {"profile show", "profile factory", "macros show"})
        EXPECT_TRUE(help.out.contains(QString::fromLatin1(command))) << command;
}

TEST_F(MousectlTest, DamagedProfileIsShownButReportedAndLeftAlone) {
    ProfileRecord record = FactoryProfile(0);
    QByteArray bytes(reinterpret_cast<const char*>(record.Bytes().data()), 2020);
    bytes[0] = 'X'; // name changed, checksum not updated
    const QString file = Path("bad.pro");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    const CliRun run = Mousectl({"profile", "show", file});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.out.contains(QStringLiteral("Name:              Xefault1")));
    EXPECT_TRUE(run.out.contains(QStringLiteral("(invalid: content gives 0x44D1)")));
    EXPECT_TRUE(run.err.contains(QStringLiteral("checksum does not match")));
    EXPECT_EQ(ReadAll(file), bytes); // showing never rewrites
}

TEST_F(MousectlTest, MacrosOfTheHomeFolderOrAGivenFile) {
    MacroTable table;
    const int index = AddMacro(table);
    ButtonSlot macro = NewMacroRecord();
    macro.details.SetName(QStringLiteral("Reload"));
    WriteMacroEvents(macro.function, {MakeMacroEvent(19, true), MakeMacroEvent(19, false),
                                      MakeMacroEvent(40, true)});
    StoreMacro(table, index, macro);
    ASSERT_TRUE(SaveMacros(table, dir.path()));

    const CliRun text = Mousectl({"--home", dir.path(), "macros", "show"});
    ASSERT_EQ(text.status, 0) << text.err.toStdString();
    EXPECT_TRUE(text.out.contains(QStringLiteral("Macros: 1")));
    EXPECT_TRUE(text.out.contains(QStringLiteral("1. Reload (loop 1, delay on, 3 events)")));
    EXPECT_TRUE(text.out.contains(QStringLiteral("press   S\n")));
    EXPECT_TRUE(text.out.contains(QStringLiteral("release S\n")));
    EXPECT_TRUE(text.out.contains(QStringLiteral("press   key 40\n"))); // a nameless key

    // HALVORN_MOUSE_HOME stands in for --home; --home may follow the command.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HALVORN_MOUSE_HOME"), dir.path());
    const CliRun json = Mousectl({"macros", "show", "--json"}, env);
    ASSERT_EQ(json.status, 0);
    const QJsonArray macros =
        QJsonDocument::fromJson(json.out.toUtf8()).object()["macros"].toArray();
    ASSERT_EQ(macros.size(), 1);
    EXPECT_EQ(macros[0].toObject()["name"].toString(), QStringLiteral("Reload"));
    EXPECT_EQ(macros[0].toObject()["events"].toArray().size(), 3);

    const CliRun after = Mousectl({"macros", "show", "--home", dir.path()});
    EXPECT_EQ(after.status, 0);
    EXPECT_EQ(after.out, text.out);
}

} // namespace
} // namespace halvorn
