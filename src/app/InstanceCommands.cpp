/*
 * Runs the commands that another invocation of the program hands to the running one, against the
 * window's in-memory profile store. RunInstanceCommand first checks the word count, that the home
 * folder matches ours, and that the window is not busy uploading. It then branches on the verb:
 * select shows a profile and uploads it, and apply can first load a file into a profile, then
 * shows and uploads it. The edit, game and name verbs change one profile record and write its
 * file. Any verb that would overwrite a profile is refused while the window holds unsaved changes
 * to it, found by comparing the file with memory.
 */
#include "app/InstanceCommands.h"

#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowDevice.h"
#include "profiles/MacroTable.h"
#include "profiles/ProfileEdit.h"
#include "profiles/ProfileFiles.h"
#include "profiles/ProfileIdentity.h"
#include "profiles/ProfileStore.h"
#include "settings/Languages.h"

#include <QDir>

namespace halvorn {

namespace {

// Status defaults to 1, refused or failed; callers pass 2 when the command itself is malformed.
InstanceCommandAnswer Refuse(const QString& text, int status = 1) {
    return {status, text};
}

// Whether profile `index` holds changes the window has not saved: what it
// keeps in memory differs from its file (the checksum aside).
bool HasUnsavedChanges(const ProfileStore& store, const QString& home, int index) {
    const ProfileFileContent content = ReadProfileFile(ProfileFilePath(home, index));
    // A file that yields no record counts as changed, so commands that would overwrite that
    // profile refuse.
    if (!content.record)
        return true;
    ProfileRecord stored = *content.record;
    ProfileRecord shown = store.Profile(index);
    // Both copies get their checksum recomputed, so only a difference in the checksum field itself
    // never makes them unequal.
    stored.UpdateChecksum();
    shown.UpdateChecksum();
    return stored != shown;
}

int ProfileNumber(const QString& word) {
    bool ok = false;
    const int n = word.toInt(&ok);
    // Gives the 1-based number, or 0 for anything else; e.g. "3" gives 3, while "0", "x" or a
    // value above ProfileCount give 0, which every caller treats as invalid.
    return ok && n >= 1 && n <= ProfileCount ? n : 0;
}

void Show(MainWindow& window, int index) {
    // With the window's skins released (hidden), the tab follows the store
    // when it is shown again.
    if (window.MainSkin())
        window.SelectProfile(index);
    else
        SetShownProfile(window.Profiles(), index);
}

// Reports the shown profile 1-based: shown index 2 is "profile 3".
InstanceCommandAnswer Upload(MainWindow& window) {
    const int number = window.Profiles().ShownProfile() + 1;
    switch (window.Device().ApplyProfile()) {
    case ApplyResult::Sent:
    // A deferred upload counts as success too (status 0), like one sent at once.
    case ApplyResult::Deferred:
        return {0, QStringLiteral("applied profile %1 (by the running halvorn-mouse)").arg(number)};
    case ApplyResult::NoClick:
        return Refuse(QStringLiteral("profile %1 has no button with Click: not applied (the mouse "
                                     "would be left without a click)")
                          .arg(number));
    case ApplyResult::Failed:
        break;
    }
    // The reason tells an attached receiver that did not answer apart from no receiver at all.
    return Refuse(QStringLiteral("the running halvorn-mouse could not upload profile %1: %2")
                      .arg(number)
                      .arg(window.Device().Attached() ? QStringLiteral("the mouse did not answer")
                                                      : QStringLiteral("no receiver")));
}

QString UnsavedMessage(int number) {
    return QStringLiteral("the window of halvorn-mouse has unsaved changes to profile %1; "
                          "Apply or Cancel them there first (nothing was changed)")
        .arg(number);
}

} // namespace

InstanceCommandAnswer RunInstanceCommand(MainWindow& window, const QString& home,
                                         const QStringList& words) {
    // Every verb needs at least the verb, the home folder and a profile word; fewer is not
    // understood (status 2).
    if (words.size() < 3)
        return Refuse(QStringLiteral("incomplete command"), 2);
    const QString& verb = words[0];
    // Both paths are cleaned first, so "/h/" and "/h/./" match "/h".
    if (QDir::cleanPath(words[1]) != QDir::cleanPath(home))
        return Refuse(QStringLiteral("halvorn-mouse runs with the home folder %1, not %2; "
                                     "use --home %1, or end it first (halvorn-mouse Destroy)")
                          .arg(QDir::cleanPath(home), QDir::cleanPath(words[1])));
    ProfileStore& store = window.Profiles();
    // Checked before any verb, so no command changes profiles while an upload is in progress.
    if (window.UiLocked())
        return Refuse(QStringLiteral("halvorn-mouse is uploading a profile; try again"));

    if (verb == u"select") {
        const int n = ProfileNumber(words[2]);
        if (n == 0 || words.size() != 3)
            return Refuse(QStringLiteral("profile number must be 1..5"), 2);
        // As its tab and Apply: changes of other profiles kept in the window
        // are saved with it, as the window's own Apply saves them.
        Show(window, n - 1);
        return Upload(window);
    }
    if (verb == u"apply" && words.size() == 4) {
        // An empty profile word means the store's current profile, made 1-based; an apply with
        // other than four words falls through to the unknown-command answer.
        const int n = words[2].isEmpty() ? store.CurrentProfile() + 1 : ProfileNumber(words[2]);
        if (n == 0)
            return Refuse(QStringLiteral("profile number must be 1..5"), 2);
        const QString& file = words[3];
        // An empty file word uploads the profile as held in memory, so only a load needs the
        // unsaved check.
        if (!file.isEmpty() && HasUnsavedChanges(store, home, n - 1))
            return Refuse(UnsavedMessage(n));
        if (!file.isEmpty()) {
            const int shown = store.ShownProfile();
            // The shown index is pointed at the target only for the load, and put back before the
            // result is checked, so a failed load leaves the selection as it was.
            SetShownProfile(store, n - 1);
            const bool loaded = LoadProfileFrom(store, file);
            SetShownProfile(store, shown);
            if (!loaded)
                return Refuse(QStringLiteral("%1 is not a valid profile file").arg(file));
        }
        Show(window, n - 1);
        // After Show, so the pages display what was just loaded.
        window.RefreshPages();
        return Upload(window);
    }
    if (verb == u"edit") {
        const int n = ProfileNumber(words[2]);
        // Needs at least one setting after the profile word.
        if (n == 0 || words.size() < 4)
            return Refuse(QStringLiteral("edit needs a profile 1..5 and settings"), 2);
        if (HasUnsavedChanges(store, home, n - 1))
            return Refuse(UnsavedMessage(n));
        // Works on a copy: a failing setting leaves the store untouched, and the record is stored
        // only once EditProfile returns no error.
        ProfileRecord record = store.Profile(n - 1);
        MacroFileContent macros;
        bool macrosRead = false;
        const QString error = EditProfile(
            record, words.mid(3),
            [&](QString& macroError) -> const MacroTable* {
                // The macro file is read at most once per command, and only when a setting asks
                // for the table; an invalid file yields null with macroError set.
                if (!macrosRead) {
                    macros = ReadMacroFile(MacroFilePath(home));
                    macrosRead = true;
                }
                if (macros.status == MacroFileStatus::Valid)
                    return &macros.table;
                macroError = QStringLiteral("%1 cannot be used").arg(MacroFilePath(home));
                return nullptr;
            },
            EnglishText);
        if (!error.isEmpty())
            return Refuse(error);
        // The store already holds the new record when the write below fails.
        store.Profile(n - 1) = record;
        if (!SaveProfiles(store, home, n - 1))
            return Refuse(
                QStringLiteral("%1: cannot be written").arg(ProfileFilePath(home, n - 1)));
        if (store.ShownProfile() == n - 1)
            window.RefreshPages();
        return {0, QString()};
    }
    if ((verb == u"game" || verb == u"name") && words.size() == 4) {
        // The command line has checked the value; the name is checked again
        // because it is stored as given.
        const int n = ProfileNumber(words[2]);
        if (n == 0)
            return Refuse(QStringLiteral("profile number must be 1..5"), 2);
        if (HasUnsavedChanges(store, home, n - 1))
            return Refuse(UnsavedMessage(n));
        // Unlike edit, this changes the stored record in place; each check returns before its
        // setter runs.
        ProfileRecord& record = store.Profile(n - 1);
        if (verb == u"name") {
            if (const QString problem = ProfileNameProblem(words[3]); !problem.isEmpty())
                return Refuse(problem);
            record.SetName(words[3]);
        } else {
            // Length is counted in UTF-16 units, as QString::size gives it; an empty path passes.
            if (std::size_t(words[3].size()) > ProfileRecord::GamePathMaxUnits)
                return Refuse(QStringLiteral("the game program's path is too long"));
            record.SetGamePath(words[3]);
        }
        if (!SaveProfiles(store, home, n - 1))
            return Refuse(
                QStringLiteral("%1: cannot be written").arg(ProfileFilePath(home, n - 1)));
        if (store.ShownProfile() == n - 1)
            window.RefreshPages();
        return {0, QString()};
    }
    // Any other verb, or apply, game or name with the wrong word count, ends here with status 2.
    return Refuse(QStringLiteral("unknown command %1").arg(verb), 2);
}

} // namespace halvorn
