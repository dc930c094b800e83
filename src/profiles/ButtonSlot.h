#pragma once
// What one mouse button does: the 88-byte ButtonSlot, made of the
// AssignmentDetails the program keeps (37 bytes, never sent to the mouse) and
// the FunctionRecord that is uploaded (51 bytes). Macro records of the macro
// file have the same layout.

#include "profiles/KeyCodes.h"

#include <QString>

#include <array>
#include <cstdint>
#include <span>

namespace halvorn {

// Kinds of function; only the low four bits of the Category byte count.
enum FunctionCategory : uint8_t {
    CategoryMouse = 0,   // click, right click, middle, back, forward, double click
    CategoryCombo = 2,   // modifiers plus one key
    CategoryKey = 3,     // one keyboard key
    CategoryMedia = 4,   // multimedia keys
    CategoryEdit = 5,    // editing shortcuts and the single modifier keys
    CategoryWindows = 6, // desktop commands
    CategoryMacro = 7,   // recorded macro
    CategoryNative = 8,  // DPI +, DPI -, Fire Key (native to one button) and Disable
};

// FunctionIndex values the program itself looks at.
inline constexpr uint8_t FunctionIndexMacro = 7;
inline constexpr uint8_t FunctionIndexClick = 13;

// A record holds at most this many key events.
inline constexpr int MaxEvents = 40;

class FunctionRecord {
public:
    static constexpr std::size_t Size = 51;

    FunctionRecord() = default; // all zero
    explicit FunctionRecord(std::span<const uint8_t, Size> bytes);

    const std::array<uint8_t, Size>& Bytes() const { return bytes_; }

    // The kind of function: the low four bits of its byte.
    uint8_t Category() const { return bytes_[CategoryOffset] & 0x0F; }
    uint8_t CategoryByte() const { return bytes_[CategoryOffset]; }
    void SetCategory(uint8_t value) { bytes_[CategoryOffset] = value; }
    uint8_t FunctionIndex() const { return bytes_[FunctionIndexOffset]; }
    void SetFunctionIndex(uint8_t value) { bytes_[FunctionIndexOffset] = value; }
    KeyIndex SingleKey() const { return bytes_[SingleKeyOffset]; }
    void SetSingleKey(KeyIndex value) { bytes_[SingleKeyOffset] = value; }
    uint8_t ButtonIndex() const { return bytes_[ButtonIndexOffset]; }
    void SetButtonIndex(uint8_t value) { bytes_[ButtonIndexOffset] = value; }
    // As stored; a damaged record may hold more than MaxEvents.
    uint8_t EventCount() const { return bytes_[EventCountOffset]; }
    void SetEventCount(uint8_t value) { bytes_[EventCountOffset] = value; }
    uint8_t CheckByte() const { return bytes_[CheckByteOffset]; }
    void SetCheckByte(uint8_t value) { bytes_[CheckByteOffset] = value; }

    // The events the record can really hold: EventCount, but never more than
    // MaxEvents, so a damaged count cannot lead a reader past the record.
    int StoredEventCount() const;
    // Event i (0..39); key 0 and release outside that range.
    KeyIndex EventKey(int i) const;
    bool EventIsPress(int i) const;
    // Sets event i (0..39) without touching EventCount; ignored outside the range.
    void SetEvent(int i, KeyIndex key, bool press);

    friend bool operator==(const FunctionRecord&, const FunctionRecord&) = default;

private:
    static constexpr std::size_t CategoryOffset = 0;
    static constexpr std::size_t FunctionIndexOffset = 1;
    static constexpr std::size_t SingleKeyOffset = 2;
    static constexpr std::size_t ButtonIndexOffset = 3;
    static constexpr std::size_t EventCountOffset = 4;
    static constexpr std::size_t CheckByteOffset = 5;
    // One bit per event (press set), then one key per event.
    static constexpr std::size_t PressBitmapOffset = 6;
    static constexpr std::size_t EventKeysOffset = 11;
    static_assert(PressBitmapOffset + (MaxEvents + 7) / 8 == EventKeysOffset);
    static_assert(EventKeysOffset + MaxEvents == Size);
    std::array<uint8_t, Size> bytes_{};
};
static_assert(sizeof(FunctionRecord) == FunctionRecord::Size);

// Zeroes bytes 3..50 (button number, events, check byte); category, function
// and single key stay.
void ClearEvents(FunctionRecord& record);
// Appends one event; does nothing when the record already holds MaxEvents.
// CheckByte is left alone (it is recomputed on upload).
void AppendEvent(FunctionRecord& record, KeyIndex key, bool press);

// The combo-key flags kept in the first five bytes of a slot.
enum class ComboFlag { NoModifier = 0, Ctrl = 1, Shift = 2, Alt = 3, Win = 4 };

class AssignmentDetails {
public:
    static constexpr std::size_t Size = 37;
    // A macro name has at most this many code units; unit 15 is its terminator.
    static constexpr std::size_t NameUnits = 15;

    AssignmentDetails() = default;
    explicit AssignmentDetails(std::span<const uint8_t, Size> bytes);

    const std::array<uint8_t, Size>& Bytes() const { return bytes_; }

    // The stored name: up to the first zero code unit of the 16, all 16 when
    // there is none.
    QString Name() const;
    // The name as it is listed and shown: at most 15 code units.
    QString ShownName() const;
    // Zeroes the field and stores the first 15 code units of `name`.
    void SetName(const QString& name);
    // Forces code unit 15 to 0, so the stored name has at most 15 units.
    void TerminateName();

    // For a combo key the first five bytes are flags instead of a name.
    bool ComboFlagSet(ComboFlag flag) const { return bytes_[std::size_t(flag)] != 0; }
    void SetComboFlag(ComboFlag flag, bool on) { bytes_[std::size_t(flag)] = on ? 1 : 0; }

    uint8_t LoopCount() const { return bytes_[32]; }
    void SetLoopCount(uint8_t value) { bytes_[32] = value; }
    uint8_t DelayOn() const { return bytes_[33]; }
    void SetDelayOn(uint8_t value) { bytes_[33] = value; }
    // Repeat mode flags 1..3 (bytes 34..36); 0 outside that range.
    uint8_t RepeatMode(int n) const;
    void SetRepeatMode(int n, uint8_t value);

    friend bool operator==(const AssignmentDetails&, const AssignmentDetails&) = default;

private:
    static constexpr std::size_t NameBytes = 32;
    std::array<uint8_t, Size> bytes_{};
};
static_assert(sizeof(AssignmentDetails) == AssignmentDetails::Size);

struct ButtonSlot {
    static constexpr std::size_t Size = AssignmentDetails::Size + FunctionRecord::Size;
    static_assert(Size == 88);

    AssignmentDetails details;
    FunctionRecord function;

    std::array<uint8_t, Size> ToBytes() const;
    static ButtonSlot FromBytes(std::span<const uint8_t, Size> bytes);

    friend bool operator==(const ButtonSlot&, const ButtonSlot&) = default;
};

} // namespace halvorn
