/*
 * Carries out the commands another start sends to the running instance, given as words: a verb,
 * the home folder, a profile number and more. RunInstanceCommand first checks the home against the
 * session's, then dispatches on the verb. Each answer is a status and a text: 0 on success, 1 for
 * a refusal, 2 for bad usage. Stored changes are written by Save, which then tells the session the
 * profiles changed. select and apply end in Upload, which sends the shown profile to the mouse.
 * Commands that replace a profile are refused while the window holds unsaved changes to it.
 */
#include "apply/InstanceCommands.h"

#include "apply/MouseSession.h"
#include "profiles/MacroTable.h"
#include "profiles/ProfileEdit.h"
#include "profiles/ProfileFiles.h"
#include "profiles/ProfileIdentity.h"
#include "profiles/ProfileStore.h"
#include "settings/Languages.h"

#include <QDir>
#include <QFileInfo>

namespace halvorn {

namespace {

InstanceCommandAnswer Refuse(const QString& text, int status = 1) {
    return {status, text};
}

// Gives the number for a word from 1 to ProfileCount, and 0 for anything else, so callers test one
// value: "3" gives 3, while "0", "x" or a number above ProfileCount give 0.
int ProfileNumber(const QString& word) {
    bool ok = false;
    const int n = word.toInt(&ok);
    return ok && n >= 1 && n <= ProfileCount ? n : 0;
}

void Show(MouseSession& session, int index) {
    session.ShowProfile(index);
}

InstanceCommandAnswer Upload(MouseSession& session) {
    // Taken from the shown profile, which callers set with Show first; it is 1-based for the
    // messages.
    const int number = session.Profiles().ShownProfile() + 1;
    const ApplyResult result = session.Applier().ApplyProfile();
    // A deferred apply has no report of its own, so no unsaved-file text is read from it.
    const QString unsaved = result == ApplyResult::Deferred
                                ? QString()
                                : UnsavedFileText(session.Applier().LastReport());
    switch (result) {
    case ApplyResult::Sent:
    case ApplyResult::Deferred:
        // A profile that reached the mouse but whose file could not be written is still answered
        // with status 1.
        if (!unsaved.isEmpty())
            return Refuse(QStringLiteral("profile %1 was written into the mouse (by the running "
                                         "halvorn-mouse), but %2")
                              .arg(number)
                              .arg(unsaved));
        return {0, QStringLiteral("applied profile %1 (by the running halvorn-mouse)").arg(number)};
    case ApplyResult::NoClick:
        return Refuse(QStringLiteral("profile %1 has no button with Click: not applied (the mouse "
                                     "would be left without a click)")
                          .arg(number));
    case ApplyResult::Failed:
        break;
    }
    // Only Failed falls through to here; the session's Attached tells a missing receiver from a
    // mouse that did not answer.
    QString text = QStringLiteral("the running halvorn-mouse could not upload profile %1: %2")
                       .arg(number)
                       .arg(session.Attached() ? QStringLiteral("the mouse did not answer")
                                               : QStringLiteral("no receiver"));
    if (!unsaved.isEmpty())
        text += QStringLiteral("; ") + unsaved;
    return Refuse(text);
}

QString UnsavedMessage(int number) {
    return QStringLiteral("the window of halvorn-mouse has unsaved changes to profile %1; "
                          "Apply or Cancel them there first (nothing was changed)")
        .arg(number);
}

InstanceCommandAnswer Save(MouseSession& session, int index) {
    QString error;
    // index is 0-based, one less than the profile number.
    if (!SaveProfiles(session.Profiles(), session.Home(), index, &error))
        return Refuse(QStringLiteral("%1: cannot be written").arg(error));
    session.NotifyProfilesChanged();
    return {0, QString()};
}

InstanceCommandAnswer Edit(MouseSession& session, int n, const QStringList& settings) {
    ProfileStore& store = session.Profiles();
    ProfileRecord record = store.Profile(n - 1);
    MacroFileContent macros;
    // The macro file is read at most once per edit, and only when EditProfile asks for the table.
    bool macrosRead = false;
    const QString home = session.Home();
    const QString error = EditProfile(
        record, settings,
        [&](QString& macroError) -> const MacroTable* {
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
    // The edited copy replaces the stored profile only after EditProfile gave no error, so a
    // refused edit leaves the store as it was.
    store.Profile(n - 1) = record;
    return Save(session, n - 1);
}

} // namespace

InstanceCommandAnswer RunInstanceCommand(MouseSession& session, const QStringList& words) {
    // Every command needs at least a verb, a home and one more word.
    if (words.size() < 3)
        return Refuse(QStringLiteral("incomplete command"), 2);
    const QString& verb = words[0];
    if (!session.IsHome(words[1])) {
        const QString ours = QDir::cleanPath(session.Home());
        // edit-file gets a short text with the NotOurHome status; every other verb gets status 1
        // and a text that names both homes and how to go on.
        if (verb == u"edit-file")
            return Refuse(
                QStringLiteral("not the home of the running halvorn-mouse (%1)").arg(ours),
                NotOurHome);
        return Refuse(QStringLiteral("halvorn-mouse runs with the home folder %1, not %2; "
                                     "use --home %1, or end it first (halvorn-mouse Destroy)")
                          .arg(ours, QDir::cleanPath(words[1])));
    }
    ProfileStore& store = session.Profiles();

    if (verb == u"select") {
        const int n = ProfileNumber(words[2]);
        if (n == 0 || words.size() != 3)
            return Refuse(QStringLiteral("profile number must be 1..5"), 2);
        // As its tab and Apply: changes of other profiles kept in the window
        // are saved with it, as the window's own Apply saves them.
        session.TakeEdits(session.WorkingCopyEdits());
        Show(session, n - 1);
        return Upload(session);
    }
    if (verb == u"apply" && words.size() == 4) {
        // An empty profile word means the current profile: with profile 2 current, it applies
        // profile 2.
        const int n = words[2].isEmpty() ? store.CurrentProfile() + 1 : ProfileNumber(words[2]);
        if (n == 0)
            return Refuse(QStringLiteral("profile number must be 1..5"), 2);
        const QString& file = words[3];
        if (!file.isEmpty() && !QFileInfo(file).isAbsolute())
            return Refuse(QStringLiteral("the profile file must be given by its absolute path"), 2);
        // Loading a file would replace the profile, so unsaved edits to it refuse the command;
        // without a file, the window's edits are taken instead.
        if (!file.isEmpty() && session.HoldsUnsavedChanges(n - 1))
            return Refuse(UnsavedMessage(n));
        session.TakeEdits(session.WorkingCopyEdits());
        if (!file.isEmpty()) {
            // The load goes into the shown profile, so it is pointed at n-1 for the load and set
            // back afterwards, even when loading fails.
            const int shown = store.ShownProfile();
            SetShownProfile(store, n - 1);
            const bool loaded = LoadProfileFrom(store, file);
            SetShownProfile(store, shown);
            if (!loaded)
                return Refuse(QStringLiteral("%1 is not a valid profile file").arg(file));
        }
        Show(session, n - 1);
        return Upload(session);
    }
    if (verb == u"edit" || verb == u"edit-file") {
        const int n = ProfileNumber(words[2]);
        if (n == 0 || words.size() < 4)
            return Refuse(QStringLiteral("edit needs a profile 1..5 and settings"), 2);
        if (session.HoldsUnsavedChanges(n - 1))
            return Refuse(UnsavedMessage(n));
        // Every word after the profile number is passed on as a setting.
        return Edit(session, n, words.mid(3));
    }
    if ((verb == u"game" || verb == u"name") && words.size() == 4) {
        const int n = ProfileNumber(words[2]);
        if (n == 0)
            return Refuse(QStringLiteral("profile number must be 1..5"), 2);
        // Checked as the command line and the profile window check them: any
        // program of the user may write to the channel.
        QString value = words[3];
        if (verb == u"name") {
            if (const QString problem = ProfileNameProblem(value); !problem.isEmpty())
                return Refuse(problem + QStringLiteral("; nothing was stored"));
        } else if (!value.isEmpty()) {
            // GameProgramProblem fills stored with the form of the path to keep; an empty value
            // skips the check and clears the game path.
            QString stored;
            if (const QString problem = GameProgramProblem(value, &stored); !problem.isEmpty())
                return Refuse(problem + QStringLiteral("; nothing was stored"));
            value = stored;
        }
        if (session.HoldsUnsavedChanges(n - 1))
            return Refuse(UnsavedMessage(n));
        // Changed in place by reference, only after every check has passed.
        ProfileRecord& record = store.Profile(n - 1);
        if (verb == u"name")
            record.SetName(value);
        else
            record.SetGamePath(value);
        return Save(session, n - 1);
    }
    // Also reached by apply, game or name given with the wrong number of words.
    return Refuse(QStringLiteral("unknown command %1").arg(verb), 2);
}

} // namespace halvorn
