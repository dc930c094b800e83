// The GUI side of halvorn-mouse, loaded by the launcher (main.cpp) once this
// process is to run the program: a start that became the instance, or one
// whose command line needs Qt's GUI to be read.

#include "app/Application.h"
#include "app/CommandLine.h"
#include "app/EarlyStart.h"
#include "app/GuiEntry.h"
#include "app/SingleInstance.h"
#include "desktop/Session.h"
#include "halvorn/Version.h"
#include "platform/InstanceLock.h"

#include <QApplication>
#include <QMessageBox>

#include <exception>
#include <optional>

namespace {

// What escapes the start-up is shown, as the last word of a failed start.
int ShowFatal(const QString& text) {
    halvorn::PrintLine(stderr, QStringLiteral("halvorn-mouse: %1").arg(text));
    QMessageBox::critical(nullptr, QLatin1String(halvorn::kProgramTitle), text);
    return 1;
}

// --help, --version and, where no display can be had, a bad option are
// answered before Qt's GUI starts, which would end the program without a
// display. Otherwise the options are read after Qt has taken its own (-platform).
std::optional<int> AnswerWithoutGui(int argc, char* argv[]) {
    using namespace halvorn;
    const CommandLine commandLine = ParseCommandLine(RawArguments(argc, argv));
    const bool noDisplay = !halvorn::CurrentSession().DisplayPossible();
    if (!commandLine.Ok() && !noDisplay) {
        return std::nullopt;
    }
    return AnswerOptions(commandLine);
}

} // namespace

extern "C" __attribute__((visibility("default"))) const char* halvorn_mouse_gui_version() {
    return halvorn::kVersion;
}

extern "C" __attribute__((visibility("default"))) int
halvorn_mouse_gui_main(int argc, char** argv, const HalvornInstanceHandOver* handOver) {
    using namespace halvorn;
    // A command line of our own words was answered or checked by the
    // launcher; any other is read here in full.
    if (!handOver) {
        if (const std::optional<int> status = AnswerWithoutGui(argc, argv)) {
            return *status;
        }
    }
    const InstanceFolder runtime =
        handOver ? InstanceFolder{QString::fromUtf8(handOver->runtimeFolder), QString()}
                 : InstanceRuntimeFolder();

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("halvorn-mouse"));
    QApplication::setDesktopFileName(QStringLiteral("halvorn-mouse"));
    // The window closing only hides it; the program ends through Exit.
    QApplication::setQuitOnLastWindowClosed(false);

    const CommandLine commandLine = ParseCommandLine(QApplication::arguments());
    if (const std::optional<int> status = AnswerOptions(commandLine)) {
        return *status;
    }
    // The instance the launcher made this process is taken up by the GUI's
    // event loop (later starts waited in the socket's queue meanwhile);
    // otherwise the instance is checked now, after Qt took its own options.
    std::optional<SingleInstance> instance;
    if (handOver) {
        instance.emplace(runtime.path,
                         SingleInstance::Handles{handOver->lockFd, handOver->socketFd});
    } else {
        instance.emplace(runtime.path, runtime.error);
        if (const std::optional<int> status = CheckInstance(*instance, commandLine)) {
            return *status;
        }
    }

    try {
        Application application(commandLine, *instance);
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
