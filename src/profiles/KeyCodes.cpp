#include "profiles/KeyCodes.h"

namespace halvorn {

const std::array<VirtualKeyEntry, 256> VirtualKeyTable{{
    {"0x00", 0},            // 0x00
    {"VK_LBUTTON", 0},      // 0x01
    {"VK_RBUTTON", 0},      // 0x02
    {"VK_CANCEL", 0},       // 0x03
    {"VK_MBUTTON", 0},      // 0x04
    {"VK_XBUTTON1", 0},     // 0x05
    {"VK_XBUTTON2", 0},     // 0x06
    {"0x07", 0},            // 0x07
    {"Backspace", 41},      // 0x08
    {"TAB", 42},            // 0x09
    {"0x0A", 0},            // 0x0A
    {"0x0B", 0},            // 0x0B
    {"VK_CLEAR", 0},        // 0x0C
    {"Enter", 50},          // 0x0D
    {"0x0E", 0},            // 0x0E
    {"0x0F", 0},            // 0x0F
    {"VK_SHIFT", 0},        // 0x10
    {"VK_CONTROL", 0},      // 0x11
    {"VK_MENU", 0},         // 0x12
    {"Pause", 83},          // 0x13
    {"CapsLock", 46},       // 0x14
    {"VK_KANA", 0},         // 0x15
    {"0x16", 0},            // 0x16
    {"VK_JUNJA", 0},        // 0x17
    {"VK_FINAL", 0},        // 0x18
    {"VK_KANJI", 0},        // 0x19
    {"0x1A", 0},            // 0x1A
    {"Esc", 68},            // 0x1B
    {"VK_CONVERT", 0},      // 0x1C
    {"VK_NONCONVERT", 0},   // 0x1D
    {"VK_ACCEPT", 0},       // 0x1E
    {"VK_MODECHANGE", 0},   // 0x1F
    {"Spacebar", 57},       // 0x20
    {"PageUp", 66},         // 0x21
    {"PageDown", 67},       // 0x22
    {"End", 65},            // 0x23
    {"Home", 64},           // 0x24
    {"Left", 60},           // 0x25
    {"Up", 62},             // 0x26
    {"Right", 61},          // 0x27
    {"Down", 63},           // 0x28
    {"VK_SELECT", 0},       // 0x29
    {"VK_PRINT", 0},        // 0x2A
    {"VK_EXECUTE", 0},      // 0x2B
    {"PrintScreen", 81},    // 0x2C
    {"Insert", 58},         // 0x2D
    {"Delete", 59},         // 0x2E
    {"VK_HELP", 0},         // 0x2F
    {"0", 37},              // 0x30
    {"1", 28},              // 0x31
    {"2", 29},              // 0x32
    {"3", 30},              // 0x33
    {"4", 31},              // 0x34
    {"5", 32},              // 0x35
    {"6", 33},              // 0x36
    {"7", 34},              // 0x37
    {"8", 35},              // 0x38
    {"9", 36},              // 0x39
    {"0x3A", 0},            // 0x3A
    {"0x3B", 0},            // 0x3B
    {"0x3C", 0},            // 0x3C
    {"0x3D", 0},            // 0x3D
    {"0x3E", 0},            // 0x3E
    {"0x3F", 0},            // 0x3F
    {"0x40", 0},            // 0x40
    {"A", 1},               // 0x41
    {"B", 2},               // 0x42
    {"C", 3},               // 0x43
    {"D", 4},               // 0x44
    {"E", 5},               // 0x45
    {"F", 6},               // 0x46
    {"G", 7},               // 0x47
    {"H", 8},               // 0x48
    {"I", 9},               // 0x49
    {"J", 10},              // 0x4A
    {"K", 11},              // 0x4B
    {"L", 12},              // 0x4C
    {"M", 13},              // 0x4D
    {"N", 14},              // 0x4E
    {"O", 15},              // 0x4F
    {"P", 16},              // 0x50
    {"Q", 17},              // 0x51
    {"R", 18},              // 0x52
    {"S", 19},              // 0x53
    {"T", 20},              // 0x54
    {"U", 21},              // 0x55
    {"V", 22},              // 0x56
    {"W", 23},              // 0x57
    {"X", 24},              // 0x58
    {"Y", 25},              // 0x59
    {"Z", 26},              // 0x5A
    {"L-WIN", 133},         // 0x5B
    {"R-WIN", 134},         // 0x5C
    {"Menu", 84},           // 0x5D
    {"0x5E", 0},            // 0x5E
    {"VK_SLEEP", 0},        // 0x5F
    {"NPAD 0", 93},         // 0x60
    {"NPAD 1", 94},         // 0x61
    {"NPAD 2", 95},         // 0x62
    {"NPAD 3", 96},         // 0x63
    {"NPAD 4", 97},         // 0x64
    {"NPAD 5", 98},         // 0x65
    {"NPAD 6", 99},         // 0x66
    {"NPAD 7", 100},        // 0x67
    {"NPAD 8", 101},        // 0x68
    {"NPAD 9", 102},        // 0x69
    {"NPAD *", 104},        // 0x6A
    {"NPAD +", 107},        // 0x6B
    {"VK_SEPARATOR", 0},    // 0x6C
    {"NPAD -", 106},        // 0x6D
    {"NPAD .", 105},        // 0x6E
    {"NPAD /", 103},        // 0x6F
    {"F1", 69},             // 0x70
    {"F2", 70},             // 0x71
    {"F3", 71},             // 0x72
    {"F4", 72},             // 0x73
    {"F5", 73},             // 0x74
    {"F6", 74},             // 0x75
    {"F7", 75},             // 0x76
    {"F8", 76},             // 0x77
    {"F9", 77},             // 0x78
    {"F10", 78},            // 0x79
    {"F11", 79},            // 0x7A
    {"F12", 80},            // 0x7B
    {"VK_F13", 0},          // 0x7C
    {"VK_F14", 0},          // 0x7D
    {"VK_F15", 0},          // 0x7E
    {"VK_F16", 0},          // 0x7F
    {"VK_F17", 0},          // 0x80
    {"VK_F18", 0},          // 0x81
    {"VK_F19", 0},          // 0x82
    {"VK_F20", 0},          // 0x83
    {"VK_F21", 0},          // 0x84
    {"VK_F22", 0},          // 0x85
    {"VK_F23", 0},          // 0x86
    {"VK_F24", 0},          // 0x87
    {"0x88", 0},            // 0x88
    {"0x89", 0},            // 0x89
    {"0x8A", 0},            // 0x8A
    {"0x8B", 0},            // 0x8B
    {"0x8C", 0},            // 0x8C
    {"0x8D", 0},            // 0x8D
    {"0x8E", 0},            // 0x8E
    {"0x8F", 0},            // 0x8F
    {"NumLock", 92},        // 0x90
    {"ScrollLock", 82},     // 0x91
    {"0x92", 0},            // 0x92
    {"0x93", 0},            // 0x93
    {"0x94", 0},            // 0x94
    {"0x95", 0},            // 0x95
    {"0x96", 0},            // 0x96
    {"0x97", 0},            // 0x97
    {"0x98", 0},            // 0x98
    {"0x99", 0},            // 0x99
    {"0x9A", 0},            // 0x9A
    {"0x9B", 0},            // 0x9B
    {"0x9C", 0},            // 0x9C
    {"0x9D", 0},            // 0x9D
    {"0x9E", 0},            // 0x9E
    {"0x9F", 0},            // 0x9F
    {"L-SHIFT", 129},       // 0xA0
    {"R-SHIFT", 130},       // 0xA1
    {"L-CTRL", 127},        // 0xA2
    {"R-CTRL", 128},        // 0xA3
    {"L-ALT", 131},         // 0xA4
    {"R-ALT", 132},         // 0xA5
    {"WWW Back", 109},      // 0xA6
    {"WWW Forward", 110},   // 0xA7
    {"WWW Refresh", 112},   // 0xA8
    {"WWW Stop", 111},      // 0xA9
    {"WWW Search", 113},    // 0xAA
    {"WWW Favorites", 114}, // 0xAB
    {"WWW Home", 115},      // 0xAC
    {"Mute", 117},          // 0xAD
    {"Volume-", 118},       // 0xAE
    {"Volume+", 119},       // 0xAF
    {"Next Track", 123},    // 0xB0
    {"Prev Track", 122},    // 0xB1
    {"Stop", 121},          // 0xB2
    {"Play/Pause", 120},    // 0xB3
    {"E-Mail", 116},        // 0xB4
    {"MediaSelect", 124},   // 0xB5
    {"MyComputer", 125},    // 0xB6
    {"Calculator", 126},    // 0xB7
    {"0xB8", 0},            // 0xB8
    {"0xB9", 0},            // 0xB9
    {";:", 47},             // 0xBA
    {"=+", 39},             // 0xBB
    {",<", 52},             // 0xBC
    {"-_", 38},             // 0xBD
    {".>", 53},             // 0xBE
    {"/?", 54},             // 0xBF
    {"`~", 27},             // 0xC0
    {"0xC1", 0},            // 0xC1
    {"0xC2", 0},            // 0xC2
    {"0xC3", 0},            // 0xC3
    {"0xC4", 0},            // 0xC4
    {"0xC5", 0},            // 0xC5
    {"0xC6", 0},            // 0xC6
    {"0xC7", 0},            // 0xC7
    {"0xC8", 0},            // 0xC8
    {"0xC9", 0},            // 0xC9
    {"0xCA", 0},            // 0xCA
    {"0xCB", 0},            // 0xCB
    {"0xCC", 0},            // 0xCC
    {"0xCD", 0},            // 0xCD
    {"0xCE", 0},            // 0xCE
    {"0xCF", 0},            // 0xCF
    {"0xD0", 0},            // 0xD0
    {"0xD1", 0},            // 0xD1
    {"0xD2", 0},            // 0xD2
    {"0xD3", 0},            // 0xD3
    {"0xD4", 0},            // 0xD4
    {"0xD5", 0},            // 0xD5
    {"0xD6", 0},            // 0xD6
    {"0xD7", 0},            // 0xD7
    {"0xD8", 0},            // 0xD8
    {"0xD9", 0},            // 0xD9
    {"0xDA", 0},            // 0xDA
    {"[{", 43},             // 0xDB
    {"\\|", 45},            // 0xDC
    {"]}", 44},             // 0xDD
    {"'\"", 48},            // 0xDE
    {"VK_OEM_8", 0},        // 0xDF
    {"0xE0", 0},            // 0xE0
    {"0xE1", 0},            // 0xE1
    {"VK_OEM_102", 0},      // 0xE2
    {"0xE3", 0},            // 0xE3
    {"0xE4", 0},            // 0xE4
    {"VK_PROCESSKEY", 0},   // 0xE5
    {"0xE6", 0},            // 0xE6
    {"VK_PACKET", 0},       // 0xE7
    {"0xE8", 0},            // 0xE8
    {"0xE9", 0},            // 0xE9
    {"0xEA", 0},            // 0xEA
    {"0xEB", 0},            // 0xEB
    {"0xEC", 0},            // 0xEC
    {"0xED", 0},            // 0xED
    {"0xEE", 0},            // 0xEE
    {"0xEF", 0},            // 0xEF
    {"0xF0", 0},            // 0xF0
    {"0xF1", 0},            // 0xF1
    {"0xF2", 0},            // 0xF2
    {"0xF3", 0},            // 0xF3
    {"0xF4", 0},            // 0xF4
    {"0xF5", 0},            // 0xF5
    {"VK_ATTN", 0},         // 0xF6
    {"VK_CRSEL", 0},        // 0xF7
    {"VK_EXSEL", 0},        // 0xF8
    {"VK_EREOF", 0},        // 0xF9
    {"VK_PLAY", 0},         // 0xFA
    {"VK_ZOOM", 0},         // 0xFB
    {"VK_NONAME", 0},       // 0xFC
    {"VK_PA1", 0},          // 0xFD
    {"VK_OEM_CLEAR", 0},    // 0xFE
    {"0xFF", 0},            // 0xFF
}};

// clang-format off
const std::array<uint8_t, 143> KeyDeviceTable{{
    0,
    // A .. Z
    31, 50, 48, 33, 19, 34, 35, 36, 24, 37, 38, 39, 52, 51, 25, 26, 17, 20, 32, 21, 23, 49, 18, 47, 22, 46,
    1,                                   // 27 `~
    2, 3, 4, 5, 6, 7, 8, 9, 10, 11,      // 28..37 1..9, 0
    12, 13,                              // 38, 39 -_ =+
    14,                                  // 40
    15, 16,                              // 41, 42 Backspace, TAB
    27, 28, 29,                          // 43..45 [{ ]} \|
    30,                                  // 46 CapsLock
    40, 41,                              // 47, 48 ;: '"
    42,                                  // 49
    43,                                  // 50 Enter
    45,                                  // 51
    53, 54, 55,                          // 52..54 ,< .> /?
    56, 59,                              // 55, 56
    61,                                  // 57 Spacebar
    75, 76,                              // 58, 59 Insert, Delete
    79, 89, 83, 84,                      // 60..63 Left, Right, Up, Down
    80, 81, 85, 86,                      // 64..67 Home, End, PageUp, PageDown
    110,                                 // 68 Esc
    112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123, // 69..80 F1..F12
    124, 125, 126,                       // 81..83 PrintScreen, ScrollLock, Pause
    129,                                 // 84 Menu
    130, 131, 132, 133, 134, 135,        // 85..90
    107,                                 // 91
    90,                                  // 92 NumLock
    99, 93, 98, 103, 92, 97, 102, 91, 96, 101, // 93..102 NPAD 0..9
    95, 100, 104, 105, 106,              // 103..107 NPAD / * . - +
    108,                                 // 108 NPAD Enter
    150, 151, 152, 153, 154, 155, 156,   // 109..115 WWW keys
    157,                                 // 116 E-Mail
    158, 159, 160,                       // 117..119 Mute, Volume-, Volume+
    161, 162, 163, 164,                  // 120..123 Play/Pause, Stop, Prev, Next
    165, 166, 167,                       // 124..126 MediaSelect, MyComputer, Calculator
    58, 64, 44, 57, 60, 62, 127, 128,    // 127..134 L/R CTRL, SHIFT, ALT, WIN
    181, 182, 183, 184, 185,             // 135..139 mouse buttons
    136, 137,                            // 140, 141
    0,                                   // 142
}};
// clang-format on

namespace {

// Without the extended flag the keyboard reports the keypad's keys with the
// navigation codes (NumLock off); these are the keypad codes they stand for.
int KeypadCodeOf(int vk) {
    switch (vk) {
    case 0x0C:
        return 0x65;
    case 0x21:
        return 0x69;
    case 0x22:
        return 0x63;
    case 0x23:
        return 0x61;
    case 0x24:
        return 0x67;
    case 0x25:
        return 0x64;
    case 0x26:
        return 0x68;
    case 0x27:
        return 0x66;
    case 0x28:
        return 0x62;
    case 0x2D:
        return 0x60;
    case 0x2E:
        return 0x6E;
    default:
        return vk;
    }
}

// Keypad Enter has no row of its own: it is Enter with the extended flag.
constexpr int VkReturn = 0x0D;

} // namespace

NamedKey VirtualToKey(int vk, bool extended) {
    if (vk < 0 || vk > 255)
        return {};
    if (vk == VkReturn && extended)
        return {QStringLiteral("NPAD Enter"), KeyNpadEnter};
    if (!extended)
        vk = KeypadCodeOf(vk);
    const VirtualKeyEntry& entry = VirtualKeyTable[static_cast<std::size_t>(vk)];
    return {QString::fromLatin1(entry.name), entry.keyIndex};
}

std::optional<VirtualKey> KeyToVirtual(int keyIndex) {
    if (keyIndex <= 0 || keyIndex >= 142)
        return std::nullopt;
    if (keyIndex >= KeyNpad0 && keyIndex <= KeyNpad9)
        return VirtualKey{0x60 + (keyIndex - KeyNpad0), false};
    if (keyIndex == KeyNpadEnter)
        return VirtualKey{VkReturn, true};
    for (int vk = 0; vk < 256; ++vk) {
        if (VirtualKeyTable[static_cast<std::size_t>(vk)].keyIndex == keyIndex) {
            // Insert, Delete, the arrows, Home, End, PageUp and PageDown are the
            // extended (navigation block) keys; without the flag they would be
            // read back as keypad keys.
            const bool navigation = keyIndex >= 58 && keyIndex <= 67;
            return VirtualKey{vk, navigation};
        }
    }
    return std::nullopt;
}

QString KeyName(int keyIndex) {
    const std::optional<VirtualKey> vk = KeyToVirtual(keyIndex);
    if (!vk)
        return {};
    return VirtualToKey(vk->vk, vk->extended).name;
}

uint8_t DeviceKeyCode(int keyIndex) {
    if (keyIndex < 0 || keyIndex >= static_cast<int>(KeyDeviceTable.size()))
        return 0;
    return KeyDeviceTable[static_cast<std::size_t>(keyIndex)];
}

} // namespace halvorn
