#pragma once
// What the main window opens modally and waits for: boxes, the colour and
// file dialogs, the assignment and profile windows, its popup menus and web
// addresses. The window asks through this one interface; the program's
// implementation opens the skinned dialogs, and tests give their own.

#include "macro/AssignmentDialogItems.h"
#include "skinhost/DialogResult.h"

#include <QColor>
#include <QPoint>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QAction;
class QMenu;

namespace halvorn {

class FrontProgramSource;
class MainWindow;
class ProfileWindow;
struct ButtonSlot;
struct MainWindowServices;

class MainWindowDialogs {
public:
    virtual ~MainWindowDialogs() = default;

    // A question or notice box: skin description, message, title, second
    // line.
    virtual DialogResult MessageBox(const QString& skin, const QString& message,
                                    const QString& title, const QString& second) = 0;
    // The colour dialog: the colour to start from; nothing when cancelled.
    virtual std::optional<QColor> ColourDialog(const QColor& initial) = 0;
    // The profile file dialogs: the chosen path, empty when cancelled.
    virtual QString ProfileFileDialog(bool save, const QString& folder) = 0;
    // The assignment dialog for a button (its kind, its skin description, the
    // slot to edit); Ok when the user confirmed.
    virtual DialogResult RunAssignmentDialog(AssignmentDialogKind kind, const QString& skin,
                                             ButtonSlot& slot) = 0;
    // Runs a popup menu at a screen point and returns the chosen action; the
    // one place where every popup of the window opens.
    virtual QAction* ExecPopup(QMenu& menu, const QPoint& screenPos) = 0;
    // Opens a web address (only http and https reach the desktop).
    virtual bool OpenAddress(const QString& address) = 0;
    // Whether profiles can be edited (their name and game): without it the
    // tabs offer no Edit and the Edit item does nothing.
    virtual bool HasProfileWindow() const = 0;
    // The profile window on profile 0..4's name and game: true when the user
    // confirmed (name and game then hold the new values).
    virtual bool RunProfileWindow(int profile, QString& name, QString& game) = 0;
};

// The program's dialogs, over the window they belong to. The profile
// window needs the source of the program in front, which game switching
// owns: it exists from SetGameSource on.
class SkinnedMainWindowDialogs final : public MainWindowDialogs {
public:
    SkinnedMainWindowDialogs(MainWindow& window, const MainWindowServices& services);
    ~SkinnedMainWindowDialogs() override;

    SkinnedMainWindowDialogs(const SkinnedMainWindowDialogs&) = delete;
    SkinnedMainWindowDialogs& operator=(const SkinnedMainWindowDialogs&) = delete;

    // Offers the profile window, seeing the program in front through
    // `source` (null where none can: `problem` says why).
    void SetGameSource(FrontProgramSource* source, const QString& problem);
    // Withdraws it again (closing it) before the source goes.
    void WithdrawProfileWindow();

    DialogResult MessageBox(const QString& skin, const QString& message, const QString& title,
                            const QString& second) override;
    std::optional<QColor> ColourDialog(const QColor& initial) override;
    QString ProfileFileDialog(bool save, const QString& folder) override;
    DialogResult RunAssignmentDialog(AssignmentDialogKind kind, const QString& skin,
                                     ButtonSlot& slot) override;
    QAction* ExecPopup(QMenu& menu, const QPoint& screenPos) override;
    bool OpenAddress(const QString& address) override;
    bool HasProfileWindow() const override { return profileWindowOffered_; }
    bool RunProfileWindow(int profile, QString& name, QString& game) override;

private:
    MainWindow& window_;
    QString skinsFolder_;
    std::function<DialogResult(AssignmentDialogKind, const QString&, ButtonSlot&)> assignment_;
    bool profileWindowOffered_ = false;
    FrontProgramSource* source_ = nullptr;
    QString sourceProblem_;
    QPointer<ProfileWindow> profileWindow_;
};

} // namespace halvorn
