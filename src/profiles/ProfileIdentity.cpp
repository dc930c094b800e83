/*
 * Checks a profile name or a game program's path as given and answers with one line for the user,
 * empty when the value may be stored. The name check walks UTF-16 code units and accepts only
 * complete surrogate pairs. Both path checks share CharactersProblem, and their messages name the
 * path through PrintableText while the checks use the raw text. GameProgramProblem then asks the
 * file system: it resolves the path, checks the file's first bytes and hands back the resolved
 * path. GamePathTextProblem stops after the text checks and never touches the file system.
 */
#include "profiles/ProfileIdentity.h"

#include "profiles/ProfileRecord.h"
#include "settings/Settings.h"

#include <QFile>
#include <QFileInfo>

namespace halvorn {

QString ProfileNameProblem(const QString& name) {
    // Length counts code units, so a character outside the BMP uses two of the 20; a 21-unit name
    // fails here before any character is looked at.
    if (std::size_t(name.size()) > ProfileRecord::NameMaxUnits)
        return QStringLiteral("a profile name holds at most %1 characters (UTF-16 code units); "
                              "'%2' has %3")
            .arg(ProfileRecord::NameMaxUnits)
            .arg(PrintableText(name))
            .arg(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        // A high surrogate followed by a low one is a whole character: `i` skips past the low half
        // as well.
        if (c.isHighSurrogate() && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        // Any surrogate left here has no partner: a lone low half, or a high half at the end or
        // before something else. Positions in messages count from 1.
        if (c.isSurrogate())
            return QStringLiteral("the profile name holds half of a character (a lone UTF-16 "
                                  "surrogate at position %1)")
                .arg(i + 1);
        // Only units below 0x20 and 0x7F count as control characters here; everything else passes.
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return QStringLiteral("the profile name holds a control character at position %1")
                .arg(i + 1);
    }
    return {};
}

namespace {

// Unlike the name check, every surrogate unit is refused, paired or not.
QString CharactersProblem(const QString& given, const QString& path) {
    for (const QChar c : given)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c.isSurrogate())
            return QStringLiteral("%1: a game program's path holds no control characters or "
                                  "half characters")
                .arg(path);
    return {};
}

} // namespace

QString GamePathTextProblem(const QString& given) {
    // Messages name the path as a terminal may print it.
    const QString path = PrintableText(given);
    if (QString problem = CharactersProblem(given, path); !problem.isEmpty())
        return problem;
    // Text only: the length measured is that of the given text, because nothing is resolved here.
    if (!QFileInfo(given).isAbsolute())
        return QStringLiteral("%1: not an absolute path").arg(path);
    if (std::size_t(given.size()) > ProfileRecord::GamePathMaxUnits)
        return QStringLiteral("%1: the path is %2 characters long; a game program's path holds "
                              "at most %3")
            .arg(path)
            .arg(given.size())
            .arg(ProfileRecord::GamePathMaxUnits);
    return {};
}

QString GameProgramProblem(const QString& given, QString* stored, GivenPath form) {
    if (given.isEmpty())
        return QStringLiteral("no game program given");
    // Messages name the path as a terminal may print it.
    const QString path = PrintableText(given);
    if (QString problem = CharactersProblem(given, path); !problem.isEmpty())
        return problem;
    const QFileInfo info(given);
    // A relative path passes only with RelativeToHere; QFileInfo then resolves it against the
    // process's working folder.
    if (!info.isAbsolute() && form == GivenPath::Absolute)
        return QStringLiteral("%1: not an absolute path").arg(path);
    if (!info.exists())
        return QStringLiteral("%1: no such file").arg(path);
    // The file exists at this point, so the canonical path (links and dot segments resolved) is
    // not empty; its length, not the given one, is checked because it is what gets stored.
    const QString resolved = info.canonicalFilePath();
    const QFileInfo target(resolved);
    if (!target.isFile())
        return QStringLiteral("%1: not a program (not a regular file)").arg(path);
    if (std::size_t(resolved.size()) > ProfileRecord::GamePathMaxUnits)
        return QStringLiteral("%1: the path is %2 characters long; a game program's path holds "
                              "at most %3")
            .arg(path)
            .arg(resolved.size())
            .arg(ProfileRecord::GamePathMaxUnits);
    QFile file(resolved);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("%1: cannot be read").arg(path);
    // At most four bytes are read; a shorter file matches none of the prefixes and ends in the
    // last branch.
    const QByteArray head = file.read(4);
    if (head.startsWith("\x7F"
                        "ELF")) {
        if (!target.isExecutable())
            return QStringLiteral("%1: not a program (it may not be executed)").arg(path);
    } else if (head.startsWith("MZ")) {
        // A PE file is judged by the resolved name alone; no execute permission is needed.
        if (!resolved.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
            return QStringLiteral("%1: a Windows file that is not a program (*.exe)").arg(path);
    } else if (head.startsWith("#!")) {
        return QStringLiteral("%1: a script; choose the program it starts (the program in front "
                              "is its interpreter, never the script)")
            .arg(path);
    } else {
        return QStringLiteral("%1: not a program").arg(path);
    }
    // `stored` may be null and is written only when every check has passed.
    if (stored)
        *stored = resolved;
    return {};
}

} // namespace halvorn
