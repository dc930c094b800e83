#pragma once
// A profile's name and game program as a user gives them (the profile
// window, the command line, a profile's JSON, the running program's
// channel), checked against what the record holds and what
// the game switching rule can ever match. Each check answers with one line
// for the user, empty when the value may be stored.

#include <QString>

namespace halvorn {

// At most 20 UTF-16 code units, no surrogate half without its partner and no
// control characters (a zero would silently end the stored name).
QString ProfileNameProblem(const QString& name);

// Where a game program's path comes from: a user's shell (relative to its
// working folder), or a file or another program (absolute only: there is no
// working folder it could be relative to).
enum class GivenPath { Absolute, RelativeToHere };

// No control characters and no half characters (the record would keep them
// and print them); then an existing regular file that is a program: a native executable (ELF with
// an execute permission) or a Windows program (a PE file named *.exe, as Wine
// and Proton run them). Scripts are refused: the process in front would be
// their interpreter, never the script. On success `stored` gets the path to
// keep: absolute with links resolved, as the kernel names a running program,
// at most 520 code units.
// The one check of a game program's path, for the command line, the
// profile window, profiles read from JSON and the running program's channel.
QString GameProgramProblem(const QString& path, QString* stored,
                           GivenPath form = GivenPath::Absolute);

// The part of that check that holds for a path of any machine: no control or
// half characters, absolute, and short enough for the record. A profile read
// from JSON may name a game installed on the machine it came from.
QString GamePathTextProblem(const QString& path);

} // namespace halvorn
