/*
 * Drives the assignment dialog in the four kinds used here (combo key, keyboard key, macro select
 * and macro manager). It clicks skin items, sends Qt events and hands key events to OnKeyEvent,
 * then checks the slot from CloseDialog, the dialog's visible state and the macro file in the
 * fixture's home folder. Each TEST_F gets a fresh dialog and a fresh temporary folder. Tests that
 * reopen the dialog, in sequence or in a loop, end each run with Finish or CloseDialog first. Keys
 * arrive either as virtual-key numbers or as Linux input codes + 8 passed through
 * TranslateNativeKey, and NumberField checks the number-field text rules on their own.
 */
#include "AssignmentDialogFixture.h"

#include "desktop/LinuxKeyTable.h"
#include "profiles/FunctionTemplates.h"
#include "profiles/SlotText.h"
#include "settings/Languages.h"
#include "skin/Skin.h"
#include "skinhost/SkinItemKey.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QThread>

#include <linux/input-event-codes.h>

namespace halvorn::test {
namespace {

// Virtual-key numbers for Press, Release and Type; RecordingStopsAtTheEventLimit uses VkA + k % 26
// to walk the letters A to Z.
constexpr int VkA = 0x41;
constexpr int VkB = 0x42;
constexpr int VkF5 = 0x74;
constexpr int VkHome = 0x24;
constexpr int VkLControl = 0xA2;
constexpr int VkSpace = 0x20;

// ComboSlot and MacroSlot start from the hot-key and macro-management templates, with default
// details.
ButtonSlot ComboSlot() {
    return SlotWithFunction(FunctionTemplate(TemplateId::HotKey));
}
ButtonSlot MacroSlot() {
    return SlotWithFunction(FunctionTemplate(TemplateId::MacroManagement));
}

// Builds the events in the order given, each pair being a key and whether it is pressed.
std::vector<MacroEvent> Events(std::initializer_list<std::pair<KeyIndex, bool>> list) {
    std::vector<MacroEvent> events;
    for (const auto& [key, press] : list)
        events.push_back(MakeMacroEvent(key, press));
    return events;
}

// ---------------------------------------------------------------------------
// Combo key

struct ComboCase {
    // name labels the case in SCOPED_TRACE; events, pressBitmap and text are what the slot must
    // hold after OK.
    const char* name;
    std::vector<const char*> clicks; // items clicked before OK
    int vk;                          // key typed into the key field, 0 none
    std::vector<MacroEvent> events;
    uint8_t pressBitmap;
    const char* text; // the button's caption afterwards
};

TEST_F(AssignmentDialogTest, ComboKeyCommitsItsSequence) {
    const KeyIndex F5 = 73;
    // The third case clicks Ctrl and then None, and None overrides the checked modifier: only F5's
    // press and release are stored and the caption is plain "F5".
    const ComboCase cases[] = {
        {"Ctrl and Alt with A",
         {"Ctrl", "Alt"},
         VkA,
         Events({{KeyLeftCtrl, true},
                 {KeyLeftAlt, true},
                 {KeyA, true},
                 {KeyA, false},
                 {KeyLeftAlt, false},
                 {KeyLeftCtrl, false}}),
         0x07,
         "Ctrl+Alt+A"},
        {"Shift alone",
         {"Shift"},
         0,
         Events({{KeyLeftShift, true}, {KeyLeftShift, false}}),
         0x01,
         "Shift"},
        {"None with F5", {"Ctrl", "None"}, VkF5, Events({{F5, true}, {F5, false}}), 0x01, "F5"},
    };
    // Every case reuses the fixture's form. Open starts a new dialog on a fresh combo slot and
    // Finish ends it, so a failed ASSERT leaves an open dialog for TearDown to cancel.
    for (const ComboCase& c : cases) {
        SCOPED_TRACE(c.name);
        ButtonSlot slot = ComboSlot();
        Open(AssignmentDialogKind::ComboKey, slot);
        ASSERT_FALSE(form->KeyField()->isHidden());
        for (const char* item : c.clicks)
            Click(QString::fromLatin1(item));
        // vk 0 types nothing, as in "Shift alone": the stored sequence is then only the modifier's
        // press and release.
        if (c.vk != 0) {
            EXPECT_TRUE(Press(c.vk)) << "a key for the key field is kept from other programs";
            Release(c.vk);
        }
        ASSERT_EQ(Finish(QStringLiteral("BUTTON_OK"), slot), DialogResult::Ok);
        EXPECT_EQ(ReadMacroEvents(slot.function), c.events);
        // Byte 6 of the function record is compared with the case's pressBitmap, which is 0x07 for
        // the three-key case and 0x01 for the two single-key cases.
        EXPECT_EQ(slot.function.Bytes()[6], c.pressBitmap);
        EXPECT_EQ(slot.function.ButtonIndex(), 0);
        EXPECT_EQ(SlotText(slot, LanguageText), QString::fromLatin1(c.text));
    }
}

TEST_F(AssignmentDialogTest, ComboFlagsAndReopening) {
    ButtonSlot slot = ComboSlot();
    Open(AssignmentDialogKind::ComboKey, slot);
    Click(QStringLiteral("Ctrl"));
    Click(QStringLiteral("Alt"));
    Type(VkA);
    ASSERT_EQ(Finish(QStringLiteral("BUTTON_OK"), slot), DialogResult::Ok);
    const auto& bytes = slot.details.Bytes();
    // Checking Ctrl and Alt sets two of the first five detail bytes to 1; the later checks of
    // bytes 1 and 3 show these flags surviving None.
    EXPECT_EQ((std::vector<int>{bytes[0], bytes[1], bytes[2], bytes[3], bytes[4]}),
              (std::vector<int>{0, 1, 0, 1, 0}));

    // Reopening finds the key after the modifiers and checks them.
    Open(AssignmentDialogKind::ComboKey, slot);
    // The stored sequence is Ctrl, Alt, A, so the key is found after the modifiers and shown by
    // name in the field.
    EXPECT_EQ(form->KeyField()->text(), "A");
    EXPECT_EQ(form->KeyFieldKey(), KeyA);
    EXPECT_TRUE(Checked(QStringLiteral("Ctrl")));
    EXPECT_TRUE(Checked(QStringLiteral("Alt")));
    EXPECT_FALSE(Checked(QStringLiteral("Shift")));

    // "None" disables the modifiers but keeps their flags.
    Click(QStringLiteral("None"));
    // None both disables Ctrl and shows it unchecked, yet after OK bytes 1 and 3 still hold 1.
    EXPECT_FALSE(Enabled(QStringLiteral("Ctrl")));
    EXPECT_FALSE(Checked(QStringLiteral("Ctrl")));
    Type(VkF5);
    ASSERT_EQ(Finish(QStringLiteral("BUTTON_OK"), slot), DialogResult::Ok);
    EXPECT_EQ(SlotText(slot, LanguageText), "F5");
    EXPECT_EQ(slot.details.Bytes()[1], 1);
    EXPECT_EQ(slot.details.Bytes()[3], 1);

    // Shift alone: reopening shows no key.
    Open(AssignmentDialogKind::ComboKey, slot);
    // None was committed last time, so it opens checked. Unchecking it brings back the stored Ctrl
    // and Alt flags as checked boxes.
    EXPECT_TRUE(Checked(QStringLiteral("None")));
    Click(QStringLiteral("None"));
    EXPECT_FALSE(Checked(QStringLiteral("None")));
    EXPECT_TRUE(Checked(QStringLiteral("Ctrl")));
    // These three clicks turn Ctrl and Alt off and Shift on.
    Click(QStringLiteral("Ctrl"));
    Click(QStringLiteral("Alt"));
    Click(QStringLiteral("Shift"));
    ASSERT_EQ(Finish(QStringLiteral("BUTTON_OK"), slot), DialogResult::Ok);
    // The key field still held F5: the combination is Shift+F5.
    EXPECT_EQ(SlotText(slot, LanguageText), "Shift+F5");
}

TEST_F(AssignmentDialogTest, ComboWithNothingChosenKeepsTheButton) {
    const ButtonSlot before = ComboSlot();
    ButtonSlot slot = before;
    Open(AssignmentDialogKind::ComboKey, slot);
    // With no modifier and no key, OK ends as Cancel and the slot compares equal to the untouched
    // template.
    EXPECT_EQ(Finish(QStringLiteral("BUTTON_OK"), slot), DialogResult::Cancel);
    EXPECT_EQ(slot, before);

    // Cancel keeps it too, whatever was chosen.
    Open(AssignmentDialogKind::ComboKey, slot);
    Click(QStringLiteral("Ctrl"));
    Type(VkA);
    EXPECT_EQ(Finish(QStringLiteral("BUTTON_CANCEL"), slot), DialogResult::Cancel);
    EXPECT_EQ(slot, before);
}

TEST_F(AssignmentDialogTest, ComboFlagsLeftByAMacroNameAreNotTakenForFlags) {
    // A button that had a macro called "Ab" now gets the combo template:
    // the name's bytes are where the flags live.
    ButtonSlot slot = ComboSlot();
    // SetName writes "Ab" into the details, the same bytes where the combo keeps its flags.
    slot.details.SetName(QStringLiteral("Ab"));
    Open(AssignmentDialogKind::ComboKey, slot);
    // The dialog must not read those bytes as flags: None is unchecked, Ctrl is enabled, and the
    // result is a plain "B" with no modifier.
    EXPECT_FALSE(Checked(QStringLiteral("None")));
    EXPECT_TRUE(Enabled(QStringLiteral("Ctrl")));
    Type(VkB);
    ASSERT_EQ(Finish(QStringLiteral("BUTTON_OK"), slot), DialogResult::Ok);
    EXPECT_EQ(SlotText(slot, LanguageText), "B");
}

TEST_F(AssignmentDialogTest, KeyEventsReachTheKeyFieldThroughTheWindow) {
    ButtonSlot slot = ComboSlot();
    Open(AssignmentDialogKind::ComboKey, slot);
    form->KeyField()->setFocus();
    // What the window system delivers: the X key code and its modifiers.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier, KEY_F5 + 8, 0, 0);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_F5, Qt::NoModifier, KEY_F5 + 8, 0, 0);
    QApplication::sendEvent(form->KeyField(), &press);
    QApplication::sendEvent(form->KeyField(), &release);
    EXPECT_EQ(form->KeyField()->text(), "F5");
    // Accepted means the field took the event, which therefore does not pass on to its parents.
    EXPECT_TRUE(press.isAccepted());
    // Keys without a key number (F13) change nothing but are still kept.
    EXPECT_TRUE(Press(0x7C));
    EXPECT_EQ(form->KeyField()->text(), "F5");
}

TEST_F(AssignmentDialogTest, CaptureWaitsWhileAnotherProgramIsInFront) {
    ButtonSlot slot = ComboSlot();
    Open(AssignmentDialogKind::ComboKey, slot);
    ASSERT_TRUE(form->CaptureInstalled());
    const QString limit = QStringLiteral("Caption Capture Limit");
    // Emitting the signal directly stands for another program coming to the front. The dialog
    // drops its capture but still wants it, so it can install it again later.
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_FALSE(form->CaptureInstalled());
    EXPECT_TRUE(form->CaptureWanted());
    // A capture that waits holds no keys: the line says so meanwhile.
    EXPECT_FALSE(Caption(limit).isEmpty());
    // Becoming active again installs the capture that was wanted.
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_TRUE(form->CaptureInstalled());

    // After the dialog, coming back to the program captures nothing.
    Finish(QStringLiteral("BUTTON_CANCEL"), slot);
    // After Finish the wish is cleared, so activation installs no capture and grabs no keyboard.
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_FALSE(form->CaptureInstalled());
    EXPECT_FALSE(form->KeyboardGrabbed());
}

// ---------------------------------------------------------------------------
// Keyboard key

TEST_F(AssignmentDialogTest, KeyboardKeyStoresTheKeyAndResetsItsNumbers) {
    // The keyboard-repeat template opens with speed "2" and times "0" in the number fields.
    ButtonSlot slot = SlotWithFunction(FunctionTemplate(TemplateId::KeyboardRepeat));
    Open(AssignmentDialogKind::KeyboardKey, slot);
    EXPECT_EQ(form->SpeedField()->text(), "2");
    EXPECT_EQ(form->TimesField()->text(), "0");
    // No key was pressed, so OK ends as Cancel.
    EXPECT_EQ(Finish(QStringLiteral("BUTTON_OK"), slot), DialogResult::Cancel) << "no key chosen";

    Open(AssignmentDialogKind::KeyboardKey, slot);
    // setText passes through the field's number rules at once: 999 is above the ceiling and shows
    // as 255.
    form->SpeedField()->setText(QStringLiteral("999"));
    EXPECT_EQ(form->SpeedField()->text(), "255");
    // Home is sent with the extended flag, and the stored single key is 64.
    Press(VkHome, true);
    ASSERT_EQ(Finish(QStringLiteral("BUTTON_OK"), slot), DialogResult::Ok);
    EXPECT_EQ(slot.function.SingleKey(), 64);
    EXPECT_EQ(SlotText(slot, LanguageText), "Home");

    Open(AssignmentDialogKind::KeyboardKey, slot);
    EXPECT_EQ(form->KeyField()->text(), "Home");
    // The 255 typed before is not kept: reopening shows the default speed of 2 again.
    EXPECT_EQ(form->SpeedField()->text(), "2") << "the speed is not kept";
}

TEST(NumberField, TextRules) {
    struct Row {
        const char* text;
        int minimum;
        const char* shown;
    } rows[] = {
        {"", 2, "2"},      {"0", 2, "2"},     {"1", 0, "1"},   {"255", 0, "255"},
        {"256", 1, "255"}, {"999", 2, "255"}, {"x", 1, "1"},   {"-4", 0, "0"},
        {"07", 1, "07"},   {"0", 1, "1"},     {"12", 2, "12"},
    };
    // Empty text, text below the minimum and non-digits become the minimum, and anything above 255
    // becomes 255. Traced: "0" with minimum 1 gives "1", "-4" with minimum 0 gives "0", "256"
    // gives "255", and "07" with minimum 1 stays "07", because a leading zero is kept when the
    // value meets the minimum.
    for (const Row& row : rows)
        EXPECT_EQ(NumberFieldText(QString::fromLatin1(row.text), row.minimum), row.shown)
            << row.text << " min " << row.minimum;
}

TEST_F(AssignmentDialogTest, NumberFieldsTakeDigitsOnly) {
    ButtonSlot slot = SlotWithFunction(FunctionTemplate(TemplateId::KeyboardRepeat));
    Open(AssignmentDialogKind::KeyboardKey, slot);
    QLineEdit& times = *form->TimesField();
    times.setFocus();
    // The field holds "0" with the cursor after it. The x is refused and the text ends as "07",
    // which the rules above keep unchanged.
    times.setCursorPosition(1);
    for (const auto& [key, text] : {std::pair{Qt::Key_X, "x"}, std::pair{Qt::Key_Backspace, "\b"},
                                    std::pair{Qt::Key_7, "7"}}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString::fromLatin1(text));
        QApplication::sendEvent(&times, &press);
    }
    EXPECT_EQ(times.text(), "07");
}

// ---------------------------------------------------------------------------
// Macro select

TEST_F(AssignmentDialogTest, MacroSelectCopiesTheMacroAndKeepsTheRepeatChoice) {
    WriteMacros({QStringLiteral("one"), QStringLiteral("two")});
    ButtonSlot slot = MacroSlot();
    // The button starts with repeat mode 2 chosen (mode 1 off, mode 2 on), before the dialog
    // opens.
    slot.details.SetRepeatMode(1, 0);
    slot.details.SetRepeatMode(2, 1);
    Open(AssignmentDialogKind::MacroSelect, slot);
    // The slot carries no macro name, so the Macro item opens with an empty caption while the menu
    // lists both macros from the file.
    EXPECT_EQ(Caption(QStringLiteral("Macro")), "");
    ASSERT_EQ(form->MacroMenu()->actions().size(), 2);

    // repeat3 replaces mode 2: after OK only mode 3 reads 1.
    Click(QStringLiteral("repeat3"));
    // The popup picks entry 1, which is "two", and its caption appears on the Macro item.
    popupChoice = 1;
    Click(QStringLiteral("Macro"));
    EXPECT_EQ(Caption(QStringLiteral("Macro")), "two");
    ASSERT_EQ(Finish(QStringLiteral("BUTTON_OK"), slot), DialogResult::Ok);

    const ButtonSlot macro = ReadFile().Macro(1);
    // The function is copied from the file's second macro, and the loop count 2 comes from that
    // macro, which WriteMacros gave position + 1.
    EXPECT_EQ(slot.function, macro.function);
    EXPECT_EQ(slot.details.ShownName(), "two");
    EXPECT_EQ(slot.details.LoopCount(), 2);
    EXPECT_EQ(slot.details.RepeatMode(1), 0);
    EXPECT_EQ(slot.details.RepeatMode(2), 0);
    EXPECT_EQ(slot.details.RepeatMode(3), 1);
    EXPECT_EQ(SlotText(slot, LanguageText), "two");

    // Reopening finds the macro by its name and keeps the button's choice
    // when it is chosen again.
    Open(AssignmentDialogKind::MacroSelect, slot);
    EXPECT_EQ(Caption(QStringLiteral("Macro")), "two");
    EXPECT_TRUE(Checked(QStringLiteral("repeat3")));
    // Choosing "one" this time swaps the macro, but the button's repeat choice (mode 3) stays as
    // it was.
    popupChoice = 0;
    Click(QStringLiteral("Macro"));
    ASSERT_EQ(Finish(QStringLiteral("BUTTON_OK"), slot), DialogResult::Ok);
    EXPECT_EQ(slot.details.ShownName(), "one");
    EXPECT_EQ(slot.details.RepeatMode(3), 1);
}

TEST_F(AssignmentDialogTest, MacroSelectWithAMacroThatIsGone) {
    WriteMacros({QStringLiteral("one")});
    ButtonSlot slot = MacroSlot();
    slot.details.SetName(QStringLiteral("gone"));
    const ButtonSlot before = slot;
    Open(AssignmentDialogKind::MacroSelect, slot);
    // No macro has the name "gone": nothing is selected, OK ends as Cancel, the slot is unchanged
    // and the file still holds its one macro.
    EXPECT_EQ(Caption(QStringLiteral("Macro")), "");
    EXPECT_EQ(form->MacroList()->currentRow(), -1);
    EXPECT_EQ(Finish(QStringLiteral("BUTTON_OK"), slot), DialogResult::Cancel);
    EXPECT_EQ(slot, before);
    EXPECT_EQ(ReadFile().Count(), 1) << "the select dialog never writes the file";
}

// ---------------------------------------------------------------------------
// Macro manager

TEST_F(AssignmentDialogTest, NewMacroIsNamedInPlaceAndReachesTheFileOnlyOnOk) {
    WriteMacros({QStringLiteral("one")});
    ButtonSlot slot = MacroSlot();
    Open(AssignmentDialogKind::MacroManager, slot);
    Click(QStringLiteral("BUTTON_New"));
    ASSERT_FALSE(form->NameField()->isHidden());
    // While naming, OK is disabled until the name is committed.
    EXPECT_FALSE(Enabled(QStringLiteral("BUTTON_OK"))) << "OK waits for the name";
    EXPECT_EQ(form->NameField()->geometry().height(), 16);
    form->NameField()->setText(QStringLiteral("fresh"));
    // Return commits the name. The new macro is added at the end of the list and selected (row 1),
    // and it has no events yet.
    form->FinishNaming(Qt::Key_Return);
    EXPECT_TRUE(form->NameField()->isHidden());
    EXPECT_EQ(ListedNames(), (QStringList{"one", "fresh"}));
    EXPECT_EQ(form->MacroList()->currentRow(), 1);
    EXPECT_TRUE(EventNames().isEmpty());
    EXPECT_TRUE(Enabled(QStringLiteral("BUTTON_OK")));

    // Cancel: the file still holds one macro, and the next opening too.
    EXPECT_EQ(Finish(QStringLiteral("BUTTON_CANCEL"), slot), DialogResult::Cancel);
    // The new macro lived only in the dialog's table: Cancel leaves the file with one macro, and
    // the next opening lists only "one".
    EXPECT_EQ(ReadFile().Count(), 1);
    Open(AssignmentDialogKind::MacroManager, slot);
    EXPECT_EQ(ListedNames(), (QStringList{"one"}));

    // OK: it is written.
    Click(QStringLiteral("BUTTON_New"));
    form->NameField()->setText(QStringLiteral("kept"));
    // Enter (the keypad key) commits a name just as Return does.
    form->FinishNaming(Qt::Key_Enter);
    ASSERT_EQ(Finish(QStringLiteral("BUTTON_OK"), slot), DialogResult::Ok);
    // The table read from the file is copied into a new object, and its names show that OK wrote
    // "kept" after "one".
    EXPECT_EQ(ListNames(*std::make_unique<MacroTable>(ReadFile())), (QStringList{"one", "kept"}));
    // After OK the button takes the macro that was just named.
    EXPECT_EQ(slot.details.ShownName(), "kept");
}

TEST_F(AssignmentDialogTest, FocusEnteringTheMacroListSelectsNothing) {
    WriteMacros({QStringLiteral("M001"), QStringLiteral("M002")});
    // A button that runs a program: no macro of its name.
    ButtonSlot slot = SlotWithFunction(FunctionTemplate(TemplateId::Execute));
    const ButtonSlot before = slot;
    Open(AssignmentDialogKind::MacroManager, slot);
    QListWidget& list = *form->MacroList();
    EXPECT_EQ(list.currentRow(), -1);
    // For each focus reason, focus leaves and then re-enters the list. No row may be chosen, and
    // no events may load, because choosing a row would load its macro's events.
    for (const Qt::FocusReason reason :
         {Qt::TabFocusReason, Qt::ActiveWindowFocusReason, Qt::OtherFocusReason}) {
        QFocusEvent out(QEvent::FocusOut, reason);
        QApplication::sendEvent(&list, &out);
        QFocusEvent in(QEvent::FocusIn, reason);
        QApplication::sendEvent(&list, &in);
        EXPECT_EQ(list.currentRow(), -1) << "focus reason " << reason;
        EXPECT_TRUE(list.selectedItems().isEmpty());
        EXPECT_TRUE(EventNames().isEmpty()) << "a macro's events were loaded";
    }
    // OK without a chosen macro leaves the button as it was.
    EXPECT_EQ(Finish(QStringLiteral("BUTTON_OK"), slot), DialogResult::Cancel);
    // Only the button's text is compared here, while other tests compare the whole slot.
    EXPECT_EQ(SlotText(slot, LanguageText), SlotText(before, LanguageText));

    // A line picked by the user is selected, and the focus keeps it.
    Open(AssignmentDialogKind::MacroManager, slot);
    // Choosing row 1 selects "M002", whose events from WriteMacros are A down and A up, and a
    // later FocusIn does not move that choice.
    list.setCurrentRow(1);
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(&list, &in);
    EXPECT_EQ(list.currentRow(), 1);
    EXPECT_EQ(EventNames(), (QStringList{"Av", "A^"}));
}

TEST_F(AssignmentDialogTest, NamingEndsWithoutANewMacro) {
    struct Case {
        const char* name;
        QStringList before;
        const char* typed;
        int key;
        int selected;
    } cases[] = {
        {"Escape", {"a", "b"}, "x", Qt::Key_Escape, 1},
        {"Escape on an empty list", {}, "x", Qt::Key_Escape, -1},
        {"Enter with nothing typed", {"a"}, "", Qt::Key_Return, 0},
        {"Enter with a name in use", {"a", "b", "c"}, "a", Qt::Key_Return, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case writes its own list to the file before opening, so the dialog sees only these
        // names.
        WriteMacros(c.before);
        ButtonSlot slot = MacroSlot();
        Open(AssignmentDialogKind::MacroManager, slot);
        Click(QStringLiteral("BUTTON_New"));
        form->NameField()->setText(QString::fromLatin1(c.typed));
        // Other keys are typed, not taken as the end of naming.
        form->FinishNaming(Qt::Key_A);
        EXPECT_FALSE(form->NameField()->isHidden());
        form->FinishNaming(c.key);
        EXPECT_TRUE(form->NameField()->isHidden());
        EXPECT_EQ(ListedNames(), c.before);
        // The dialog's own table has the same count as the list, so nothing was added in memory
        // either.
        EXPECT_EQ(form->Macros().Count(), c.before.size());
        EXPECT_EQ(form->MacroList()->currentRow(), c.selected);
        EXPECT_EQ(Finish(QStringLiteral("BUTTON_CANCEL"), slot), DialogResult::Cancel);
    }
}

TEST_F(AssignmentDialogTest, NameFieldTakesFifteenCharacters) {
    ButtonSlot slot = MacroSlot();
    Open(AssignmentDialogKind::MacroManager, slot);
    Click(QStringLiteral("BUTTON_New"));
    form->NameField()->setFocus();
    // The 17 letters inserted are cut to their first 15, "abcdefghijklmno".
    form->NameField()->insert(QStringLiteral("abcdefghijklmnopq"));
    EXPECT_EQ(form->NameField()->text(), "abcdefghijklmno");

    // Cancel while naming: the next opening has every control enabled.
    ButtonSlot unused;
    EXPECT_EQ(Finish(QStringLiteral("BUTTON_CANCEL"), unused), DialogResult::Cancel);
    Open(AssignmentDialogKind::MacroManager, slot);
    EXPECT_TRUE(form->NameField()->isHidden());
    EXPECT_TRUE(form->EventList()->isEnabled());
    EXPECT_TRUE(form->MacroList()->isEnabled());
    EXPECT_TRUE(Enabled(QStringLiteral("BUTTON_OK")));
}

TEST_F(AssignmentDialogTest, DeleteAsksAndKeepsASelection) {
    WriteMacros({"m1", "m2", "m3", "m4", "m5"});
    ButtonSlot slot = MacroSlot();
    // The slot names "m5", so the dialog opens with row 4 selected.
    slot.details.SetName(QStringLiteral("m5"));
    Open(AssignmentDialogKind::MacroManager, slot);
    EXPECT_EQ(form->MacroList()->currentRow(), 4);

    // Answering Cancel in the message box shows one message on skin_message.ini and deletes
    // nothing.
    answer = DialogResult::Cancel;
    Click(QStringLiteral("BUTTON_Delete"));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].skin, "skin_message.ini");
    EXPECT_EQ(ListedNames().size(), 5) << "answered no";

