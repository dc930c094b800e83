/*
 * Reads KConfig-style text kept as a list of raw lines, changes single keys in place, and layers
 * that reading over the system files and the user file. KConfigText splits the text on '\n' and
 * records in crlf_ and finalNewline_ how it ended, so Text() gives back the same bytes. Parse
 * reads one line and carries the current group and the file-wide lock in variables its caller
 * owns, so Read and SetValue must walk from the first line in order. KdeConfig::ReadState passes
 * one KConfigKeyState through each system file and then the user file, and later files overwrite
 * the value unless an earlier lock stops them. Write takes the lock file, loads the file again,
 * checks each change against that state, and saves through WriteFileAtomically only when at least
 * one change was not locked.
 */
#include "desktop/KConfigText.h"

#include "platform/AtomicFileWrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>

#include <algorithm>

namespace halvorn {

namespace {

// KConfig joins the names of nested groups with this byte.
constexpr char kGroupSeparator = '\x1d';

// Returns the value 0–15 of one hex digit in either case, or -1, which lets Unescape turn down a
// malformed \x escape.
int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// KConfig's escapes in group names, keys and values: \s \t \n \r \\ \xNN.
QByteArray Unescape(const QByteArray& text) {
    // Text with no backslash is returned as it is, without building a copy.
    if (!text.contains('\\'))
        return text;
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A lone backslash at the very end of the text is kept as it is.
        if (c != '\\' || i + 1 == text.size()) {
            out += c;
            continue;
        }
        // The pre-increment takes up the escape letter, so the loop's own ++i moves past it.
        const char next = text[++i];
        switch (next) {
        case 's':
            out += ' ';
            break;
        case 't':
            out += '\t';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case '\\':
            out += '\\';
            break;
        case 'x':
            // Both following bytes must be hex digits; for "a\x41b" they are '4' and '1', giving
            // 4*16+1 = 65, and i moves to the '1'. "\x4" at the end, or "\xZZ", keeps the
            // backslash and the 'x', and the bytes after them are copied on the next passes.
            if (i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 && HexDigit(text[i + 2]) >= 0) {
                out += char(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
                i += 2;
            } else {
                out += '\\';
                out += next;
            }
            break;
        // An escape letter this switch does not know keeps both of its bytes.
        default:
            out += '\\';
            out += next;
        }
    }
    return out;
}

// Builds the same joined form that Parse builds for a header, so Read and SetValue can compare the
// wanted group with the parsed one byte for byte.
QByteArray GroupKey(const QStringList& group) {
    QByteArray joined;
    for (qsizetype i = 0; i < group.size(); ++i) {
        if (i > 0)
            joined += kGroupSeparator;
        joined += group[i].toUtf8();
    }
    return joined;
}

// Group names go in without escaping, e.g. {"A","B"} gives "[A][B]". PlainGroupName tells callers
// which names that leaves readable as the same group.
QByteArray Header(const QStringList& group) {
    QByteArray header;
    for (const QString& part : group)
        header += '[' + part.toUtf8() + ']';
    return header;
}

} // namespace

// One line as KConfig reads it.
struct KConfigText::Line {
    // Other covers blank lines, comments, lines that do not parse, and a lone "[$i]". Read skips
    // such lines, but SetValue still counts a non-blank one as part of the group.
    enum Kind { Other, Header, Entry } kind = Other;
    bool headerLocked = false; // "[Group][$i]", or a header after a lone "[$i]"
    QByteArray key;            // without its options
    // Set by any bracket suffix that does not start with '$', such as "[de]"; Read and SetValue
    // never take a localized entry for the plain key.
    bool localized = false;
    bool immutable = false;
    // From a 'd' inside "[$...]". A deleted entry carries no value and needs no '='.
    bool deleted = false;
    QByteArray value;
};

// SetText({}) comes first, so a failed or missing load leaves this object empty rather than
// holding an older text.
bool KConfigText::Load(const QString& path, QString* error) {
    SetText({});
    const QFileInfo info(path);
    // A dangling link exists() as false but isSymLink() as true, so it falls through to the
    // regular-file check and fails there instead of being read as empty.
    if (!info.exists() && !info.isSymLink())
        return true;
    // A FIFO or a device could block the read, and would be lost on a write.
    if (!info.isFile()) {
        if (error)
            *error = QStringLiteral("%1 is not a regular file").arg(path);
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("%1 cannot be read: %2").arg(path, file.errorString());
        return false;
    }
    const QByteArray text = file.readAll();
    // readAll returns only data, so a read error can be seen only through file.error() afterwards.
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = QStringLiteral("%1 cannot be read: %2").arg(path, file.errorString());
        return false;
    }
    SetText(text);
    return true;
}

