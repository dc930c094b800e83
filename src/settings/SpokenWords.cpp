/*
 * Holds the accessible texts for each Spoken value in every language list, some with %1 and %2 for
 * the caller to fill. SpokenText picks the column of the current language list and the row of the
 * asked value.
 */
#include "settings/SpokenWords.h"

#include "settings/Languages.h"

#include <array>

namespace halvorn {

namespace {

// Each word in the order of LanguageList: English, Simplified Chinese,
// Traditional Chinese, German, Turkish.
struct SpokenEntry {
    // At most one row per value is useful, because SpokenText returns the first match.
    Spoken what;
    // Indexed by the integer value of LanguageList. Each row must give all LanguageListCount texts
    // in the list's order.
    std::array<const char16_t*, LanguageListCount> texts;
};

// A Spoken value with no row here reads as an empty string.
const SpokenEntry kSpoken[] = {
    {Spoken::Button,
     {u"Button %1: %2", u"按键 %1：%2", u"按鍵 %1：%2", u"Taste %1: %2", u"Düğme %1: %2"}},
    {Spoken::Stage,
     {u"DPI stage %1: %2 DPI", u"DPI 档位 %1：%2 DPI", u"DPI 檔位 %1：%2 DPI",
      u"DPI-Stufe %1: %2 DPI", u"DPI kademesi %1: %2 DPI"}},
    {Spoken::Off, {u"off", u"关闭", u"關閉", u"aus", u"kapalı"}},
    {Spoken::StageOn,
     {u"DPI stage %1 on", u"DPI 档位 %1 开启", u"DPI 檔位 %1 開啟", u"DPI-Stufe %1 an",
      u"DPI kademesi %1 açık"}},
    {Spoken::StageValue,
     {u"DPI stage %1 resolution", u"DPI 档位 %1 分辨率", u"DPI 檔位 %1 解析度",
      u"Auflösung der DPI-Stufe %1", u"DPI kademesi %1 çözünürlüğü"}},
    {Spoken::StageColour,
     {u"Colour of DPI stage %1", u"DPI 档位 %1 颜色", u"DPI 檔位 %1 顏色",
      u"Farbe der DPI-Stufe %1", u"DPI kademesi %1 rengi"}},
    {Spoken::ProfileColour,
     {u"Colour of profile %1", u"配置文件 %1 颜色", u"設定檔 %1 顏色", u"Farbe von Profil %1",
      u"Profil %1 rengi"}},
    {Spoken::LightColour,
     {u"Light colour", u"灯光颜色", u"燈光顏色", u"Lichtfarbe", u"Işık rengi"}},
    {Spoken::Minimise,
     {u"Minimise", u"最小化", u"最小化", u"Minimieren", u"Simge durumuna küçült"}},
    {Spoken::CloseWindow, {u"Close", u"关闭", u"關閉", u"Schließen", u"Kapat"}},
    {Spoken::Website, {u"Website", u"网站", u"網站", u"Webseite", u"Web sitesi"}},
    {Spoken::Help, {u"Help", u"帮助", u"說明", u"Hilfe", u"Yardım"}},
    {Spoken::Language, {u"Language: %1", u"语言：%1", u"語言：%1", u"Sprache: %1", u"Dil: %1"}},
    {Spoken::BrightnessLevel,
     {u"Brightness %1", u"亮度 %1", u"亮度 %1", u"Helligkeit %1", u"Parlaklık %1"}},
    {Spoken::BreathingLevel,
     {u"Breathing speed %1", u"呼吸速度 %1", u"呼吸速度 %1", u"Atemtempo %1", u"Nefes hızı %1"}},
};

} // namespace

// A list index outside 0..LanguageListCount-1 falls back to column 0, the first column of the
// table.
QString SpokenText(Spoken what) {
    // No list chosen yet: the English words, as the window's texts.
    const int list = static_cast<int>(CurrentLanguageList().value_or(LanguageList::English));
    // A linear search over the fifteen rows.
    for (const SpokenEntry& entry : kSpoken) {
        if (entry.what == what)
            return QString::fromUtf16(
                entry.texts[list >= 0 && list < LanguageListCount ? list : 0]);
    }
    // Reached only when the table has no row for `what`.
    return {};
}

} // namespace halvorn
