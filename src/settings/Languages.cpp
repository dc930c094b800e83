/*
 * Holds five parallel text tables that share one item numbering, and a process-wide choice of
 * which table the program shows. kLists pairs each table with a charset, and Info turns a
 * LanguageList value straight into an index into kLists. LanguageText returns empty strings until
 * ChooseLanguageList or SetCurrentLanguageList has set a current list. LanguageTextOf and
 * EnglishText read any table directly, whatever is current. Only the English and Turkish tables
 * are offered to the user. The two Chinese tables and the German table are reached through
 * LanguageTextOf or SetCurrentLanguageList.
 */
#include "settings/Languages.h"

#include <array>

namespace halvorn {

namespace {

// The five lists, one text per item number. Item 0 is each language's name in
// Chinese and is never shown; item 77 is its name in its own words.
const char16_t* const kEnglish[LanguageItemCount] = {
    u"英文",                                                                        // 0
    u"LB Click",                                                                    // 1
    u"RB Click",                                                                    // 2
    u"MB Click",                                                                    // 3
    u"Fire Key",                                                                    // 4
    u"Control panel",                                                               // 5
    u"Exit",                                                                        // 6
    u"Macro",                                                                       // 7
    u"Multimedia",                                                                  // 8
    u"DPI",                                                                         // 9
    u"Report rate",                                                                 // 10
    u"Edit",                                                                        // 11
    u"Windows",                                                                     // 12
    u"Click",                                                                       // 13
    u"Right Click",                                                                 // 14
    u"Middle Button",                                                               // 15
    u"Double Click",                                                                // 16
    u"Keyboard keys",                                                               // 17
    u"Mouse click",                                                                 // 18
    u"Combo Key",                                                                   // 19
    u"Backward",                                                                    // 20
    u"Forward",                                                                     // 21
    u"Media player",                                                                // 22
    u"Prev Track",                                                                  // 23
    u"Next Track",                                                                  // 24
    u"Play / Pause",                                                                // 25
    u"Stop",                                                                        // 26
    u"Mute",                                                                        // 27
    u"Volume +",                                                                    // 28
    u"Volume -",                                                                    // 29
    u"DPI cycle",                                                                   // 30
    u"DPI +",                                                                       // 31
    u"DPI -",                                                                       // 32
    u"Report rate cycle",                                                           // 33
    u"Report rate+",                                                                // 34
    u"Report rate-",                                                                // 35
    u"Copy",                                                                        // 36
    u"Cut",                                                                         // 37
    u"New",                                                                         // 38
    u"Open",                                                                        // 39
    u"Paste",                                                                       // 40
    u"Print",                                                                       // 41
    u"Redo",                                                                        // 42
    u"Save",                                                                        // 43
    u"Select All",                                                                  // 44
    u"Undo",                                                                        // 45
    u"My computer",                                                                 // 46
    u"HOME",                                                                        // 47
    u"Close windows",                                                               // 48
    u"Search",                                                                      // 49
    u"Maximized",                                                                   // 50
    u"Minimized",                                                                   // 51
    u"Show Desktop",                                                                // 52
    u"Run",                                                                         // 53
    u"Macro Manager",                                                               // 54
    u"Select",                                                                      // 55
    u"Disable",                                                                     // 56
    u"WIN",                                                                         // 57
    u"Mail",                                                                        // 58
    u"WWW Search",                                                                  // 59
    u"File",                                                                        // 60
    u"Warning!",                                                                    // 61
    u"CTRL",                                                                        // 62
    u"ALT",                                                                         // 63
    u"SHIFT",                                                                       // 64
    u"The number of times (0~255,0 said button release end)",                       // 65
    u"Repeated a specified number of times",                                        // 66
    u"Repeat until the button is pressed again",                                    // 67
    u"Repeat until the button release",                                             // 68
    u"Start Recording",                                                             // 69
    u"Stop Recording",                                                              // 70
    u"The delay time between the recording button",                                 // 71
    u"New",                                                                         // 72
    u"Delete",                                                                      // 73
    u"Repeat Delay Time",                                                           // 74
    u"Delete Macro?",                                                               // 75
    u"Rename",                                                                      // 76
    u"English",                                                                     // 77
    u"GENERAL",                                                                     // 78
    u"DPI / LIGHT",                                                                 // 79
    u"Profile",                                                                     // 80
    u"Save As",                                                                     // 81
    u"Load File",                                                                   // 82
    u"Restore",                                                                     // 83
    u"Restore All",                                                                 // 84
    u"OK",                                                                          // 85
    u"Cancel",                                                                      // 86
    u"Apply",                                                                       // 87
    u"Mouse Double Click Speed",                                                    // 88
    u"Mouse Point Speed",                                                           // 89
    u"Mouse Scroll Speed",                                                          // 90
    u"Enhance Pointer Precision",                                                   // 91
    u"POLLING RATE",                                                                // 92
    u"DPI",                                                                         // 93
    u"PROFILE COLOR",                                                               // 94
    u"DPI COLOR",                                                                   // 95
    u"BRIGHTNESS",                                                                  // 96
    u"BREATHING",                                                                   // 97
    u"DPI indicator",                                                               // 98
    u"At least one key must be \"click.\"",                                         // 99
    u"Reset current profile to factory settings",                                   // 100
    u"Are you sure you want to reset the current profile to the factory settings?", // 101
    u"Reset All profile to factory settings",                                       // 102
    u"Are you sure you want to reset all modes to the factory settings?",           // 103
    u"We recommend saving before resetting your profile!",                          // 104
    u"Before you start recording, please select the macro!",                        // 105
    u"Sure to delete the selected macro?",                                          // 106
    u"(Single key)",                                                                // 107
    u"Macro definitions",                                                           // 108
    u"Key sequence",                                                                // 109
    u"Lower Power",                                                                 // 110
    u"Moderate Power",                                                              // 111
    u"High Power",                                                                  // 112

    // 113 to 120: words once painted into the skin, and the capture hints.
    u"Lines",
    u"One page",
    u"STEADY",
    u"BREATH",
    u"Delay",
    u"Loop",
    u"Every key goes to the key field; once a key is taken, the focus moves on.",
    u"Every key is recorded: click Stop Recording, or hold Esc for a second, to end.",

    // 121 to 126: what the pointer page says the desktop applies; the battery
    // in the tray and its low-level notice.
    u"Applied by %1: %2",
    u"Not applied by this desktop: kept in the program's file only",
    u"Battery: %1%",
    u"Battery: charging",
    u"Mouse battery low: %1%",
    u"Charge the mouse soon to keep using it.",
    u"Game switching",
    u"Game",
    u"Profile name and game",
    u"Name and game...",
    u"Profile name (at most 20 characters)",
    u"Game: the mouse takes this profile while it is in front",
    u"Choose file...",
    u"Pick a window",
    u"Clear",
    u"Programs with open windows",
    u"Click the window of the game.",
    u"Game switching cannot see the program in front on this desktop.",
    u"Game switching sees the program in front through",
};

// Follows the same numbering as kEnglish, entry for entry, so one item number picks the matching
// text in every table. A text added to one table has to go in at the same position in all five, or
// every later item in that table shifts onto the wrong meaning. The game-switching texts after the
// six items numbered 121 to 126 carry no number comments and continue the count from there. In
// this table, item 121 holds both %1 and %2, and items 123 and 125 each hold %1; a translation has
// to keep those markers for the caller's arg calls to fill.
const char16_t* const kSimplifiedChinese[LanguageItemCount] = {
    u"簡體中文",                            // 0
    u"左键单击",                            // 1
    u"右键单击",                            // 2
    u"中键单击",                            // 3
    u"连发键",                              // 4
    u"控制面板",                            // 5
    u"退出",                                // 6
    u"宏",                                  // 7
    u"多媒体",                              // 8
    u"DPI",                                 // 9
    u"回报率",                              // 10
    u"编辑",                                // 11
    u"Windows",                             // 12
    u"单击",                                // 13
    u"右键",                                // 14
    u"中键",                                // 15
    u"双击",                                // 16
    u"键盘按键",                            // 17
    u"鼠标单击",                            // 18
    u"组合键",                              // 19
    u"后退",                                // 20
    u"前进",                                // 21
    u"媒体播放器",                          // 22
    u"上一曲",                              // 23
    u"下一曲",                              // 24
    u"播放 / 暂停",                         // 25
    u"停止",                                // 26
    u"静音",                                // 27
    u"音量 +",                              // 28
    u"音量 -",                              // 29
    u"DPI 循环",                            // 30
    u"DPI +",                               // 31
    u"DPI -",                               // 32
    u"回报率循环",                          // 33
    u"回报率+",                             // 34
    u"回报率-",                             // 35
    u"复制",                                // 36
    u"剪切",                                // 37
    u"新建",                                // 38
    u"打开",                                // 39
    u"粘贴",                                // 40
    u"打印",                                // 41
    u"重做",                                // 42
    u"保存",                                // 43
    u"全选",                                // 44
    u"撤销",                                // 45
    u"我的电脑",                            // 46
    u"主页",                                // 47
    u"关闭窗口",                            // 48
    u"搜索",                                // 49
    u"最大化",                              // 50
    u"最小化",                              // 51
    u"显示桌面",                            // 52
    u"运行",                                // 53
    u"宏管理",                              // 54
    u"选择",                                // 55
    u"禁用",                                // 56
    u"WIN",                                 // 57
    u"邮件",                                // 58
    u"网页搜索",                            // 59
    u"文件",                                // 60
    u"警告！",                              // 61
    u"CTRL",                                // 62
    u"ALT",                                 // 63
    u"SHIFT",                               // 64
    u"次数（0~255，0 表示松开按键时结束）", // 65
    u"重复指定次数",                        // 66
    u"重复直到再次按下按键",                // 67
    u"重复直到松开按键",                    // 68
    u"开始录制",                            // 69
    u"停止录制",                            // 70
    u"录制按键之间的延迟时间",              // 71
    u"新建",                                // 72
    u"删除",                                // 73
    u"重复延迟时间",                        // 74
    u"删除宏？",                            // 75
    u"重命名",                              // 76
    u"中文(简体)",                          // 77
    u"常规",                                // 78
    u"DPI / 灯光",                          // 79
    u"配置",                                // 80
    u"另存为",                              // 81
    u"载入文件",                            // 82
    u"恢复",                                // 83
    u"全部恢复",                            // 84
    u"确定",                                // 85
    u"取消",                                // 86
    u"应用",                                // 87
    u"鼠标双击速度",                        // 88
    u"鼠标指针速度",                        // 89
    u"鼠标滚轮速度",                        // 90
    u"提高指针精确度",                      // 91
    u"回报率",                              // 92
    u"DPI",                                 // 93
    u"配置颜色",                            // 94
    u"DPI 颜色",                            // 95
    u"亮度",                                // 96
    u"呼吸",                                // 97
    u"DPI 指示",                            // 98
    u"至少要有一个按键设为“单击”。",        // 99
    u"将当前配置恢复为出厂设置",            // 100
    u"确定要将当前配置恢复为出厂设置吗？",  // 101
    u"将所有配置恢复为出厂设置",            // 102
    u"确定要将所有配置恢复为出厂设置吗？",  // 103
    u"建议在恢复之前先保存您的配置！",      // 104
    u"开始录制前，请先选择宏！",            // 105
    u"确定要删除所选的宏吗？",              // 106
    u"（单键）",                            // 107
    u"宏定义",                              // 108
    u"按键序列",                            // 109
    u"电量低",                              // 110
    u"电量中等",                            // 111
    u"电量充足",                            // 112

    // 113 to 120: words once painted into the skin, and the capture hints.
    u"行",
    u"一页",
    u"常亮",
    u"呼吸",
    u"延迟",
    u"循环",
    u"所有按键都会输入到按键框；取得一个按键后，焦点移到下一项。",
    u"所有按键都会被录制：点击停止录制，或按住 Esc 一秒钟以结束。",

    // 121 to 126: what the pointer page says the desktop applies; the battery
    // in the tray and its low-level notice.
    u"由 %1 应用：%2",
    u"此桌面不应用这些设置：仅保存在程序的文件中",
    u"电池：%1%",
    u"电池：正在充电",
    u"鼠标电量低：%1%",
    u"请尽快为鼠标充电。",
    u"游戏自动切换",
    u"游戏",
    u"配置文件名称和游戏",
    u"名称和游戏...",
    u"配置文件名称（最多 20 个字符）",
    u"游戏：该程序在前台时鼠标使用此配置文件",
    u"选择文件...",
    u"选择窗口",
    u"清除",
    u"有打开窗口的程序",
    u"请单击游戏的窗口。",
    u"游戏切换无法在此桌面上识别前台程序。",
    u"游戏切换识别前台程序的方式：",
};

// This table is paired with the ChineseBig5 charset in kLists and, like the simplified table, is
// never listed by OfferedLanguages. ListForLocale returns no list for any Chinese locale, so
// ChooseLanguageList never selects this table on its own. A Chinese-speaking user keeps whatever
// list was current before, or English when none was.
const char16_t* const kTraditionalChinese[LanguageItemCount] = {
    u"繁體中文",                               // 0
    u"左鍵點擊",                               // 1
    u"右鍵點擊",                               // 2
    u"中鍵點擊",                               // 3
    u"連發鍵",                                 // 4
    u"控制台",                                 // 5
    u"結束",                                   // 6
    u"巨集",                                   // 7
    u"多媒體",                                 // 8
    u"DPI",                                    // 9
    u"回報率",                                 // 10
    u"編輯",                                   // 11
    u"Windows",                                // 12
    u"點擊",                                   // 13
    u"右鍵",                                   // 14
    u"中鍵",                                   // 15
    u"按兩下",                                 // 16
    u"鍵盤按鍵",                               // 17
    u"滑鼠點擊",                               // 18
    u"組合鍵",                                 // 19
    u"後退",                                   // 20
    u"前進",                                   // 21
    u"媒體播放器",                             // 22
    u"上一首",                                 // 23
    u"下一首",                                 // 24
    u"播放 / 暫停",                            // 25
    u"停止",                                   // 26
    u"靜音",                                   // 27
    u"音量 +",                                 // 28
    u"音量 -",                                 // 29
    u"DPI 循環",                               // 30
    u"DPI +",                                  // 31
    u"DPI -",                                  // 32
    u"回報率循環",                             // 33
    u"回報率+",                                // 34
    u"回報率-",                                // 35
    u"複製",                                   // 36
    u"剪下",                                   // 37
    u"新增",                                   // 38
    u"開啟",                                   // 39
    u"貼上",                                   // 40
    u"列印",                                   // 41
    u"重做",                                   // 42
    u"儲存",                                   // 43
    u"全選",                                   // 44
    u"復原",                                   // 45
    u"我的電腦",                               // 46
    u"首頁",                                   // 47
    u"關閉視窗",                               // 48
    u"搜尋",                                   // 49
    u"最大化",                                 // 50
    u"最小化",                                 // 51
    u"顯示桌面",                               // 52
    u"執行",                                   // 53
    u"巨集管理",                               // 54
    u"選擇",                                   // 55
    u"停用",                                   // 56
    u"WIN",                                    // 57
    u"郵件",                                   // 58
    u"網頁搜尋",                               // 59
    u"檔案",                                   // 60
    u"警告！",                                 // 61
    u"CTRL",                                   // 62
    u"ALT",                                    // 63
    u"SHIFT",                                  // 64
    u"次數（0~255，0 表示放開按鍵時結束）",    // 65
    u"重複指定次數",                           // 66
    u"重複直到再次按下按鍵",                   // 67
    u"重複直到放開按鍵",                       // 68
    u"開始錄製",                               // 69
    u"停止錄製",                               // 70
    u"錄製按鍵之間的延遲時間",                 // 71
    u"新增",                                   // 72
    u"刪除",                                   // 73
    u"重複延遲時間",                           // 74
    u"刪除巨集？",                             // 75
    u"重新命名",                               // 76
    u"中文(繁體)",                             // 77
    u"一般",                                   // 78
    u"DPI / 燈光",                             // 79
    u"設定檔",                                 // 80
    u"另存新檔",                               // 81
    u"載入檔案",                               // 82
    u"還原",                                   // 83
    u"全部還原",                               // 84
    u"確定",                                   // 85
    u"取消",                                   // 86
    u"套用",                                   // 87
    u"滑鼠按兩下速度",                         // 88
    u"滑鼠指標速度",                           // 89
    u"滑鼠滾輪速度",                           // 90
    u"增強指標準確度",                         // 91
    u"回報率",                                 // 92
    u"DPI",                                    // 93
    u"設定檔顏色",                             // 94
    u"DPI 顏色",                               // 95
    u"亮度",                                   // 96
    u"呼吸",                                   // 97
    u"DPI 指示",                               // 98
    u"至少要有一個按鍵設為「點擊」。",         // 99
    u"將目前的設定檔還原為出廠設定",           // 100
    u"確定要將目前的設定檔還原為出廠設定嗎？", // 101
    u"將所有設定檔還原為出廠設定",             // 102
    u"確定要將所有設定檔還原為出廠設定嗎？",   // 103
    u"建議在還原之前先儲存您的設定檔！",       // 104
    u"開始錄製前，請先選擇巨集！",             // 105
    u"確定要刪除所選的巨集嗎？",               // 106
    u"（單鍵）",                               // 107
    u"巨集定義",                               // 108
    u"按鍵序列",                               // 109
    u"電量低",                                 // 110
    u"電量中等",                               // 111
    u"電量充足",                               // 112

    // 113 to 120: words once painted into the skin, and the capture hints.
    u"行",
    u"一頁",
    u"恆亮",
    u"呼吸",
    u"延遲",
    u"循環",
    u"所有按鍵都會輸入到按鍵框；取得一個按鍵後，焦點移到下一項。",
    u"所有按鍵都會被錄製：點擊停止錄製，或按住 Esc 一秒鐘以結束。",

    // 121 to 126: what the pointer page says the desktop applies; the battery
    // in the tray and its low-level notice.
    u"由 %1 套用：%2",
    u"此桌面不套用這些設定：僅儲存在程式的檔案中",
    u"電池：%1%",
    u"電池：充電中",
    u"滑鼠電量低：%1%",
    u"請盡快為滑鼠充電。",
    u"遊戲自動切換",
    u"遊戲",
    u"設定檔名稱和遊戲",
    u"名稱和遊戲...",
    u"設定檔名稱（最多 20 個字元）",
    u"遊戲：該程式在前景時滑鼠使用此設定檔",
    u"選擇檔案...",
    u"選擇視窗",
    u"清除",
    u"有開啟視窗的程式",
    u"請按一下遊戲的視窗。",
    u"遊戲切換無法在此桌面上識別前景程式。",
    u"遊戲切換識別前景程式的方式：",
};

// The German table is reached only through LanguageTextOf or SetCurrentLanguageList. ListForLocale
// sends a German locale down its default branch to English, and OfferedLanguages lists only
// English and Turkish. ChooseLanguageList therefore never makes it current.
const char16_t* const kGerman[LanguageItemCount] = {
    u"德文",                                                                              // 0
    u"Linksklick",                                                                        // 1
    u"Rechtsklick",                                                                       // 2
    u"Mittelklick",                                                                       // 3
    u"Feuertaste",                                                                        // 4
    u"Einstellungen",                                                                     // 5
    u"Beenden",                                                                           // 6
    u"Makro",                                                                             // 7
    u"Multimedia",                                                                        // 8
    u"DPI",                                                                               // 9
    u"Abfragerate",                                                                       // 10
    u"Bearbeiten",                                                                        // 11
    u"Windows",                                                                           // 12
    u"Klick",                                                                             // 13
    u"Rechtsklick",                                                                       // 14
    u"Mittlere Taste",                                                                    // 15
    u"Doppelklick",                                                                       // 16
    u"Tastaturtasten",                                                                    // 17
    u"Mausklick",                                                                         // 18
    u"Tastenkombination",                                                                 // 19
    u"Zurück",                                                                            // 20
    u"Vorwärts",                                                                          // 21
    u"Mediaplayer",                                                                       // 22
    u"Vorheriger Titel",                                                                  // 23
    u"Nächster Titel",                                                                    // 24
    u"Wiedergabe / Pause",                                                                // 25
    u"Stopp",                                                                             // 26
    u"Stumm",                                                                             // 27
    u"Lautstärke +",                                                                      // 28
    u"Lautstärke -",                                                                      // 29
    u"DPI-Zyklus",                                                                        // 30
    u"DPI +",                                                                             // 31
    u"DPI -",                                                                             // 32
    u"Abfragerate-Zyklus",                                                                // 33
    u"Abfragerate+",                                                                      // 34
    u"Abfragerate-",                                                                      // 35
    u"Kopieren",                                                                          // 36
    u"Ausschneiden",                                                                      // 37
    u"Neu",                                                                               // 38
    u"Öffnen",                                                                            // 39
    u"Einfügen",                                                                          // 40
    u"Drucken",                                                                           // 41
    u"Wiederholen",                                                                       // 42
    u"Speichern",                                                                         // 43
    u"Alles auswählen",                                                                   // 44
    u"Rückgängig",                                                                        // 45
    u"Arbeitsplatz",                                                                      // 46
    u"STARTSEITE",                                                                        // 47
    u"Fenster schließen",                                                                 // 48
    u"Suchen",                                                                            // 49
    u"Maximieren",                                                                        // 50
    u"Minimieren",                                                                        // 51
    u"Desktop anzeigen",                                                                  // 52
    u"Ausführen",                                                                         // 53
    u"Makroverwaltung",                                                                   // 54
    u"Auswählen",                                                                         // 55
    u"Deaktivieren",                                                                      // 56
    u"WIN",                                                                               // 57
    u"E-Mail",                                                                            // 58
    u"Websuche",                                                                          // 59
    u"Datei",                                                                             // 60
    u"Warnung!",                                                                          // 61
    u"STRG",                                                                              // 62
    u"ALT",                                                                               // 63
    u"UMSCHALT",                                                                          // 64
    u"Anzahl (0~255, 0 = endet beim Loslassen der Taste)",                                // 65
    u"Angegebene Anzahl wiederholen",                                                     // 66
    u"Wiederholen, bis die Taste erneut gedrückt wird",                                   // 67
    u"Wiederholen, bis die Taste losgelassen wird",                                       // 68
    u"Aufnahme starten",                                                                  // 69
    u"Aufnahme beenden",                                                                  // 70
    u"Verzögerung zwischen den aufgenommenen Tasten",                                     // 71
    u"Neu",                                                                               // 72
    u"Löschen",                                                                           // 73
    u"Wiederholverzögerung",                                                              // 74
    u"Makro löschen?",                                                                    // 75
    u"Umbenennen",                                                                        // 76
    u"Deutsche",                                                                          // 77
    u"ALLGEMEIN",                                                                         // 78
    u"DPI / LICHT",                                                                       // 79
    u"Profil",                                                                            // 80
    u"Speichern unter",                                                                   // 81
    u"Datei laden",                                                                       // 82
    u"Zurücksetzen",                                                                      // 83
    u"Alle zurücksetzen",                                                                 // 84
    u"OK",                                                                                // 85
    u"Abbrechen",                                                                         // 86
    u"Übernehmen",                                                                        // 87
    u"Doppelklickgeschwindigkeit",                                                        // 88
    u"Zeigergeschwindigkeit",                                                             // 89
    u"Scrollgeschwindigkeit",                                                             // 90
    u"Zeigerbeschleunigung verbessern",                                                   // 91
    u"ABFRAGERATE",                                                                       // 92
    u"DPI",                                                                               // 93
    u"PROFILFARBE",                                                                       // 94
    u"DPI-FARBE",                                                                         // 95
    u"HELLIGKEIT",                                                                        // 96
    u"PULSIEREN",                                                                         // 97
    u"DPI-Anzeige",                                                                       // 98
    u"Mindestens eine Taste muss „Klick“ sein.",                                          // 99
    u"Aktuelles Profil auf Werkseinstellungen zurücksetzen",                              // 100
    u"Möchten Sie das aktuelle Profil wirklich auf die Werkseinstellungen zurücksetzen?", // 101
    u"Alle Profile auf Werkseinstellungen zurücksetzen",                                  // 102
    u"Möchten Sie wirklich alle Profile auf die Werkseinstellungen zurücksetzen?",        // 103
    u"Wir empfehlen, das Profil vor dem Zurücksetzen zu speichern!",                      // 104
    u"Bitte wählen Sie vor der Aufnahme ein Makro aus!",                                  // 105
    u"Das ausgewählte Makro wirklich löschen?",                                           // 106
    u"(Einzelne Taste)",                                                                  // 107
    u"Makrodefinitionen",                                                                 // 108
    u"Tastenfolge",                                                                       // 109
    u"Akku niedrig",                                                                      // 110
    u"Akku mittel",                                                                       // 111
    u"Akku hoch",                                                                         // 112

    // 113 to 120: words once painted into the skin, and the capture hints.
    u"Zeilen",
    u"Eine Seite",
    u"DAUERHAFT",
    u"PULSIEREN",
    u"Verzögerung",
    u"Schleife",
    u"Jede Taste geht in das Tastenfeld; ist eine Taste erfasst, geht der Fokus weiter.",
    u"Jede Taste wird aufgenommen: zum Beenden „Aufnahme beenden“ anklicken oder Esc eine "
    u"Sekunde lang halten.",

    // 121 to 126: what the pointer page says the desktop applies; the battery
    // in the tray and its low-level notice.
    u"Von %1 übernommen: %2",
    u"Von diesem Desktop nicht übernommen: nur in der Datei des Programms gespeichert",
    u"Akku: %1 %",
    u"Akku: wird geladen",
    u"Maus-Akku schwach: %1 %",
    u"Laden Sie die Maus bald auf, um sie weiter zu nutzen.",
    u"Spielumschaltung",
    u"Spiel",
    u"Profilname und Spiel",
    u"Name und Spiel...",
    u"Profilname (höchstens 20 Zeichen)",
    u"Spiel: die Maus nimmt dieses Profil, solange es vorne ist",
    u"Datei wählen...",
    u"Fenster wählen",
    u"Entfernen",
    u"Programme mit offenen Fenstern",
    u"Klicken Sie auf das Fenster des Spiels.",
    u"Die Spielumschaltung kann auf diesem Desktop nicht sehen, welches Programm vorne ist.",
    u"Die Spielumschaltung sieht das vordere Programm über",
};

// One of the two lists the user is offered. ListForLocale picks it for any Turkish locale, and
// LanguageSettingTurkish forces it in ChooseLanguageList whatever the locale is. Its item 77, its
// name in its own words, is the label OfferedLanguages gives it.
const char16_t* const kTurkish[LanguageItemCount] = {
    u"土耳其文",                                                                   // 0
    u"Sol Tık",                                                                    // 1
    u"Sağ Tık",                                                                    // 2
    u"Orta Tık",                                                                   // 3
    u"Ateş Tuşu",                                                                  // 4
    u"Kontrol paneli",                                                             // 5
    u"Çıkış",                                                                      // 6
    u"Makro",                                                                      // 7
    u"Multimedya",                                                                 // 8
    u"DPI",                                                                        // 9
    u"Rapor hızı",                                                                 // 10
    u"Düzen",                                                                      // 11
    u"Windows",                                                                    // 12
    u"Tıklama",                                                                    // 13
    u"Sağ Tıklama",                                                                // 14
    u"Orta Tuş",                                                                   // 15
    u"Çift Tıklama",                                                               // 16
    u"Klavye tuşları",                                                             // 17
    u"Fare tıklaması",                                                             // 18
    u"Tuş Kombinasyonu",                                                           // 19
    u"Geri",                                                                       // 20
    u"İleri",                                                                      // 21
    u"Medya oynatıcı",                                                             // 22
    u"Önceki Parça",                                                               // 23
    u"Sonraki Parça",                                                              // 24
    u"Oynat / Duraklat",                                                           // 25
    u"Durdur",                                                                     // 26
    u"Sessiz",                                                                     // 27
    u"Ses +",                                                                      // 28
    u"Ses -",                                                                      // 29
    u"DPI döngüsü",                                                                // 30
    u"DPI +",                                                                      // 31
    u"DPI -",                                                                      // 32
    u"Rapor hızı döngüsü",                                                         // 33
    u"Rapor hızı+",                                                                // 34
    u"Rapor hızı-",                                                                // 35
    u"Kopyala",                                                                    // 36
    u"Kes",                                                                        // 37
    u"Yeni",                                                                       // 38
    u"Aç",                                                                         // 39
    u"Yapıştır",                                                                   // 40
    u"Yazdır",                                                                     // 41
    u"Yinele",                                                                     // 42
    u"Kaydet",                                                                     // 43
    u"Tümünü Seç",                                                                 // 44
    u"Geri Al",                                                                    // 45
    u"Bilgisayarım",                                                               // 46
    u"ANA SAYFA",                                                                  // 47
    u"Pencereyi kapat",                                                            // 48
    u"Ara",                                                                        // 49
    u"Büyüt",                                                                      // 50
    u"Küçült",                                                                     // 51
    u"Masaüstünü Göster",                                                          // 52
    u"Çalıştır",                                                                   // 53
    u"Makro Yöneticisi",                                                           // 54
    u"Seç",                                                                        // 55
    u"Devre Dışı",                                                                 // 56
    u"WIN",                                                                        // 57
    u"Posta",                                                                      // 58
    u"Web'de Ara",                                                                 // 59
    u"Dosya",                                                                      // 60
    u"Uyarı!",                                                                     // 61
    u"CTRL",                                                                       // 62
    u"ALT",                                                                        // 63
    u"SHIFT",                                                                      // 64
    u"Tekrar sayısı (0~255, 0: tuş bırakılınca biter)",                            // 65
    u"Belirtilen sayıda tekrarla",                                                 // 66
    u"Tuşa yeniden basılana kadar tekrarla",                                       // 67
    u"Tuş bırakılana kadar tekrarla",                                              // 68
    u"Kaydı Başlat",                                                               // 69
    u"Kaydı Durdur",                                                               // 70
    u"Kaydedilen tuşlar arasındaki gecikme süresi",                                // 71
    u"Yeni",                                                                       // 72
    u"Sil",                                                                        // 73
    u"Tekrar Gecikme Süresi",                                                      // 74
    u"Makro silinsin mi?",                                                         // 75
    u"Yeniden Adlandır",                                                           // 76
    u"Türkçe",                                                                     // 77
    u"GENEL",                                                                      // 78
    u"DPI / IŞIK",                                                                 // 79
    u"Profil",                                                                     // 80
    u"Farklı Kaydet",                                                              // 81
    u"Dosya Yükle",                                                                // 82
    u"Geri Yükle",                                                                 // 83
    u"Tümünü Geri Yükle",                                                          // 84
    u"Tamam",                                                                      // 85
    u"İptal",                                                                      // 86
    u"Uygula",                                                                     // 87
    u"Fare Çift Tıklama Hızı",                                                     // 88
    u"Fare İşaretçi Hızı",                                                         // 89
    u"Fare Kaydırma Hızı",                                                         // 90
    u"İşaretçi Hassasiyetini Artır",                                               // 91
    u"YOKLAMA HIZI",                                                               // 92
    u"DPI",                                                                        // 93
    u"PROFİL RENGİ",                                                               // 94
    u"DPI RENGİ",                                                                  // 95
    u"PARLAKLIK",                                                                  // 96
    u"NEFES ALMA",                                                                 // 97
    u"DPI göstergesi",                                                             // 98
    u"En az bir tuş \"Tıklama\" olmalıdır.",                                       // 99
    u"Geçerli profili fabrika ayarlarına sıfırla",                                 // 100
    u"Geçerli profili fabrika ayarlarına sıfırlamak istediğinizden emin misiniz?", // 101
    u"Tüm profilleri fabrika ayarlarına sıfırla",                                  // 102
    u"Tüm profilleri fabrika ayarlarına sıfırlamak istediğinizden emin misiniz?",  // 103
    u"Profilinizi sıfırlamadan önce kaydetmenizi öneririz!",                       // 104
    u"Kayda başlamadan önce lütfen makroyu seçin!",                                // 105
    u"Seçili makro silinsin mi?",                                                  // 106
    u"(Tek tuş)",                                                                  // 107
    u"Makro tanımları",                                                            // 108
    u"Tuş sırası",                                                                 // 109
    u"Düşük Pil",                                                                  // 110
    u"Orta Pil",                                                                   // 111
    u"Yüksek Pil",                                                                 // 112

    // 113 to 120: words once painted into the skin, and the capture hints.
    u"Satır",
    u"Bir sayfa",
    u"SABİT",
    u"NEFES",
    u"Gecikme",
    u"Döngü",
    u"Her tuş tuş alanına gider; bir tuş alınınca odak sonrakine geçer.",
    u"Her tuş kaydedilir: bitirmek için Kaydı Durdur'a tıklayın veya Esc'yi bir saniye basılı "
    u"tutun.",

    // 121 to 126: what the pointer page says the desktop applies; the battery
    // in the tray and its low-level notice.
    u"%1 tarafından uygulanır: %2",
    u"Bu masaüstü uygulamıyor: yalnızca programın dosyasında saklanır",
    u"Pil: %%1",
    u"Pil: şarj oluyor",
    u"Fare pili zayıf: %%1",
    u"Kullanmaya devam etmek için fareyi yakında şarj edin.",
    u"Oyun geçişi",
    u"Oyun",
    u"Profil adı ve oyun",
    u"Ad ve oyun...",
    u"Profil adı (en fazla 20 karakter)",
    u"Oyun: öndeyken fare bu profili kullanır",
    u"Dosya seç...",
    u"Pencere seç",
    u"Temizle",
    u"Açık penceresi olan programlar",
    u"Oyunun penceresine tıklayın.",
    u"Oyun geçişi bu masaüstünde öndeki programı göremiyor.",
    u"Oyun geçişi öndeki programı şununla görüyor:",
};
// One row of kLists: the table of texts for a language and the charset that goes with it. Rows are
// built only here, with constant data that lives for the whole run.
struct ListInfo {
    // Points at the first entry of one of the tables above. Each table is declared with
    // LanguageItemCount entries, so any index checked against LanguageItemCount stays inside it.
    const char16_t* const* items;
    // Handed out unchanged by CharsetOf; nothing else in this file reads it.
    LanguageCharset charset;
};

// Info indexes this array with a LanguageList value cast to a number. Each row therefore has to
// sit at the position equal to its list's enum value. A row out of place would give one language
// another language's texts and charset.
const std::array<ListInfo, LanguageListCount> kLists = {{
    {kEnglish, LanguageCharset::Default},
    {kSimplifiedChinese, LanguageCharset::Gb2312},
    {kTraditionalChinese, LanguageCharset::ChineseBig5},
    {kGerman, LanguageCharset::Russian},
    {kTurkish, LanguageCharset::Russian},
}};

// Pins a sample of Lang item numbers, from 4 up to 107, to the positions that the number comments
// in the tables give them. A change to any of these Lang values stops the build, because the
// tables would no longer hold the matching texts at those numbers. It checks the constants only;
// the order of the tables themselves is kept by hand.
static_assert(Lang::FireKey == 4 && Lang::Click == 13 && Lang::Copy == 36 && Lang::Warning == 61 &&
              Lang::StartRecording == 69 && Lang::LanguageName == 77 && Lang::Ok == 85 &&
              Lang::DpiCaption == 93 && Lang::ClickRuleWarning == 99 && Lang::SingleKey == 107);

// The list that LanguageText reads. It is empty until ChooseLanguageList or SetCurrentLanguageList
// sets it, and while it is empty every LanguageText call returns an empty string.
std::optional<LanguageList> g_current;

// The caller must pass one of the LanguageListCount values. The index is not checked before it
// reaches std::array's unchecked operator[].
const ListInfo& Info(LanguageList list) {
    return kLists[static_cast<std::size_t>(list)];
}

} // namespace

// Returns the text of one item in one table, converting the UTF-16 literal into a new QString on
// each call. Example: LanguageTextOf for the English list with item 85 gives "OK". Item -1, or any
// item at or past LanguageItemCount, gives an empty string.
QString LanguageTextOf(LanguageList list, int item) {
    // An item number outside 0 to LanguageItemCount - 1 would read past the table, so such numbers
    // stop here with an empty QString.
    if (item < 0 || item >= LanguageItemCount)
        return {};
    // QString::fromUtf16 with no length reads up to the terminating zero of the literal and copies
    // the characters. The returned string does not point into the table.
    return QString::fromUtf16(Info(list).items[item]);
}

// The text of an item in the current list, for the rest of the program. It gives an empty string
// both for an out-of-range item and when no list has been chosen yet, so the result alone cannot
// tell these two cases apart.
QString LanguageText(int item) {
    return g_current ? LanguageTextOf(*g_current, item) : QString();
}

// Gives the charset paired with the list in kLists, for example Gb2312 for the simplified Chinese
// row or ChineseBig5 for the traditional one.
LanguageCharset CharsetOf(LanguageList list) {
    return Info(list).charset;
}

// A copy of the current choice, which is std::nullopt until one of the setters has run.
std::optional<LanguageList> CurrentLanguageList() {
    return g_current;
}

// Sets the current list directly, bypassing both locale and setting. Passing std::nullopt makes
// LanguageText return empty strings again. After that, a ChooseLanguageList call with a Chinese
// locale falls back to English, because nothing is kept.
void SetCurrentLanguageList(std::optional<LanguageList> list) {
    g_current = list;
}

// Looks only at the locale's language, not its country or script, so every English or Turkish
// variant gives the same list. Example: a German locale in Germany takes the default branch and
// gets English, not the German table. Only a Chinese locale yields no list.
std::optional<LanguageList> ListForLocale(const QLocale& locale) {
    switch (locale.language()) {
    case QLocale::English:
        return LanguageList::English;
    // A Turkish locale selects the Turkish table, which ChooseLanguageList then keeps unless the
    // saved setting asks for English.
    case QLocale::Turkish:
        return LanguageList::Turkish;
    case QLocale::Chinese:
        // The Chinese lists are carried but not offered: keep whatever is current.
        return std::nullopt;
    // Every other language falls back to English instead of to no list. That result replaces any
    // current choice in ChooseLanguageList, including one made earlier by SetCurrentLanguageList.
    default:
        return LanguageList::English;
    }
}

// Settles the current list in three steps, each able to override the one before: the locale, then
// a fallback to English when nothing is set yet, then the saved setting. Example: a Chinese
// locale, no earlier list, and a setting that is neither English nor Turkish: the locale gives
// nullopt and the fallback sets English. Example: a Turkish locale with LanguageSettingEnglish:
// the locale sets Turkish first, then the setting replaces it with English.
void ChooseLanguageList(int languageSetting, const QLocale& userLocale) {
    // A Chinese locale yields nullopt and leaves g_current as it was. That may be a list set
    // earlier by SetCurrentLanguageList or by an earlier call to this function.
    if (const std::optional<LanguageList> byLocale = ListForLocale(userLocale))
        g_current = byLocale;
    // Ensures a list is set after this call even when the locale gave none and nothing was set
    // before. Without this step, LanguageText would keep returning empty strings.
    if (!g_current)
        g_current = LanguageList::English;
    // The saved setting wins over the locale. A setting that matches neither of the two known
    // values leaves the locale's choice, or the fallback, in place.
    if (languageSetting == LanguageSettingEnglish)
        g_current = LanguageList::English;
    else if (languageSetting == LanguageSettingTurkish)
        g_current = LanguageList::Turkish;
}

// Builds the choices shown to the user. Each entry holds the list, the setting value that
// ChooseLanguageList recognises for it, and the list's name in its own words (item 77), "English"
// and "Türkçe". The vector and its strings are rebuilt on every call, so the names never depend on
// which list is current.
std::vector<OfferedLanguage> OfferedLanguages() {
    return {
        {LanguageList::English, LanguageSettingEnglish,
         LanguageTextOf(LanguageList::English, Lang::LanguageName)},
        {LanguageList::Turkish, LanguageSettingTurkish,
         LanguageTextOf(LanguageList::Turkish, Lang::LanguageName)},
    };
}

// Counts by building the whole OfferedLanguages vector. The result therefore always equals that
// vector's size, two here, with no second number to keep in step.
int VisibleLanguageCount() {
    return static_cast<int>(OfferedLanguages().size());
}

// The English text of an item, whichever list is current and even when none is. The result is
// empty only for an item number out of range.
QString EnglishText(int item) {
    return LanguageTextOf(LanguageList::English, item);
}

} // namespace halvorn
