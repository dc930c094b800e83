#pragma once
// A profile's name and game program as a user gives them (the profile
// window, the command line), checked against what the record holds and what
// the game switching rule can ever match. Each check answers with one line
// for the user, empty when the value may be stored.

#include <QString>

namespace halvorn {

// At most 20 UTF-16 code units, no surrogate half without its partner and no
// control characters (a zero would silently end the stored name).
QString ProfileNameProblem(const QString& name);

// An existing regular file that is a program: a native executable (ELF with
// an execute permission) or a Windows program (a PE file named *.exe, as Wine
// and Proton run them). Scripts are refused: the process in front would be
// their interpreter, never the script. On success `stored` gets the path to
// keep: absolute with links resolved, as the kernel names a running program,
// at most 520 code units.
QString GameProgramProblem(const QString& path, QString* stored);

} // namespace halvorn
