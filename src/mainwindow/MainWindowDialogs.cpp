/*
 * Carries out the window's modal requests: boxes through ShowMessageBox on the window, Qt's colour
 * and file dialogs, the assignment dialog through a runner made once in the constructor, popups
 * through PopupMenu, and web addresses through ShellOpenUrl. The profile window is offered only
 * between SetGameSource and WithdrawProfileWindow. It is built on the first RunProfileWindow and
 * kept for later ones. The assignment runner asks its boxes and menus back through the window, so
 * dialogs given later by SetDialogs serve it as well.
 */
#include "mainwindow/MainWindowDialogs.h"

#include "mainwindow/MainWindow.h"
#include "mainwindow/ProfileWindow.h"

#include "desktop/ShellOpen.h"
#include "dialogs/MenuSkin.h"
#include "dialogs/SkinnedMessageBox.h"
#include "macro/AssignmentDialog.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>

namespace halvorn {

SkinnedMainWindowDialogs::SkinnedMainWindowDialogs(MainWindow& window,
                                                   const MainWindowServices& services)
    : window_(window)
    , skinsFolder_(services.skinsFolder) {
    // The four dialog entries of the function menu open the assignment
    // dialog, placed over the window and asking through the window's boxes.
    AssignmentDialogServices dialogServices;
    dialogServices.skinsFolder = services.skinsFolder;
    dialogServices.homeFolder = services.homeFolder;
    dialogServices.mainWindow = &window;
    // The window is captured by reference and Dialogs() is read on each call, not now, so a box
    // the assignment dialog asks for goes to whatever dialogs the window holds at that moment.
    dialogServices.MessageBox = [&window](const QString& skin, const QString& message,
                                          const QString& title, const QString& second) {
        return window.Dialogs().MessageBox(skin, message, title, second);
    };
    // The dialog's macro-name menu opens below its item as the page's menus
    // do: as wide as the item, skinned or plain.
    dialogServices.ExecPopup = [&window](QMenu& menu, const QPoint& screenPos, int itemWidth) {
        return window.PopupAtPoint(menu, screenPos, itemWidth);
    };
    assignment_ = MakeAssignmentDialogRunner(std::move(dialogServices));
}

// Withdrawing here deletes any profile window before the members it was built from go away.
SkinnedMainWindowDialogs::~SkinnedMainWindowDialogs() {
    WithdrawProfileWindow();
}

void SkinnedMainWindowDialogs::SetGameSource(FrontProgramSource* source, const QString& problem) {
    // Withdrawing first deletes a profile window built over the previous source, so the next
    // RunProfileWindow builds a new one that sees `source` and `problem`.
    WithdrawProfileWindow();
    source_ = source;
    sourceProblem_ = problem;
    profileWindowOffered_ = true;
}

void SkinnedMainWindowDialogs::WithdrawProfileWindow() {
    profileWindowOffered_ = false;
    // The QPointer reads null once the widget is gone, and deleting null does nothing, so this
    // holds whether or not a profile window was ever built.
    delete profileWindow_.data();
    source_ = nullptr;
    sourceProblem_.clear();
}

DialogResult SkinnedMainWindowDialogs::MessageBox(const QString& skin, const QString& message,
                                                  const QString& title, const QString& second) {
    return ShowMessageBox(skin, message, title, second, &window_);
}

std::optional<QColor> SkinnedMainWindowDialogs::ColourDialog(const QColor& initial) {
    // Qt returns an invalid colour when the dialog is cancelled, which becomes nullopt here.
    const QColor colour = QColorDialog::getColor(initial, &window_);
    if (!colour.isValid())
        return std::nullopt;
    return colour;
}

QString SkinnedMainWindowDialogs::ProfileFileDialog(bool save, const QString& folder) {
    const QString filter = QStringLiteral("Gaming Mouse Profile (*.pro)");
    QFileDialog dialog(&window_, QString(), folder, filter);
    // The suffix is added only when the typed name has none, so a save chosen as "mine" is written
    // as "mine.pro".
    dialog.setDefaultSuffix(QStringLiteral("pro"));
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

DialogResult SkinnedMainWindowDialogs::RunAssignmentDialog(AssignmentDialogKind kind,
                                                           const QString& skin, ButtonSlot& slot) {
    return assignment_(kind, skin, slot);
}

QAction* SkinnedMainWindowDialogs::ExecPopup(QMenu& menu, const QPoint& screenPos) {
    // A modal dialog's menu (its macro names) stands on the dialog, the
    // window's own menus on the window.
    return PopupMenu(menu, screenPos, QApplication::activeModalWidget() ? nullptr : &window_);
}

bool SkinnedMainWindowDialogs::OpenAddress(const QString& address) {
    return ShellOpenUrl(address);
}

// Without an offered profile window nothing opens and false comes back, as for a cancel. Otherwise
// one ProfileWindow is reused across calls; the source and problem it sees are the ones current
// when it was built.
bool SkinnedMainWindowDialogs::RunProfileWindow(int profile, QString& name, QString& game) {
    if (!profileWindowOffered_)
        return false;
    if (!profileWindow_) {
        ProfileWindowServices services;
        services.skinsFolder = skinsFolder_;
        services.mainWindow = &window_;
        services.MessageBox = [this](const QString& skin, const QString& message,
                                     const QString& title, const QString& second) {
            return MessageBox(skin, message, title, second);
        };
        services.source = source_;
        services.sourceProblem = sourceProblem_;
        // It is parented on the window, so it goes when the window goes, and profileWindow_ then
        // reads null.
        profileWindow_ = new ProfileWindow(services, &window_);
    }
    return profileWindow_->Run(profile, name, game);
}

} // namespace halvorn
