/*
 * Translates Linux evdev key codes into the desktop virtual-key codes the key records use, adding
 * the extended-key and key-up flags. A compile-time table, indexed by the Linux code, holds each
 * key's virtual key and extended flag. A separate list covers the keypad digit and dot keys, whose
 * code depends on Num Lock. LinuxKeyToWindows consults that list before the table, and
 * TranslateNativeKey first turns the window system's X key code and modifier mask into the Linux
 * code and the Num Lock state before doing so.
 */
#include "desktop/LinuxKeyTable.h"

#include <linux/input-event-codes.h>

#include <array>
#include <cstddef>

namespace halvorn {

namespace {

// Virtual-key codes of the desktop keyboard model the records are made for.
enum Vk : int {
    VkBack = 0x08,
    VkTab = 0x09,
    VkClear = 0x0C,
    VkReturn = 0x0D,
    VkPause = 0x13,
    VkCapital = 0x14,
    VkEscape = 0x1B,
    VkSpace = 0x20,
    VkPrior = 0x21,
    VkNext = 0x22,
    VkEnd = 0x23,
    VkHome = 0x24,
    VkLeft = 0x25,
    VkUp = 0x26,
    VkRight = 0x27,
    VkDown = 0x28,
    VkSnapshot = 0x2C,
    VkInsert = 0x2D,
    VkDelete = 0x2E,
    VkHelp = 0x2F,
    VkLWin = 0x5B,
    VkRWin = 0x5C,
    VkApps = 0x5D,
    VkSleep = 0x5F,
    VkNumpad0 = 0x60,
    VkMultiply = 0x6A,
    VkAdd = 0x6B,
    VkSeparator = 0x6C,
    VkSubtract = 0x6D,
    VkDecimal = 0x6E,
    VkDivide = 0x6F,
    VkF1 = 0x70,
    VkF13 = 0x7C,
    VkNumLock = 0x90,
    VkScroll = 0x91,
    VkLShift = 0xA0,
    VkRShift = 0xA1,
    VkLControl = 0xA2,
    VkRControl = 0xA3,
    VkLMenu = 0xA4,
    VkRMenu = 0xA5,
    VkBrowserBack = 0xA6,
    VkBrowserForward = 0xA7,
    VkBrowserRefresh = 0xA8,
    VkBrowserStop = 0xA9,
    VkBrowserSearch = 0xAA,
    VkBrowserFavorites = 0xAB,
    VkBrowserHome = 0xAC,
    VkVolumeMute = 0xAD,
    VkVolumeDown = 0xAE,
    VkVolumeUp = 0xAF,
    VkMediaNext = 0xB0,
    VkMediaPrev = 0xB1,
    VkMediaStop = 0xB2,
    VkMediaPlayPause = 0xB3,
    VkLaunchMail = 0xB4,
    VkLaunchMediaSelect = 0xB5,
    VkLaunchApp1 = 0xB6,
    VkLaunchApp2 = 0xB7,
    VkOem1 = 0xBA,      // ;:
    VkOemPlus = 0xBB,   // =+
    VkOemComma = 0xBC,  // ,<
    VkOemMinus = 0xBD,  // -_
    VkOemPeriod = 0xBE, // .>
    VkOem2 = 0xBF,      // /?
    VkOem3 = 0xC0,      // `~
    VkOem4 = 0xDB,      // [{
    VkOem5 = 0xDC,      // backslash |
    VkOem6 = 0xDD,      // ]}
    VkOem7 = 0xDE,      // '"
    VkOem102 = 0xE2,    // the extra key beside left Shift on ISO keyboards
};

// X key codes end at 255, so no Linux code above 247 reaches us.
constexpr int TableSize = 256;
// The table is indexed directly by key code with no bounds check inside set(), so these large
// codes must fall inside it; a new key above TableSize fails to compile here instead of writing
// past the array.
static_assert(KEY_MEDIA < TableSize && KEY_F24 < TableSize);

// A vk of 0 marks a code with no virtual key; the extended flag is then ignored.
struct Entry {
    int vk = 0;
    bool extended = false;
};

// Runs at compile time because Table is constexpr. Codes never passed to set() keep the default
// {0, false}. A later set() on the same code would overwrite an earlier one, while several codes
// may share a virtual key (KEY_MAIL and KEY_EMAIL both give VkLaunchMail).
constexpr std::array<Entry, TableSize> BuildTable() {
    std::array<Entry, TableSize> t{};
    auto set = [&t](int code, int vk, bool extended = false) {
        t[std::size_t(code)] = {vk, extended};
    };

    constexpr int letters[26] = {KEY_A, KEY_B, KEY_C, KEY_D, KEY_E, KEY_F, KEY_G, KEY_H, KEY_I,
                                 KEY_J, KEY_K, KEY_L, KEY_M, KEY_N, KEY_O, KEY_P, KEY_Q, KEY_R,
                                 KEY_S, KEY_T, KEY_U, KEY_V, KEY_W, KEY_X, KEY_Y, KEY_Z};
    // Letter virtual keys equal the uppercase character, so i = 2 stores 'C' under KEY_C; the
    // Linux letter codes follow keyboard rows, hence the explicit list.
    for (int i = 0; i < 26; ++i)
        set(letters[i], 'A' + i);
    constexpr int digits[10] = {KEY_0, KEY_1, KEY_2, KEY_3, KEY_4,
                                KEY_5, KEY_6, KEY_7, KEY_8, KEY_9};
    for (int i = 0; i < 10; ++i)
        set(digits[i], '0' + i);
    // F1..F10 and F11, F12 are not contiguous in the Linux numbering.
    for (int i = 0; i < 10; ++i)
        set(KEY_F1 + i, VkF1 + i);
    set(KEY_F11, VkF1 + 10);
    set(KEY_F12, VkF1 + 11);
    // Relies on KEY_F13 to KEY_F24 being consecutive: i = 11 maps KEY_F24 to VkF13 + 11.
    for (int i = 0; i < 12; ++i)
        set(KEY_F13 + i, VkF13 + i);

    set(KEY_ESC, VkEscape);
    set(KEY_GRAVE, VkOem3);
    set(KEY_MINUS, VkOemMinus);
    set(KEY_EQUAL, VkOemPlus);
    set(KEY_BACKSPACE, VkBack);
    set(KEY_TAB, VkTab);
    set(KEY_LEFTBRACE, VkOem4);
    set(KEY_RIGHTBRACE, VkOem6);
    set(KEY_BACKSLASH, VkOem5);
    set(KEY_CAPSLOCK, VkCapital);
    set(KEY_SEMICOLON, VkOem1);
    set(KEY_APOSTROPHE, VkOem7);
    set(KEY_ENTER, VkReturn);
    set(KEY_COMMA, VkOemComma);
    set(KEY_DOT, VkOemPeriod);
    set(KEY_SLASH, VkOem2);
    set(KEY_102ND, VkOem102);
    set(KEY_SPACE, VkSpace);

    set(KEY_LEFTSHIFT, VkLShift);
    set(KEY_RIGHTSHIFT, VkRShift);
    set(KEY_LEFTCTRL, VkLControl);
    set(KEY_RIGHTCTRL, VkRControl, true);
    set(KEY_LEFTALT, VkLMenu);
    set(KEY_RIGHTALT, VkRMenu, true);
    set(KEY_LEFTMETA, VkLWin, true);
    set(KEY_RIGHTMETA, VkRWin, true);
    set(KEY_COMPOSE, VkApps, true);

    // The navigation block: the same codes as the keypad's second layer,
    // told apart by the extended flag.
    set(KEY_INSERT, VkInsert, true);
    set(KEY_DELETE, VkDelete, true);
    set(KEY_HOME, VkHome, true);
    set(KEY_END, VkEnd, true);
    set(KEY_PAGEUP, VkPrior, true);
    set(KEY_PAGEDOWN, VkNext, true);
    set(KEY_LEFT, VkLeft, true);
    set(KEY_RIGHT, VkRight, true);
    set(KEY_UP, VkUp, true);
    set(KEY_DOWN, VkDown, true);
    set(KEY_SYSRQ, VkSnapshot, true);
    set(KEY_SCROLLLOCK, VkScroll);
    set(KEY_PAUSE, VkPause);
    set(KEY_HELP, VkHelp);
    set(KEY_SLEEP, VkSleep, true);

    // The keypad keys that do not depend on Num Lock.
    set(KEY_NUMLOCK, VkNumLock, true);
    set(KEY_KPSLASH, VkDivide, true);
    set(KEY_KPASTERISK, VkMultiply);
    set(KEY_KPMINUS, VkSubtract);
    set(KEY_KPPLUS, VkAdd);
    set(KEY_KPENTER, VkReturn, true);
    set(KEY_KPCOMMA, VkSeparator);

    // Browser, mail and media keys arrive as extended keys.
    set(KEY_BACK, VkBrowserBack, true);
    set(KEY_FORWARD, VkBrowserForward, true);
    set(KEY_STOP, VkBrowserStop, true);
    set(KEY_REFRESH, VkBrowserRefresh, true);
    set(KEY_SEARCH, VkBrowserSearch, true);
    set(KEY_BOOKMARKS, VkBrowserFavorites, true);
    set(KEY_HOMEPAGE, VkBrowserHome, true);
    set(KEY_MAIL, VkLaunchMail, true);
    set(KEY_EMAIL, VkLaunchMail, true);
    set(KEY_MUTE, VkVolumeMute, true);
    set(KEY_VOLUMEDOWN, VkVolumeDown, true);
    set(KEY_VOLUMEUP, VkVolumeUp, true);
    set(KEY_PLAYPAUSE, VkMediaPlayPause, true);
    set(KEY_STOPCD, VkMediaStop, true);
    set(KEY_PREVIOUSSONG, VkMediaPrev, true);
    set(KEY_NEXTSONG, VkMediaNext, true);
    set(KEY_MEDIA, VkLaunchMediaSelect, true);
    set(KEY_CONFIG, VkLaunchMediaSelect, true);
    set(KEY_COMPUTER, VkLaunchApp1, true);
    set(KEY_FILE, VkLaunchApp1, true);
    set(KEY_CALC, VkLaunchApp2, true);
    return t;
}

// Built once at compile time; lookups are a single array index.
constexpr std::array<Entry, TableSize> Table = BuildTable();

// The keypad's digit keys: with Num Lock on the digit, with it off the
// navigation code the key is printed with (5 gives Clear), never extended.
struct KeypadKey {
    int code;
    int digitVk;
    int navigationVk;
};
// These codes have no entry in Table, so each reaches a virtual key only through this list.
constexpr std::array<KeypadKey, 11> Keypad{{
    {KEY_KP0, VkNumpad0 + 0, VkInsert},
    {KEY_KP1, VkNumpad0 + 1, VkEnd},
    {KEY_KP2, VkNumpad0 + 2, VkDown},
    {KEY_KP3, VkNumpad0 + 3, VkNext},
    {KEY_KP4, VkNumpad0 + 4, VkLeft},
    {KEY_KP5, VkNumpad0 + 5, VkClear},
    {KEY_KP6, VkNumpad0 + 6, VkRight},
    {KEY_KP7, VkNumpad0 + 7, VkHome},
    {KEY_KP8, VkNumpad0 + 8, VkUp},
    {KEY_KP9, VkNumpad0 + 9, VkPrior},
    {KEY_KPDOT, VkDecimal, VkDelete},
}};

// X key codes are the Linux codes shifted by 8; Num Lock is the second
// modifier bit in the usual keyboard maps.
constexpr uint32_t XKeycodeOffset = 8;
constexpr uint32_t NumLockModifier = 1u << 4;

} // namespace

// The keypad list is searched before the table so that Num Lock picks the code: KEY_KP8 gives
// VkNumpad0 + 8 with it on and VkUp without it. The result is not extended in either case, whereas
// the arrow key KEY_UP gives VkUp extended.
WindowsKey LinuxKeyToWindows(int linuxCode, bool numLock) {
    for (const KeypadKey& key : Keypad) {
        if (key.code == linuxCode)
            return {numLock ? key.digitVk : key.navigationVk, false};
    }
    // Negative or too large codes give the empty key (vk 0) instead of indexing outside the table.
    if (linuxCode < 0 || linuxCode >= TableSize)
        return {};
    const Entry& entry = Table[std::size_t(linuxCode)];
    // Extended is forced false for unmapped codes so that any unknown key compares equal to
    // WindowsKey{}.
    return {entry.vk, entry.vk != 0 && entry.extended};
}

CapturedKeyEvent TranslateNativeKey(uint32_t nativeScanCode, uint32_t nativeModifiers,
                                    bool release) {
    // The subtraction below is unsigned, so a code under the offset would wrap to a huge value;
    // such codes are treated as unknown.
    if (nativeScanCode < XKeycodeOffset)
        return {};
    // X key code 38 becomes Linux code 30, which is KEY_A, and so gives 'A'.
    const WindowsKey key = LinuxKeyToWindows(int(nativeScanCode - XKeycodeOffset),
                                             (nativeModifiers & NumLockModifier) != 0);
    // A key without a virtual key yields the empty event, so callers can test vk for 0.
    if (key.vk == 0)
        return {};
    // Releasing right Ctrl, for example, gives VkRControl with flags 0x01 | 0x80 = 0x81.
    return {key.vk, (key.extended ? KeyFlagExtended : 0) | (release ? KeyFlagUp : 0)};
}

} // namespace halvorn
