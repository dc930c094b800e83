// halvorn-mouse: the configuration program of the Halvorn wireless mouse. It
// keeps to one instance per user and lives in the tray; its window appears
// when the mouse's receiver does.

#include "app/Application.h"
#include "app/CommandLine.h"
#include "app/SingleInstance.h"
#include "desktop/Session.h"
#include "halvorn/Version.h"
#include "settings/Paths.h"

#include <QApplication>
#include <QMessageBox>
#include <QTextStream>

#include <exception>
#include <optional>

namespace {

void PrintLine(FILE* stream, const QString& text) {
    QTextStream(stream) << text << Qt::endl;
}

// What escapes the start-up is shown, as the last word of a failed start.
int ShowFatal(const QString& text) {
    PrintLine(stderr, QStringLiteral("halvorn-mouse: %1").arg(text));
    QMessageBox::critical(nullptr, QLatin1String(halvorn::kProgramTitle), text);
    return 1;
}

QString VersionLine() {
    return QStringLiteral("halvorn-mouse %1").arg(QLatin1String(halvorn::kVersion));
}

// A bad option (usage on stderr, status 2), --help and --version; nothing
// for a command line that starts the program.
std::optional<int> AnswerOptions(const halvorn::CommandLine& commandLine) {
    using halvorn::CommandLineUsage;
    if (!commandLine.Ok()) {
        PrintLine(stderr, QStringLiteral("halvorn-mouse: %1").arg(commandLine.error));
        PrintLine(stderr, CommandLineUsage());
        return 2;
    }
    if (commandLine.help) {
        PrintLine(stdout, CommandLineUsage());
        return 0;
    }
    if (commandLine.version) {
        PrintLine(stdout, VersionLine());
        return 0;
    }
    return std::nullopt;
}

// --help, --version and, where no display can be had, a bad option are
// answered before Qt's GUI starts, which would end the program without a
// display. Otherwise the options are read after Qt has taken its own (-platform).
std::optional<int> AnswerWithoutGui(int argc, char* argv[]) {
    using namespace halvorn;
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments.append(QString::fromLocal8Bit(argv[i]));
    }
    const CommandLine commandLine = ParseCommandLine(arguments);
    const bool noDisplay = !halvorn::CurrentSession().DisplayPossible();
    if (!commandLine.Ok() && !noDisplay) {
        return std::nullopt;
    }
    return AnswerOptions(commandLine);
}

} // namespace

int main(int argc, char* argv[]) {
    using namespace halvorn;
    if (const std::optional<int> status = AnswerWithoutGui(argc, argv)) {
        return *status;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("halvorn-mouse"));
    QApplication::setDesktopFileName(QStringLiteral("halvorn-mouse"));
    // The window closing only hides it; the program ends through Exit.
    QApplication::setQuitOnLastWindowClosed(false);

    const CommandLine commandLine = ParseCommandLine(QApplication::arguments());
    if (const std::optional<int> status = AnswerOptions(commandLine)) {
        return *status;
    }

    // The instance check comes before the settings are read, so a second
    // start touches no file of the running instance and shows nothing.
    const InstanceFolder runtime = InstanceRuntimeFolder();
    SingleInstance instance(runtime.path, runtime.error);
    instance.SetHome(FoldersFor(QApplication::arguments()).home);
    const auto outcome =
        instance.Start(commandLine.endMode, [](const QString& line) { PrintLine(stderr, line); });
    if (outcome == SingleInstance::Outcome::Done) {
        return 0;
    }
    if (outcome == SingleInstance::Outcome::Failed) {
        return 1;
    }

    try {
        Application application(commandLine, instance);
        int exitCode = 0;
        if (!application.Start(exitCode)) {
            return exitCode;
        }
        return QApplication::exec();
    } catch (const std::exception& error) {
        return ShowFatal(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        return ShowFatal(QString());
    }
}