// Example: "a\r\nb" gives lines "a\r" and "b", finalNewline_ false, and crlf_ true. A single line
// with no final '\n' that ends in '\r' does not set crlf_, because no LF follows that CR.
void KConfigText::SetText(const QByteArray& text) {
    lines_ = text.split('\n');
    // split() gives an empty last element for the final line break.
    finalNewline_ = text.isEmpty() || text.endsWith('\n');
    // Only the one empty element that split() leaves after a final '\n' is dropped. "a\n\n" keeps
    // ["a", ""], so Text() puts the blank line back.
    if (!lines_.isEmpty() && lines_.last().isEmpty())
        lines_.removeLast();
    // A file written on Windows ends its lines with CR LF; KConfig reads the
    // CR as trailing blank, and our new lines end the same way.
    crlf_ =
        !lines_.isEmpty() && lines_.first().endsWith('\r') && (lines_.size() > 1 || finalNewline_);
}

// A header replaces `group`, and a lone "[$i]" before any name sets `fileLock`. Both are passed by
// reference so they carry state from one line to the next.
KConfigText::Line KConfigText::Parse(qsizetype index, QByteArray& group, bool& fileLock) const {
    Line line;
    const QByteArray text = lines_[index].trimmed();
    if (text.isEmpty() || text.startsWith('#'))
        return line;
    if (text.startsWith('[')) {
        // "[A][B][$i]": the names of nested groups, then perhaps the lock.
        QByteArray newGroup;
        // Starts from fileLock, so every header after a lone "[$i]" counts as locked.
        bool locked = fileLock;
        bool named = false;
        qsizetype start = 1;
        qsizetype end = 0;
        // Example "[A][B][$i]": end 2 gives "A", start 4 and end 5 give "B", start 7 and end 9
        // match "$i" as the last bracket, then start 11 is past size 10 and the loop stops.
        do {
            end = text.indexOf(']', start);
            // "[A" with no closing bracket is no header, and the group read so far goes on.
            if (end < 0)
                return line; // no header: the group goes on
            // "$i" counts as the lock only in the line's last bracket pair; "[$i][A]" makes a
            // group named "$i" nested with "A".
            if (end + 1 == text.size() && end == start + 2 && text[start] == '$' &&
                text[start + 1] == 'i') {
                if (!named) {
                    fileLock = true;
                    return line;
                }
                locked = true;
            } else {
                if (named)
                    newGroup += kGroupSeparator;
                newGroup += Unescape(text.mid(start, end - start));
                named = true;
            }
            // Moves past "]["; any text after a ']' that is not followed by '[' is ignored, so
            // "[A]x" is group A.
            start = end + 2;
        } while (start <= text.size() && text[end + 1] == '[');
        group = newGroup;
        line.kind = Line::Header;
        line.headerLocked = locked;
        return line;
    }
    // The first '=' splits the line, so a key cannot hold '=' but a value can.
    const qsizetype eq = text.indexOf('=');
    QByteArray key = (eq < 0 ? text : text.left(eq)).trimmed();
    // Options and a language from the end: "Key[de][$i]".
    for (qsizetype open = key.lastIndexOf('['); open >= 0; open = key.lastIndexOf('[')) {
        const qsizetype close = key.indexOf(']', open);
        // A '[' with no ']' after it makes the whole line Other.
        if (close < 0)
            return line;
        // "[$id]" sets both immutable and deleted; any other letters inside "[$...]" are ignored.
        if (close > open + 1 && key[open + 1] == '$') {
            for (qsizetype i = open + 2; i < close; ++i) {
                if (key[i] == 'i')
                    line.immutable = true;
                else if (key[i] == 'd')
                    line.deleted = true;
            }
        } else {
            line.localized = true;
        }
        key.truncate(open);
        key = key.trimmed();
    }
    // A line without '=' is an entry only when it deletes a key, as "Key[$d]" does.
    if (eq < 0 && !line.deleted)
        return line;
    line.kind = Line::Entry;
    line.key = Unescape(key);
    if (!line.deleted)
        line.value = Unescape(text.mid(eq + 1).trimmed());
    return line;
}

