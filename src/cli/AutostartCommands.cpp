// autostart: whether the desktop starts the program (hidden, in the tray) at
// login. The package installs the entry for every user in
// /etc/xdg/autostart; a user turns it off with an entry of the same name in
// their own autostart folder that says Hidden=true, which every desktop
// following the XDG autostart rules honours.
#include "cli/Commands.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>

namespace halvorn {

namespace {

const QLatin1String kEntryName("halvorn-mouse.desktop");

QString UserAutostartFolder() {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return QDir::cleanPath(base) + QStringLiteral("/autostart/");
}

QStringList SystemAutostartFolders() {
    QString dirs = qEnvironmentVariable("XDG_CONFIG_DIRS");
    if (dirs.isEmpty())
        dirs = QStringLiteral("/etc/xdg");
    QStringList folders;
    for (const QString& dir : dirs.split(u':', Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(dir))
            folders << QDir::cleanPath(dir) + QStringLiteral("/autostart/");
    return folders;
}

// Whether an entry would be started: present, not Hidden, not switched off
// the GNOME way.
bool EntryStarts(const QString& path) {
    const QSettings entry(path, QSettings::IniFormat);
    const auto flag = [&](const char* key, const char* fallback) {
        return entry
            .value(QStringLiteral("Desktop Entry/") + QLatin1String(key), QLatin1String(fallback))
            .toString()
            .trimmed();
    };
    return flag("Hidden", "false") != u"true" &&
           flag("X-GNOME-Autostart-enabled", "true") != u"false";
}

struct AutostartState {
    QString userEntry;   // the user's own entry, when there is one
    QString systemEntry; // the first system-wide entry, when there is one
    bool on = false;
};

AutostartState CurrentState() {
    AutostartState state;
    const QString user = UserAutostartFolder() + kEntryName;
    if (QFileInfo::exists(user))
        state.userEntry = user;
    for (const QString& folder : SystemAutostartFolders()) {
        if (QFileInfo::exists(folder + kEntryName)) {
            state.systemEntry = folder + kEntryName;
            break;
        }
    }
    const QString deciding = state.userEntry.isEmpty() ? state.systemEntry : state.userEntry;
    state.on = !deciding.isEmpty() && EntryStarts(deciding);
    return state;
}

QByteArray UserEntry(bool hidden) {
    QByteArray text = "[Desktop Entry]\n"
                      "Type=Application\n"
                      "Name=Halvorn Wireless Gaming Mouse\n"
                      "Exec=halvorn-mouse Hide\n"
                      "Icon=halvorn-mouse\n"
                      "NoDisplay=true\n";
    text += hidden ? "Hidden=true\nX-GNOME-Autostart-enabled=false\n"
                   : "X-GNOME-Autostart-enabled=true\n";
    return text;
}

int WriteUserEntry(CliContext& context, const QString& path, bool hidden) {
    const QFileInfo info(path);
    if (info.exists() && (info.isSymLink() || !info.isFile()))
        return CliFail(context, QStringLiteral("%1 is not a regular file; left alone").arg(path));
    if (!QDir().mkpath(info.path()))
        return CliFail(context, QStringLiteral("cannot create %1").arg(info.path()));
    QSaveFile file(path);
    const QByteArray text = UserEntry(hidden);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        return CliFail(context,
                       QStringLiteral("%1 cannot be written: %2").arg(path, file.errorString()));
    return CliOk;
}

int RunAutostart(CliContext& context, const QStringList& args);

const CliCommand autostartCommand{
    "autostart", "autostart [on|off]",
    "whether the desktop starts the program hidden in the tray at login; on or off changes it",
    "autostart off", RunAutostart};

int RunAutostart(CliContext& context, const QStringList& args) {
    const QString user = UserAutostartFolder() + kEntryName;
    AutostartState state = CurrentState();
    if (args.size() > 1 || (args.size() == 1 && args[0] != u"on" && args[0] != u"off"))
        return CliUsageError(context, autostartCommand);
    if (args.size() == 1 && args[0] == u"off" && state.on) {
        if (const int status = WriteUserEntry(context, user, true); status != CliOk)
            return status;
    } else if (args.size() == 1 && args[0] == u"on" && !state.on) {
        const QFileInfo info(user);
        if (info.exists() && (info.isSymLink() || !info.isFile()))
            return CliFail(context,
                           QStringLiteral("%1 is not a regular file; left alone").arg(user));
        // Without the system-wide entry (a program not installed from the
        // package) the user's own entry starts it; otherwise removing the
        // user's entry lets the system-wide one count again.
        if (state.systemEntry.isEmpty() || !EntryStarts(state.systemEntry)) {
            if (const int status = WriteUserEntry(context, user, false); status != CliOk)
                return status;
        } else if (info.exists() && !QFile::remove(user)) {
            return CliFail(context, QStringLiteral("%1 cannot be removed").arg(user));
        }
    }
    state = CurrentState();
    context.out << "Autostart: " << (state.on ? "on" : "off") << '\n';
    const QString deciding = state.userEntry.isEmpty() ? state.systemEntry : state.userEntry;
    context.out << "Entry:     " << (deciding.isEmpty() ? QStringLiteral("none") : deciding)
                << '\n';
    return CliOk;
}

const CliRegistration registerAutostart{autostartCommand};

} // namespace

} // namespace halvorn
