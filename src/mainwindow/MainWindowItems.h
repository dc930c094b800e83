#pragma once
// The skin items of the main window: its frame (skin_config.ini) and its two
// pages (skin_button_control.ini, skin_dpi_control.ini). Numbered groups are
// listed in the order the handlers number them (button 0..9, stage 0..5,
// profile 0..4, page 0..1); items the window tells apart by what they do
// carry their meaning beside their name. The window, the skin generator and
// the shipped-skin test all read these tables.

#include "skin/SkinItemTable.h"

#include <QString>
#include <QStringList>

namespace halvorn::items {

// ---------------------------------------------------------------------------
// Frame

inline const QString FrameSkin = QStringLiteral("skin_config.ini");

enum class FrameItem {
    Minimise,
    Exit,
    Ok,
    Apply,
    Cancel,
    Website,
    Help,
    Create,
    Load,
    Save,
    Edit,
    Reset,
    ResetAll,
    Language,
    PagePosition, // where the pages are placed; hidden once they are
    Battery,      // the battery gauge
    BatteryImage, // the battery picture beside it
};

// "Create" and "Edit" have no action: a skin may hold them, the default one
// draws no dead buttons for them.
inline constexpr NamedItems<FrameItem, 17> FrameItems{{
    {FrameItem::Minimise, "BUTTON_MIN"},
    {FrameItem::Exit, "BUTTON_EXIT"},
    {FrameItem::Ok, "BUTTON_OK"},
    {FrameItem::Apply, "BUTTON_APPLY"},
    {FrameItem::Cancel, "BUTTON_CANCEL"},
    {FrameItem::Website, "WWW"},
    {FrameItem::Help, "Help"},
    {FrameItem::Create, "Create", ItemNeed::Optional},
    {FrameItem::Load, "Load"},
    {FrameItem::Save, "Save"},
    {FrameItem::Edit, "Edit", ItemNeed::Optional},
    {FrameItem::Reset, "Reset"},
    {FrameItem::ResetAll, "Reset All"},
    {FrameItem::Language, "Language"},
    {FrameItem::PagePosition, "Page position"},
    {FrameItem::Battery, "Battery"},
    {FrameItem::BatteryImage, "BatteryImage"},
}};

inline QString Name(FrameItem item) {
    return NameOf(FrameItems, item);
}

inline const QStringList PageTabs = {"Button Page", "DPI Page"};
inline const QStringList ProfileTabs = {"Profile1", "Profile2", "Profile3", "Profile4", "Profile5"};
inline const QStringList ProfileNames = {"Profile 1 name", "Profile 2 name", "Profile 3 name",
                                         "Profile 4 name", "Profile 5 name"};

// ---------------------------------------------------------------------------
// Both pages

// The stage selectors, each captioned with its stage's resolution.
inline const QStringList Modes = {"Mode1", "Mode2", "Mode3", "Mode4", "Mode5", "Mode6"};
inline const QString StagesCaption = QStringLiteral("DPIModeCaption");
// The swatch of the breathing light's colour.
inline const QString BreathLightColor = QStringLiteral("BreathLightColor");

// ---------------------------------------------------------------------------
// Button page

inline const QString ButtonPageSkin = QStringLiteral("skin_button_control.ini");

inline const QStringList Buttons = {"Btn1", "Btn2", "Btn3", "Btn4", "Btn5",
                                    "Btn6", "Btn7", "Btn8", "Btn9", "Btn10"};
// The area of the mouse picture each button marks.
inline const QStringList ButtonAreas = {"BtnExt1", "BtnExt2", "BtnExt3", "BtnExt4", "BtnExt5",
                                        "BtnExt6", "BtnExt7", "BtnExt8", "BtnExt9", "BtnExt10"};
// Where the mouse picture with a marked button is shown.
inline const QString MouseImage = QStringLiteral("MouseImage");
inline const QStringList ReportRates = {"125Hz", "250Hz", "500Hz", "1000Hz"};
inline const QString ReportRateCaption = QStringLiteral("ReportRateCaption");
// The words under the report rates: what each costs the battery.
inline const QStringList PowerLabels = {"Lower Power", "Moderate Power", "High Power"};

// The pointer controls: each value has a spin and a slider at one place.
enum class PointerControl {
    Precision,
    SpeedSlider,
    SpeedSpin,
    DoubleClickSpin,
    DoubleClickSlider,
    ScrollByPage,
    ScrollByLines,
    WheelLinesSlider,
    WheelLinesSpin,
};

inline constexpr NamedItems<PointerControl, 9> PointerControls{{
    {PointerControl::Precision, "Enhance pointer precision"},
    {PointerControl::SpeedSlider, "Slider Pointer Speed"},
    {PointerControl::SpeedSpin, "Spin Pointer Speed"},
    {PointerControl::DoubleClickSpin, "Spin Double Click Speed"},
    {PointerControl::DoubleClickSlider, "Slider Double Click Speed"},
    {PointerControl::ScrollByPage, "Radio one page"},
    {PointerControl::ScrollByLines, "Radio scrollspeed_ON_OFF"},
    {PointerControl::WheelLinesSlider, "Scroll speed"},
    {PointerControl::WheelLinesSpin, "Spin scroll speed"},
}};

inline QString Name(PointerControl control) {
    return NameOf(PointerControls, control);
}

// The wheel's scroll mode pair: by lines, by a page.
inline const QStringList ScrollModes = {Name(PointerControl::ScrollByLines),
                                        Name(PointerControl::ScrollByPage)};
inline const QString PrecisionCaption = QStringLiteral("EnhancePointCaption");
inline const QString PointerSpeedCaption = QStringLiteral("PointSpeedCaption");
inline const QString DoubleClickCaption = QStringLiteral("DoubleClickSpeedCaption");
inline const QString WheelCaption = QStringLiteral("ScrollSpeedCaption");
// Under the pointer controls: which of them this desktop applies.
inline const QString PointerDesktopCaption = QStringLiteral("PointerDesktopCaption");

// ---------------------------------------------------------------------------
// DPI and lighting page

inline const QString DpiPageSkin = QStringLiteral("skin_dpi_control.ini");

// Per stage: whether it is on, its resolution, its colour.
inline const QStringList DpiChecks = {"DPICheck1", "DPICheck2", "DPICheck3",
                                      "DPICheck4", "DPICheck5", "DPICheck6"};
inline const QStringList DpiSpins = {"DPI1", "DPI2", "DPI3", "DPI4", "DPI5", "DPI6"};
inline const QStringList DpiColours = {"DPIColor1", "DPIColor2", "DPIColor3",
                                       "DPIColor4", "DPIColor5", "DPIColor6"};
inline const QString DpiColourCaption = QStringLiteral("DPIColorCaption");
// The colour column's labels (the stages that have a colour of their own).
inline const QStringList ColourLabels = {"DPIColorMode1", "DPIColorMode2", "DPIColorMode3",
                                         "DPIColorMode4", "DPIColorMode5"};
// The stage indicator light: on or off.
inline const QString BreathLightFunc = QStringLiteral("BreathLightFunc");
// Spelled so in every skin description.
inline const QString BreathLightFuncCaption = QStringLiteral("BreathLighFuncCaption");
// The light mode radio pair: standard (0), breathing (1).
inline const QStringList LightModes = {"Standard Mode", "Breath Mode"};
// Brightness: a dial and its four level marks.
inline const QString Light = QStringLiteral("Light");
inline const QStringList LightLevels = {"LightLv0", "LightLv1", "LightLv2", "LightLv3"};
inline const QString BrightnessCaption = QStringLiteral("BrightnessCaption");
// Breathing speed: a dial and its four level marks.
inline const QString BreathSpeed = QStringLiteral("Breath Speed");
inline const QStringList BreathSpeeds = {"BreathSpeed0", "BreathSpeed1", "BreathSpeed2",
                                         "BreathSpeed3"};
inline const QString BreathingCaption = QStringLiteral("BreathingCaption");

// ---------------------------------------------------------------------------
// Everything each description must hold for this window.

inline SkinItemTable FrameSkinItems() {
    SkinItemTable t{FrameSkin, {}};
    t.Add(FrameItems).Add(PageTabs).Add(ProfileTabs).Add(ProfileNames);
    return t;
}

inline SkinItemTable ButtonPageSkinItems() {
    SkinItemTable t{ButtonPageSkin, {}};
    t.Add(Buttons).Add(ButtonAreas).Add(Modes).Add(StagesCaption);
    t.Add(MouseImage).Add(ReportRates).Add(ReportRateCaption).Add(PowerLabels);
    t.Add(BreathLightColor).Add(PointerControls);
    t.Add({PrecisionCaption, PointerSpeedCaption, DoubleClickCaption, WheelCaption,
           PointerDesktopCaption});
    return t;
}

inline SkinItemTable DpiPageSkinItems() {
    SkinItemTable t{DpiPageSkin, {}};
    t.Add(Modes).Add(DpiChecks).Add(DpiSpins).Add(DpiColours).Add(ColourLabels);
    t.Add({StagesCaption, DpiColourCaption, BreathLightFunc, BreathLightFuncCaption,
           BreathLightColor});
    t.Add(LightModes).Add(Light).Add(LightLevels).Add(BrightnessCaption);
    t.Add(BreathSpeed).Add(BreathSpeeds).Add(BreathingCaption);
    return t;
}

} // namespace halvorn::items
