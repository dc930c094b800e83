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
#include <QCoreApplication>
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

// Whether the raw command line holds only our own words and options, so
// that it reads the same before and after Qt's GUI takes its options (all of
// which start with '-'). Only then is the instance checked before the GUI.
bool OnlyOurOwnArguments(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments.append(QString::fromLocal8Bit(argv[i]));
    }
    if (!halvorn::ParseCommandLine(arguments).Ok()) {
        return false;
    }
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument.startsWith(u'-') && !argument.startsWith(QLatin1String("--"))) {
            return false;
        }
    }
    return true;
}

// Takes the instance lock or hands the start over to the running instance;
// a status when this process ends here.
std::optional<int> CheckInstance(halvorn::SingleInstance& instance,
                                 const halvorn::CommandLine& commandLine) {
    using namespace halvorn;
    instance.SetHome(FoldersFor(QCoreApplication::arguments()).home);
    const auto outcome =
        instance.Start(commandLine.endMode, [](const QString& line) { PrintLine(stderr, line); });
    if (outcome == SingleInstance::Outcome::Done) {
        return 0;
    }
    if (outcome == SingleInstance::Outcome::Failed) {
        return 1;
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char* argv[]) {
    using namespace halvorn;
    if (const std::optional<int> status = AnswerWithoutGui(argc, argv)) {
        return *status;
    }

    // The instance check comes before the settings are read, so a second
    // start touches no file of the running instance and shows nothing.
    const InstanceFolder runtime = InstanceRuntimeFolder();
    SingleInstance instance(runtime.path, runtime.error);
    bool checked = false;
    if (OnlyOurOwnArguments(argc, argv)) {
        // A second start and Destroy only talk to the running instance: they
        // do it on QtCore alone, before any connection to the display, and
        // only the process that becomes the instance goes on to the GUI.
        QCoreApplication core(argc, argv);
        if (const std::optional<int> status =
                CheckInstance(instance, ParseCommandLine(QCoreApplication::arguments()))) {
            return *status;
        }
        // The socket listens already, so later starts queue up; it is taken
        // up again by the GUI's event loop.
        if (InstanceServer* server = instance.Server())
            server->SetPaused(true);
        checked = true;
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
    if (!checked) {
        if (const std::optional<int> status = CheckInstance(instance, commandLine)) {
            return *status;
        }
    } else if (InstanceServer* server = instance.Server()) {
        server->SetPaused(false);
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