    // Answering Ok removes m5. The selection moves to the new last row (3), and the work slot
    // takes m4, but the file still has five macros.
    answer = DialogResult::Ok;
    Click(QStringLiteral("BUTTON_Delete"));
    EXPECT_EQ(ListedNames(), (QStringList{"m1", "m2", "m3", "m4"}));
    EXPECT_EQ(form->MacroList()->currentRow(), 3);
    EXPECT_EQ(form->WorkSlot().details.ShownName(), "m4");
    EXPECT_EQ(ReadFile().Count(), 5) << "nothing is written before OK";
}

TEST_F(AssignmentDialogTest, DeletingTheOnlyMacroLeavesANewRecord) {
    WriteMacros({QStringLiteral("only")});
    ButtonSlot slot = MacroSlot();
    slot.details.SetName(QStringLiteral("only"));
    Open(AssignmentDialogKind::MacroManager, slot);
    EXPECT_EQ(EventNames(), (QStringList{"Av", "A^"}));
    Click(QStringLiteral("BUTTON_Delete"));
    EXPECT_TRUE(ListedNames().isEmpty());
    EXPECT_EQ(form->MacroList()->currentRow(), -1);
    EXPECT_TRUE(EventNames().isEmpty());
    EXPECT_FALSE(Enabled(QStringLiteral("BUTTON_Delete")));
    // With the list empty, the work slot is reset to a new macro record and Delete is disabled.
    EXPECT_EQ(form->WorkSlot(), NewMacroRecord());
    // OK with no macro selected is a cancel.
    EXPECT_EQ(Finish(QStringLiteral("BUTTON_OK"), slot), DialogResult::Cancel);
}

