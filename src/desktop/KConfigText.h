#pragma once
// KDE's configuration files (kcminputrc, kdeglobals) read and changed as
// KDE's own KConfig reads and changes them, line by line: groups written
// "[Libinput][1133][49291][Name]", lines "Key=Value". Only the keys we change
// are touched; every other byte stays as it was (comments, other groups, the
// line ends of a file written with CR LF), so the desktop reads the file as
// before.
//
// KConfig's reading, followed here so that what we write is what KDE uses:
// lines are trimmed; a key given more than once in a group (also in a group
// that appears twice) takes its last value; "[$i]" after a group's name, after
// a key ("Key[$i]=...") or alone on a line (the whole file and those read
// after it) is an administrator's lock: the value read so far stays and
// nothing may change it. "Key[$d]" deletes a key; "Key[de]" is a translation,
// another entry. KConfig takes no byte-order mark: a file that starts with
// one has a first line that is no group header to KDE, and so not to us.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace halvorn {

// One key's state as KConfig sees it after reading some files.
struct KConfigKeyState {
    std::optional<QByteArray> value;
    bool entryLocked = false;
    bool groupLocked = false;
    // A lone "[$i]": this file and every file after it are locked; those
    // after it are not even read.
    bool allLocked = false;
    // The file that holds the lock; empty when none does.
    QString lockedIn;

    bool Locked() const { return entryLocked || groupLocked || allLocked; }
};

class KConfigText {
public:
    // Reads the file, of any size; a missing one is empty. False, with the
    // reason in `error`, when the path is not a regular file or cannot be
    // read (it must not then be written over).
    bool Load(const QString& path, QString* error = nullptr);
    void SetText(const QByteArray& text);

    // The key's value in this file alone, as KConfig reads it.
    std::optional<QString> Value(const QStringList& group, const QString& key) const;
    // Reads this file after those `state` has seen (`path` names it in the
    // state's lockedIn).
    void Read(const QStringList& group, const QString& key, KConfigKeyState& state,
              const QString& path = {}) const;

    // Sets the key where KConfig reads it: over its last line in the group,
    // else at the end of the group's last appearance, else in a new group at
    // the end of the file. Whether the key is locked is the caller's to ask.
    void SetValue(const QStringList& group, const QString& key, const QString& value);

    QByteArray Text() const;

    // A group name KConfig would have to escape (brackets, line breaks) is
    // not written by this class.
    static bool PlainGroupName(const QString& name);

private:
    struct Line;
    Line Parse(qsizetype index, QByteArray& group, bool& fileLock) const;
    void AppendLines(const QList<QByteArray>& lines);
    QByteArray Ending() const { return crlf_ ? QByteArray("\r") : QByteArray(); }

    QList<QByteArray> lines_;
    bool crlf_ = false;
    bool finalNewline_ = true;
};

// One of KDE's configuration files by name ("kdeglobals"), as every KDE
// program reads it: the files of that name in the system's configuration
// folders (XDG_CONFIG_DIRS, an administrator's defaults and locks) first, the
// user's own (in KdeConfigFolder()) last.
class KdeConfig {
public:
    explicit KdeConfig(QString name);

    QString Path() const;

    struct Key {
        QStringList group;
        QString key;
    };
    // Nothing when no file has the key, or one cannot be read.
    std::optional<QString> Value(const Key& key) const;
    // The file in which an administrator locked the key; empty when none did.
    QString LockedIn(const Key& key) const;

    struct Change {
        Key key;
        QString value;
    };
    struct WriteResult {
        // Empty when every change that is not locked was written.
        QString error;
        // The changes left out because an administrator locked them, each
        // as "[Group] Key (file)".
        QStringList locked;
        // Whether the file was written (something not locked changed).
        bool written = false;
    };
    // Writes the changes as KConfig does, so that neither side loses the
    // other's: takes "<file>.lock" (the same lock file, with the same
    // meaning, as KConfig), reads the file again under it, changes only
    // these keys and replaces the file atomically (its mode and a link
    // to it are kept). A lock held by another writer for longer than
    // lockWaitMs is a failure.
    WriteResult Write(const QList<Change>& changes, int lockWaitMs = 1000) const;

    // "[Group][Sub] Key" for messages.
    static QString Describe(const Key& key);

private:
    // The files read before the user's, least important first.
    QStringList SystemFiles() const;
    KConfigKeyState ReadState(const Key& key, const KConfigText* user) const;

    QString name_;
};

// The user's KDE configuration folder ($XDG_CONFIG_HOME, else ~/.config).
QString KdeConfigFolder();

} // namespace halvorn
