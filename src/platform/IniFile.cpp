#include "platform/IniFile.h"

#include "platform/AtomicFileWrite.h"

#include <QFile>
#include <QFileInfo>

#include <utility>

namespace halvorn {

namespace {

const QByteArray kUtf8Bom("\xEF\xBB\xBF");
constexpr qint64 kMaxFileSize = 1 << 20;

// A stray carriage return (a last line without its line feed) counts as a
// blank, so it never ends up inside a value.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

QByteArray TrimBlanks(const QByteArray& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

// A line's role. Only section headers and key lines take part in look-ups;
// everything else is carried along untouched.
enum class LineKind { Other, Section, Key };

struct ParsedLine {
    LineKind kind = LineKind::Other;
    QString name;          // section or key name, trimmed
    qsizetype valueAt = 0; // for a key: index just after '='
};

ParsedLine Parse(const QByteArray& text) {
    ParsedLine parsed;
    const QByteArray trimmed = TrimBlanks(text);
    if (trimmed.isEmpty() || trimmed.startsWith(';') || trimmed.startsWith('#'))
        return parsed;
    if (trimmed.startsWith('[')) {
        const qsizetype close = trimmed.indexOf(']');
        if (close > 0) {
            parsed.kind = LineKind::Section;
            parsed.name = QString::fromUtf8(TrimBlanks(trimmed.mid(1, close - 1)));
        }
        return parsed;
    }
    const qsizetype equals = text.indexOf('=');
    if (equals < 0)
        return parsed;
    const QByteArray name = TrimBlanks(text.left(equals));
    if (name.isEmpty())
        return parsed;
    parsed.kind = LineKind::Key;
    parsed.name = QString::fromUtf8(name);
    parsed.valueAt = equals + 1;
    return parsed;
}

bool SameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString ValueOf(const QByteArray& text, qsizetype valueAt) {
    QByteArray value = TrimBlanks(text.mid(valueAt));
    // A value written in quotes (to keep its outer blanks) is read without them.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    return QString::fromUtf8(value);
}

QByteArray Encode(const QString& text) {
    QString oneLine = text;
    oneLine.replace(QLatin1Char('\r'), QLatin1Char(' '));
    oneLine.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return oneLine.toUtf8();
}

} // namespace

IniFile::IniFile(QString path)
    : path_(std::move(path)) {
    QFile file(path_);
    if (!file.exists())
        return;
    // A FIFO or a device could block the open or never end; only a regular
    // file is read. Save() then refuses to replace what is there.
    if (!QFileInfo(path_).isFile())
        return;
    // A settings file is a few hundred bytes. One that cannot be read, or is
    // implausibly large, is left alone: writing our keys over it would lose
    // whatever it holds.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFileSize) {
        writable_ = false;
        return;
    }
    QByteArray data = file.readAll();
    held_ = data;
    if (data.startsWith(kUtf8Bom)) {
        bom_ = kUtf8Bom;
        data.remove(0, kUtf8Bom.size());
    }
    qsizetype at = 0;
    while (at < data.size()) {
        const qsizetype newline = data.indexOf('\n', at);
        Line line;
        if (newline < 0) {
            line.text = data.mid(at);
            at = data.size();
        } else {
            line.text = data.mid(at, newline - at);
            line.ending = "\n";
            at = newline + 1;
        }
        if (line.text.endsWith('\r') && !line.ending.isEmpty()) {
            line.text.chop(1);
            line.ending = "\r\n";
        }
        lines_.push_back(std::move(line));
    }
}

IniFile::Location IniFile::Find(const QString& section, const QString& key) const {
    Location location;
    const int count = static_cast<int>(lines_.size());
    for (int i = 0; i < count; ++i) {
        const ParsedLine parsed = Parse(lines_[i].text);
        if (location.sectionLine < 0) {
            if (parsed.kind == LineKind::Section && SameName(parsed.name, section))
                location.sectionLine = i;
            continue;
        }
        // Only the first section of that name counts; the next header ends it.
        if (parsed.kind == LineKind::Section) {
            location.sectionEnd = i;
            return location;
        }
        if (parsed.kind == LineKind::Key && location.keyLine < 0 && SameName(parsed.name, key))
            location.keyLine = i;
    }
    if (location.sectionLine >= 0)
        location.sectionEnd = count;
    return location;
}

QString IniFile::ReadString(const QString& section, const QString& key,
                            const QString& fallback) const {
    const Location location = Find(section, key);
    if (location.keyLine < 0)
        return fallback;
    const Line& line = lines_[location.keyLine];
    return ValueOf(line.text, Parse(line.text).valueAt);
}

bool IniFile::HasKey(const QString& section, const QString& key) const {
    return Find(section, key).keyLine >= 0;
}

QByteArray IniFile::NewLineEnding() const {
    // New lines follow the file's own convention.
    for (const Line& line : lines_) {
        if (!line.ending.isEmpty())
            return line.ending;
    }
    return "\n";
}

QByteArray IniFile::Serialize() const {
    QByteArray data = bom_;
    for (const Line& line : lines_)
        data += line.text + line.ending;
    return data;
}

void IniFile::SetString(const QString& section, const QString& key, const QString& value) {
    const QByteArray ending = NewLineEnding();
    const QByteArray encodedValue = Encode(value);
    const Location location = Find(section, key);

    if (location.keyLine >= 0) {
        // Keep the key's spelling and the blanks around '=' as the user wrote them.
        Line& line = lines_[location.keyLine];
        const qsizetype valueAt = Parse(line.text).valueAt;
        qsizetype keep = valueAt;
        while (keep < line.text.size() && IsBlank(line.text[keep]))
            ++keep;
        line.text = line.text.left(keep) + encodedValue;
    } else {
        const Line added{Encode(key) + '=' + encodedValue, ending};
        if (location.sectionLine >= 0) {
            // After the section's last non-blank line, so blank lines that
            // separate it from the next section stay where they are.
            int insertAt = location.sectionEnd;
            while (insertAt - 1 > location.sectionLine &&
                   TrimBlanks(lines_[insertAt - 1].text).isEmpty())
                --insertAt;
            if (lines_[insertAt - 1].ending.isEmpty())
                lines_[insertAt - 1].ending = ending;
            lines_.insert(lines_.begin() + insertAt, added);
        } else {
            if (!lines_.empty()) {
                if (lines_.back().ending.isEmpty())
                    lines_.back().ending = ending;
                if (!TrimBlanks(lines_.back().text).isEmpty())
                    lines_.push_back(Line{{}, ending});
            }
            lines_.push_back(Line{'[' + Encode(section) + ']', ending});
            lines_.push_back(added);
        }
    }
}

bool IniFile::Save() const {
    if (!writable_)
        return false;
    // Apply saves the same keys every time: what was read and left as it
    // was is not read again to be compared, nor written.
    const QByteArray data = Serialize();
    if (held_ && *held_ == data)
        return true;
    if (!WriteFileAtomically(path_, data, nullptr))
        return false;
    held_ = data;
    return true;
}

bool IniFile::WriteString(const QString& section, const QString& key, const QString& value) {
    const std::vector<Line> before = lines_;
    SetString(section, key, value);
    const bool written = Save();
    if (!written)
        lines_ = before;
    return written;
}

} // namespace halvorn
