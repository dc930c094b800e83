#pragma once
// The language tables: every text the windows, menus and message boxes show
// is an item of the current list, addressed by a fixed number that is the
// same in every list. Five lists are built in; English and Turkish are offered
// to the user, the other three are carried complete.

#include <QLocale>
#include <QString>

#include <optional>
#include <vector>

namespace halvorn {

enum class LanguageList { English, SimplifiedChinese, TraditionalChinese, German, Turkish };
inline constexpr int LanguageListCount = 5;
inline constexpr int LanguageItemCount = 127;

// The character set a list's texts are drawn with, for skins that pick a font
// by it.
enum class LanguageCharset { Default, Gb2312, ChineseBig5, Russian };

// Values of the Language setting (config.ini). Any other value follows the
// user's locale, like FollowLocale.
inline constexpr int LanguageFollowLocale = -1;
inline constexpr int LanguageSettingEnglish = 0;
inline constexpr int LanguageSettingTurkish = 6;

// Item numbers. Items marked "unused" are carried in every list but shown by
// no window.
namespace Lang {
enum Item : int {
    ChineseName = 0, // the language's name in Chinese; never shown
    LbClick,         // unused
    RbClick,         // unused
    MbClick,         // unused
    FireKey,
    ControlPanel, // tray menu: Config
    Exit,         // tray menu: Exit
    Macro,
    Multimedia,
    Dpi,        // unused
    ReportRate, // unused
    Edit,
    Windows,
    Click,
    RightClick,
    MiddleButton,
    DoubleClick,
    KeyboardKeys,
    MouseClick, // unused
    ComboKey,
    Backward,
    Forward,
    MediaPlayer,
    PrevTrack,
    NextTrack,
    PlayPause,
    Stop,
    Mute,
    VolumeUp,
    VolumeDown,
    DpiCycle, // unused
    DpiUp,
    DpiDown,
    ReportRateCycle, // unused
    ReportRateUp,    // unused
    ReportRateDown,  // unused
    Copy,
    Cut,
    New,
    Open,
    Paste,
    Print,
    Redo,
    Save,
    SelectAll,
    Undo,
    MyComputer,
    Home,
    CloseWindows,
    Search,
    Maximized,
    Minimized,
    ShowDesktop,
    Run,
    MacroManager,
    MacroSelect,
    Disable,
    Win,
    Mail,
    WwwSearch,
    File,
    Warning, // default title of the message box
    Ctrl,
    Alt,
    Shift,
    RepeatTimes,         // unused
    RepeatCount,         // unused
    RepeatUntilPressed,  // unused
    RepeatUntilReleased, // unused
    StartRecording,
    StopRecording,
    RecordingDelay, // unused
    MacroNew,
    MacroDelete,
    RepeatDelayTime,     // unused
    DeleteMacroQuestion, // unused
    Rename,              // unused
    LanguageName,        // the language's own name ("English", "Türkçe")
    General,             // tab of the button page
    DpiLight,            // tab of the DPI and lighting page
    Profile,             // profile tabs, followed directly by the digit 1..5
    SaveAs,
    LoadFile,
    Restore,
    RestoreAll,
    Ok,
    Cancel,
    Apply,
    DoubleClickSpeed,
    PointerSpeed,
    ScrollSpeed,
    EnhancePointerPrecision,
    PollingRate,
    DpiCaption,
    ProfileColor,
    DpiColor,
    Brightness,
    Breathing,
    DpiIndicator,
    ClickRuleWarning,
    ResetTitle,
    ResetQuestion,
    ResetAllTitle,
    ResetAllQuestion,
    SaveBeforeReset,
    SelectMacroFirst,
    DeleteMacroConfirm,
    SingleKey,
    MacroDefinitions,
    KeySequence,
    LowerPower,
    ModeratePower,
    HighPower,
    // Words that used to be painted into the skin pictures; drawn as captions
    // now, so that they follow the language too.
    ScrollLines,   // button page: the wheel scrolls by lines
    ScrollOnePage, // button page: the wheel scrolls by a page
    LightSteady,   // DPI page: steady light
    LightBreath,   // DPI page: breathing light
    MacroDelay,    // macro manager: the delay box
    MacroLoop,     // macro manager: the loop box
    // What leaves a dialog while every key goes to its capture.
    KeyFieldHint,
    RecordingHint,
    // The pointer page's line under its controls: "Applied by <desktop>:
    // <settings>", or that the desktop applies none.
    PointerAppliedBy,
    PointerAppliedByNone,
    // The tray's tooltip and the low-battery notice.
    BatteryLevel,
    BatteryCharging,
    BatteryLowSummary,
    BatteryLowBody,
};
} // namespace Lang
static_assert(Lang::BatteryLowBody == LanguageItemCount - 1);

// Item `item` of the current list; empty before any list is current or when
// `item` lies outside 0..LanguageItemCount - 1.
QString LanguageText(int item);

// Item `item` of a given list, whatever list is current (the language menu
// names each language in its own words); empty outside 0..LanguageItemCount - 1.
QString LanguageTextOf(LanguageList list, int item);

// Item `item` of the English list: the names scripts and the command line use.
QString EnglishText(int item);

LanguageCharset CharsetOf(LanguageList list);

std::optional<LanguageList> CurrentLanguageList();
void SetCurrentLanguageList(std::optional<LanguageList> list);

// The list the user's locale asks for, or nullopt for "keep the current
// list" (Chinese locales, whose lists are carried but not offered).
std::optional<LanguageList> ListForLocale(const QLocale& locale);

// Sets the current list from the Language setting and the user's locale:
// English or Turkish by locale (a Chinese locale keeps the current list, any
// other gives English), English when still none; then setting 0 gives
// English and 6 Turkish, any other value keeps that result.
void ChooseLanguageList(int languageSetting, const QLocale& userLocale = QLocale::system());

// A language the user can choose: the list, the setting value that selects
// it, and its name in its own words.
struct OfferedLanguage {
    LanguageList list;
    int settingValue;
    QString name;
};

// The languages the language menu offers, in menu order (English, Türkçe).
std::vector<OfferedLanguage> OfferedLanguages();

// Number of languages the menu offers; the frame's Language item is
// disabled when it is below 2.
int VisibleLanguageCount();

} // namespace halvorn
