#pragma once
// How a button's function is named in its caption and in the tools: the
// language's function name, or for combo keys, keyboard keys and macros the
// assignment itself ("Ctrl+Shift+A", "F5", the macro's name).

#include "profiles/ButtonSlot.h"

#include <QString>

#include <vector>

namespace halvorn {

// What a slot's assignment is described as.
enum class AssignmentKind { ComboKey, KeyboardKey, Macro };

// The language's name of a function: its FunctionIndex item of the language
// table (LanguageText for the program's language).
using FunctionNameLookup = QString (*)(int item);

// The key of a combo-key slot as its event sequence holds it: after the
// pressed modifiers (none when the None flag is set). A sequence of
// modifiers only (the position is half the event count) has no key: 0.
KeyIndex ComboKeyOf(const ButtonSlot& slot);

// Gives a combo-key record its events: the modifiers pressed in order, the
// key pressed and released, the modifiers released in reverse. False (record
// unchanged) when there is neither a key nor a modifier.
bool WriteComboEvents(FunctionRecord& record, const std::vector<KeyIndex>& modifiers, KeyIndex key);

// The text for a slot of one kind: for combo keys the set modifiers and the
// key joined by '+', for a keyboard key the key's name, for macros the name
// (at most 15 characters); empty for other values.
QString DescribeAssignment(AssignmentKind kind, const ButtonSlot& slot);

// The caption of a button: DescribeAssignment for combo keys (category 2),
// keyboard keys (3) and macros (7), else the function's name from
// `functionName`.
QString SlotText(const ButtonSlot& slot, FunctionNameLookup functionName);

} // namespace halvorn
