#pragma once
// The work the command line hands to the running program: while it runs, it
// owns the receiver and keeps the home's profiles in memory, so `apply`,
// `profile select`, `profile edit`, `profile name` and `profile game` are done
// by its mouse session, by the same steps as the window's tabs and Apply, and
// answered with a status (the command line's exit status) and one line. The
// values are checked here again, by the same checks as on the command line:
// the channel is open to any program of the user.
//
// Words: select HOME N | apply HOME N|"" FILE|"" | edit HOME N SETTING=VALUE...
// | edit-file HOME N SETTING=VALUE... | game HOME N PATH|"" | name HOME N TEXT
// (N 1..5; FILE and PATH absolute). A command for another home than ours is
// refused: this program would save its own. `edit-file` is the command
// line's edit of a file that is profile N of its home; for another home the
// answer is NotOurHome and the command line edits the file itself.

#include <QString>
#include <QStringList>

namespace halvorn {

class MouseSession;

struct InstanceCommandAnswer {
    // 0 done, 1 refused or failed, 2 not understood, 3 NotOurHome
    int status = 0;
    QString text; // the result line (status 0) or the message
};

inline constexpr int NotOurHome = 3;

// Carries the command out at once; the caller hands it to the session in turn
// (MouseSession::Submit).
InstanceCommandAnswer RunInstanceCommand(MouseSession& session, const QStringList& words);

} // namespace halvorn