TEST_F(AssignmentDialogTest, FullTableOffersNoNewMacro) {
    QStringList names;
    // Fills the file with MaxMacros macros named m0, m1 and so on.
    for (int k = 0; k < MacroTable::MaxMacros; ++k)
        names << QStringLiteral("m%1").arg(k);
    WriteMacros(names);
    ButtonSlot slot = MacroSlot();
    Open(AssignmentDialogKind::MacroManager, slot);
    EXPECT_FALSE(Enabled(QStringLiteral("BUTTON_New")));
    // Calling NewMacro directly, even with New disabled, adds nothing and shows no name field.
    form->NewMacro();
    EXPECT_EQ(ListedNames().size(), MacroTable::MaxMacros);
    EXPECT_TRUE(form->NameField()->isHidden());
}

// ---------------------------------------------------------------------------
// Keyboard use

void SendKey(QWidget* to, int key) {
    // ASSERT in a void function returns early when the widget is null. The press and release carry
    // no text, only the key.
    ASSERT_NE(to, nullptr);
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(to, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(to, &release);
}

TEST_F(AssignmentDialogTest, MacroManagerWorksFromTheKeyboard) {
    WriteMacros({QStringLiteral("one")});
    ButtonSlot slot = MacroSlot();
    Open(AssignmentDialogKind::MacroManager, slot);
    QListWidget* list = form->MacroList();
    // Finds the focusable item for a skin button by its object name, which is "Key " followed by
    // the item's name.
    auto key = [this](const char* item) {
        return form->findChild<SkinItemKey*>(QStringLiteral("Key ") + QLatin1String(item));
    };

    // Tab from the macro list reaches the four buttons.
    QStringList reached;
    // Qt's focus chain is circular, so the walk goes from the list round to the list again and
    // gathers every visible skin item on the way.
    for (QWidget* w = list->nextInFocusChain(); w != list; w = w->nextInFocusChain())
        if (auto* item = qobject_cast<SkinItemKey*>(w); item && !item->isHidden())
            reached << item->Item();
    for (const char* item : {"BUTTON_New", "BUTTON_Delete", "BUTTON_OK", "BUTTON_CANCEL"})
        EXPECT_TRUE(reached.contains(QLatin1String(item))) << item << " is not in the Tab order";

    // Space on New names a new macro; Escape in the name drops it.
    SendKey(key("BUTTON_New"), Qt::Key_Space);
    ASSERT_FALSE(form->NameField()->isHidden());
    SendKey(form->NameField(), Qt::Key_Escape);
    EXPECT_EQ(ListedNames(), QStringList{"one"});
    // Escape in the name field ends only the naming and leaves the dialog running.
    EXPECT_EQ(form->ModalResult(), DialogResult::Pending)
        << "Escape in the name field ends only the naming";

    // Escape elsewhere cancels.
    SendKey(list, Qt::Key_Escape);
    EXPECT_EQ(form->ModalResult(), DialogResult::Cancel);
    // ModalResult is already Cancel, and CloseDialog finishes closing the dialog before the next
    // Open.
    form->CloseDialog(slot);

    // Enter outside the name field is OK; with a chosen macro the button gets it.
    Open(AssignmentDialogKind::MacroManager, slot);
    // With row 0 chosen, Return on the list gives OK, and the button takes "one".
    list->setCurrentRow(0);
    SendKey(list, Qt::Key_Return);
    ASSERT_EQ(form->ModalResult(), DialogResult::Ok);
    ASSERT_EQ(form->CloseDialog(slot), DialogResult::Ok);
    EXPECT_EQ(slot.details.ShownName(), "one");
}

TEST_F(AssignmentDialogTest, RecordingStartedByKeyboardRecordsNotItsOwnKey) {
    WriteMacros({QStringLiteral("rec")});
    ButtonSlot slot = MacroSlot();
    slot.details.SetName(QStringLiteral("rec"));
    Open(AssignmentDialogKind::MacroManager, slot);
    // Before recording, the hint caption is empty.
    EXPECT_TRUE(Caption(QStringLiteral("Caption Capture Hint")).isEmpty());
    auto* record = form->findChild<SkinItemKey*>(QStringLiteral("Key BUTTON_Start_Record"));
    ASSERT_NE(record, nullptr);
    // Only the Space press is sent, and that press starts recording.
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
    QApplication::sendEvent(record, &space);
    ASSERT_TRUE(form->Recording());
    // The dialog says how to leave a capture that takes every key.
    EXPECT_EQ(Caption(QStringLiteral("Caption Capture Hint")), LanguageText(Lang::RecordingHint));
    // The Space that started it comes up: no event.
    Release(VkSpace);
    Type(VkA);
    EXPECT_EQ(EventNames(), (QStringList{"Av", "A^"}));
    Click(QStringLiteral("BUTTON_Start_Record"));
    // Stopping the recording clears the hint again.
    EXPECT_TRUE(Caption(QStringLiteral("Caption Capture Hint")).isEmpty());
}

TEST_F(AssignmentDialogTest, KeyFieldDialogSaysHowToLeaveIt) {
    ButtonSlot slot = ComboSlot();
    Open(AssignmentDialogKind::ComboKey, slot);
    // The combo dialog shows its key-field hint from the moment it opens.
    EXPECT_EQ(Caption(QStringLiteral("Caption Capture Hint")), LanguageText(Lang::KeyFieldHint));
    // Escape is a key for the field there, not a way out.
    form->KeyField()->setFocus();
    const CapturedKeyEvent esc = TranslateNativeKey(KEY_ESC + 8, 0, false);
    // A true result means the key was kept, and the field shows "Esc" while the dialog stays
    // Pending.
    EXPECT_TRUE(form->OnKeyEvent(esc.vk, esc.flags));
    EXPECT_EQ(form->KeyField()->text(), "Esc");
    EXPECT_EQ(form->ModalResult(), DialogResult::Pending);
}

// No keyboard trap: the field takes any key, Tab and Escape too, and once
// that key is let go the focus moves on, so the next key is the dialog's.
TEST_F(AssignmentDialogTest, KeyFieldTakesAnyKeyAndThenLetsTheFocusGo) {
    ButtonSlot slot = ComboSlot();
    Open(AssignmentDialogKind::ComboKey, slot);
    QApplication::processEvents(); // the window's activation settles first
    // For Tab and then Escape, the press keeps focus in the field and only the release moves it
    // on.
    for (const int code : {KEY_TAB, KEY_ESC}) {
        form->KeyField()->setFocus();
        ASSERT_TRUE(form->KeyFieldHasFocus());
        const CapturedKeyEvent press = TranslateNativeKey(code + 8, 0, false);
        EXPECT_TRUE(form->OnKeyEvent(press.vk, press.flags));
        QApplication::processEvents();
        EXPECT_TRUE(form->KeyFieldHasFocus()) << "held: still the field's " << code;
        EXPECT_TRUE(form->OnKeyEvent(press.vk, press.flags | KeyFlagUp));
        QApplication::processEvents();
        EXPECT_FALSE(form->KeyFieldHasFocus()) << "let go: the focus moved on " << code;
    }
    // The field shows the last key taken, Esc.
    EXPECT_EQ(form->KeyField()->text(), "Esc");
    const CapturedKeyEvent a = TranslateNativeKey(KEY_A + 8, 0, false);
    // Once focus has left the field, A is not taken and changes nothing.
    EXPECT_FALSE(form->OnKeyEvent(a.vk, a.flags)) << "outside the field keys are not taken";
    EXPECT_EQ(form->KeyField()->text(), "Esc");
    EXPECT_EQ(form->ModalResult(), DialogResult::Pending);
}

// Escape held for a second ends a recording without itself; a tapped
// Escape is recorded like any key.
TEST_F(AssignmentDialogTest, EscapeHeldForASecondStopsARecording) {
    WriteMacros({QStringLiteral("rec")});
    ButtonSlot slot = MacroSlot();
    slot.details.SetName(QStringLiteral("rec"));
    Open(AssignmentDialogKind::MacroManager, slot);
    Click(QStringLiteral("BUTTON_Start_Record"));
    ASSERT_TRUE(form->Recording());
    // The key events go to the dialog window itself, with the native Escape code.
    const auto escape = [&](QEvent::Type type) {
        QKeyEvent event(type, Qt::Key_Escape, Qt::NoModifier, KEY_ESC + 8, 0, 0);
        QApplication::sendEvent(form.get(), &event);
    };
    // A tapped Escape is recorded as a press and a release, and A follows through OnKeyEvent.
    escape(QEvent::KeyPress);
    escape(QEvent::KeyRelease);
    Type(TranslateNativeKey(KEY_A + 8, 0, false).vk);
    EXPECT_TRUE(form->Recording());
    escape(QEvent::KeyPress);
    // The event loop gets up to 3 seconds (300 times 10 ms) to end the recording, and the loop
    // stops as soon as it does.
    for (int i = 0; i < 300 && form->Recording(); ++i) {
        QThread::msleep(10);
        QApplication::processEvents();
    }
    EXPECT_FALSE(form->Recording()) << "a second of Escape ends it";
    escape(QEvent::KeyRelease);
    // The held Escape and its late release are left out: the events stay the four recorded before.
    EXPECT_EQ(EventNames(), (QStringList{"Escv", "Esc^", "Av", "A^"}));
    EXPECT_EQ(form->ModalResult(), DialogResult::Pending);
}

TEST_F(AssignmentDialogTest, CheckRowsCarryTheirWordsAsCaptions) {
    ButtonSlot slot = MacroSlot();
    Open(AssignmentDialogKind::MacroManager, slot);
    EXPECT_EQ(Caption(QStringLiteral("BUTTON_Delay_ON_OFF")), LanguageText(Lang::MacroDelay));
    EXPECT_EQ(Caption(QStringLiteral("BUTTON_LoopTimes_ON_OFF")), LanguageText(Lang::MacroLoop));
    Finish(QStringLiteral("BUTTON_CANCEL"), slot);
    // Turkish captions appear on the next opening. English is restored afterwards because the
    // suite's tests share the language setting.
    ChooseLanguageList(LanguageSettingTurkish);
    Open(AssignmentDialogKind::MacroManager, slot);
    EXPECT_EQ(Caption(QStringLiteral("BUTTON_Delay_ON_OFF")), QString::fromUtf8("Gecikme"));
    EXPECT_EQ(Caption(QStringLiteral("BUTTON_LoopTimes_ON_OFF")), QString::fromUtf8("Döngü"));
    ChooseLanguageList(LanguageSettingEnglish);
}

// ---------------------------------------------------------------------------
// Recording

TEST_F(AssignmentDialogTest, RecordingNeedsASelectedMacro) {
    ButtonSlot slot = MacroSlot();
    Open(AssignmentDialogKind::MacroManager, slot);
    // The slot names no macro, so nothing is selected. Recording does not start, the box stays
    // unchecked, a hint appears on skin_message_hint.ini, and no capture is installed.
    Click(QStringLiteral("BUTTON_Start_Record"));
    EXPECT_FALSE(form->Recording());
    EXPECT_FALSE(Checked(QStringLiteral("BUTTON_Start_Record")));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].skin, "skin_message_hint.ini");
    EXPECT_FALSE(form->CaptureInstalled());
}

