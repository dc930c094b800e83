#pragma once

// The vocabulary between the skin and its windows: for each description, the
// item names its window addresses. A window finds its controls by these exact
// names (case-sensitive), so the generator refuses to write a skin that lacks
// one, holds one twice or holds a name no window knows, and the shipped-skin
// test checks the written files against the same table.
//
// Each entry is a list of alternatives: one name means that name must be
// present exactly once; several names mean exactly one of them is present (the
// dialogs accept "OK" or "BUTTON_OK", the boxes "BUTTON_OK1" or "BUTTON_OK").

#include <QString>
#include <QStringList>
#include <QVector>

namespace halvorn::skingen {

struct WindowItems {
    QString file;
    QVector<QStringList> entries;
};

namespace detail {

inline void addNumbered(QVector<QStringList>& out, const QString& pattern, int first, int last) {
    for (int n = first; n <= last; ++n) {
        out.append(QStringList{pattern.arg(n)});
    }
}

inline void addAll(QVector<QStringList>& out, const QStringList& names) {
    for (const QString& name : names) {
        out.append(QStringList{name});
    }
}

inline QVector<QStringList> dialogCommon() {
    return {QStringList{QStringLiteral("Caption Title")},
            QStringList{QStringLiteral("OK"), QStringLiteral("BUTTON_OK")},
            QStringList{QStringLiteral("Cancel"), QStringLiteral("BUTTON_CANCEL")},
            QStringList{QStringLiteral("Exit"), QStringLiteral("BUTTON_EXIT")}};
}

} // namespace detail

inline QVector<WindowItems> windowItemTables() {
    using detail::addAll;
    using detail::addNumbered;
    QVector<WindowItems> tables;

    // Main window frame. "Create" is in the frame's command table but has no
    // action, so the default skin draws no dead button for it; "Edit" opens
    // the shown profile's name and game.
    {
        WindowItems t{QStringLiteral("skin_config.ini"), {}};
        addAll(t.entries,
               {"BUTTON_MIN", "BUTTON_EXIT", "BUTTON_OK", "BUTTON_APPLY", "BUTTON_CANCEL", "WWW",
                "Help", "Load", "Save", "Edit", "Reset", "Reset All", "Language", "Page position",
                "Battery", "BatteryImage", "Button Page", "DPI Page"});
        addNumbered(t.entries, QStringLiteral("Profile%1"), 1, 5);
        addNumbered(t.entries, QStringLiteral("Profile %1 name"), 1, 5);
        tables.append(t);
    }
    // Button page: the mouse and its buttons, report rate, stage selectors,
    // pointer settings.
    {
        WindowItems t{QStringLiteral("skin_button_control.ini"), {}};
        addNumbered(t.entries, QStringLiteral("Btn%1"), 1, 10);
        addNumbered(t.entries, QStringLiteral("BtnExt%1"), 1, 10);
        addNumbered(t.entries, QStringLiteral("Mode%1"), 1, 6);
        addAll(t.entries, {"MouseImage",
                           "125Hz",
                           "250Hz",
                           "500Hz",
                           "1000Hz",
                           "ReportRateCaption",
                           "Lower Power",
                           "Moderate Power",
                           "High Power",
                           "DPIModeCaption",
                           "BreathLightColor",
                           "Enhance pointer precision",
                           "EnhancePointCaption",
                           "Slider Pointer Speed",
                           "Spin Pointer Speed",
                           "PointSpeedCaption",
                           "Spin Double Click Speed",
                           "Slider Double Click Speed",
                           "DoubleClickSpeedCaption",
                           "Radio one page",
                           "Radio scrollspeed_ON_OFF",
                           "Scroll speed",
                           "Spin scroll speed",
                           "ScrollSpeedCaption"});
        tables.append(t);
    }
    // DPI and lighting page.
    {
        WindowItems t{QStringLiteral("skin_dpi_control.ini"), {}};
        addNumbered(t.entries, QStringLiteral("Mode%1"), 1, 6);
        addNumbered(t.entries, QStringLiteral("DPICheck%1"), 1, 6);
        addNumbered(t.entries, QStringLiteral("DPI%1"), 1, 6);
        addNumbered(t.entries, QStringLiteral("DPIColor%1"), 1, 6);
        addNumbered(t.entries, QStringLiteral("DPIColorMode%1"), 1, 5);
        addNumbered(t.entries, QStringLiteral("LightLv%1"), 0, 3);
        addNumbered(t.entries, QStringLiteral("BreathSpeed%1"), 0, 3);
        // "BreathLighFuncCaption" is spelled so by the window that addresses it.
        addAll(t.entries,
               {"DPIModeCaption", "DPIColorCaption", "BreathLightFunc", "BreathLighFuncCaption",
                "BreathLightColor", "Standard Mode", "Breath Mode", "Light", "BrightnessCaption",
                "Breath Speed", "BreathingCaption"});
        tables.append(t);
    }
    // Question box and notice box.
    {
        WindowItems t{QStringLiteral("skin_message.ini"), {}};
        addAll(t.entries, {"Caption Title", "Caption Message", "Caption Message1", "BUTTON_CANCEL",
                           "BUTTON_EXIT"});
        t.entries.append(QStringList{QStringLiteral("BUTTON_OK1"), QStringLiteral("BUTTON_OK")});
        tables.append(t);
    }
    {
        WindowItems t{QStringLiteral("skin_message_hint.ini"), {}};
        addAll(t.entries, {"Caption Title", "Caption Message", "Caption Message1", "BUTTON_EXIT"});
        t.entries.append(QStringList{QStringLiteral("BUTTON_OK1"), QStringLiteral("BUTTON_OK")});
        tables.append(t);
    }
    // Assignment dialogs and the macro manager.
    {
        WindowItems t{QStringLiteral("skin_combo.ini"), detail::dialogCommon()};
        addAll(t.entries, {"None", "Ctrl", "Shift", "Alt", "Win+", "Single Key",
                           "Caption Single Key", "Caption Capture Hint"});
        tables.append(t);
    }
    {
        WindowItems t{QStringLiteral("skin_fire_click.ini"), detail::dialogCommon()};
        addAll(t.entries, {"btn", "speed", "times"});
        tables.append(t);
    }
    {
        WindowItems t{QStringLiteral("skin_macro_manager.ini"), detail::dialogCommon()};
        addAll(t.entries, {"BUTTON_New", "BUTTON_Delete", "BUTTON_List_MacroName",
                           "BUTTON_List_key_sequence", "Edit_Times", "BUTTON_Start_Record",
                           "BUTTON_Delay_ON_OFF", "BUTTON_LoopTimes_ON_OFF", "Caption Macro Select",
                           "Caption Key Sequence", "Caption Capture Hint"});
        tables.append(t);
    }
    {
        WindowItems t{QStringLiteral("skin_select_macro.ini"), detail::dialogCommon()};
        addAll(t.entries, {"Macro", "repeat1", "repeat2", "repeat3"});
        tables.append(t);
    }
    // A profile's name and game program.
    {
        WindowItems t{QStringLiteral("skin_profile.ini"),
                      {QStringList{QStringLiteral("Caption Title")},
                       QStringList{QStringLiteral("BUTTON_OK")},
                       QStringList{QStringLiteral("BUTTON_CANCEL")},
                       QStringList{QStringLiteral("BUTTON_EXIT")}}};
        addAll(t.entries,
               {"Caption Name", "Name", "Caption Game", "Game", "BUTTON_Browse", "BUTTON_Pick",
                "BUTTON_Clear", "Caption Programs", "Programs", "Caption Switching"});
        tables.append(t);
    }
    return tables;
}

// Pictures the windows load by name besides those a description names.
inline QStringList namedPictures() {
    QStringList names{QStringLiteral("scroll_arrow_down.bmp"),
                      QStringLiteral("BatteryStateNone.bmp")};
    for (int n = 0; n <= 6; ++n) {
        names << QStringLiteral("BatteryState%1.bmp").arg(n);
    }
    for (int n = 0; n <= 10; ++n) {
        names << QStringLiteral("MouseImage/MouseImage%1.jpg").arg(n);
    }
    return names;
}

} // namespace halvorn::skingen
