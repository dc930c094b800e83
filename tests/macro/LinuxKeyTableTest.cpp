#include "desktop/LinuxKeyTable.h"
#include "profiles/KeyCodes.h"

#include <gtest/gtest.h>

#include <linux/input-event-codes.h>

namespace halvorn {
namespace {

struct KeyRow {
    int code;
    bool numLock;
    int vk;
    bool extended;
};

TEST(LinuxKeyTable, LinuxCodesGiveTheVirtualKeysTheRecordsUse) {
    const KeyRow rows[] = {
        {KEY_A, true, 0x41, false},
        {KEY_Z, true, 0x5A, false},
        {KEY_1, true, 0x31, false},
        {KEY_0, true, 0x30, false},
        {KEY_GRAVE, true, 0xC0, false},
        {KEY_MINUS, true, 0xBD, false},
        {KEY_EQUAL, true, 0xBB, false},
        {KEY_LEFTBRACE, true, 0xDB, false},
        {KEY_BACKSLASH, true, 0xDC, false},
        {KEY_SEMICOLON, true, 0xBA, false},
        {KEY_APOSTROPHE, true, 0xDE, false},
        {KEY_SLASH, true, 0xBF, false},
        {KEY_F1, true, 0x70, false},
        {KEY_F10, true, 0x79, false},
        {KEY_F11, true, 0x7A, false},
        {KEY_F12, true, 0x7B, false},
        {KEY_F13, true, 0x7C, false},
        {KEY_F24, true, 0x87, false},
        // The navigation block is extended; the keypad is not.
        {KEY_HOME, true, 0x24, true},
        {KEY_PAGEUP, false, 0x21, true},
        {KEY_DELETE, true, 0x2E, true},
        {KEY_UP, true, 0x26, true},
        {KEY_KP7, false, 0x24, false},
        {KEY_KP7, true, 0x67, false},
        {KEY_KP5, false, 0x0C, false},
        {KEY_KP0, false, 0x2D, false},
        {KEY_KPDOT, false, 0x2E, false},
        {KEY_KPDOT, true, 0x6E, false},
        {KEY_KPENTER, true, 0x0D, true},
        {KEY_ENTER, true, 0x0D, false},
        {KEY_KPSLASH, false, 0x6F, true},
        {KEY_KPASTERISK, true, 0x6A, false},
        {KEY_NUMLOCK, true, 0x90, true},
        {KEY_SYSRQ, true, 0x2C, true},
        // Left and right modifiers, the Windows keys and the menu key.
        {KEY_LEFTCTRL, true, 0xA2, false},
        {KEY_RIGHTCTRL, true, 0xA3, true},
        {KEY_LEFTSHIFT, true, 0xA0, false},
        {KEY_RIGHTSHIFT, true, 0xA1, false},
        {KEY_LEFTALT, true, 0xA4, false},
        {KEY_RIGHTALT, true, 0xA5, true},
        {KEY_LEFTMETA, true, 0x5B, true},
        {KEY_RIGHTMETA, true, 0x5C, true},
        {KEY_COMPOSE, true, 0x5D, true},
        // Browser, mail and media keys.
        {KEY_BACK, true, 0xA6, true},
        {KEY_HOMEPAGE, true, 0xAC, true},
        {KEY_MAIL, true, 0xB4, true},
        {KEY_MUTE, true, 0xAD, true},
        {KEY_PLAYPAUSE, true, 0xB3, true},
        {KEY_NEXTSONG, true, 0xB0, true},
        {KEY_CALC, true, 0xB7, true},
        {KEY_MEDIA, true, 0xB5, true},
        // Nothing for codes without a key and outside the table.
        {KEY_RESERVED, true, 0, false},
        {-1, true, 0, false},
        {KEY_MAX, true, 0, false},
    };
    for (const KeyRow& row : rows) {
        const WindowsKey key = LinuxKeyToWindows(row.code, row.numLock);
        EXPECT_EQ(key, (WindowsKey{row.vk, row.extended}))
            << "code " << row.code << " numlock " << row.numLock;
    }
}

TEST(LinuxKeyTable, EveryNamedKeyCanBeTyped) {
    // Each key number a record can name is reachable from some key of a
    // keyboard, with Num Lock on or off.
    for (int keyIndex = 1; keyIndex < 142; ++keyIndex) {
        if (KeyName(keyIndex).isEmpty())
            continue;
        bool reached = false;
        for (int code = 0; code < 256 && !reached; ++code) {
            for (const bool numLock : {true, false}) {
                const WindowsKey key = LinuxKeyToWindows(code, numLock);
                if (key.vk != 0 && VirtualToKey(key.vk, key.extended).keyIndex == keyIndex)
                    reached = true;
            }
        }
        EXPECT_TRUE(reached) << "key " << keyIndex << " " << KeyName(keyIndex).toStdString();
    }
}

TEST(LinuxKeyTable, NativeEventsCarryExtendedAndKeyUpFlags) {
    constexpr uint32_t numLock = 1u << 4;
    // X key codes are the Linux codes + 8.
    EXPECT_EQ(TranslateNativeKey(KEY_A + 8, 0, false), (CapturedKeyEvent{0x41, 0}));
    EXPECT_EQ(TranslateNativeKey(KEY_A + 8, 0, true), (CapturedKeyEvent{0x41, KeyFlagUp}));
    EXPECT_EQ(TranslateNativeKey(KEY_RIGHTCTRL + 8, 0, true),
              (CapturedKeyEvent{0xA3, KeyFlagExtended | KeyFlagUp}));
    // Keypad Home with Num Lock off is the keypad's 7; the block's Home is Home.
    const CapturedKeyEvent keypadHome = TranslateNativeKey(KEY_KP7 + 8, 0, false);
    EXPECT_EQ(VirtualToKey(keypadHome.vk, keypadHome.flags & KeyFlagExtended).name, "NPAD 7");
    EXPECT_EQ(VirtualToKey(keypadHome.vk, keypadHome.flags & KeyFlagExtended).keyIndex, 100);
    const CapturedKeyEvent home = TranslateNativeKey(KEY_HOME + 8, numLock, false);
    EXPECT_EQ(VirtualToKey(home.vk, home.flags & KeyFlagExtended).keyIndex, 64);
    const CapturedKeyEvent keypadSeven = TranslateNativeKey(KEY_KP7 + 8, numLock, false);
    EXPECT_EQ(VirtualToKey(keypadSeven.vk, keypadSeven.flags & KeyFlagExtended).keyIndex, 100);
    // Scan codes below the X offset are no keys.
    EXPECT_EQ(TranslateNativeKey(3, 0, false), (CapturedKeyEvent{}));
}

} // namespace
} // namespace halvorn
