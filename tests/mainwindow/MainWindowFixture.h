#pragma once
// A main window built from the default skin in a temporary home folder, with
// the simulated receiver attached and every modal helper replaced by a
// recorder, so that a test can click skin items and see what the window did.

#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowDialogs.h"

#include "profiles/ProfileStore.h"
#include "settings/Settings.h"
#include "sim/SimHidController.h"
#include "skin/Skin.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace halvorn::test {

struct MessageCall {
    QString skin;
    QString message;
    QString title;
    QString second;
};

class MainWindowTest;

// The window's dialogs as the tests answer them: each records what it was
// asked in the fixture. The assignment dialog is the window's real one
// until a test gives its own (null: there is none, Cancel); the profile
// window exists only when a test gives one.
class RecordingDialogs final : public MainWindowDialogs {
public:
    explicit RecordingDialogs(MainWindowTest& test)
        : test_(test) {}

    DialogResult MessageBox(const QString& skin, const QString& message, const QString& title,
                            const QString& second) override;
    std::optional<QColor> ColourDialog(const QColor& initial) override;
    QString ProfileFileDialog(bool save, const QString& folder) override;
    DialogResult RunAssignmentDialog(AssignmentDialogKind kind, const QString& skin,
                                     ButtonSlot& slot) override;
    QAction* ExecPopup(QMenu& menu, const QPoint& screenPos) override;
    bool OpenAddress(const QString& address) override;
    bool HasProfileWindow() const override { return bool(profileWindow); }
    bool RunProfileWindow(int profile, QString& name, QString& game) override;

    std::function<DialogResult(AssignmentDialogKind kind, const QString& skin, ButtonSlot& slot)>
        assignment;
    std::function<bool(int profile, QString& name, QString& game)> profileWindow;

private:
    MainWindowTest& test_;
};

class MainWindowTest : public ::testing::Test {
protected:
    friend class RecordingDialogs;

    static void SetUpTestSuite();

    void SetUp() override;
    void TearDown() override;

    // Builds the window; attach = plug the simulated receiver in first.
    void MakeWindow(bool attach = true);

    // A click (press and release) in the middle of a skin item, the way the
    // pointer would do it.
    static void Click(Skin& skin, const QString& name);
    // A click at one point of an item (fractions of its width and height).
    static void ClickAt(Skin& skin, const QString& name, double fx, double fy);

    Skin& Frame() { return *form->MainSkin(); }
    Skin& ButtonPage() { return *form->ButtonPageSkin(); }
    Skin& DpiPage() { return *form->DpiPageSkin(); }
    ProfileRecord& Shown() { return form->Profiles().Shown(); }
    QString Caption(Skin& skin, const QString& name);
    bool Enabled(Skin& skin, const QString& name);
    QString ConfigValue(const QString& key);

    QTemporaryDir home;
    QString homePath;
    SimHidController sim;
    SimHidDevice* receiver = nullptr;
    RecordingDialogs dialogs{*this};
    std::unique_ptr<MainWindow> form;
    // The desktop's pointer settings the window is given (none by default).
    PointerSettings* pointer = nullptr;

    // What the modal helpers were asked and what they answer.
    std::vector<MessageCall> messages;
    DialogResult messageAnswer = DialogResult::Cancel;
    int popups = 0;
    int minWidthAtPopup = -1; // the skinned menus' first-level width then
    QString popupChoice;      // object name of the action to choose; empty = none
    std::vector<QString> visibleAtPopup;
    std::optional<QColor> colourAnswer;
    QColor colourAsked;
    QString fileAnswer;
    std::vector<QString> openedAddresses;
};

} // namespace halvorn::test
