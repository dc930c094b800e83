#pragma once
// Which profile the program in front selects. A profile matches when its
// GamePath is the program's executable (/proc/PID/exe, links resolved), or
// the same file seen through another path (a game in a container, whose
// mount namespace shows it elsewhere: Steam's runtime, Flatpak), or,
// for a game that Wine or Proton runs, when its file name equals, without
// regard to case, the Windows program of the process's command line (Steam
// libraries move, and Windows file names have no case). The lowest profile
// number wins; no match selects the desktop profile, the one the user chose
// last by hand.

#include "settings/Settings.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace halvorn {

class ProfileStore;

// What the rule knows of a process.
struct FrontProgram {
    qint64 pid = 0;
    QString executable;     // /proc/PID/exe resolved
    QString windowsProgram; // the *.exe file name Wine runs in it; empty for a native program
    QString windowsPath;    // that program as its command line names it ("Z:\\games\\Foo.exe")
    // The executable file itself (device and inode through /proc/PID/exe,
    // whatever path its mount namespace gives it); 0 when unknown.
    quint64 exeDevice = 0;
    quint64 exeInode = 0;
};

// What a profile stores to match this program: a Windows program's path (a
// Linux path where Wine's drive Z: shows one), else the executable.
QString GamePathFor(const FrontProgram& program);

// Reads a process's executable and command line from `procRoot` (/proc).
// Nothing when it has gone, belongs to another user or is otherwise out of
// reach; `why` then says which in a line for the log. A process belongs to
// the user who owns its folder there (the user it runs as; root for a
// program that raised its rights): only `user`'s own processes switch
// profiles (none by default means this program's user), so neither another
// user's game nor a program run as root does, also when this program runs
// with the rights to read theirs.
std::optional<FrontProgram> ReadFrontProgram(qint64 pid, QString* why = nullptr,
                                             const QString& procRoot = QStringLiteral("/proc"),
                                             std::optional<uint> user = std::nullopt);

// The file name of the Windows program a process runs, from its executable
// and its command line (the NUL-separated words of /proc/PID/cmdline); empty
// when it runs none. Wine and Proton replace a process's command line by the
// Windows one (argv[0] "Z:\games\Foo.exe", sometimes the whole line in one
// word); before that, the program follows wine's own name.
QString WindowsProgramOf(const QString& executable, const QStringList& commandLine);
// The same program with the folders its command line gives.
QString WindowsProgramPathOf(const QString& executable, const QStringList& commandLine);

// Whether a profile's game selects this program.
bool GameMatches(const QString& gamePath, const FrontProgram& program);

// The lowest profile 0..4 whose game matches; nothing when none does.
std::optional<int> MatchingProfile(const std::array<QString, ProfileCount>& gamePaths,
                                   const FrontProgram& program);
std::optional<int> MatchingProfile(const ProfileStore& store, const FrontProgram& program);

// Whether any of the store's profiles has a game.
bool AnyProfileHasGame(const ProfileStore& store);

} // namespace halvorn
