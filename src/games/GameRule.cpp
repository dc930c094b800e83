#include "games/GameRule.h"

#include "profiles/ProfileStore.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace halvorn {

namespace {

// The file name after the last Unix or Windows separator.
QString FileNameOf(const QString& path) {
    const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return path.mid(slash + 1);
}

// The Windows program a word names: the text up to the first ".exe" that
// ends the word or is followed by a blank or a quote, without quotes.
QString ExeInWord(const QString& word) {
    qsizetype from = 0;
    while (true) {
        const qsizetype at = word.indexOf(QLatin1String(".exe"), from, Qt::CaseInsensitive);
        if (at < 0)
            return {};
        const qsizetype end = at + 4;
        if (end == word.size() || word[end] == u' ' || word[end] == u'"' || word[end] == u'\t') {
            QString path = word.left(end);
            path.remove(u'"');
            path = path.trimmed();
            return FileNameOf(path).size() > 4 ? path : QString();
        }
        from = end;
    }
}

// Whether a path names the file a process runs, by device and inode.
bool SameFile(const QString& path, const FrontProgram& program) {
    struct stat file {};
    return program.exeInode != 0 && ::stat(QFile::encodeName(path).constData(), &file) == 0 &&
           quint64(file.st_dev) == program.exeDevice && quint64(file.st_ino) == program.exeInode;
}

bool IsWine(const QString& path) {
    return FileNameOf(path).startsWith(QLatin1String("wine"), Qt::CaseInsensitive);
}

} // namespace

QString WindowsProgramOf(const QString& executable, const QStringList& commandLine) {
    return FileNameOf(WindowsProgramPathOf(executable, commandLine));
}

QString WindowsProgramPathOf(const QString& executable, const QStringList& commandLine) {
    if (commandLine.isEmpty())
        return {};
    // Wine has already put the Windows command line in place.
    if (const QString path = ExeInWord(commandLine.front()); !path.isEmpty())
        return path;
    // "wine game.exe", "wine64 start /unix /path/Game.exe": still wine's own
    // command line, which names the program among its words.
    if (!IsWine(executable) && !IsWine(commandLine.front()))
        return {};
    for (qsizetype i = 1; i < commandLine.size(); ++i)
        if (const QString path = ExeInWord(commandLine[i]); !path.isEmpty())
            return path;
    return {};
}

std::optional<FrontProgram> ReadFrontProgram(qint64 pid, QString* why, const QString& procRoot,
                                             std::optional<uint> user) {
    auto fail = [&](const QString& text) -> std::optional<FrontProgram> {
        if (why)
            *why = QStringLiteral("process %1: %2").arg(pid).arg(text);
        return std::nullopt;
    };
    if (pid <= 0)
        return fail(QStringLiteral("the window names no process"));
    const QString folder = QStringLiteral("%1/%2/").arg(procRoot).arg(pid);
    struct stat owner {};
    if (stat(QFile::encodeName(folder).constData(), &owner) != 0)
        return fail(QStringLiteral("has ended (or lives in another PID namespace)"));
    if (owner.st_uid != user.value_or(uint(getuid())))
        return fail(QStringLiteral("runs as another user (uid %1)").arg(owner.st_uid));
    QString executable = QFile::symLinkTarget(folder + QStringLiteral("exe"));
    if (executable.isEmpty())
        return fail(QStringLiteral("its program cannot be read (another user's process?)"));
    // A program replaced on disk while it runs (an update) is still that game.
    static const QString kDeleted = QStringLiteral(" (deleted)");
    if (executable.endsWith(kDeleted) && !QFileInfo::exists(executable))
        executable.chop(kDeleted.size());

    FrontProgram program;
    program.pid = pid;
    program.executable = executable;
    // The link leads to the file also where its path means nothing here.
    if (struct stat file{};
        ::stat(QFile::encodeName(folder + QStringLiteral("exe")).constData(), &file) == 0) {
        program.exeDevice = quint64(file.st_dev);
        program.exeInode = quint64(file.st_ino);
    }
    QFile cmdline(folder + QStringLiteral("cmdline"));
    if (cmdline.open(QIODevice::ReadOnly)) {
        // A command line is at most a few pages; Wine's is one line.
        QByteArray bytes = cmdline.read(64 * 1024);
        if (bytes.endsWith('\0'))
            bytes.chop(1);
        QStringList words;
        for (const QByteArray& word : bytes.split('\0'))
            words << QString::fromUtf8(word);
        program.windowsPath = WindowsProgramPathOf(executable, words);
        program.windowsProgram = FileNameOf(program.windowsPath);
    }
    return program;
}

QString GamePathFor(const FrontProgram& program) {
    if (program.windowsPath.isEmpty())
        return program.executable;
    // Wine's drive Z: is the root of the Linux file system.
    if (program.windowsPath.startsWith(QLatin1String("Z:\\"), Qt::CaseInsensitive))
        return program.windowsPath.mid(2).replace(u'\\', u'/');
    return program.windowsPath;
}

bool GameMatches(const QString& gamePath, const FrontProgram& program) {
    if (gamePath.isEmpty())
        return false;
    if (gamePath == program.executable || SameFile(gamePath, program))
        return true;
    return !program.windowsProgram.isEmpty() &&
           FileNameOf(gamePath).compare(program.windowsProgram, Qt::CaseInsensitive) == 0;
}

std::optional<int> MatchingProfile(const std::array<QString, ProfileCount>& gamePaths,
                                   const FrontProgram& program) {
    for (int i = 0; i < ProfileCount; ++i)
        if (GameMatches(gamePaths[std::size_t(i)], program))
            return i;
    return std::nullopt;
}

std::optional<int> MatchingProfile(const ProfileStore& store, const FrontProgram& program) {
    std::array<QString, ProfileCount> paths;
    for (int i = 0; i < ProfileCount; ++i)
        paths[std::size_t(i)] = store.Profile(i).GamePathText();
    return MatchingProfile(paths, program);
}

bool AnyProfileHasGame(const ProfileStore& store) {
    for (int i = 0; i < ProfileCount; ++i)
        if (!store.Profile(i).GamePathText().isEmpty())
            return true;
    return false;
}

} // namespace halvorn
