#pragma once
// The command table of halvorn-mousectl. Each group of commands lives in its
// own file and registers itself with one line:
//
//     static const CliRegistration registerBattery{
//         {"battery", "battery [--json]", "show the mouse's battery state",
//          "battery --json", RunBattery}};
//
// The table is filled by static initialisers of the executable's own object
// files, so a new file needs no edit anywhere else.

#include <QString>
#include <QStringList>
#include <QTextStream>

#include <optional>
#include <vector>

namespace halvorn {

// Exit status of every command: scripts rely on these three values.
enum CliExit : int {
    CliOk = 0,      // done
    CliFailure = 1, // a bad file, a bad value or a device failure; one line on stderr says which
    CliUsage = 2,   // the command line does not fit the usage: an unknown command or option,
                    // a missing or extra argument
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
    const char* example; // one example, without the program's name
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

// FILE or, for "-", standard input, read to its end however slowly and in
// however many pieces it arrives: at most `limit` bytes plus one, so that a
// caller sees an input that is too long. Nothing and `error` set when it
// cannot be read.
std::optional<QByteArray> ReadInput(const QString& path, qint64 limit, QString& error);
// Writes `bytes` to standard output, unbuffered by the text stream.
bool WriteStdout(CliContext& context, const QByteArray& bytes);

// While halvorn-mouse runs for this user it owns the receiver and keeps the
// home's profiles in memory: work on them is handed to it. Sends `words`
// (see apply/InstanceCommands.h) and prints its answer; the exit status, or
// nothing when no program runs or the work concerns another home than the
// running program's (the caller then does the work itself).
std::optional<int> HandToRunningProgram(CliContext& context, const QStringList& words);

// Runs the program on argv without the program name; the entry point's whole work.
int RunCli(const QStringList& args, QTextStream& out, QTextStream& err);

} // namespace halvorn
