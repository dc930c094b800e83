#pragma once
// The six-byte command the mouse understands: a code and five parameters.

#include <QString>

#include <array>
#include <cstdint>

namespace halvorn {

inline constexpr uint8_t CmdSettings = 0x31;      // report rate, light byte, breathing byte
inline constexpr uint8_t CmdSequenceChunk = 0x51; // four bytes of a button's sequence block
inline constexpr uint8_t CmdSequenceEnd = 0x52;   // closes a sequence upload
inline constexpr uint8_t CmdButton = 0x53;        // one key code or the button's native function
inline constexpr uint8_t CmdDpiStage = 0xB2;      // one DPI stage: colour and device DPI code

struct DeviceCommand {
    std::array<uint8_t, 6> bytes{};

    uint8_t Code() const { return bytes[0]; }
    // After these the mouse needs 100 ms before the next command.
    bool NeedsPause() const {
        return bytes[0] == CmdSettings || bytes[0] == CmdSequenceEnd || bytes[0] == CmdButton;
    }
    // "0x51 (00 06 04 5e 03)": the code and the parameters in hex, for messages.
    QString Describe() const;

    static DeviceCommand Make(uint8_t code, uint8_t p1 = 0, uint8_t p2 = 0, uint8_t p3 = 0,
                              uint8_t p4 = 0, uint8_t p5 = 0) {
        return DeviceCommand{{code, p1, p2, p3, p4, p5}};
    }
    friend bool operator==(const DeviceCommand&, const DeviceCommand&) = default;
};

} // namespace halvorn
