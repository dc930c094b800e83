#pragma once
// The function menu of the button page as data: which entries it has, in
// which order and submenu, which language item names each, which function
// template it gives the button, which entries go through an assignment
// dialog, and which entries are only offered on one button.

#include "macro/AssignmentDialogItems.h"

#include <optional>
#include <span>

namespace halvorn {

struct FunctionMenuEntry {
    const char* name;                           // the entry's own name ("MouseBtnLeft")
    const char* parent;                         // the submenu it sits in, or nullptr at the top
    int captionItem;                            // language item of its caption
    int templateIndex;                          // function template it assigns; -1 for a submenu
    std::optional<AssignmentDialogKind> dialog; // opened instead of assigning at once
    int onlyButton; // -1: offered on every button; otherwise that button only
    bool hidden;    // never offered (kept for the dialogs and captions)
};

// All entries, submenus before their items, in menu order.
std::span<const FunctionMenuEntry> FunctionMenuEntries();

// Whether the entry is offered when the menu opens for button 0..9.
bool IsOfferedFor(const FunctionMenuEntry& entry, int button);

} // namespace halvorn
