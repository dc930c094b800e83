/*
 * Walks the arguments once, sorting our flags and valued options from plain words, and stops at
 * the first unknown or valueless option. It then reads the single allowed word as Destroy or Hide.
 */
#include "app/CommandLine.h"

namespace halvorn {

namespace {

// Pairs an option's name with the CommandLine field its value goes to, so one loop serves every
// valued option.
struct ValueOption {
    const char* name;
    QString CommandLine::*field;
};

const ValueOption kValueOptions[] = {
    {"--home", &CommandLine::home},
    {"--device-log", &CommandLine::deviceLog},
    {"--sim-control", &CommandLine::simControl},
};

} // namespace

CommandLine ParseCommandLine(const QStringList& arguments) {
    CommandLine result;
    // Index 0 is the program name and is skipped.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        // Single-dash words such as -platform land here as parameters, which then makes the word
        // count too high for Destroy or Hide.
        if (!argument.startsWith(QLatin1String("--"))) {
            result.parameters.append(argument);
            continue;
        }
        if (argument == QLatin1String("--simulate")) {
            result.simulate = true;
            continue;
        }
        // Implies --simulate, whatever order the two come in.
        if (argument == QLatin1String("--sim-unplugged")) {
            result.simulate = true;
            result.simUnplugged = true;
            continue;
        }
        if (argument == QLatin1String("--help")) {
            result.help = true;
            continue;
        }
        if (argument == QLatin1String("--version")) {
            result.version = true;
            continue;
        }
        bool known = false;
        for (const ValueOption& option : kValueOptions) {
            const QLatin1String name(option.name);
            if (argument == name) {
                known = true;
                // The next argument is taken as it stands, even one starting with "--"; a repeated
                // option keeps its last value.
                if (i + 1 >= arguments.size() || arguments.at(i + 1).isEmpty()) {
                    result.error = QStringLiteral("%1 needs a value").arg(name);
                    return result;
                }
                result.*option.field = arguments.at(++i);
            } else if (argument.startsWith(name + QLatin1Char('='))) {
                known = true;
                result.*option.field = argument.mid(name.size() + 1);
                // "--home=" leaves the field empty, which counts as a missing value just like a
                // bare trailing "--home".
                if ((result.*option.field).isEmpty()) {
                    result.error = QStringLiteral("%1 needs a value").arg(name);
                    return result;
                }
            }
        }
        // On any error the result so far is returned as is, and later arguments are never read.
        if (!known) {
            result.error = QStringLiteral("unknown option %1").arg(argument);
            return result;
        }
    }
    // Exactly one parameter counts; more than one, or any other word, is
    // ignored, as is a differently cased "destroy".
    if (result.parameters.size() == 1) {
        result.endMode = result.parameters.front() == QLatin1String("Destroy");
        result.hide = result.parameters.front() == QLatin1String("Hide");
    }
    return result;
}

QString CommandLineUsage() {
    return QStringLiteral(
        "Usage: halvorn-mouse [Destroy | Hide] [options]\n"
        "  Destroy              end the running instance\n"
        "  Hide                 keep the window hidden when the receiver arrives\n"
        "  --simulate           use a simulated mouse instead of the receiver\n"
        "  --sim-unplugged      the same, with its receiver unplugged at start\n"
        "  --home DIR           keep settings and profiles in DIR\n"
        "  --device-log FILE    write the simulated mouse's report log to FILE\n"
        "  --sim-control PATH   accept simulated-mouse actions on the socket PATH\n"
        "  --help               show this text\n"
        "  --version            show the program's version\n");
}

} // namespace halvorn