// Folds this file into `state` in reading order. Each plain entry of the wanted group overwrites
// the value, and a deleted one clears it, until a "[$i]" on the key or on its header locks it.
// Group and file locks found in this file are recorded only after the walk, so they stop later
// files but not this one.
void KConfigText::Read(const QStringList& group, const QString& key, KConfigKeyState& state,
                       const QString& path) const {
    // A lone "[$i]" in an earlier file means this file is not read at all.
    if (state.allLocked)
        return;
    const QByteArray wanted = GroupKey(group);
    const QByteArray wantedKey = key.toUtf8();
    QByteArray current;
    bool fileLock = false;
    bool inGroup = false;
    bool headerLocked = false;
    bool lockGroup = false;
    // A group an earlier file locked takes nothing from this one.
    const bool skipGroup = state.groupLocked;
    for (qsizetype i = 0; i < lines_.size(); ++i) {
        const Line line = Parse(i, current, fileLock);
        if (line.kind == Line::Header) {
            inGroup = current == wanted;
            headerLocked = line.headerLocked;
            // A locked header in this file locks the group for later files only; its own entries
            // are still read here.
            if (inGroup && headerLocked)
                lockGroup = true;
            continue;
        }
        // Once entryLocked is set, even later lines of this same file cannot change the value.
        if (line.kind != Line::Entry || !inGroup || skipGroup || line.localized ||
            line.key != wantedKey || state.entryLocked)
            continue;
        state.value = line.deleted ? std::nullopt : std::optional<QByteArray>(line.value);
        if (line.immutable || headerLocked) {
            state.entryLocked = true;
            state.lockedIn = path;
        }
    }
    if (lockGroup && !state.groupLocked) {
        state.groupLocked = true;
        // lockedIn keeps the first file that locked anything, so a group lock never overwrites the
        // file named by an entry lock.
        if (state.lockedIn.isEmpty())
            state.lockedIn = path;
    }
    if (fileLock) {
        state.allLocked = true;
        if (state.lockedIn.isEmpty())
            state.lockedIn = path;
    }
}

// A fresh state means only this file counts, and the default empty path leaves lockedIn empty.
std::optional<QString> KConfigText::Value(const QStringList& group, const QString& key) const {
    KConfigKeyState state;
    Read(group, key, state);
    if (!state.value)
        return std::nullopt;
    return QString::fromUtf8(*state.value);
}

// Uses the same Parse walk as Read, so the line it changes is the one Read would take last.
void KConfigText::SetValue(const QStringList& group, const QString& key, const QString& value) {
    const QByteArray wanted = GroupKey(group);
    const QByteArray wantedKey = key.toUtf8();
    const QByteArray entry = key.toUtf8() + '=' + value.toUtf8();
    QByteArray current;
    bool fileLock = false;
    bool inGroup = false;
    qsizetype lastKeyLine = -1;
    qsizetype lastInGroup = -1; // the last line of the group's last appearance that says something
    for (qsizetype i = 0; i < lines_.size(); ++i) {
        const Line line = Parse(i, current, fileLock);
        if (line.kind == Line::Header) {
            inGroup = current == wanted;
            if (inGroup)
                lastInGroup = i;
            continue;
        }
        if (!inGroup)
            continue;
        if (line.kind == Line::Entry && !line.localized && line.key == wantedKey)
            lastKeyLine = i;
        // Only non-blank lines move lastInGroup, so a new entry goes above the blank line that
        // separates groups.
        if (!lines_[i].trimmed().isEmpty())
            lastInGroup = i;
    }
    if (lastKeyLine >= 0) {
        // Replacing the whole line keeps its CR, but drops any indentation or "[$...]" options
        // that were on it.
        lines_[lastKeyLine] = entry + (lines_[lastKeyLine].endsWith('\r') ? "\r" : "");
        return;
    }
    if (lastInGroup >= 0) {
        // When the group's last line is also the file's last line, AppendLines adds the entry and
        // also ends an unfinished last line.
        if (lastInGroup + 1 == lines_.size())
            AppendLines({entry});
        else
            lines_.insert(lastInGroup + 1, entry + Ending());
        return;
    }
    // Example: "[A]\nx=1\n" with group {"B"}, key "y", value "2" becomes "[A]\nx=1\n\n[B]\ny=2\n";
    // no blank line is added when the file is empty or already ends with one.
    QList<QByteArray> added;
    if (!lines_.isEmpty() && !lines_.last().trimmed().isEmpty())
        added << QByteArray();
    added << Header(group) << entry;
    AppendLines(added);
}

// Example: "a\r\nb" (no final newline, crlf_ true) with "c" appended becomes lines "a\r", "b\r",
// "c\r", and Text() gives "a\r\nb\r\nc\r\n".
void KConfigText::AppendLines(const QList<QByteArray>& lines) {
    // An unfinished last line is finished first, as the file ends its others.
    if (!finalNewline_ && !lines_.isEmpty() && crlf_ && !lines_.last().endsWith('\r'))
        lines_.last() += '\r';
    for (const QByteArray& line : lines)
        lines_.append(line + Ending());
    finalNewline_ = true;
}

// Puts back a '\n' between lines and, only when finalNewline_ is set, after the last one, so
// SetText followed by Text returns the same bytes.
QByteArray KConfigText::Text() const {
    QByteArray text;
    for (qsizetype i = 0; i < lines_.size(); ++i) {
        text += lines_[i];
        if (i + 1 < lines_.size() || finalNewline_)
            text += '\n';
    }
    return text;
}

