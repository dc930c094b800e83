/*
 * Builds the table of built-in button functions once and hands out entries by TemplateId. Make
 * fills category, function index and single key, appends the events through AppendEvent, then
 * derives the check byte from the final event count. Shortcut and WindowMenu are event patterns
 * layered on Make. NativeButtonOf is a separate lookup of the button each native function belongs
 * to.
 */
#include "profiles/FunctionTemplates.h"

#include <initializer_list>

namespace halvorn {

namespace {

// One key event as Make consumes it: press true is key down, false key up.
struct Event {
    KeyIndex key;
    bool press;
};

// KeyIndex numbers of the letters, matching VirtualKeyTable's letter rows: A is 1, so C is 3 and Z
// is 26.
constexpr KeyIndex KeyC = 3, KeyD = 4, KeyF = 6, KeyN = 14, KeyO = 15, KeyP = 16, KeyR = 18,
                   KeyS = 19, KeyV = 22, KeyX = 24, KeyY = 25, KeyZ = 26;

// Events default to none, so such a template keeps EventCount 0 and carries only its single key.
FunctionRecord Make(uint8_t category, uint8_t functionIndex, KeyIndex singleKey,
                    std::initializer_list<Event> events = {}) {
    FunctionRecord record;
    record.SetCategory(category);
    record.SetFunctionIndex(functionIndex);
    record.SetSingleKey(singleKey);
    // AppendEvent ignores events past MaxEvents; no list here has more than six.
    for (const Event& event : events)
        AppendEvent(record, event.key, event.press);
    // Set after the events so it uses the final count: four events give 4 ^ 0x5A = 0x5E, none
    // gives 0x5A.
    record.SetCheckByte(static_cast<uint8_t>(record.EventCount() ^ 0x5A));
    return record;
}

// modifier + key, as the editing shortcuts and desktop commands press them.
FunctionRecord Shortcut(uint8_t category, uint8_t functionIndex, KeyIndex modifier, KeyIndex key) {
    // Modifier down, key tapped, modifier up: for Copy that is Ctrl down, C down, C up, Ctrl up.
    return Make(category, functionIndex, 0,
                {{modifier, true}, {key, true}, {key, false}, {modifier, false}});
}

// Alt+Space opens the window menu; the letter then picks the entry.
FunctionRecord WindowMenu(uint8_t functionIndex, KeyIndex letter) {
    // Six events: Alt+Space tapped as in Shortcut, then the letter pressed and released after Alt
    // is up.
    return Make(CategoryWindows, functionIndex, 0,
                {{KeyLeftAlt, true},
                 {KeySpacebar, true},
                 {KeySpacebar, false},
                 {KeyLeftAlt, false},
                 {letter, true},
                 {letter, false}});
}

// Entries must stay in TemplateId order, because FunctionTemplate indexes this array by the enum
// value.
std::array<FunctionRecord, FunctionTemplateCount> BuildTemplates() {
    return {{
        Make(CategoryMacro, 7, 0),                // MacroManagement
        Make(CategoryKey, 17, 0),                 // KeyboardRepeat
        Make(CategoryCombo, 19, 0),               // HotKey
        Make(CategoryMouse, 13, KeyMouseLeft),    // MouseBtnLeft
        Make(CategoryMouse, 14, KeyMouseRight),   // MouseBtnRight
        Make(CategoryMouse, 15, KeyMouseMiddle),  // MouseBtnMid
        Make(CategoryMouse, 20, KeyMouseBack),    // MouseBtn4B
        Make(CategoryMouse, 21, KeyMouseForward), // MouseBtn5F
        Make(CategoryMouse, 16, 0,                // MouseBtnLDBClick
             {{KeyMouseLeft, true},
              {KeyMouseLeft, false},
              {KeyMouseLeft, true},
              {KeyMouseLeft, false}}),
        Make(CategoryMedia, 22, 124),                     // MediaCenter
        Make(CategoryMedia, 23, 122),                     // PreviousTrack
        Make(CategoryMedia, 24, 123),                     // NextTrack
        Make(CategoryMedia, 25, 120),                     // PlayPause
        Make(CategoryMedia, 26, 121),                     // Stop
        Make(CategoryMedia, 27, 117),                     // Mute
        Make(CategoryMedia, 28, 119),                     // VolInc
        Make(CategoryMedia, 29, 118),                     // VolDec
        Shortcut(CategoryEdit, 36, KeyLeftCtrl, KeyC),    // Copy
        Shortcut(CategoryEdit, 37, KeyLeftCtrl, KeyX),    // Cut
        Shortcut(CategoryEdit, 38, KeyLeftCtrl, KeyN),    // New
        Shortcut(CategoryEdit, 39, KeyLeftCtrl, KeyO),    // Open
        Shortcut(CategoryEdit, 40, KeyLeftCtrl, KeyV),    // Paste
        Shortcut(CategoryEdit, 41, KeyLeftCtrl, KeyP),    // Print
        Shortcut(CategoryEdit, 42, KeyLeftCtrl, KeyY),    // Repeat (Redo)
        Shortcut(CategoryEdit, 43, KeyLeftCtrl, KeyS),    // Save
        Shortcut(CategoryEdit, 44, KeyLeftCtrl, KeyA),    // SelectAll
        Shortcut(CategoryEdit, 45, KeyLeftCtrl, KeyZ),    // Cancel (Undo)
        Make(CategoryWindows, 46, 125),                   // MyComputer
        Make(CategoryWindows, 47, 115),                   // ACHome
        Shortcut(CategoryWindows, 48, KeyLeftAlt, KeyF4), // CloseWindow
        Shortcut(CategoryWindows, 49, KeyLeftCtrl, KeyF), // Search
        WindowMenu(50, KeyX),                             // Max
        WindowMenu(51, KeyN),                             // Min
        Shortcut(CategoryWindows, 52, KeyLeftWin, KeyD),  // Desktop
        Shortcut(CategoryWindows, 53, KeyLeftWin, KeyR),  // Execute
        Make(CategoryWindows, 58, 116),                   // WindowMail
        Make(CategoryWindows, 59, 113),                   // WindowWebSearch
        Shortcut(CategoryWindows, 60, KeyLeftAlt, KeyF),  // WindowFiles
        Make(CategoryEdit, 62, KeyLeftCtrl),              // KeyCtrl
        Make(CategoryEdit, 63, KeyLeftAlt),               // KeyAlt
        Make(CategoryEdit, 64, KeyLeftShift),             // KeyShift
        Make(CategoryEdit, 57, KeyLeftWin),               // WindowGUI
        Make(CategoryNative, 31, 0),                      // DpiInc
        Make(CategoryNative, 32, 0),                      // DpiDec
        Make(CategoryNative, 4, 0),                       // FireKey
        // Disable is one release of key 0: a sequence that does nothing, so
        // the button loses its native function too.
        Make(CategoryNative, 56, 0, {{0, false}}), // KeyDisable
    }};
}

} // namespace

const std::array<FunctionRecord, FunctionTemplateCount>& FunctionTemplates() {
    // A function-local static, built on the first call; later calls return the same array without
    // rebuilding it.
    static const std::array<FunctionRecord, FunctionTemplateCount> templates = BuildTemplates();
    return templates;
}

const FunctionRecord& FunctionTemplate(TemplateId id) {
    // id must be a TemplateId value 0..45, since the cast indexes the array directly.
    return FunctionTemplates()[static_cast<std::size_t>(id)];
}

int NativeButtonOf(TemplateId id) {
    // DpiDec gives 3, DpiInc 4 and FireKey 9, the positions they hold in DefaultButtonTemplates.
    // KeyDisable, though CategoryNative, gives -1, so any button may take it.
    switch (id) {
    case TemplateId::DpiDec:
        return 3;
    case TemplateId::DpiInc:
        return 4;
    case TemplateId::FireKey:
        return 9;
    default:
        return -1;
    }
}

} // namespace halvorn
