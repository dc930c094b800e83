/*
 * Holds the QtCore-only steps of a start: reading argv, answering informational or bad options,
 * and running the instance check. Each returns a status when the process should end there.
 */
#include "app/EarlyStart.h"

#include "app/SingleInstance.h"
#include "halvorn/Version.h"
#include "platform/InstanceLock.h"
#include "settings/Paths.h"

#include <QCoreApplication>
#include <QTextStream>

namespace halvorn {

// Qt::endl flushes, so each line leaves at once even when the process ends right after.
void PrintLine(FILE* stream, const QString& text) {
    QTextStream(stream) << text << Qt::endl;
}

QStringList RawArguments(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments.append(QString::fromLocal8Bit(argv[i]));
    }
    return arguments;
}

// The error is checked first, so "--help --bogus" still ends with status 2.
std::optional<int> AnswerOptions(const CommandLine& commandLine) {
    if (!commandLine.Ok()) {
        PrintLine(stderr, QStringLiteral("halvorn-mouse: %1").arg(commandLine.error));
        PrintLine(stderr, CommandLineUsage());
        return 2;
    }
    if (commandLine.help) {
        PrintLine(stdout, CommandLineUsage());
        return 0;
    }
    if (commandLine.version) {
        PrintLine(stdout, QStringLiteral("halvorn-mouse %1").arg(QLatin1String(kVersion)));
        return 0;
    }
    return std::nullopt;
}

bool OnlyOurOwnArguments(const QStringList& arguments) {
    if (!ParseCommandLine(arguments).Ok()) {
        return false;
    }
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        // Any single-dash word, a lone "-" included, could be one of Qt's, so the command line
        // might read differently once QApplication has taken its options.
        if (argument.startsWith(u'-') && !argument.startsWith(QLatin1String("--"))) {
            return false;
        }
    }
    return true;
}

std::optional<int> CheckInstance(SingleInstance& instance, const CommandLine& commandLine) {
    instance.SetHome(FoldersFor(QCoreApplication::arguments()).home);
    instance.SetOtherFolders(InstanceFolderCandidates());
    const auto outcome =
        instance.Start(commandLine.endMode, [](const QString& line) { PrintLine(stderr, line); });
    // Done maps to 0 and Failed to 1; any other outcome means this process goes on as the
    // instance.
    if (outcome == SingleInstance::Outcome::Done) {
        return 0;
    }
    if (outcome == SingleInstance::Outcome::Failed) {
        return 1;
    }
    return std::nullopt;
}

} // namespace halvorn