TEST_F(AssignmentDialogTest, RecordsTypedKeysOnceEachAndKeepsThemOnOk) {
    WriteMacros({QStringLiteral("rec")});
    ButtonSlot slot = MacroSlot();
    slot.details.SetName(QStringLiteral("rec"));
    Open(AssignmentDialogKind::MacroManager, slot);
    Click(QStringLiteral("BUTTON_Start_Record"));
    ASSERT_TRUE(form->Recording());
    EXPECT_TRUE(form->CaptureInstalled());
    EXPECT_EQ(Caption(QStringLiteral("BUTTON_Start_Record")), "Stop Recording");
    EXPECT_TRUE(EventNames().isEmpty()) << "a recording starts empty";
    // OK stays disabled while recording runs.
    EXPECT_FALSE(Enabled(QStringLiteral("BUTTON_OK")));

    // A held key repeats its press: one press, one release.
    EXPECT_TRUE(Press(VkA));
    EXPECT_TRUE(Press(VkA));
    EXPECT_TRUE(Press(VkA));
    EXPECT_TRUE(Release(VkA));
    Press(VkLControl);
    Release(VkLControl);
    // Keypad Home with Num Lock off, then the navigation block's Home.
    const CapturedKeyEvent keypad = TranslateNativeKey(KEY_KP7 + 8, 0, false);
    form->OnKeyEvent(keypad.vk, keypad.flags);
    form->OnKeyEvent(keypad.vk, keypad.flags | KeyFlagUp);
    Press(VkHome, true);
    Release(VkHome, true);
    // The keypad key ("NPAD 7") and the extended Home stay distinct in the recording.
    EXPECT_EQ(EventNames(), (QStringList{"Av", "A^", "L-CTRLv", "L-CTRL^", "NPAD 7v", "NPAD 7^",
                                         "Homev", "Home^"}));

    Click(QStringLiteral("BUTTON_Start_Record"));
    EXPECT_FALSE(form->Recording());
    EXPECT_FALSE(form->CaptureInstalled());
    EXPECT_EQ(Caption(QStringLiteral("BUTTON_Start_Record")), "Start Recording");
    // Once recording stops, keys pass to other programs (false), and the list stays at 8.
    EXPECT_FALSE(Press(VkB)) << "keys pass once recording stopped";
    EXPECT_EQ(EventNames().size(), 8);
    // The file still has the macro's original 2 events.
    EXPECT_EQ(ReadFile().Macro(0).function.EventCount(), 2) << "not written before OK";

    ASSERT_EQ(Finish(QStringLiteral("BUTTON_OK"), slot), DialogResult::Ok);
    const ButtonSlot stored = ReadFile().Macro(0);
    EXPECT_EQ(stored.function.EventCount(), 8);
    // Event 4 is the keypad press and event 6 the Home press; their stored key numbers differ, 100
    // against 64.
    EXPECT_EQ(stored.function.EventKey(4), 100);
    EXPECT_EQ(stored.function.EventKey(6), 64);
    EXPECT_EQ(slot.function, stored.function);
}

