#pragma once
// Keyboard input as the key records expect it: the Windows virtual-key code
// with its extended-key and key-up flags, made from the Linux key code that
// the keyboard delivered. The profiles and macros store keys in the numbering
// of those virtual-key codes, so every key the user presses is translated
// here first.

#include <cstdint>

namespace halvorn {

// The flag bits of a key event: the key is one of the extended keys (the
// navigation block, the right-hand modifiers, keypad Enter and slash, ...),
// and the key goes up.
inline constexpr uint32_t KeyFlagExtended = 0x01;
inline constexpr uint32_t KeyFlagUp = 0x80;

struct WindowsKey {
    int vk = 0; // 0: the key has no virtual-key code
    bool extended = false;
    friend bool operator==(const WindowsKey&, const WindowsKey&) = default;
};

// The virtual key of a Linux input key code (evdev numbering). The keypad's
// digit keys give the digits with Num Lock on and, as the desktop keyboard
// does, the navigation codes without the extended flag when it is off.
WindowsKey LinuxKeyToWindows(int linuxCode, bool numLock);

struct CapturedKeyEvent {
    int vk = 0;
    uint32_t flags = 0; // KeyFlagExtended | KeyFlagUp
    friend bool operator==(const CapturedKeyEvent&, const CapturedKeyEvent&) = default;
};

// A key event of the window system: its native scan code is the X key code
// (the Linux key code + 8, also under Wayland), its native modifiers carry
// Num Lock in the second modifier bit.
CapturedKeyEvent TranslateNativeKey(uint32_t nativeScanCode, uint32_t nativeModifiers,
                                    bool release);

} // namespace halvorn
