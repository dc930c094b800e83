#include "cli/Commands.h"
#include "apply/InstanceCommands.h"

#include "halvorn/Version.h"
#include "platform/InstanceChannel.h"
#include "platform/InstanceLock.h"
#include "profiles/ProfileEdit.h"
#include "settings/Languages.h"
#include "settings/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <cerrno>
#include <cstring>
#include <unistd.h>

#include <unistd.h>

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
        out << "  " << QString::fromUtf8(command.usage) << "\n      "
            << QString::fromUtf8(command.summary) << "\n      e.g. halvorn-mousectl "
            << QString::fromUtf8(command.example) << '\n';
    }
    out << "\nOptions:\n"
           "  --home DIR   the writable folder with the settings and config/ (default:\n"
           "               HALVORN_MOUSE_HOME, else the portable or XDG folder)\n"
           "  --help       this text (after a command: that command's usage)\n"
           "  --version    the program's version\n\n"
           "FILE and JSON may be '-': standard input or standard output.\n"
           "Exit status: 0 done; 1 a bad file, a bad value or a device failure;\n"
           "2 a usage error (unknown command or option, missing or extra argument).\n";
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

std::optional<QByteArray> ReadInput(const QString& path, qint64 limit, QString& error) {
    const QString name = path == u"-" ? QStringLiteral("standard input") : path;
    QFile file;
    const bool opened = path == u"-" ? file.open(STDIN_FILENO, QIODevice::ReadOnly)
                                     : (file.setFileName(path), file.open(QIODevice::ReadOnly));
    if (!opened) {
        error = path == u"-"
                    ? QStringLiteral("standard input cannot be read")
                    : QStringLiteral("%1: %2").arg(path, file.exists()
                                                             ? QStringLiteral("cannot be read")
                                                             : QStringLiteral("no such file"));
        return std::nullopt;
    }
    // A pipe hands over what its writer has written so far, in pieces of any
    // size and at any pace: only the end of the input (a read of nothing)
    // ends it, or one byte past the limit, which tells the caller it is too
    // long without reading an endless input.
    QByteArray bytes;
    const int fd = file.handle();
    for (;;) {
        const qint64 wanted = std::min<qint64>(limit + 1 - bytes.size(), 1 << 16);
        if (wanted <= 0)
            break;
        const qsizetype at = bytes.size();
        bytes.resize(at + qsizetype(wanted));
        const ssize_t got = ::read(fd, bytes.data() + at, std::size_t(wanted));
        if (got < 0 && errno == EINTR) {
            bytes.resize(at);
            continue;
        }
        if (got < 0) {
            error = QStringLiteral("%1: cannot be read (%2)")
                        .arg(name, QString::fromLocal8Bit(std::strerror(errno)));
            return std::nullopt;
        }
        bytes.resize(at + qsizetype(got));
        if (got == 0)
            break;
    }
    return bytes;
}

bool WriteStdout(CliContext& context, const QByteArray& bytes) {
    context.out.flush();
    QFile out;
    if (!out.open(stdout, QIODevice::WriteOnly))
        return false;
    return out.write(bytes) == bytes.size() && out.flush();
}

std::optional<int> HandToRunningProgram(CliContext& context, const QStringList& words) {
    // An upload of the running program takes a few seconds at most.
    constexpr int kAnswerLimitMs = 30000;
    // The running program may have been started with another
    // XDG_RUNTIME_DIR than ours (or none): it is looked for in every folder
    // an instance of this user may use, ours first. Not finding it would
    // mean writing to the receiver beside it.
    QStringList folders;
    if (const QString own = InstanceRuntimeFolder().path; !own.isEmpty())
        folders << own;
    for (const QString& folder : InstanceFolderCandidates())
        if (!folders.contains(folder))
            folders << folder;
    InstanceClient client;
    const bool found = std::any_of(folders.begin(), folders.end(), [&](const QString& folder) {
        return client.Connect(InstanceSocketPath(folder));
    });
    if (!found)
        return std::nullopt;
    // The home goes as an absolute path with its links resolved: the running
    // program has another working folder, and compares canonical paths.
    QStringList sent = words;
    if (sent.size() > 1) {
        const QFileInfo home(sent[1]);
        const QString canonical = home.canonicalFilePath();
        sent[1] = canonical.isEmpty() ? QDir::cleanPath(home.absoluteFilePath()) : canonical;
    }
    int status = 0;
    QString text;
    if (!client.Command(sent, kAnswerLimitMs, status, text))
        return CliFail(context,
                       QStringLiteral("halvorn-mouse runs but did not answer within %1 s; it "
                                      "owns the receiver, so nothing was done here")
                           .arg(kAnswerLimitMs / 1000));
    if (status == NotOurHome)
        return std::nullopt; // a file of another home: edited here
    if (status == CliOk) {
        if (!text.isEmpty())
            context.out << text << '\n';
        context.out.flush();
        return CliOk;
    }
    CliFail(context, text);
    return status == CliUsage ? CliUsage : CliFailure;
}

int RunCli(const QStringList& arguments, QTextStream& out, QTextStream& err) {
    // --home and --help are taken wherever they stand, so that scripts can put
    // them before or after the command.
    QStringList args;
    QString home;
    bool help = false;
    bool version = false;
    bool homeGiven = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        if (arg == u"--home") {
            if (i + 1 >= arguments.size()) {
                err << "halvorn-mousectl: --home needs a folder\n";
                return CliUsage;
            }
            home = arguments[++i];
            homeGiven = true;
        } else if (arg.startsWith(u"--home=")) {
            home = arg.mid(7);
            homeGiven = true;
        } else if (arg == u"--help" || arg == u"-h") {
            help = true;
        } else if (arg == u"--version") {
            version = true;
        } else {
            args << arg;
        }
    }
    // An empty folder name is a slip (an unset variable), not the default.
    if (homeGiven && home.isEmpty()) {
        err << "halvorn-mousectl: --home needs a folder, not an empty name\n";
        err.flush();
        return CliUsage;
    }
    if (version) {
        out << "halvorn-mousectl " << kVersion << '\n';
        out.flush();
        return CliOk;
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
        if (chosen) {
            out << "usage: halvorn-mousectl [--home DIR] " << chosen->usage << "\n  "
                << chosen->summary << "\n  e.g. halvorn-mousectl " << chosen->example << '\n';
            if (QString::fromUtf8(chosen->name) == u"profile edit")
                out << "Settings:\n" << EditSettingsHelp();
        } else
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