TEST_F(AssignmentDialogTest, RecordingStopsAtTheEventLimit) {
    // With the delay on, recording stops at 39 events, and with it off at 40. Thirty letters make
    // 60 events, past either limit, so the recording ends by itself.
    for (const int delay : {1, 0}) {
        SCOPED_TRACE(delay);
        WriteMacros({QStringLiteral("long")});
        ButtonSlot slot = MacroSlot();
        slot.details.SetName(QStringLiteral("long"));
        Open(AssignmentDialogKind::MacroManager, slot);
        // The delay box is clicked only when its state differs from the case's.
        if (Checked(QStringLiteral("BUTTON_Delay_ON_OFF")) != (delay == 1))
            Click(QStringLiteral("BUTTON_Delay_ON_OFF"));
        ASSERT_EQ(form->WorkSlot().details.DelayOn(), delay);
        Click(QStringLiteral("BUTTON_Start_Record"));
        const int limit = delay ? 39 : 40;
        for (int k = 0; k < 30; ++k) {
            Press(VkA + k % 26);
            Release(VkA + k % 26);
        }
        EXPECT_FALSE(form->Recording());
        EXPECT_EQ(Caption(QStringLiteral("BUTTON_Start_Record")), "Start Recording");
        EXPECT_EQ(EventNames().size(), limit);
        // The dialog's in-memory macro holds exactly the limit and keeps the delay setting, while
        // Cancel leaves the file alone.
        EXPECT_EQ(form->Macros().Macro(0).function.EventCount(), limit);
        EXPECT_EQ(form->Macros().Macro(0).details.DelayOn(), delay);
        EXPECT_EQ(Finish(QStringLiteral("BUTTON_CANCEL"), slot), DialogResult::Cancel);
    }
}