// Rejects brackets, backslashes and every control character below 0x20, tab and line breaks
// included.
bool KConfigText::PlainGroupName(const QString& name) {
    for (const QChar c : name) {
        if (c == u'[' || c == u']' || c == u'\\' || c.unicode() < 0x20)
            return false;
    }
    return true;
}

KdeConfig::KdeConfig(QString name)
    : name_(std::move(name)) {}

QString KdeConfig::Path() const {
    return KdeConfigFolder() + u'/' + name_;
}

// The user's folder is removed by comparing cleaned paths, and the rest is walked in reverse; only
// regular files are listed.
QStringList KdeConfig::SystemFiles() const {
    // The user's folder comes first in the list, then the system's, most
    // important first; KConfig reads them the other way round.
    QStringList folders = QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
    const QString user = QDir::cleanPath(KdeConfigFolder());
    folders.removeIf([&](const QString& folder) { return QDir::cleanPath(folder) == user; });
    QStringList files;
    for (auto it = folders.crbegin(); it != folders.crend(); ++it) {
        const QString file = *it + u'/' + name_;
        if (QFileInfo(file).isFile())
            files << file;
    }
    return files;
}

// With `user` given, the caller's text in memory is read in place of the file on disk, so Write
// checks locks against the text it has just loaded and already changed.
KConfigKeyState KdeConfig::ReadState(const Key& key, const KConfigText* user) const {
    KConfigKeyState state;
    for (const QString& file : SystemFiles()) {
        KConfigText text;
        // An unreadable system file is one KDE cannot read either.
        if (text.Load(file))
            text.Read(key.group, key.key, state, file);
    }
    KConfigText loaded;
    // Without `user`, a user file that fails to load is simply left out of the state.
    if (!user && loaded.Load(Path()))
        user = &loaded;
    if (user)
        user->Read(key.group, key.key, state, Path());
    return state;
}

std::optional<QString> KdeConfig::Value(const Key& key) const {
    const KConfigKeyState state = ReadState(key, nullptr);
    if (!state.value)
        return std::nullopt;
    return QString::fromUtf8(*state.value);
}

QString KdeConfig::LockedIn(const Key& key) const {
    const KConfigKeyState state = ReadState(key, nullptr);
    return state.Locked() ? state.lockedIn : QString();
}

// Example: group {"KDE"} and key "DoubleClickInterval" give "[KDE] DoubleClickInterval".
QString KdeConfig::Describe(const Key& key) {
    return QString::fromUtf8(Header(key.group)) + u' ' + key.key;
}

KdeConfig::WriteResult KdeConfig::Write(const QList<Change>& changes, int lockWaitMs) const {
    WriteResult result;
    const QString path = Path();
    // The folder must exist before the lock file can be created beside the file.
    if (!QDir().mkpath(KdeConfigFolder())) {
        result.error = QStringLiteral("%1 cannot be created").arg(KdeConfigFolder());
        return result;
    }
    // KConfig locks the file a link leads to, beside it.
    const QFileInfo info(path);
    const QString target = info.exists() ? info.canonicalFilePath() : path;
    QLockFile lock(target + QStringLiteral(".lock"));
    // tryLock waits up to lockWaitMs. LockFailedError means another process holds the lock; any
    // other error means the lock file could not be made.
    if (!lock.tryLock(lockWaitMs)) {
        result.error =
            lock.error() == QLockFile::LockFailedError
                ? QStringLiteral("%1 is being written by another program (%2.lock is held)")
                      .arg(path, target)
                : QStringLiteral("%1.lock cannot be created").arg(target);
        return result;
    }
    // Read again under the lock: what another writer saved before we took
    // it is kept.
    KConfigText text;
    // Load refuses a path that is not a regular file, and the write stops here; the QLockFile
    // destructor releases the lock.
    if (!text.Load(path, &result.error))
        return result;
    bool changed = false;
    for (const Change& change : changes) {
        // Each change is checked against the text with the earlier changes of this list already in
        // it.
        const KConfigKeyState state = ReadState(change.key, &text);
        if (state.Locked()) {
            result.locked << QStringLiteral("%1 (%2)").arg(Describe(change.key), state.lockedIn);
            continue;
        }
        text.SetValue(change.key.group, change.key.key, change.value);
        changed = true;
    }
    // When every change was locked, nothing is saved and `written` stays false with no error.
    if (!changed)
        return result;
    const FileWriteResult written = WriteFileAtomically(path, text.Text());
    if (!written.Ok()) {
        result.error = written.error;
        return result;
    }
    result.written = true;
    return result;
}

QString KdeConfigFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

} // namespace halvorn
