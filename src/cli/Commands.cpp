#include "cli/Commands.h"

#include "settings/Languages.h"
#include "settings/Paths.h"

#include <QDir>

#include <algorithm>

namespace halvorn {

namespace {

std::vector<CliCommand>& Registry() {
    static std::vector<CliCommand> commands;
    return commands;
}

QStringList Words(const char* name) {
    return QString::fromUtf8(name).split(u' ', Qt::SkipEmptyParts);
}

void PrintHelp(QTextStream& out) {
    out << "Usage: halvorn-mousectl [--home DIR] COMMAND [ARGS]\n"
           "The command line face of the halvorn-mouse configuration program.\n\n"
           "Commands:\n";
    for (const CliCommand& command : RegisteredCommands()) {
        out << "  " << QString::fromUtf8(command.usage).leftJustified(34) << ' '
            << QString::fromUtf8(command.summary) << '\n';
    }
    out << "\nOptions:\n"
           "  --home DIR   the writable folder with the settings and config/ (default:\n"
           "               HALVORN_MOUSE_HOME, else the portable or XDG folder)\n"
           "  --help       this text\n"
           "  --version    the program's version\n\n"
           "Exit status: 0 done, 1 bad file or argument, 2 usage error.\n";
    out.flush();
}

// Makes `home` (when given) the process-wide writable folder, so that code
// reading the settings folders agrees with --home; creates nothing.
QString ApplyHome(const QString& home) {
    if (home.isEmpty())
        return Folders().home;
    ProgramFolders folders = Folders();
    folders.home = QDir::cleanPath(home) + u'/';
    folders.config = folders.home + QStringLiteral("config/");
    SetProgramFolders(folders);
    return folders.home;
}

} // namespace

CliRegistration::CliRegistration(const CliCommand& command) {
    Registry().push_back(command);
}

std::vector<CliCommand> RegisteredCommands() {
    std::vector<CliCommand> commands = Registry();
    std::sort(commands.begin(), commands.end(), [](const CliCommand& a, const CliCommand& b) {
        return QString::fromUtf8(a.name) < QString::fromUtf8(b.name);
    });
    return commands;
}

int CliFail(CliContext& context, const QString& message) {
    context.err << "halvorn-mousectl: " << message << '\n';
    context.err.flush();
    return CliFailure;
}

int CliUsageError(CliContext& context, const CliCommand& command, const QString& message) {
    if (!message.isEmpty())
        context.err << "halvorn-mousectl: " << message << '\n';
    context.err << "usage: halvorn-mousectl [--home DIR] " << command.usage << '\n';
    context.err.flush();
    return CliUsage;
}

int RunCli(const QStringList& arguments, QTextStream& out, QTextStream& err) {
    // --home and --help are taken wherever they stand, so that scripts can put
    // them before or after the command.
    QStringList args;
    QString home;
    bool help = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        if (arg == u"--home") {
            if (i + 1 >= arguments.size()) {
                err << "halvorn-mousectl: --home needs a folder\n";
                return CliUsage;
            }
            home = arguments[++i];
        } else if (arg.startsWith(u"--home=")) {
            home = arg.mid(7);
        } else if (arg == u"--help" || arg == u"-h") {
            help = true;
        } else {
            args << arg;
        }
    }
    home = ApplyHome(home);
    // Function names are printed in English whatever the desktop's language,
    // so that scripts can rely on them.
    SetCurrentLanguageList(LanguageList::English);

    // The command whose words match the most leading arguments.
    const CliCommand* chosen = nullptr;
    qsizetype chosenWords = 0;
    for (const CliCommand& command : Registry()) {
        const QStringList words = Words(command.name);
        if (words.size() > args.size() || words.size() <= chosenWords)
            continue;
        if (std::equal(words.begin(), words.end(), args.begin())) {
            chosen = &command;
            chosenWords = words.size();
        }
    }

    CliContext context{home, out, err};
    if (help) {
        if (chosen)
            out << "usage: halvorn-mousectl [--home DIR] " << chosen->usage << "\n  "
                << chosen->summary << '\n';
        else
            PrintHelp(out);
        out.flush();
        return CliOk;
    }
    if (!chosen) {
        if (args.isEmpty())
            err << "halvorn-mousectl: no command given\n";
        else
            err << "halvorn-mousectl: unknown command '" << args.join(u' ') << "'\n";
        err << "Try 'halvorn-mousectl --help'.\n";
        err.flush();
        return CliUsage;
    }
    const int status = chosen->run(context, args.mid(chosenWords));
    out.flush();
    err.flush();
    return status;
}

} // namespace halvorn