TEST_F(AssignmentDialogTest, RecordingWithoutKeysKeepsTheOldEvents) {
    WriteMacros({QStringLiteral("old")});
    ButtonSlot slot = MacroSlot();
    slot.details.SetName(QStringLiteral("old"));
    Open(AssignmentDialogKind::MacroManager, slot);
    // Starting and stopping without keys keeps the old events.
    Click(QStringLiteral("BUTTON_Start_Record"));
    Click(QStringLiteral("BUTTON_Start_Record"));
    EXPECT_EQ(EventNames(), (QStringList{"Av", "A^"}));
    // Ending the dialog ends a recording that is still running.
    Click(QStringLiteral("BUTTON_Start_Record"));
    EXPECT_EQ(Finish(QStringLiteral("BUTTON_CANCEL"), slot), DialogResult::Cancel);
    EXPECT_FALSE(form->Recording());
    EXPECT_FALSE(form->CaptureInstalled());
    EXPECT_FALSE(form->CaptureWanted());
}

TEST_F(AssignmentDialogTest, LoopTimesAreKept) {
    WriteMacros({QStringLiteral("loop")});
    ButtonSlot slot = MacroSlot();
    slot.details.SetName(QStringLiteral("loop"));
    Open(AssignmentDialogKind::MacroManager, slot);
    // The times field shows 1, the loop count WriteMacros gave the first macro. "0" is below that
    // field's minimum and becomes 1, while 12 is saved as typed.
    EXPECT_EQ(form->TimesField()->text(), "1");
    form->TimesField()->setText(QStringLiteral("0"));
    EXPECT_EQ(form->TimesField()->text(), "1");
    form->TimesField()->setText(QStringLiteral("12"));
    ASSERT_EQ(Finish(QStringLiteral("BUTTON_OK"), slot), DialogResult::Ok);
    EXPECT_EQ(ReadFile().Macro(0).details.LoopCount(), 12);
}

TEST_F(AssignmentDialogTest, MissingSkinEndsAtOnce) {
    ButtonSlot slot = ComboSlot();
    const ButtonSlot before = slot;
    // The skin file does not exist, so the run ends at once as Cancel, with the slot unchanged and
    // no skin left behind.
    EXPECT_EQ(form->RunAssignmentDialog(AssignmentDialogKind::ComboKey,
                                        QStringLiteral("no_such_skin.ini"), slot),
              DialogResult::Cancel);
    EXPECT_EQ(slot, before);
    EXPECT_EQ(form->WindowSkin(), nullptr);
}

} // namespace
} // namespace halvorn::test
