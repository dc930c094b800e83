/*
 * Checks the text shown for a button slot: combo keys built from flags and events, single keyboard
 * keys, macro names and the captions of built-in functions. The fixture sets the English language
 * list before each test and clears it afterwards, so no test passes its language on to the next.
 * Combo builds a combo-key slot as its comment describes, and the combo test checks both the text
 * and the stored bytes.
 */
#include "profiles/SlotText.h"
#include "profiles/FunctionTemplates.h"
#include "profiles/ProfileEdit.h"
#include "profiles/ProfileRecord.h"

#include "settings/Languages.h"

#include <gtest/gtest.h>

namespace halvorn {
namespace {

// A combo-key slot as the combo dialog leaves it: flags in bytes 0..4, the
// modifiers pressed in the order Ctrl, Shift, Alt, Win, the key pressed and
// released, the modifiers released in reverse.
ButtonSlot Combo(bool none, bool ctrl, bool shift, bool alt, bool win, KeyIndex key) {
    ButtonSlot slot;
    slot.function = FunctionTemplate(TemplateId::HotKey);
    slot.details.SetComboFlag(ComboFlag::NoModifier, none);
    slot.details.SetComboFlag(ComboFlag::Ctrl, ctrl);
    slot.details.SetComboFlag(ComboFlag::Shift, shift);
    slot.details.SetComboFlag(ComboFlag::Alt, alt);
    slot.details.SetComboFlag(ComboFlag::Win, win);
    std::vector<KeyIndex> modifiers;
    // With NoModifier set, no modifier events are written even when modifier flags are set.
    if (!none) {
        if (ctrl)
            modifiers.push_back(KeyLeftCtrl);
        if (shift)
            modifiers.push_back(KeyLeftShift);
        if (alt)
            modifiers.push_back(KeyLeftAlt);
        if (win)
            modifiers.push_back(KeyLeftWin);
    }
    // The HotKey template's own events are cleared before the combo's events are appended.
    ClearEvents(slot.function);
    for (KeyIndex m : modifiers)
        AppendEvent(slot.function, m, true);
    // Key 0 means modifiers only, so no key press or release is added.
    if (key != 0) {
        AppendEvent(slot.function, key, true);
        AppendEvent(slot.function, key, false);
    }
    for (auto m = modifiers.rbegin(); m != modifiers.rend(); ++m)
        AppendEvent(slot.function, *m, false);
    return slot;
}

class SlotTextTest : public testing::Test {
protected:
    void SetUp() override { SetCurrentLanguageList(LanguageList::English); }
    void TearDown() override { SetCurrentLanguageList(std::nullopt); }
};

// Scripts name functions in English; the running program edits on their
// behalf while its window may show another language.
TEST_F(SlotTextTest, EditsNameFunctionsInEnglishWhateverTheWindowShows) {
    // The window language is switched away from English to show that EnglishText, not the current
    // list, decides how "copy" is read.
    SetCurrentLanguageList(LanguageList::Turkish);
    ProfileRecord record = FactoryProfile(0);
    // An empty result means the edit was accepted; button.3 refers to slot index 2.
    EXPECT_EQ(EditProfile(record, {QStringLiteral("button.3=copy")}, nullptr, EnglishText),
              QString());
    EXPECT_EQ(SlotText(record.Button(2), EnglishText), QStringLiteral("Copy"));
}

TEST_F(SlotTextTest, ComboKeys) {
    constexpr KeyIndex F5 = 73;
    struct Row {
        ButtonSlot slot;
        KeyIndex key;
        const char* text;
    };
    ButtonSlot noneKeepsFlags = Combo(true, false, false, false, false, F5);
    noneKeepsFlags.details.SetComboFlag(ComboFlag::Ctrl, true); // earlier choice, not in the events
    const Row rows[] = {
        {Combo(false, true, false, true, false, KeyA), KeyA, "Ctrl+Alt+A"},
        {Combo(false, true, true, false, false, KeyA), KeyA, "Ctrl+Shift+A"},
        {Combo(false, true, true, true, true, KeyF4), KeyF4, "Ctrl+Shift+Alt+Win+F4"},
        {Combo(false, false, true, false, false, 0), 0, "Shift"}, // modifiers only: no key
        {noneKeepsFlags, F5, "F5"},
        {Combo(false, false, false, false, false, KeyNpadEnter), KeyNpadEnter, "NPAD Enter"},
        {Combo(false, false, false, false, false, 0), 0, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        // ComboKeyOf returns the key that is not a modifier, or 0 when there is none.
        EXPECT_EQ(ComboKeyOf(row.slot), row.key);
        EXPECT_EQ(DescribeAssignment(AssignmentKind::ComboKey, row.slot),
                  QString::fromLatin1(row.text));
        // Modifier names appear in the order Ctrl, Shift, Alt, Win, joined by '+'; a slot with no
        // events gives an empty text.
        EXPECT_EQ(SlotText(row.slot, LanguageText), QString::fromLatin1(row.text));
    }
    // The byte image a combo key of Ctrl+Alt+A is stored as.
    const FunctionRecord& f = rows[0].slot.function;
    // Ctrl+Alt+A has six events and the first three are presses, so byte 6 holds bits 0..2 = 0x07,
    // and bytes 11..16 list Ctrl, Alt, A, A, Alt, Ctrl.
    EXPECT_EQ(f.EventCount(), 6);
    EXPECT_EQ(f.Bytes()[6], 0x07);
    const std::array<uint8_t, 6> keys{127, 131, 1, 1, 131, 127};
    EXPECT_TRUE(std::equal(keys.begin(), keys.end(), f.Bytes().begin() + 11));
}

TEST_F(SlotTextTest, KeyboardKeysMacrosAndFunctionNames) {
    ButtonSlot key;
    key.function = FunctionTemplate(TemplateId::KeyboardRepeat);
    key.function.SetSingleKey(102);
    EXPECT_EQ(SlotText(key, LanguageText), QStringLiteral("NPAD 9"));
    // A key index with no name gives an empty text.
    key.function.SetSingleKey(KeyMouseLeft); // no name
    EXPECT_EQ(SlotText(key, LanguageText), QString());

    ButtonSlot macro;
    macro.function = FunctionTemplate(TemplateId::MacroManagement);
    macro.details.SetName(QStringLiteral("Reload"));
    EXPECT_EQ(SlotText(macro, LanguageText), QStringLiteral("Reload"));
    std::array<uint8_t, ButtonSlot::Size> image = macro.ToBytes();
    // With sixteen name units and no terminator only the first 15 are shown, so the reader does
    // not run past the name field.
    for (std::size_t i = 0; i < 16; ++i)
        image[2 * i] = static_cast<uint8_t>('A' + i); // 16 units, no terminator
    EXPECT_EQ(SlotText(ButtonSlot::FromBytes(image), LanguageText),
              QStringLiteral("ABCDEFGHIJKLMNO"));

    // Only the low four bits of the category count.
    ButtonSlot highBits = macro;
    // Bits above the low four are set in the category to show they are masked off.
    highBits.function.SetCategory(0x70 | CategoryMacro);
    EXPECT_EQ(SlotText(highBits, LanguageText), QStringLiteral("Reload"));

    const ProfileRecord factory = FactoryProfile(0);
    const char* const captions[] = {"Click", "Right Click", "Middle Button", "DPI -", "DPI +",
                                    "ALT",   "CTRL",        "SHIFT",         "HOME",  "Fire Key"};
    for (int b = 0; b < ButtonCount; ++b)
        EXPECT_EQ(SlotText(factory.Button(b), LanguageText), QString::fromLatin1(captions[b])) << b;

    // The kind value 9 describes as an empty string.
    EXPECT_EQ(DescribeAssignment(static_cast<AssignmentKind>(9), macro), QString());
}

} // namespace
} // namespace halvorn
