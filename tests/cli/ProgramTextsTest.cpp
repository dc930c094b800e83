// What both programs say about themselves without a display (--help,
// --version, a bad option), and that the manual pages and the bash completion
// name every option and command that --help names.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace halvorn {
namespace {

struct Output {
    int status = -1;
    QString out;
    QString err;
};

// Runs a program of the build without any display.
Output RunHeadless(const char* program, const QStringList& args) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QLatin1String(name));
    env.insert(QStringLiteral("HALVORN_MOUSE_HOME"), QStringLiteral("/nonexistent"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(HALVORN_BUILD_DIR "/") + QLatin1String(program), args);
    Output output;
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        return output;
    }
    output.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    output.out = QString::fromUtf8(process.readAllStandardOutput());
    output.err = QString::fromUtf8(process.readAllStandardError());
    return output;
}

QString SourceFile(const char* path) {
    QFile file(QStringLiteral(HALVORN_TEST_DATA "/../../") + QLatin1String(path));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path;
    return QString::fromUtf8(file.readAll());
}

// "--sim-control" as a man page writes it: "\-\-sim\-control".
QString Roff(QString text) {
    return text.replace(QLatin1String("-"), QLatin1String("\\-"));
}

QStringList Options(const QString& help) {
    QStringList options;
    QRegularExpressionMatchIterator it =
        QRegularExpression(QStringLiteral("--[a-z][a-z-]*")).globalMatch(help);
    while (it.hasNext())
        options.append(it.next().captured());
    options.removeDuplicates();
    return options;
}

TEST(ProgramTexts, TheWindowProgramAnswersWithoutADisplay) {
    const Output help = RunHeadless("halvorn-mouse", {QStringLiteral("--help")});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.startsWith(QStringLiteral("Usage: halvorn-mouse")))
        << help.out.toStdString();
    const Output version =
        RunHeadless("halvorn-mouse", {QStringLiteral("Hide"), QStringLiteral("--version")});
    EXPECT_EQ(version.status, 0);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^halvorn-mouse \\d+\\.\\d+\\.\\d+\\n$"))
                    .match(version.out)
                    .hasMatch())
        << version.out.toStdString();
    for (const QStringList& bad :
         {QStringList{QStringLiteral("--bogus")}, QStringList{QStringLiteral("--home")}}) {
        const Output run = RunHeadless("halvorn-mouse", bad);
        EXPECT_EQ(run.status, 2) << bad.join(u' ').toStdString();
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_TRUE(run.err.contains(QStringLiteral("Usage: halvorn-mouse")))
            << run.err.toStdString();
    }
}

TEST(ProgramTexts, ManualPagesAndCompletionNameEveryOptionAndCommand) {
    const QString windowPage = SourceFile("data/man/halvorn-mouse.1.in");
    for (const QString& option :
         Options(RunHeadless("halvorn-mouse", {QStringLiteral("--help")}).out))
        EXPECT_TRUE(windowPage.contains(Roff(option))) << option.toStdString();

    const QString cliPage = SourceFile("data/man/halvorn-mousectl.1.in");
    const QString completion = SourceFile("data/completion/halvorn-mousectl");
    const QString cliHelp = RunHeadless("halvorn-mousectl", {QStringLiteral("--help")}).out;
    for (const QString& option : Options(cliHelp)) {
        EXPECT_TRUE(cliPage.contains(Roff(option))) << option.toStdString();
        EXPECT_TRUE(completion.contains(option)) << option.toStdString();
    }
    // Commands are the usage lines of the Commands: part (two spaces in;
    // their summaries and examples stand further in), up to the first argument.
    const QString commands =
        cliHelp.section(QStringLiteral("Commands:\n"), 1).section(QStringLiteral("\n\n"), 0, 0);
    for (const QString& line : commands.split(u'\n', Qt::SkipEmptyParts)) {
        if (line.startsWith(QStringLiteral("   ")))
            continue;
        QStringList words;
        for (const QString& word : line.split(u' ', Qt::SkipEmptyParts)) {
            if (!QRegularExpression(QStringLiteral("^[a-z][a-z-]*$")).match(word).hasMatch())
                break;
            words.append(word);
        }
        ASSERT_FALSE(words.isEmpty()) << line.toStdString();
        const QString command = words.join(u' ');
        EXPECT_TRUE(cliPage.contains(Roff(command))) << command.toStdString();
        for (const QString& word : words)
            EXPECT_TRUE(completion.contains(word)) << command.toStdString();
    }
}

// With no skin at all the program can only say so and end. On a platform
// where nobody can see or answer a message box (offscreen), the box must not
// wait for ever: the message goes to stderr and the start fails.
TEST(ProgramTexts, NoSkinsOnAPlatformNobodyCanAnswerEndsWithTheMessage) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A copy of the program with an empty skins/ beside it: a portable copy
    // without skins.
    for (const char* file : {"halvorn-mouse", "libhalvorn-mouse-gui.so"})
        ASSERT_TRUE(QFile::copy(QStringLiteral(HALVORN_BUILD_DIR "/") + QLatin1String(file),
                                dir.filePath(QLatin1String(file))))
            << file;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("skins")));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("runtime")));
    ASSERT_TRUE(QFile::setPermissions(dir.filePath(QStringLiteral("runtime")),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "HALVORN_MOUSE_HOME"})
        env.remove(QLatin1String(name));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("runtime")));
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(dir.filePath(QStringLiteral("halvorn-mouse")), {});
    const bool ended = process.waitForFinished(60000);
    if (!ended) {
        process.kill();
        process.waitForFinished();
    }
    const QString err = QString::fromUtf8(process.readAllStandardError());
    ASSERT_TRUE(ended) << "still waiting after 60 s; stderr: " << err.toStdString();
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 1) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("halvorn-mouse: No Skin Files!!")))
        << err.toStdString();
}

} // namespace
} // namespace halvorn
