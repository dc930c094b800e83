#pragma once
// How a button's function is named on the button page and in the tools: the
// language's function name, or for combo keys, keyboard keys and macros the
// assignment itself ("Ctrl+Shift+A", "F5", the macro's name).

#include "profiles/ButtonSlot.h"

#include <QString>

#include <vector>

namespace halvorn {

// The four assignment dialogs; the number is what callers pass around.
enum AssignDialogType : int {
    adtComboKey = 0,
    adtKeyboardKey = 1,
    adtMacroManager = 2,
    adtMacroSelect = 3,
};

// The key of a combo-key slot as its event sequence holds it: after the
// pressed modifiers (none when the None flag is set). A sequence of
// modifiers only (the position is half the event count) has no key: 0.
KeyIndex ComboKeyOf(const ButtonSlot& slot);

// Gives a combo-key record its events: the modifiers pressed in order, the
// key pressed and released, the modifiers released in reverse. False (record
// unchanged) when there is neither a key nor a modifier.
bool WriteComboEvents(FunctionRecord& record, const std::vector<KeyIndex>& modifiers, KeyIndex key);

// The text for a slot of one of the dialog types: for combo keys the set
// modifiers and the key joined by '+', for a keyboard key the key's name,
// for macros the name (at most 15 characters); empty for other types.
QString DescribeAssignment(AssignDialogType type, const ButtonSlot& slot);

// The caption of a button: DescribeAssignment for combo keys (category 2),
// keyboard keys (3) and macros (7), else the current language's name of the
// function (its FunctionIndex item).
QString SlotText(const ButtonSlot& slot);

} // namespace halvorn
