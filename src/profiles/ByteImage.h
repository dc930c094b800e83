#pragma once
// Little-endian, unaligned field access on the byte images of the records.
// The records are file and device formats: they are read and written field by
// field here, never by placing a C++ struct over the bytes.

#include <QString>

#include <cstddef>
#include <cstdint>
#include <span>

namespace halvorn {

inline uint16_t ReadU16(std::span<const uint8_t> image, std::size_t offset) {
    return static_cast<uint16_t>(image[offset] | (image[offset + 1] << 8));
}

inline void WriteU16(std::span<uint8_t> image, std::size_t offset, uint16_t value) {
    image[offset] = static_cast<uint8_t>(value & 0xFF);
    image[offset + 1] = static_cast<uint8_t>(value >> 8);
}

inline int32_t ReadI32(std::span<const uint8_t> image, std::size_t offset) {
    const uint32_t value = static_cast<uint32_t>(image[offset]) |
                           (static_cast<uint32_t>(image[offset + 1]) << 8) |
                           (static_cast<uint32_t>(image[offset + 2]) << 16) |
                           (static_cast<uint32_t>(image[offset + 3]) << 24);
    return static_cast<int32_t>(value);
}

inline void WriteI32(std::span<uint8_t> image, std::size_t offset, int32_t value) {
    const auto bits = static_cast<uint32_t>(value);
    for (std::size_t i = 0; i < 4; ++i)
        image[offset + i] = static_cast<uint8_t>(bits >> (8 * i));
}

// UTF-16LE text of a fixed field: up to the first zero code unit, or the whole
// field when it holds none.
QString ReadUtf16Field(std::span<const uint8_t> field);

// Zeroes the field and stores at most `maxUnits` code units of `text`.
void WriteUtf16Field(std::span<uint8_t> field, const QString& text, std::size_t maxUnits);

// The additive checksum of profile and macro files: 0x3851 plus every byte,
// modulo 65536.
uint16_t AdditiveChecksum(std::span<const uint8_t> bytes);

} // namespace halvorn
