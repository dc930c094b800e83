/*
 * Works out where the program reads its skins and settings template and where it writes its own
 * files, from the executable's folder, the `--home` argument, HALVORN_MOUSE_HOME, XDG_CONFIG_HOME
 * and the user's home. EnvironmentInputs gathers that process state into a PathInputs, and
 * ResolveFolders turns it into a ProgramFolders, touching the disk only to test for folders. The
 * result is kept in one function-local optional, which InitPaths or SetProgramFolders fill.
 * Folders() resolves it lazily, without command-line arguments, if nothing has filled it first.
 */
#include "settings/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <optional>

#ifndef HALVORN_INSTALLED_DATA
// Used only when the build does not define its own install data folder.
#define HALVORN_INSTALLED_DATA "/usr/local/share/halvorn-mouse"
#endif

namespace halvorn {

namespace {

const QString kHomeOption = QStringLiteral("--home");

// An empty path stays empty so that callers can still test for "not given". Otherwise the path is
// made absolute and cleaned, then given one trailing '/'. cleanPath drops a trailing slash except
// on "/", hence the check. Example: "/opt/hm/bin/../share/halvorn-mouse" becomes
// "/opt/hm/share/halvorn-mouse/".
QString AsFolder(const QString& path) {
    if (path.isEmpty())
        return path;
    QString folder = QDir::cleanPath(QDir(path).absolutePath());
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

// The empty test keeps a bare "skins" from being looked up relative to the current directory.
bool HoldsSkins(const QString& folder) {
    return !folder.isEmpty() && QFileInfo(folder + QStringLiteral("skins")).isDir();
}

// applicationDirPath needs a QCoreApplication. Without one, the /proc/self/exe link gives the
// executable's path, and the current directory is the last resort.
QString ExecutableFolder() {
    if (QCoreApplication::instance() != nullptr)
        return QCoreApplication::applicationDirPath();
    const QFileInfo self(QStringLiteral("/proc/self/exe"));
    return self.exists() ? QFileInfo(self.symLinkTarget()).absolutePath() : QDir::currentPath();
}

// programFolderWritable stays unset here, so ResolveFolders asks the file system.
PathInputs EnvironmentInputs(const QStringList& arguments) {
    PathInputs inputs;
    inputs.executableFolder = ExecutableFolder();
    inputs.homeOption = HomeOption(arguments);
    inputs.homeEnvironment = qEnvironmentVariable("HALVORN_MOUSE_HOME");
    inputs.xdgConfigHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    inputs.userHome = QDir::homePath();
    inputs.installedData = QStringLiteral(HALVORN_INSTALLED_DATA);
    return inputs;
}

// Shared by SetProgramFolders and Folders(). It is empty until one of them assigns it.
std::optional<ProgramFolders>& Instance() {
    static std::optional<ProgramFolders> folders;
    return folders;
}

} // namespace

ProgramFolders ResolveFolders(const PathInputs& inputs) {
    ProgramFolders folders;
    folders.program = AsFolder(inputs.executableFolder);
    const bool skinsBeside = HoldsSkins(folders.program);
    // A folder that holds skins/ and can take our files is a portable copy.
    folders.portable = skinsBeside && inputs.programFolderWritable.value_or(
                                          QFileInfo(folders.program).isDir() &&
                                          QFileInfo(folders.program).isWritable());
    if (folders.portable) {
        folders.data = folders.program;
        folders.home = folders.program;
    } else {
        // Skins beside a folder that cannot be written are this copy's own
        // (read-only media, a build tree mounted read-only). Otherwise an
        // installed program: prefer the data folder beside the executable's
        // prefix, so a relocated install still finds its skins.
        const QString relative =
            AsFolder(folders.program + QStringLiteral("../share/halvorn-mouse"));
        // The order is skins beside the executable, then <prefix>/share beside it, then the
        // built-in path. Example: program "/opt/hm/bin/" tries "/opt/hm/share/halvorn-mouse/".
        folders.data = skinsBeside            ? folders.program
                       : HoldsSkins(relative) ? relative
                                              : AsFolder(inputs.installedData);
        // The XDG rules ignore a relative XDG_CONFIG_HOME.
        const QString configHome = QDir::isAbsolutePath(inputs.xdgConfigHome)
                                       ? inputs.xdgConfigHome
                                       : inputs.userHome + QStringLiteral("/.config");
        // An unset XDG_CONFIG_HOME is empty and so not absolute; with home "/home/u" this gives
        // "/home/u/.config/halvorn-mouse/".
        folders.home = AsFolder(configHome + QStringLiteral("/halvorn-mouse"));
    }
    // The option beats the environment variable, and either one replaces home even for a portable
    // copy, while data stays where it was.
    if (!inputs.homeOption.isEmpty())
        folders.home = AsFolder(inputs.homeOption);
    else if (!inputs.homeEnvironment.isEmpty())
        folders.home = AsFolder(inputs.homeEnvironment);
    folders.skins = folders.data + QStringLiteral("skins/");
    folders.config = folders.home + QStringLiteral("config/");
    return folders;
}

// The last occurrence wins. A bare `--home` as the final argument is ignored, and `--home=` yields
// empty, which means no override.
QString HomeOption(const QStringList& arguments) {
    QString home;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == kHomeOption && i + 1 < arguments.size())
            home = arguments[++i];
        else if (argument.startsWith(kHomeOption + QLatin1Char('=')))
            home = argument.mid(kHomeOption.size() + 1);
    }
    return home;
}

// A bare `--home` drops the following argument whatever it is; when `--home` comes last, the loop
// simply ends.
QStringList WithoutHomeOption(const QStringList& arguments) {
    QStringList rest;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == kHomeOption) {
            ++i; // its value
            continue;
        }
        if (argument.startsWith(kHomeOption + QLatin1Char('=')))
            continue;
        rest << argument;
    }
    return rest;
}

ProgramFolders FoldersFor(const QStringList& arguments) {
    return ResolveFolders(EnvironmentInputs(arguments));
}

// The folders are set before anything is created. Because of &&, config is not attempted once home
// fails.
bool InitPaths(const QStringList& arguments) {
    const ProgramFolders folders = FoldersFor(arguments);
    SetProgramFolders(folders);
    return QDir().mkpath(folders.home) && QDir().mkpath(folders.config);
}

void SetProgramFolders(const ProgramFolders& folders) {
    Instance() = folders;
}

// Lazy resolution sees no arguments, so a `--home` takes effect only through InitPaths.
const ProgramFolders& Folders() {
    std::optional<ProgramFolders>& folders = Instance();
    if (!folders)
        folders = ResolveFolders(EnvironmentInputs({}));
    return *folders;
}

QString ProgramFolder() {
    return Folders().program;
}
QString SkinsFolder() {
    return Folders().skins;
}
QString HomeFolder() {
    return Folders().home;
}
QString ConfigFolder() {
    return Folders().config;
}

QString SettingsTemplatePath() {
    const QString name = QStringLiteral("config-set.ini");
    const QString inHome = Folders().home + name;
    return QFileInfo::exists(inHome) ? inHome : Folders().data + name;
}

} // namespace halvorn
