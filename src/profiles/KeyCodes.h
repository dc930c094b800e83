#pragma once
// The three key numberings and the tables between them: the program's own key
// number (KeyIndex, stored in profiles and macros), the virtual-key code the
// keyboard delivers, and the code the mouse receives on upload.

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace halvorn {

// The program's own key number: 1..141, 0 = none.
using KeyIndex = uint8_t;

// Key numbers the records refer to by name.
inline constexpr KeyIndex KeyA = 1;
inline constexpr KeyIndex KeyEnter = 50;
inline constexpr KeyIndex KeySpacebar = 57;
inline constexpr KeyIndex KeyF4 = 72;
inline constexpr KeyIndex KeyNpad0 = 93;
inline constexpr KeyIndex KeyNpad9 = 102;
inline constexpr KeyIndex KeyNpadEnter = 108;
inline constexpr KeyIndex KeyLeftCtrl = 127;
inline constexpr KeyIndex KeyLeftShift = 129;
inline constexpr KeyIndex KeyLeftAlt = 131;
inline constexpr KeyIndex KeyLeftWin = 133;
inline constexpr KeyIndex KeyMouseLeft = 135;
inline constexpr KeyIndex KeyMouseRight = 136;
inline constexpr KeyIndex KeyMouseMiddle = 137;
inline constexpr KeyIndex KeyMouseBack = 138;
inline constexpr KeyIndex KeyMouseForward = 139;

struct VirtualKeyEntry {
    const char* name;  // display name; for unusable keys a name that is never shown
    KeyIndex keyIndex; // 0 when the key cannot be used
};

// Indexed by virtual-key code 0..255.
extern const std::array<VirtualKeyEntry, 256> VirtualKeyTable;

// Indexed by KeyIndex 0..142: the DeviceKeyCode the mouse receives.
extern const std::array<uint8_t, 143> KeyDeviceTable;

struct VirtualKey {
    int vk = 0;
    bool extended = false;
    friend bool operator==(const VirtualKey&, const VirtualKey&) = default;
};

struct NamedKey {
    QString name;
    KeyIndex keyIndex = 0;
};

// The key a virtual-key code stands for; without the extended flag the
// navigation codes are the keypad's. Empty name and 0 for codes above 255.
NamedKey VirtualToKey(int vk, bool extended);

// The virtual-key code that produces a key number, or nothing for keys the
// keyboard cannot produce (mouse buttons, nameless keys, 0 and 142 up).
std::optional<VirtualKey> KeyToVirtual(int keyIndex);

// The display name of a key number: VirtualToKey of KeyToVirtual; empty when
// the key has no name.
QString KeyName(int keyIndex);

// The code the mouse receives for a key number; 0 outside the table.
uint8_t DeviceKeyCode(int keyIndex);

} // namespace halvorn
