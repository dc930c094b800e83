#pragma once
// Where the program finds its read-only files (skins, the settings template)
// and where it keeps the files it writes (the three ini files and config/ with
// the profiles and the macro file).
//
// A portable copy (the build tree, an unpacked folder) keeps everything beside
// its executable: the executable's folder counts as portable when it holds a
// skins/ folder and is writable. When it holds skins/ but cannot be written
// (a copy on read-only media, a build tree mounted read-only) the skins are
// still read from beside it and only the written files go where an installed
// program's go. An installed program reads its skins from
// <prefix>/share/halvorn-mouse/skins/ and writes under
// $XDG_CONFIG_HOME/halvorn-mouse/. `--home DIR` on the command line, or else
// the environment variable HALVORN_MOUSE_HOME, chooses the writable folder, so
// tests and scripts never touch a user's own files.
//
// Every folder here ends with '/', so a file name is simply appended.

#include <QString>
#include <QStringList>

#include <optional>

namespace halvorn {

// Everything the folder rules depend on, gathered so that they can be
// resolved (and tested) without touching the process's environment.
struct PathInputs {
    QString executableFolder; // the folder of the running executable
    QString homeOption;       // value of --home, empty when not given
    QString homeEnvironment;  // value of HALVORN_MOUSE_HOME, empty when unset
    QString xdgConfigHome;    // value of XDG_CONFIG_HOME, empty when unset
    QString userHome;         // the user's home directory ($HOME)
    QString installedData;    // <prefix>/share/halvorn-mouse of this build
    // Whether the executable's folder can be written; unset: asked of the
    // file system.
    std::optional<bool> programFolderWritable;
};

struct ProgramFolders {
    QString program; // the executable's folder
    QString data;    // holds skins/ and config-set.ini: program, or the installed data folder
    QString skins;   // data + "skins/"
    QString home;    // writable: the three ini files live here
    QString config;  // home + "config/": profiles and the macro file
    bool portable = false;
};

// Applies the folder rules to `inputs`; looks at the disk but changes nothing.
ProgramFolders ResolveFolders(const PathInputs& inputs);

// The value of `--home DIR` or `--home=DIR` among the arguments, or empty.
QString HomeOption(const QStringList& arguments);

// The arguments without `--home DIR` / `--home=DIR`, for code that looks at
// the remaining parameters.
QStringList WithoutHomeOption(const QStringList& arguments);

// The folders of this process for `arguments` (as InitPaths resolves them),
// without setting or creating anything.
ProgramFolders FoldersFor(const QStringList& arguments);

// Resolves the folders of this process (executable folder from
// QCoreApplication when one exists, else /proc/self/exe; environment from
// qEnvironmentVariable) and makes them the process-wide folders. Creates the
// home and config folders when they are missing. False when the home folder
// cannot be created; the folders are set all the same.
bool InitPaths(const QStringList& arguments);

// Makes `folders` the process-wide folders (tests, tools).
void SetProgramFolders(const ProgramFolders& folders);

// The process-wide folders. Before InitPaths or SetProgramFolders they are
// resolved once from the environment with no command line.
const ProgramFolders& Folders();

QString ProgramFolder();
QString SkinsFolder();
QString HomeFolder();
QString ConfigFolder();
// The installed settings template: config-set.ini of the home folder when
// the user put one there, else the one of the data folder.
QString SettingsTemplatePath();

} // namespace halvorn
