#pragma once
// The work the command line hands to the running program: while it runs, it
// owns the receiver and keeps the home's profiles in memory, so `apply`,
// `profile select` and `profile edit --profile N` are done here, by the same
// steps as the window's tabs and Apply, and answered with a status (the
// command line's exit status) and one line.
//
// Words: select HOME N | apply HOME N|"" FILE|"" | edit HOME N SETTING=VALUE...
// | game HOME N PATH|"" | name HOME N TEXT
// (N 1..5; FILE an absolute path). A command for another home than ours is
// refused: this program would save its own.

#include <QString>
#include <QStringList>

namespace halvorn {

class MainWindow;

struct InstanceCommandAnswer {
    int status = 0; // 0 done, 1 refused or failed, 2 not understood
    QString text;   // the result line (status 0) or the message
};

InstanceCommandAnswer RunInstanceCommand(MainWindow& window, const QString& home,
                                         const QStringList& words);

} // namespace halvorn
