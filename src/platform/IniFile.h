#pragma once
// A small ini file reader and writer with the behaviour settings files have
// always had on the desktop: sections and keys match without regard to case,
// the first occurrence of a section or key counts, values are trimmed (and a
// pair of enclosing quotes is dropped), and a write changes only the one line
// it concerns. Every other line (comments, blank lines, unknown keys, lines
// that are neither) is kept byte for byte, so a user's hand edits survive.
//
// The file is read as UTF-8 text (a leading byte order mark is tolerated and
// kept). Lines are kept as their original bytes; only the line that a write
// replaces, or a line it adds, is encoded anew.

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace halvorn {

class IniFile {
public:
    // Reads the file at once; a missing file reads as empty. A file that
    // exists but cannot be read (no permission, a folder, larger than 1 MiB)
    // also reads as empty, and every write to it then fails, so that its
    // contents are never replaced by ours.
    explicit IniFile(QString path);

    const QString& Path() const { return path_; }

    // The trimmed value of the first `key` in the first `section`, or
    // `fallback` when either is missing.
    QString ReadString(const QString& section, const QString& key,
                       const QString& fallback = QString()) const;

    // True when the first matching section holds the key (its value may be
    // empty).
    bool HasKey(const QString& section, const QString& key) const;

    // Sets the key's value and writes the whole file atomically (temporary
    // file, then rename). The key's line is replaced in place; a missing key
    // is added at the end of its section, a missing section at the end of the
    // file. Line breaks in `value` are replaced by spaces so that a value can
    // never add lines. False when the file could not be written: the file on
    // disk and this object are then left as they were.
    bool WriteString(const QString& section, const QString& key, const QString& value);

    // The same change as WriteString, in memory only; Save() writes it. For
    // callers that change several keys at once and want one write.
    void SetString(const QString& section, const QString& key, const QString& value);

    // Writes the whole file atomically. False when it could not be written;
    // the file on disk is then left as it was.
    bool Save() const;

private:
    struct Line {
        QByteArray text;   // without the line ending
        QByteArray ending; // "\n", "\r\n" or empty for a last line without one
    };
    struct Location {
        int sectionLine = -1; // index of the section header, -1 when missing
        int sectionEnd = -1;  // one past the last line of the section
        int keyLine = -1;     // index of the key's line, -1 when missing
    };

    Location Find(const QString& section, const QString& key) const;
    QByteArray Serialize() const;
    QByteArray NewLineEnding() const;

    QString path_;
    QByteArray bom_;
    bool writable_ = true;
    std::vector<Line> lines_;
    // The file's bytes as last read or written here; none before either.
    mutable std::optional<QByteArray> held_;
};

} // namespace halvorn
