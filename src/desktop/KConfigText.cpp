#include "desktop/KConfigText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace halvorn {

namespace {

// A configuration file is a few kilobytes; anything far larger is not one.
constexpr qint64 kMaxConfigFile = 4 * 1024 * 1024;

QByteArray KeyOf(const QByteArray& line) {
    const qsizetype eq = line.indexOf('=');
    if (eq <= 0)
        return {};
    return line.left(eq).trimmed();
}

} // namespace

bool KConfigText::Load(const QString& path) {
    lines_.clear();
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return true;
    // A FIFO or a device could block the read, and would be lost on a write.
    if (!info.isFile())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxConfigFile)
        return false;
    SetText(file.readAll());
    return true;
}

void KConfigText::SetText(const QByteArray& text) {
    lines_ = text.split('\n');
    // split() gives an empty last element for the final line break.
    if (!lines_.isEmpty() && lines_.last().isEmpty())
        lines_.removeLast();
}

QByteArray KConfigText::Header(const QStringList& group) {
    QByteArray header;
    for (const QString& part : group)
        header += '[' + part.toUtf8() + ']';
    return header;
}

bool KConfigText::PlainGroupName(const QString& name) {
    for (const QChar c : name) {
        if (c == u'[' || c == u']' || c.unicode() < 0x20)
            return false;
    }
    return true;
}

qsizetype KConfigText::FindGroup(const QStringList& group) const {
    const QByteArray header = Header(group);
    for (qsizetype i = 0; i < lines_.size(); ++i) {
        if (lines_[i].trimmed() == header)
            return i;
    }
    return -1;
}

std::optional<QString> KConfigText::Value(const QStringList& group, const QString& key) const {
    const qsizetype start = FindGroup(group);
    if (start < 0)
        return std::nullopt;
    const QByteArray wanted = key.toUtf8();
    for (qsizetype i = start + 1; i < lines_.size(); ++i) {
        const QByteArray line = lines_[i].trimmed();
        if (line.startsWith('['))
            break;
        if (KeyOf(line) == wanted)
            return QString::fromUtf8(line.mid(line.indexOf('=') + 1).trimmed());
    }
    return std::nullopt;
}

void KConfigText::SetValue(const QStringList& group, const QString& key, const QString& value) {
    const QByteArray entry = key.toUtf8() + '=' + value.toUtf8();
    qsizetype start = FindGroup(group);
    if (start < 0) {
        if (!lines_.isEmpty() && !lines_.last().trimmed().isEmpty())
            lines_.append(QByteArray());
        lines_.append(Header(group));
        lines_.append(entry);
        return;
    }
    const QByteArray wanted = key.toUtf8();
    qsizetype lastEntry = start;
    for (qsizetype i = start + 1; i < lines_.size(); ++i) {
        const QByteArray line = lines_[i].trimmed();
        if (line.startsWith('['))
            break;
        if (KeyOf(line) == wanted) {
            lines_[i] = entry;
            return;
        }
        if (!line.isEmpty())
            lastEntry = i;
    }
    lines_.insert(lastEntry + 1, entry);
}

QByteArray KConfigText::Text() const {
    QByteArray text;
    for (const QByteArray& line : lines_)
        text += line + '\n';
    return text;
}

QString KdeConfigFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

} // namespace halvorn
