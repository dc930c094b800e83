/*
 * Sets up, drives and tears down one assignment dialog per test. SetUpTestSuite builds the Qt
 * application and English texts once. SetUp gives the dialog a temporary home folder and swaps its
 * message box and popup menu for lambdas that record what was shown and answer with the fixture's
 * `answer` and `popupChoice`. Tests must call Open before any helper that reads WindowSkin, since
 * those dereference it unchecked. Click, Press and Release feed mouse and key input into the skin
 * and dialog, and Finish clicks an item and returns CloseDialog's result. WriteMacros and ReadFile
 * go through the macro file in the home folder, so a test can prepare what the dialog loads and
 * inspect what it saved.
 */
#include "AssignmentDialogFixture.h"

#include "desktop/LinuxKeyTable.h"
#include "settings/Languages.h"
#include "skin/Skin.h"
#include "support/TestApplication.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QMenu>

namespace halvorn::test {

// Runs once for the whole suite, so the application object and the language choice are shared by
// every test; a test that switches language has to switch it back itself.
void AssignmentDialogTest::SetUpTestSuite() {
    TestApplication<QApplication>();
    ChooseLanguageList(0, QLocale(QLocale::English));
}

void AssignmentDialogTest::SetUp() {
    ASSERT_TRUE(home.isValid());
    // homePath ends with a slash and is handed both to the dialog and to SaveMacros and
    // MacroFilePath, so the tests and the dialog read and write the same folder.
    homePath = home.path() + QLatin1Char('/');
    AssignmentDialogServices services;
    services.skinsFolder = QStringLiteral(HALVORN_BUILD_DIR "/skins/");
    services.homeFolder = homePath;
    // The last two strings are ignored; skin and message are appended to `messages` and `answer`
    // is returned, so a test sets `answer` before the click that makes the dialog ask.
    services.MessageBox = [this](const QString& skin, const QString& message, const QString&,
                                 const QString&) {
        messages.push_back({skin, message});
        return answer;
    };
    // Returns the action at popupChoice, or nullptr when it is -1 or past the end: popupChoice 1
    // on a two-entry menu returns the second action, and popupChoice 2 returns nullptr. The
    // position and the int argument are ignored.
    services.ExecPopup = [this](QMenu& menu, const QPoint&, int) -> QAction* {
        const QList<QAction*> actions = menu.actions();
        return popupChoice >= 0 && popupChoice < actions.size() ? actions[popupChoice] : nullptr;
    };
    form = std::make_unique<AssignmentDialog>(services);
    // Offscreen windows are never active; the dialog is taken to be in front.
    form->IsActive = [] {
        return true;
    };
}

void AssignmentDialogTest::TearDown() {
    // Only a dialog that still has a skin is ended as Cancel and closed, so a test that stops
    // halfway does not leave it open; the slot that receives the result is thrown away.
    if (form && form->WindowSkin()) {
        ButtonSlot unused;
        form->EndDialog(DialogResult::Cancel);
        form->CloseDialog(unused);
    }
    form.reset();
}

void AssignmentDialogTest::Open(AssignmentDialogKind kind, const ButtonSlot& slot) {
    // An ASSERT in a void helper returns only from the helper, so the calling test keeps running
    // after a failed Open.
    ASSERT_TRUE(form->OpenDialog(kind, items::SkinOf(kind), slot));
    ASSERT_NE(form->WindowSkin(), nullptr);
}

DialogResult AssignmentDialogTest::Finish(const QString& item, ButtonSlot& slot) {
    Click(item);
    // The EXPECT only reports; CloseDialog is still called when the click left the dialog Pending.
    EXPECT_NE(form->ModalResult(), DialogResult::Pending) << "the click did not end the dialog";
    return form->CloseDialog(slot);
}

void AssignmentDialogTest::Click(const QString& item) {
    // Clicks the centre of the button's rectangle: left 10, right 30, top 0 and bottom 20 give the
    // point (20, 10).
    Skin& skin = *form->WindowSkin();
    const SkinControl* button = skin.FindButton(item);
    ASSERT_NE(button, nullptr) << item.toStdString();
    const SkinRect r = button->Area.Rect;
    const int x = (r.left + r.right) / 2;
    const int y = (r.top + r.bottom) / 2;
    // The pointer comes from outside the item, as a hand on the mouse does
    // (a checked box shows pressed until the pointer has left it).
    skin.MouseUpdate(-1, -1, true, false);
    // The fourth argument goes false, true, false at one point, which gives a press and then a
    // release over the button.
    skin.MouseUpdate(x, y, true, false);
    skin.MouseUpdate(x, y, true, true);
    skin.MouseUpdate(x, y, true, false);
}

bool AssignmentDialogTest::Checked(const QString& item) const {
    return form->WindowSkin()->IsChecked(item);
}

bool AssignmentDialogTest::Enabled(const QString& item) const {
    const SkinControl* button = form->WindowSkin()->FindButton(item);
    return button && button->Enabled;
}

QString AssignmentDialogTest::Caption(const QString& item) const {
    const SkinControl* button = form->WindowSkin()->FindButton(item);
    // When the button is not found, the text "<missing>" is returned so that a caption comparison
    // fails and shows that text.
    return button ? button->Caption : QStringLiteral("<missing>");
}

bool AssignmentDialogTest::Press(int vk, bool extended) {
    // Press sends flags 0 or KeyFlagExtended, and Release adds KeyFlagUp. Both return what
    // OnKeyEvent reports, which the tests read as whether the key was kept from other programs.
    return form->OnKeyEvent(vk, extended ? KeyFlagExtended : 0);
}

bool AssignmentDialogTest::Release(int vk, bool extended) {
    return form->OnKeyEvent(vk, KeyFlagUp | (extended ? KeyFlagExtended : 0));
}

// Both return values are dropped, so Type cannot tell a kept key from a passed one.
void AssignmentDialogTest::Type(int vk) {
    Press(vk);
    Release(vk);
}

QStringList AssignmentDialogTest::ListedNames() const {
    QStringList names;
    for (int i = 0; i < form->MacroList()->count(); ++i)
        names << form->MacroList()->item(i)->text();
    return names;
}

QStringList AssignmentDialogTest::EventNames() const {
    QStringList names;
    for (const MacroEvent event : form->ListedEvents())
        names << KeyName(MacroEventKey(event)) + (MacroEventIsPress(event) ? u'v' : u'^');
    return names;
}

void AssignmentDialogTest::WriteMacros(const QStringList& names) {
    MacroTable table;
    for (int k = 0; k < names.size(); ++k) {
        // On a fresh table AddMacro has to hand out indices 0, 1, 2 in order; the ASSERT stops
        // writing at the first mismatch, and then nothing is saved.
        const int index = AddMacro(table);
        ASSERT_EQ(index, k);
        ButtonSlot record = table.Macro(index);
        WriteMacroEvents(record.function,
                         {MakeMacroEvent(KeyA, true), MakeMacroEvent(KeyA, false)});
        // The loop count is the position + 1: the first macro gets 1 and the second 2. The tests
        // read these values back, for example "two" has loop count 2.
        record.details.SetLoopCount(uint8_t(k + 1));
        ASSERT_TRUE(RenameMacro(table, index, record, names[k]));
    }
    ASSERT_TRUE(SaveMacros(table, homePath));
}

MacroTable AssignmentDialogTest::ReadFile() const {
    // Only the table is kept from ReadMacroFile's result; anything else it reports is dropped.
    return ReadMacroFile(MacroFilePath(homePath)).table;
}

ButtonSlot SlotWithFunction(const FunctionRecord& function) {
    // The details stay default-constructed; only the function is taken from the template.
    ButtonSlot slot;
    slot.function = function;
    return slot;
}

} // namespace halvorn::test
