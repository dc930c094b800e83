// halvorn-mouse: the configuration program of the Halvorn wireless mouse. It
// keeps to one instance per user and lives in the tray; its window appears
// when the mouse's receiver does.
//
// This executable is a launcher on QtCore alone. A second start that only
// shows or ends the running instance, --help and --version are done here,
// before any GUI library is mapped: the dynamic loader's work for QtGui,
// QtWidgets and the desktop's libraries was most of such a start's time.
// Only a process that is to run the program loads the GUI library
// (libhalvorn-mouse-gui.so) and hands over to it.

#include "app/CommandLine.h"
#include "app/EarlyStart.h"
#include "app/GuiEntry.h"
#include "app/SingleInstance.h"
#include "halvorn/Version.h"
#include "platform/InstanceLock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <dlfcn.h>
#include <optional>

namespace {

using namespace halvorn;

QString LoaderError() {
    const char* error = dlerror();
    return error ? QString::fromLocal8Bit(error) : QStringLiteral("unknown error");
}

// The folder of this executable, links resolved: a copy of the program finds
// the library that came with it, wherever it was put.
QString ProgramFolder() {
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
}

// Loads the GUI library and finds its entry, or says why it cannot. It is
// looked for beside the program (the build tree, a portable copy), then
// where the installed program keeps it, by the path from the one folder to
// the other, so a package installed under any prefix finds its own.
HalvornGuiMain LoadGui(QString& error) {
    const QString name = QLatin1String(kGuiLibraryName);
    const QString folder = ProgramFolder();
    const QStringList candidates = {
        folder + QLatin1Char('/') + name,
        QDir::cleanPath(folder + QStringLiteral("/" HALVORN_GUI_LIBRARY_FROM_PROGRAM "/") + name),
    };
    const auto found = std::find_if(candidates.begin(), candidates.end(),
                                    [](const QString& path) { return QFileInfo::exists(path); });
    if (found == candidates.end()) {
        error = QStringLiteral("the program's library %1 is missing: it is neither beside the "
                               "program nor in %2")
                    .arg(name, QFileInfo(candidates.at(1)).path());
        return nullptr;
    }
    const QString& path = *found;
    void* library = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        error = QStringLiteral("cannot load the program's library %1: %2").arg(path, LoaderError());
        return nullptr;
    }
    // Never unloaded: the program ends with it.
    const auto version = reinterpret_cast<HalvornGuiVersion>(dlsym(library, kGuiVersionSymbol));
    const auto entry = reinterpret_cast<HalvornGuiMain>(dlsym(library, kGuiMainSymbol));
    if (!version || !entry) {
        error = QStringLiteral("%1 is not the program's library: %2").arg(path, LoaderError());
        return nullptr;
    }
    if (qstrcmp(version(), kVersion) != 0) {
        error = QStringLiteral("%1 is of version %2, the program of version %3")
                    .arg(path, QLatin1String(version()), QLatin1String(kVersion));
        return nullptr;
    }
    return entry;
}

int RunGui(int argc, char* argv[], const HalvornInstanceHandOver* handOver) {
    QString error;
    const HalvornGuiMain entry = LoadGui(error);
    if (!entry) {
        PrintLine(stderr, QStringLiteral("halvorn-mouse: %1").arg(error));
        return 1;
    }
    return entry(argc, argv, handOver);
}

} // namespace

int main(int argc, char* argv[]) {
    const QStringList arguments = RawArguments(argc, argv);
    const CommandLine commandLine = ParseCommandLine(arguments);
    if (commandLine.Ok() && (commandLine.help || commandLine.version)) {
        return *AnswerOptions(commandLine);
    }
    // Qt's own options, or a bad option that may be one of Qt's: read by the
    // GUI, as a whole.
    if (!OnlyOurOwnArguments(arguments)) {
        return RunGui(argc, argv, nullptr);
    }

    // The instance check comes before the settings are read, so a second
    // start touches no file of the running instance and shows nothing. A
    // second start and Destroy end here, without a display too.
    const InstanceFolder runtime = InstanceRuntimeFolder();
    SingleInstance instance(runtime.path, runtime.error);
    SingleInstance::Handles handles;
    {
        QCoreApplication core(argc, argv);
        if (const std::optional<int> status =
                CheckInstance(instance, ParseCommandLine(QCoreApplication::arguments()))) {
            return *status;
        }
        // The socket listens already, so later starts queue up until the
        // GUI's event loop takes it over.
        handles = instance.HandOver();
    }
    const QByteArray folder = runtime.path.toUtf8();
    const HalvornInstanceHandOver handOver{handles.lock, handles.socket, folder.constData()};
    return RunGui(argc, argv, &handOver);
}
