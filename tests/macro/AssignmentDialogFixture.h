#pragma once
// One assignment dialog window on the default skin, with a home folder of
// its own, answers for the message box and a popup menu that picks a given
// entry.

#include "macro/AssignmentDialog.h"
#include "profiles/ButtonSlot.h"
#include "profiles/MacroTable.h"

#include <gtest/gtest.h>

#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace halvorn::test {

struct ShownMessage {
    QString skin;
    QString message;
};

class AssignmentDialogTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Opens a dialog type on slot; fails the test when it cannot.
    void Open(AssignmentDialogKind kind, const ButtonSlot& slot);
    // Ends the dialog with a click and returns the result and the slot.
    DialogResult Finish(const QString& item, ButtonSlot& slot);
    void Click(const QString& item);
    bool Checked(const QString& item) const;
    bool Enabled(const QString& item) const;
    QString Caption(const QString& item) const;
    // A press or release as the keyboard delivers it (virtual key, flags).
    bool Press(int vk, bool extended = false);
    bool Release(int vk, bool extended = false);
    void Type(int vk);
    QStringList ListedNames() const;
    QStringList EventNames() const;

    // Writes a macro file holding macros of these names, each with events
    // "A down, A up" and loop count = its position + 1.
    void WriteMacros(const QStringList& names);
    MacroTable ReadFile() const;

    QTemporaryDir home;
    QString homePath;
    std::unique_ptr<AssignmentDialog> form;
    DialogResult answer = DialogResult::Ok; // what the message box answers
    std::vector<ShownMessage> messages;
    int popupChoice = -1; // the menu entry the popup picks, -1 none
};

// A slot whose function is the given template record.
ButtonSlot SlotWithFunction(const FunctionRecord& function);

} // namespace halvorn::test
