#pragma once
// The command table of halvorn-mousectl. Each group of commands lives in its
// own file and registers itself with one line:
//
//     static const CliRegistration registerBattery{
//         {"battery", "battery [--json]", "show the mouse's battery state", RunBattery}};
//
// The table is filled by static initialisers of the executable's own object
// files, so a new file needs no edit anywhere else.

#include <QString>
#include <QStringList>
#include <QTextStream>

#include <vector>

namespace halvorn {

// Exit status of every command: scripts rely on these three values.
enum CliExit : int {
    CliOk = 0,      // done
    CliFailure = 1, // a bad file or a bad argument; one line on stderr says which
    CliUsage = 2,   // the command line does not fit the usage
};

// What a command gets besides its arguments.
struct CliContext {
    QString
        home; // the writable folder, ending with '/' (--home, HALVORN_MOUSE_HOME or the default)
    QTextStream& out;
    QTextStream& err;
};

struct CliCommand {
    const char* name;    // one or more words, e.g. "profile show"
    const char* usage;   // the whole synopsis, e.g. "profile show FILE [--json]"
    const char* summary; // one line for --help
    // Gets the arguments after the command's words, with --home already removed.
    int (*run)(CliContext& context, const QStringList& args);
};

struct CliRegistration {
    explicit CliRegistration(const CliCommand& command);
};

// Every registered command, sorted by name.
std::vector<CliCommand> RegisteredCommands();

// Prints "halvorn-mousectl: <message>" on stderr and returns CliFailure.
int CliFail(CliContext& context, const QString& message);
// Prints the command's usage on stderr and returns CliUsage.
int CliUsageError(CliContext& context, const CliCommand& command, const QString& message = {});

// Runs the program on argv without the program name; the entry point's whole work.
int RunCli(const QStringList& args, QTextStream& out, QTextStream& err);

} // namespace halvorn
