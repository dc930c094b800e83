/*
 * Accessors over fixed-size byte images of a button assignment. FunctionRecord keeps one key byte
 * per event at EventKeysOffset and one press bit per event in a bitmap at PressBitmapOffset.
 * AssignmentDetails keeps a UTF-16 name and three repeat-mode bytes. ButtonSlot is the details
 * image followed by the function record, converted to and from one array. Event and repeat-mode
 * indexes out of range read as 0 or false, and writes to them are ignored.
 */
#include "profiles/ButtonSlot.h"

#include "profiles/ByteImage.h"

#include <algorithm>

namespace halvorn {

FunctionRecord::FunctionRecord(std::span<const uint8_t, Size> bytes) {
    std::copy(bytes.begin(), bytes.end(), bytes_.begin());
}

// The stored count byte may exceed MaxEvents, so it is capped to the events that fit.
int FunctionRecord::StoredEventCount() const {
    return std::min<int>(EventCount(), MaxEvents);
}

KeyIndex FunctionRecord::EventKey(int i) const {
    if (i < 0 || i >= MaxEvents)
        return 0;
    return bytes_[EventKeysOffset + static_cast<std::size_t>(i)];
}

bool FunctionRecord::EventIsPress(int i) const {
    if (i < 0 || i >= MaxEvents)
        return false;
    // For event 10 the bit is in bitmap byte 1 (10 / 8), at bit 2 (10 % 8).
    const uint8_t byte = bytes_[PressBitmapOffset + static_cast<std::size_t>(i / 8)];
    return (byte >> (i % 8)) & 1;
}

void FunctionRecord::SetEvent(int i, KeyIndex key, bool press) {
    if (i < 0 || i >= MaxEvents)
        return;
    bytes_[EventKeysOffset + static_cast<std::size_t>(i)] = key;
    uint8_t& byte = bytes_[PressBitmapOffset + static_cast<std::size_t>(i / 8)];
    const auto bit = static_cast<uint8_t>(1u << (i % 8));
    byte = press ? static_cast<uint8_t>(byte | bit) : static_cast<uint8_t>(byte & ~bit);
}

void ClearEvents(FunctionRecord& record) {
    std::array<uint8_t, FunctionRecord::Size> bytes = record.Bytes();
    // Keeps the first three bytes of the image and zeroes every byte after them.
    std::fill(bytes.begin() + 3, bytes.end(), uint8_t{0});
    record = FunctionRecord(bytes);
}

void AppendEvent(FunctionRecord& record, KeyIndex key, bool press) {
    const uint8_t count = record.EventCount();
    // A full record silently drops the event.
    if (count >= MaxEvents)
        return;
    record.SetEvent(count, key, press);
    record.SetEventCount(static_cast<uint8_t>(count + 1));
}

AssignmentDetails::AssignmentDetails(std::span<const uint8_t, Size> bytes) {
    std::copy(bytes.begin(), bytes.end(), bytes_.begin());
}

QString AssignmentDetails::Name() const {
    return ReadUtf16Field(std::span<const uint8_t>(bytes_).first(NameBytes));
}

QString AssignmentDetails::ShownName() const {
    return Name().left(NameUnits);
}

void AssignmentDetails::SetName(const QString& name) {
    WriteUtf16Field(std::span<uint8_t>(bytes_).first(NameBytes), name, NameUnits);
}

// Writes a zero UTF-16 unit at byte 2 * NameUnits, just past the name's last unit.
void AssignmentDetails::TerminateName() {
    WriteU16(bytes_, 2 * NameUnits, 0);
}

uint8_t AssignmentDetails::RepeatMode(int n) const {
    if (n < 1 || n > 3)
        return 0;
    // Modes 1 to 3 are stored at bytes 34 to 36.
    return bytes_[33 + static_cast<std::size_t>(n)];
}

void AssignmentDetails::SetRepeatMode(int n, uint8_t value) {
    if (n < 1 || n > 3)
        return;
    bytes_[33 + static_cast<std::size_t>(n)] = value;
}

std::array<uint8_t, ButtonSlot::Size> ButtonSlot::ToBytes() const {
    std::array<uint8_t, Size> bytes{};
    std::copy(details.Bytes().begin(), details.Bytes().end(), bytes.begin());
    std::copy(function.Bytes().begin(), function.Bytes().end(),
              bytes.begin() + AssignmentDetails::Size);
    return bytes;
}

// The details image comes from the front and the record from the back, in the same layout ToBytes
// writes.
ButtonSlot ButtonSlot::FromBytes(std::span<const uint8_t, Size> bytes) {
    return {AssignmentDetails(bytes.first<AssignmentDetails::Size>()),
            FunctionRecord(bytes.last<FunctionRecord::Size>())};
}

} // namespace halvorn
