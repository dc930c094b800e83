#pragma once
// The skin items of the assignment dialog, in its four descriptions: the key
// combination, the keyboard key, the macro manager and the macro choice. The
// dialog, the skin generator and the shipped-skin test all read these tables.

#include "skin/SkinItemTable.h"

#include <QString>
#include <QStringList>

namespace halvorn {

// The four dialogs the window can be.
enum class AssignmentDialogKind { ComboKey, KeyboardKey, MacroManager, MacroSelect };

} // namespace halvorn

namespace halvorn::items {

inline const QString ComboSkin = QStringLiteral("skin_combo.ini");
inline const QString KeyboardKeySkin = QStringLiteral("skin_fire_click.ini");
inline const QString MacroManagerSkin = QStringLiteral("skin_macro_manager.ini");
inline const QString MacroSelectSkin = QStringLiteral("skin_select_macro.ini");

// The description each kind of dialog is drawn from.
inline QString SkinOf(AssignmentDialogKind kind) {
    switch (kind) {
    case AssignmentDialogKind::ComboKey:
        return ComboSkin;
    case AssignmentDialogKind::KeyboardKey:
        return KeyboardKeySkin;
    case AssignmentDialogKind::MacroManager:
        return MacroManagerSkin;
    case AssignmentDialogKind::MacroSelect:
        return MacroSelectSkin;
    }
    return {};
}

// Every description: the title and the three items that end the dialog, each
// of which may be spelled either way.
inline const QString DialogTitle = QStringLiteral("Caption Title");
inline const QStringList OkItems{QStringLiteral("OK"), QStringLiteral("BUTTON_OK")};
inline const QStringList CancelItems{QStringLiteral("Cancel"), QStringLiteral("BUTTON_CANCEL")};
inline const QStringList CloseItems{QStringLiteral("Exit"), QStringLiteral("BUTTON_EXIT")};

// Key combination: no modifier, the modifiers (numbered as the flags of the
// slot), the key field and its caption.
inline const QString NoneItem = QStringLiteral("None");
inline const QStringList ModifierItems{QStringLiteral("Ctrl"), QStringLiteral("Shift"),
                                       QStringLiteral("Alt"), QStringLiteral("Win+")};
inline const QString SingleKeyField = QStringLiteral("Single Key");
inline const QString SingleKeyCaption = QStringLiteral("Caption Single Key");
// How to leave a key capture that takes every key (combination and macro
// manager).
inline const QString CaptureHintItem = QStringLiteral("Caption Capture Hint");
// Where the desktop keeps some keys for itself (a Wayland compositor that does
// not pass its shortcuts on), the line that says so.
inline const QString CaptureLimitItem = QStringLiteral("Caption Capture Limit");

// Keyboard key: the key, its repeat speed and count fields.
inline const QString KeyField = QStringLiteral("btn");
inline const QString SpeedField = QStringLiteral("speed");
inline const QString TimesField = QStringLiteral("times");

// Macro manager.
inline const QString NewItem = QStringLiteral("BUTTON_New");
inline const QString DeleteItem = QStringLiteral("BUTTON_Delete");
inline const QString MacroListItem = QStringLiteral("BUTTON_List_MacroName");
inline const QString MacroListCaption = QStringLiteral("Caption Macro Select");
inline const QString EventListItem = QStringLiteral("BUTTON_List_key_sequence");
inline const QString EventListCaption = QStringLiteral("Caption Key Sequence");
inline const QString RecordItem = QStringLiteral("BUTTON_Start_Record");
// Whether a recording keeps the delays between keys.
inline const QString DelayItem = QStringLiteral("BUTTON_Delay_ON_OFF");
// Whether the macro repeats a number of times, and that number.
inline const QString LoopTimesItem = QStringLiteral("BUTTON_LoopTimes_ON_OFF");
inline const QString LoopTimesField = QStringLiteral("Edit_Times");

// Macro choice: the macro (a menu of names) and the three repeat modes.
inline const QString MacroItem = QStringLiteral("Macro");
inline const QStringList RepeatItems{QStringLiteral("repeat1"), QStringLiteral("repeat2"),
                                     QStringLiteral("repeat3")};

inline SkinItemTable AssignmentSkinItems(const QString& file) {
    SkinItemTable t{file, {}};
    t.Add(DialogTitle).AddEither(OkItems).AddEither(CancelItems).AddEither(CloseItems);
    return t;
}

inline SkinItemTable ComboSkinItems() {
    SkinItemTable t = AssignmentSkinItems(ComboSkin);
    t.Add(NoneItem)
        .Add(ModifierItems)
        .Add({SingleKeyField, SingleKeyCaption, CaptureHintItem, CaptureLimitItem});
    return t;
}

inline SkinItemTable KeyboardKeySkinItems() {
    SkinItemTable t = AssignmentSkinItems(KeyboardKeySkin);
    t.Add({KeyField, SpeedField, TimesField});
    return t;
}

inline SkinItemTable MacroManagerSkinItems() {
    SkinItemTable t = AssignmentSkinItems(MacroManagerSkin);
    t.Add({NewItem, DeleteItem, MacroListItem, EventListItem, LoopTimesField, RecordItem, DelayItem,
           LoopTimesItem, MacroListCaption, EventListCaption, CaptureHintItem, CaptureLimitItem});
    return t;
}

inline SkinItemTable MacroSelectSkinItems() {
    SkinItemTable t = AssignmentSkinItems(MacroSelectSkin);
    t.Add(MacroItem).Add(RepeatItems);
    return t;
}

} // namespace halvorn::items
