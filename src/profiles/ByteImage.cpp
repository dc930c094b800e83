/*
 * Fixed-size UTF-16LE text fields and the additive checksum of profile and macro files, built on
 * the header's ReadU16 and WriteU16.
 */
#include "profiles/ByteImage.h"

#include <algorithm>

namespace halvorn {

QString ReadUtf16Field(std::span<const uint8_t> field) {
    QString text;
    // The i + 1 bound skips an odd trailing byte, so a 5-byte field yields at most two code units.
    for (std::size_t i = 0; i + 1 < field.size(); i += 2) {
        const char16_t unit = ReadU16(field, i);
        if (unit == 0)
            break;
        text.append(QChar(unit));
    }
    return text;
}

void WriteUtf16Field(std::span<uint8_t> field, const QString& text, std::size_t maxUnits) {
    std::fill(field.begin(), field.end(), uint8_t{0});
    // Stores the least of the text length, maxUnits and the field's room; a 32-byte field holds 16
    // units.
    const std::size_t units =
        std::min({static_cast<std::size_t>(text.size()), maxUnits, field.size() / 2});
    for (std::size_t i = 0; i < units; ++i)
        WriteU16(field, 2 * i, text.at(static_cast<qsizetype>(i)).unicode());
}

uint16_t AdditiveChecksum(std::span<const uint8_t> bytes) {
    uint16_t sum = 0x3851;
    for (const uint8_t byte : bytes)
        sum = static_cast<uint16_t>(sum + byte);
    return sum;
}

} // namespace halvorn
