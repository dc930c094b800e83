// The commands that act on whole profiles: the profile tabs, Load and Save,
// Reset and Reset All, Apply and OK.

#include "dialogs/MessageBoxItems.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowDialogs.h"
#include "mainwindow/MainWindowItems.h"

#include "apply/MouseSession.h"
#include "profiles/ProfileFiles.h"
#include "profiles/ProfileStore.h"
#include "settings/Languages.h"
#include "skin/Skin.h"

#include <QApplication>
#include <QDir>
#include <QPointer>

namespace halvorn {

void MainWindow::SelectProfile(int index) {
    if (!mainSkin_ || index < 0 || index >= ProfileCount)
        return;
    if (!mainSkin_->IsChecked(items::ProfileTabs[index]))
        mainSkin_->SetChecked(items::ProfileTabs[index], true);
    // Choosing a tab changes neither the current profile nor the mouse; only
    // Apply does.
    SetShownProfile(*store_, index);
    RefreshPages();
}

void MainWindow::Apply() {
    if (uiLocked_)
        return; // an upload is running; its own Apply will finish it
    // In turn with the handed-over commands and game switching; at once when
    // nothing else runs.
    // What the window holds now is applied, also when the request has to
    // wait (OK closes the window meanwhile).
    MouseSession* session = session_;
    QPointer<MainWindow> self(this);
    session_->Submit([session, self, edits = session_->WorkingCopyEdits()] {
        if (self)
            self->applyRequested_ = true;
        session->ApplyEdits(edits);
    });
}

void MainWindow::AskAboutOutsideChange(int index) {
    // A hidden window holds no edits the user still sees: the file wins.
    if (isVisible()) {
        const DialogResult answer = dialogs_->MessageBox(
            items::QuestionSkin,
            QStringLiteral("Another program changed the file of profile %1 while this window "
                           "holds changes to it that are not saved.")
                .arg(index + 1),
            QStringLiteral("Profile %1 changed").arg(index + 1),
            QStringLiteral("OK takes the file's version; Cancel keeps yours (Apply saves them "
                           "over the file)."));
        ReleaseSkins();
        if (answer != DialogResult::Ok)
            return;
    }
    session_->DropEdits(index);
    SelectProfile(store_->ShownProfile());
}

void MainWindow::LoadProfileCommand() {
    const QString path = dialogs_->ProfileFileDialog(false, ProfilesFolder());
    // A file that is not a valid profile changes nothing, so the pages stay.
    if (!path.isEmpty() && LoadProfileFrom(*store_, path))
        RefreshPages();
    ReleaseSkins();
}

void MainWindow::SaveProfileCommand() {
    const QString path = dialogs_->ProfileFileDialog(true, ProfilesFolder());
    if (!path.isEmpty())
        SaveProfileAs(*store_, path);
    ReleaseSkins();
}

void MainWindow::ResetCommand(bool all) {
    const DialogResult answer = dialogs_->MessageBox(
        items::QuestionSkin, LanguageText(all ? Lang::ResetAllQuestion : Lang::ResetQuestion),
        LanguageText(all ? Lang::ResetAllTitle : Lang::ResetTitle),
        LanguageText(Lang::SaveBeforeReset));
    ReleaseSkins();
    if (answer != DialogResult::Ok)
        return;
    FactoryReset(*store_, all ? -1 : store_->ShownProfile());
    RefreshPages();
    Apply();
}

void MainWindow::LockUserInterface(bool locked) {
    uiLocked_ = locked;
    Q_EMIT UiLockChanged(locked);
    if (locked)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
    // The skins' host widgets stop taking the pointer while disabled, so no
    // command can start while the mouse is being written.
    for (QWidget* host : {imageConfig_, imageButtonPage_, imageDpiPage_})
        if (host)
            host->setEnabled(!locked);
    ReleaseSkins();
}

} // namespace halvorn
