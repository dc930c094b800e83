#pragma once
// The program's command line: at most one parameter ("Destroy" or "Hide",
// exact and case-sensitive) among our own options, which never count as
// parameters.

#include <QString>
#include <QStringList>

namespace halvorn {

struct CommandLine {
    // "Destroy": end the running instance (and do not start one).
    bool endMode = false;
    // "Hide": the first arrival of the receiver keeps the window hidden.
    bool hide = false;

    bool simulate = false;     // --simulate: the simulated mouse instead of a receiver
    bool simUnplugged = false; // --sim-unplugged: its receiver starts unplugged
    QString home;              // --home DIR: the writable folder
    QString deviceLog;         // --device-log FILE: the report log of the simulated mouse
    QString simControl;        // --sim-control PATH: socket taking simulated-mouse actions
    bool help = false;         // --help
    bool version = false;      // --version
    QStringList parameters;    // everything that is not one of our options
    QString error;             // set when an option lacks its value or is unknown

    bool Ok() const { return error.isEmpty(); }
};

// Reads `arguments` (the program name first, as QCoreApplication gives them).
// Options take their value as the next argument or after '='. Anything
// starting with "--" that is not an option of ours is an error, so a typing
// mistake does not silently start a second, unwanted kind of run.
CommandLine ParseCommandLine(const QStringList& arguments);

// One paragraph naming the parameters and options, for --help and errors.
QString CommandLineUsage();

} // namespace halvorn
