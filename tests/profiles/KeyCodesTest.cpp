/*
 * These tests cover the key code tables that convert between virtual-key codes, the profile's key
 * indexes, key names and device key codes. VirtualToKey takes a code and an extended flag, and the
 * flag separates navigation keys from the keypad keys that share their codes. KeyToVirtual goes
 * the other way, so both directions must agree for every named index. Each non-zero index may
 * appear at most once in VirtualKeyTable, and DeviceKeyCode gives 0 for indexes it has no code
 * for.
 */
#include "profiles/KeyCodes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

namespace halvorn {
namespace {

// A keyIndex of 0 means no usable key; name is still the text shown for the code.
struct VirtualCase {
    int vk;
    bool extended;
    const char* name;
    int keyIndex;
};

TEST(KeyCodes, VirtualToKeyTellsKeypadFromNavigation) {
    // Codes without a key still get a name: F13 gets "VK_F13" and an unnamed code gets hex text.
    // Values outside 0..255 get an empty name. Letters ignore the extended flag, while Enter and
    // NPAD Enter differ only by it.
    const VirtualCase cases[] = {
        {0x21, false, "NPAD 9", 102}, // PageUp code without the flag is the keypad's 9
        {0x21, true, "PageUp", 66},   {0x0C, false, "NPAD 5", 98},     {0x2E, false, "NPAD .", 105},
        {0x2E, true, "Delete", 59},   {0x2D, false, "NPAD 0", 93},     {0x28, true, "Down", 63},
        {0x0D, false, "Enter", 50},   {0x0D, true, "NPAD Enter", 108}, {0x41, false, "A", 1},
        {0x41, true, "A", 1},         {0x30, false, "0", 37},          {0xDC, false, "\\|", 45},
        {0xDE, false, "'\"", 48},     {0xA2, false, "L-CTRL", 127},    {0x7B, false, "F12", 80},
        {0x7C, false, "VK_F13", 0}, // F13 cannot be used
        {0x07, false, "0x07", 0},     {0x100, false, "", 0},           {-1, false, "", 0},
    };
    for (const VirtualCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "vk 0x" << std::hex << c.vk << " ext " << c.extended);
        const NamedKey key = VirtualToKey(c.vk, c.extended);
        EXPECT_EQ(key.name, QString::fromLatin1(c.name));
        EXPECT_EQ(key.keyIndex, c.keyIndex);
    }
}

TEST(KeyCodes, KeyToVirtualGivesTheCodeAndExtendedFlag) {
    struct Case {
        int keyIndex;
        std::optional<VirtualKey> expected;
    };
    // Keypad keys come back without the flag and with their keypad codes (NPAD 2 as 0x62). Arrows,
    // Insert and PageDown come back extended. Mouse buttons, nameless numbers and anything outside
    // 1..141 give nullopt.
    const Case cases[] = {
        {95, VirtualKey{0x62, false}}, // NPAD 2
        {62, VirtualKey{0x26, true}},  // Up
        {58, VirtualKey{0x2D, true}},  // Insert
        {67, VirtualKey{0x22, true}},  // PageDown
        {50, VirtualKey{0x0D, false}}, // Enter
        {108, VirtualKey{0x0D, true}}, // NPAD Enter
        {1, VirtualKey{0x41, false}},
        {105, VirtualKey{0x6E, false}}, // NPAD .
        {135, std::nullopt},            // mouse left
        {40, std::nullopt},             // nameless
        {141, std::nullopt},
        {0, std::nullopt},
        {142, std::nullopt},
        {255, std::nullopt},
        {-3, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyIndex);
        EXPECT_EQ(KeyToVirtual(c.keyIndex), c.expected);
    }
}

// Going from each named index to its code and back must give the index again, and each named index
// must have a name.
TEST(KeyCodes, EveryNamedKeyRoundTripsThroughItsVirtualKey) {
    int named = 0;
    for (int k = 1; k < 142; ++k) {
        const std::optional<VirtualKey> vk = KeyToVirtual(k);
        if (!vk)
            continue;
        ++named;
        SCOPED_TRACE(k);
        EXPECT_EQ(VirtualToKey(vk->vk, vk->extended).keyIndex, k);
        EXPECT_FALSE(KeyName(k).isEmpty());
    }
    // 1..134 minus the twelve nameless numbers; NPAD Enter counts, the mouse
    // buttons and 140, 141 do not.
    EXPECT_EQ(named, 122);
}

// All 256 entries have a non-empty name, and no non-zero index repeats. There are 121 distinct
// indexes against 122 named keys, because NPAD Enter is reached only through the extended flag on
// Enter's code.
TEST(KeyCodes, TablesAreCompleteAndUnambiguous) {
    std::set<int> keyIndices;
    for (int vk = 0; vk < 256; ++vk) {
        const VirtualKeyEntry& entry = VirtualKeyTable[static_cast<std::size_t>(vk)];
        EXPECT_NE(entry.name, nullptr);
        EXPECT_GT(std::strlen(entry.name), 0u) << vk;
        if (entry.keyIndex != 0) {
            EXPECT_TRUE(keyIndices.insert(entry.keyIndex).second) << "key " << int(entry.keyIndex);
        }
    }
    EXPECT_EQ(keyIndices.size(), 121u);
}

TEST(KeyCodes, DeviceCodes) {
    // The table has 143 entries, so indexes 0..142 are inside it. Index 142 maps to 0, and so do
    // 143 and -1, which lie outside it.
    const std::pair<int, int> cases[] = {
        {0, 0},     {1, 31},    {26, 46},  {27, 1},    {37, 11},   {40, 14},   {50, 43},
        {57, 61},   {61, 89},   {68, 110}, {72, 115},  {93, 99},   {102, 101}, {108, 108},
        {127, 58},  {129, 44},  {131, 60}, {133, 127}, {134, 128}, {135, 181}, {139, 185},
        {140, 136}, {141, 137}, {142, 0},  {143, 0},   {-1, 0},
    };
    for (const auto& [key, code] : cases)
        EXPECT_EQ(DeviceKeyCode(key), code) << "key " << key;
    EXPECT_EQ(KeyDeviceTable.size(), 143u);
}

} // namespace
} // namespace halvorn
