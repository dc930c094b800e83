#pragma once
// A KDE configuration file (kcminputrc, kdeglobals) as text: groups written
// "[Libinput][1133][49291][Name]", lines "Key=Value". Only the keys we change
// are touched; every other line, comment and group stays as it was, so the
// desktop's own settings read the file as before.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace halvorn {

class KConfigText {
public:
    // Reads the file; a missing one is empty. False when the path is not a
    // regular file or cannot be read (it must not then be written over).
    bool Load(const QString& path);
    void SetText(const QByteArray& text);

    std::optional<QString> Value(const QStringList& group, const QString& key) const;
    void SetValue(const QStringList& group, const QString& key, const QString& value);

    QByteArray Text() const;

    // A group name KConfig would have to escape (brackets, line breaks) is
    // not written by this class.
    static bool PlainGroupName(const QString& name);

private:
    static QByteArray Header(const QStringList& group);
    // Index of the group's header line, -1 when absent.
    qsizetype FindGroup(const QStringList& group) const;

    QList<QByteArray> lines_;
};

// The user's KDE configuration folder ($XDG_CONFIG_HOME, else ~/.config).
QString KdeConfigFolder();

} // namespace halvorn
