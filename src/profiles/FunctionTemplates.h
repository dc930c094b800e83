#pragma once
// The 46 built-in button functions, one per entry of the function menu, and
// the functions a factory profile gives the ten buttons.

#include "profiles/ButtonSlot.h"

#include <array>

namespace halvorn {

// Template numbers, named after the function menu items that use them (the
// menu item's tag).
enum class TemplateId : int {
    MacroManagement = 0, // also MacroSelect
    KeyboardRepeat,
    HotKey,
    MouseBtnLeft,
    MouseBtnRight,
    MouseBtnMid,
    MouseBtn4B,
    MouseBtn5F,
    MouseBtnLDBClick,
    MediaCenter,
    PreviousTrack,
    NextTrack,
    PlayPause,
    Stop,
    Mute,
    VolInc,
    VolDec,
    Copy,
    Cut,
    New,
    Open,
    Paste,
    Print,
    Repeat,
    Save,
    SelectAll,
    Cancel,
    MyComputer,
    ACHome,
    CloseWindow,
    Search,
    Max,
    Min,
    Desktop,
    Execute,
    WindowMail,
    WindowWebSearch,
    WindowFiles,
    KeyCtrl,
    KeyAlt,
    KeyShift,
    WindowGUI,
    DpiInc,
    DpiDec,
    FireKey,
    KeyDisable,
};
inline constexpr TemplateId MacroSelectTemplate = TemplateId::MacroManagement;
inline constexpr int FunctionTemplateCount = 46;
static_assert(static_cast<int>(TemplateId::KeyDisable) == FunctionTemplateCount - 1);

// All templates, indexed by TemplateId. ButtonIndex is 0 in each and
// CheckByte holds EventCount XOR 0x5A.
const std::array<FunctionRecord, FunctionTemplateCount>& FunctionTemplates();
const FunctionRecord& FunctionTemplate(TemplateId id);

// The templates of buttons 0..9 in a factory profile.
inline constexpr std::array<TemplateId, 10> DefaultButtonTemplates{
    TemplateId::MouseBtnLeft, TemplateId::MouseBtnRight, TemplateId::MouseBtnMid,
    TemplateId::DpiDec,       TemplateId::DpiInc,        TemplateId::KeyAlt,
    TemplateId::KeyCtrl,      TemplateId::KeyShift,      TemplateId::ACHome,
    TemplateId::FireKey};

// The one button a native function belongs to (DPI - on 3, DPI + on 4, Fire
// Key on 9), or -1 for templates every button may take.
int NativeButtonOf(TemplateId id);

} // namespace halvorn
