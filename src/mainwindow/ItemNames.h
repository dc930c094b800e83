#pragma once
// The skin item names the main window addresses, in the order its handlers
// number them (button 0..9, stage 0..5, profile 0..4, page 0..1). The names
// are the vocabulary between the skin descriptions and this window.

#include <QString>
#include <QStringList>

namespace halvorn::items {

// Frame commands, in handler order.
inline const QStringList FrameCommands = {
    "BUTTON_MIN", "BUTTON_EXIT", "BUTTON_OK",     "BUTTON_APPLY", "BUTTON_CANCEL", "WWW",
    "Help",       "Create",      "Load",          "Save",         "Edit",          "Reset",
    "Reset All",  "Language",    "Page position", "Battery",      "BatteryImage"};
inline const QStringList PageTabs = {"Button Page", "DPI Page"};
inline const QStringList ProfileTabs = {"Profile1", "Profile2", "Profile3", "Profile4", "Profile5"};
inline const QStringList ProfileNames = {"Profile 1 name", "Profile 2 name", "Profile 3 name",
                                         "Profile 4 name", "Profile 5 name"};
inline const QStringList Buttons = {"Btn1", "Btn2", "Btn3", "Btn4", "Btn5",
                                    "Btn6", "Btn7", "Btn8", "Btn9", "Btn10"};
inline const QStringList ButtonAreas = {"BtnExt1", "BtnExt2", "BtnExt3", "BtnExt4", "BtnExt5",
                                        "BtnExt6", "BtnExt7", "BtnExt8", "BtnExt9", "BtnExt10"};
inline const QStringList Modes = {"Mode1", "Mode2", "Mode3", "Mode4", "Mode5", "Mode6"};
inline const QStringList DpiSpins = {"DPI1", "DPI2", "DPI3", "DPI4", "DPI5", "DPI6"};
inline const QStringList DpiChecks = {"DPICheck1", "DPICheck2", "DPICheck3",
                                      "DPICheck4", "DPICheck5", "DPICheck6"};
inline const QStringList DpiColours = {"DPIColor1", "DPIColor2", "DPIColor3",
                                       "DPIColor4", "DPIColor5", "DPIColor6"};
inline const QStringList ColourLabels = {"DPIColorMode1", "DPIColorMode2", "DPIColorMode3",
                                         "DPIColorMode4", "DPIColorMode5"};
inline const QStringList ReportRates = {"125Hz", "250Hz", "500Hz", "1000Hz"};
inline const QStringList LightLevels = {"LightLv0", "LightLv1", "LightLv2", "LightLv3"};
inline const QStringList BreathSpeeds = {"BreathSpeed0", "BreathSpeed1", "BreathSpeed2",
                                         "BreathSpeed3"};
// The light mode radio pair: standard (0), breathing (1).
inline const QStringList LightModes = {"Standard Mode", "Breath Mode"};
// The wheel's scroll mode pair on the button page: by lines, by a page.
inline const QStringList ScrollModes = {"Radio scrollspeed_ON_OFF", "Radio one page"};
// The pointer controls of the button page, in handler order.
inline const QStringList PointerControls = {"Enhance pointer precision", "Slider Pointer Speed",
                                            "Spin Pointer Speed",        "Spin Double Click Speed",
                                            "Slider Double Click Speed", "Radio one page",
                                            "Radio scrollspeed_ON_OFF",  "Scroll speed",
                                            "Spin scroll speed"};

// Frame command indices.
enum FrameCommand {
    CmdMin,
    CmdExit,
    CmdOk,
    CmdApply,
    CmdCancel,
    CmdWww,
    CmdHelp,
    CmdCreate,
    CmdLoad,
    CmdSave,
    CmdEdit,
    CmdReset,
    CmdResetAll,
    CmdLanguage,
    CmdPagePosition,
    CmdBattery,
    CmdBatteryImage,
};

inline const QString MouseImage = "MouseImage";
inline const QString PagePosition = "Page position";
inline const QString Battery = "Battery";
inline const QString BatteryImage = "BatteryImage";
inline const QString Language = "Language";
inline const QString BreathLightFunc = "BreathLightFunc";
inline const QString BreathLightColor = "BreathLightColor";
inline const QString Light = "Light";
inline const QString BreathSpeed = "Breath Speed";
// The button page's line saying which pointer settings this desktop applies.
inline const QString PointerDesktop = "PointerDesktopCaption";

} // namespace halvorn::items
