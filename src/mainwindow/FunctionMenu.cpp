/*
 * A fixed table of function-menu entries, each naming a function, sometimes another entry of the
 * table, a few numbers, an optional assignment dialog and a button restriction.
 * FunctionMenuEntries hands the whole table out as a read-only span. IsOfferedFor decides, for one
 * button, whether an entry may be shown. The main window stores a pointer to an entry in each menu
 * action's data, and reads the entry back when the action is clicked. It uses the entry's dialog
 * to choose between assigning the template at once and opening an assignment dialog first.
 */
#include "mainwindow/FunctionMenu.h"

#include <array>

namespace halvorn {

namespace {

using D = AssignmentDialogKind;
// An empty optional: entries that hold it get their template assigned straight away by
// AssignFunction, with no dialog in between.
constexpr std::optional<AssignmentDialogKind> NoDialog;

// Template numbers are positions in the table of the 46 built-in functions.
constexpr std::array<FunctionMenuEntry, 51> Entries = {{
    {"MacroManagement", nullptr, 54, 0, D::MacroManager, -1, false},
    {"MouseBtnLeft", nullptr, 13, 3, NoDialog, -1, false},
    {"MouseBtnRight", nullptr, 14, 4, NoDialog, -1, false},
    {"MouseBtnMid", nullptr, 15, 5, NoDialog, -1, false},
    {"MouseBtn5F", nullptr, 21, 7, NoDialog, -1, false},
    {"MouseBtn4B", nullptr, 20, 6, NoDialog, -1, false},
    {"MouseBtnLDBClick", nullptr, 16, 8, NoDialog, -1, false},
    {"HotKey", nullptr, 19, 2, D::ComboKey, -1, false},
    {"Editor", nullptr, 11, -1, NoDialog, -1, false},
    {"Copy", "Editor", 36, 17, NoDialog, -1, false},
    {"Cut", "Editor", 37, 18, NoDialog, -1, false},
    {"New", "Editor", 38, 19, NoDialog, -1, false},
    {"Open", "Editor", 39, 20, NoDialog, -1, false},
    {"Paste", "Editor", 40, 21, NoDialog, -1, false},
    {"Print", "Editor", 41, 22, NoDialog, -1, false},
    {"Repeat", "Editor", 42, 23, NoDialog, -1, false},
    {"Save", "Editor", 43, 24, NoDialog, -1, false},
    {"SelectAll", "Editor", 44, 25, NoDialog, -1, false},
    {"Cancel", "Editor", 45, 26, NoDialog, -1, false},
    {"KeyCtrl", "Editor", 62, 38, NoDialog, -1, false},
    {"KeyAlt", "Editor", 63, 39, NoDialog, -1, false},
    {"KeyShift", "Editor", 64, 40, NoDialog, -1, false},
    {"WindowGUI", "Editor", 57, 41, NoDialog, -1, false},
    {"MultiMedia", nullptr, 8, -1, NoDialog, -1, false},
    {"MediaCenter", "MultiMedia", 22, 9, NoDialog, -1, false},
    {"PreviousTrack", "MultiMedia", 23, 10, NoDialog, -1, false},
    {"NextTrack", "MultiMedia", 24, 11, NoDialog, -1, false},
    {"PlayPause", "MultiMedia", 25, 12, NoDialog, -1, false},
    {"Stop", "MultiMedia", 26, 13, NoDialog, -1, false},
    {"Mute", "MultiMedia", 27, 14, NoDialog, -1, false},
    {"VolInc", "MultiMedia", 28, 15, NoDialog, -1, false},
    {"VolDec", "MultiMedia", 29, 16, NoDialog, -1, false},
    {"Window", nullptr, 12, -1, NoDialog, -1, false},
    {"MyComputer", "Window", 46, 27, NoDialog, -1, false},
    {"WindowMail", "Window", 58, 35, NoDialog, -1, false},
    {"ACHome", "Window", 47, 28, NoDialog, -1, false},
    {"WindowWebSearch", "Window", 59, 36, NoDialog, -1, false},
    {"CloseWindow", "Window", 48, 29, NoDialog, -1, false},
    {"Search", "Window", 49, 30, NoDialog, -1, false},
    {"Max", "Window", 50, 31, NoDialog, -1, false},
    {"Min", "Window", 51, 32, NoDialog, -1, false},
    {"WindowFiles", "Window", 60, 37, NoDialog, -1, false},
    {"Desktop", "Window", 52, 33, NoDialog, -1, false},
    {"Execute", "Window", 53, 34, NoDialog, -1, false},
    {"KeyboardRepeat", nullptr, 17, 1, D::KeyboardKey, -1, true},
    {"Macro", nullptr, 7, -1, NoDialog, -1, true},
    {"MacroSelect", "Macro", 55, 0, D::MacroSelect, -1, false},
    // The native functions of one button each: offering DPI + elsewhere would
    // give a button a function the mouse only has on button 4.
    {"DpiInc", nullptr, 31, 42, NoDialog, 4, false},
    {"DpiDec", nullptr, 32, 43, NoDialog, 3, false},
    {"FireKey", nullptr, 4, 44, NoDialog, 9, false},
    {"KeyDisable", nullptr, 56, 45, NoDialog, -1, false},
}};

} // namespace

// The span covers all 51 entries of a static constexpr array, so it stays valid for the whole run
// and callers may keep entry pointers in menu actions.
std::span<const FunctionMenuEntry> FunctionMenuEntries() {
    return Entries;
}

// A hidden entry is never offered. An entry with a negative onlyButton is offered on every button.
// Any other entry is offered only on the button with that exact index. For example, an entry with
// onlyButton 9 is offered when button is 9 and refused when it is 3.
bool IsOfferedFor(const FunctionMenuEntry& entry, int button) {
    if (entry.hidden)
        return false;
    return entry.onlyButton < 0 || entry.onlyButton == button;
}

} // namespace halvorn
