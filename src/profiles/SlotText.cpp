/*
 * Turns a button slot into its caption text and writes the event sequence of a combo-key record.
 * SlotText uses DescribeAssignment for the combo, keyboard-key and macro categories, and the
 * caller's name lookup for any other category. A combo caption joins the set modifier flags with
 * the key that ComboKeyOf reads back from the layout that WriteComboEvents writes.
 */
#include "profiles/SlotText.h"

#include "profiles/MacroTable.h"

#include <QStringList>

#include <array>
#include <utility>

namespace halvorn {

KeyIndex ComboKeyOf(const ButtonSlot& slot) {
    const int count = slot.function.StoredEventCount();
    if (count == 0)
        return 0;
    int position = 0;
    // Example: Ctrl+Shift+A is stored as six events: Ctrl, Shift and A pressed, then A, Shift and
    // Ctrl released. Two set flags give position 2, which is the press of A.
    if (!slot.details.ComboFlagSet(ComboFlag::NoModifier)) {
        for (const ComboFlag flag :
             {ComboFlag::Ctrl, ComboFlag::Shift, ComboFlag::Alt, ComboFlag::Win})
            position += slot.details.ComboFlagSet(flag) ? 1 : 0;
    }
    // Modifiers only: presses then releases, nothing in between. The position
    // past the events reads as "no key".
    if (position == count / 2)
        position = count;
    return slot.function.EventKey(position);
}

bool WriteComboEvents(FunctionRecord& record, const std::vector<KeyIndex>& modifiers,
                      KeyIndex key) {
    if (key == 0 && modifiers.empty())
        return false;
    std::vector<MacroEvent> events;
    for (const KeyIndex modifier : modifiers)
        events.push_back(MakeMacroEvent(modifier, true));
    if (key != 0) {
        events.push_back(MakeMacroEvent(key, true));
        events.push_back(MakeMacroEvent(key, false));
    }
    // Releasing in reverse order keeps each modifier held until every key pressed after it has
    // been released.
    for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it)
        events.push_back(MakeMacroEvent(*it, false));
    WriteMacroEvents(record, events);
    return true;
}

QString DescribeAssignment(AssignmentKind kind, const ButtonSlot& slot) {
    switch (kind) {
    case AssignmentKind::Macro:
        return slot.details.ShownName();
    case AssignmentKind::KeyboardKey:
        return KeyName(slot.function.SingleKey());
    case AssignmentKind::ComboKey: {
        static constexpr std::array<std::pair<ComboFlag, const char*>, 4> modifiers{
            {{ComboFlag::Ctrl, "Ctrl"},
             {ComboFlag::Shift, "Shift"},
             {ComboFlag::Alt, "Alt"},
             {ComboFlag::Win, "Win"}}};
        QStringList parts;
        if (!slot.details.ComboFlagSet(ComboFlag::NoModifier)) {
            for (const auto& [flag, name] : modifiers) {
                if (slot.details.ComboFlagSet(flag))
                    parts << QString::fromLatin1(name);
            }
        }
        const QString key = KeyName(ComboKeyOf(slot));
        if (!key.isEmpty())
            parts << key;
        return parts.join(u'+');
    }
    }
    return {};
}

QString SlotText(const ButtonSlot& slot, FunctionNameLookup functionName) {
    switch (slot.function.Category()) {
    case CategoryCombo:
        return DescribeAssignment(AssignmentKind::ComboKey, slot);
    case CategoryKey:
        return DescribeAssignment(AssignmentKind::KeyboardKey, slot);
    case CategoryMacro:
        return DescribeAssignment(AssignmentKind::Macro, slot);
    default:
        // A null lookup gives an empty caption instead of a call.
        return functionName ? functionName(slot.function.FunctionIndex()) : QString();
    }
}

} // namespace halvorn
