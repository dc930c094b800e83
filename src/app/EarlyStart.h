#pragma once
// What a start decides on QtCore alone, shared by the launcher and the GUI
// library: the answers to --help, --version and a bad option, and the
// instance check that ends a second start or Destroy.

#include "app/CommandLine.h"

#include <QString>
#include <QStringList>

#include <cstdio>
#include <optional>

namespace halvorn {

class SingleInstance;

void PrintLine(FILE* stream, const QString& text);

// The process's arguments as given, the program name first.
QStringList RawArguments(int argc, char* argv[]);

// A bad option (usage on stderr, status 2), --help and --version; nothing
// for a command line that starts the program.
std::optional<int> AnswerOptions(const CommandLine& commandLine);

// Whether the raw command line holds only our own words and options, so
// that it reads the same before and after Qt's GUI takes its options (all of
// which start with '-'). Only then is the instance checked before the GUI.
bool OnlyOurOwnArguments(const QStringList& arguments);

// Takes the instance lock or hands the start over to the running instance;
// a status when this process ends here. Needs a QCoreApplication.
std::optional<int> CheckInstance(SingleInstance& instance, const CommandLine& commandLine);

} // namespace halvorn
