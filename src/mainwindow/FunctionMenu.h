#pragma once
// The function menu of the button page as data: which entries it has, in
// which order and submenu, which language item names each, which function
// template it gives the button, which entries go through an assignment
// dialog, and which entries are only offered on one button.

#include <QString>

#include <span>

namespace halvorn {

// The assignment dialogs an entry can open (their numbers are the dialog
// types of the assignment dialog).
enum class AssignDialog {
    None = -1,
    ComboKey = 0,
    KeyboardKey = 1,
    MacroManager = 2,
    MacroSelect = 3
};

struct FunctionMenuEntry {
    const char* name;    // the entry's own name ("MouseBtnLeft")
    const char* parent;  // the submenu it sits in, or nullptr at the top
    int captionItem;     // language item of its caption
    int templateIndex;   // function template it assigns; -1 for a submenu
    AssignDialog dialog; // dialog the entry opens instead of assigning at once
    int onlyButton;      // -1: offered on every button; otherwise that button only
    bool hidden;         // never offered (kept for the dialogs and captions)
};

// All entries, submenus before their items, in menu order.
std::span<const FunctionMenuEntry> FunctionMenuEntries();

// The skin description each assignment dialog is drawn from.
QString AssignDialogSkin(AssignDialog dialog);

// Whether the entry is offered when the menu opens for button 0..9.
bool IsOfferedFor(const FunctionMenuEntry& entry, int button);

} // namespace halvorn
