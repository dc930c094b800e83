#pragma once
// The table of up to 100 named macros and its file config/macro.rux. The table
// in memory is the file image: a 16-bit count, 100 ButtonSlot records and a
// checksum, 8804 bytes.

#include "profiles/ButtonSlot.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <vector>

namespace halvorn {

class MacroTable {
public:
    static constexpr std::size_t Size = 8804;
    static constexpr int MaxMacros = 100;
    static constexpr std::size_t RecordsOffset = 2;
    static constexpr std::size_t ChecksumOffset = 8802;

    MacroTable() = default; // empty: all zero
    explicit MacroTable(std::span<const uint8_t, Size> bytes);

    const std::array<uint8_t, Size>& Bytes() const { return bytes_; }

    // As stored; a damaged file may say more than MaxMacros (LoadMacros
    // rejects it).
    uint16_t Count() const;
    void SetCount(uint16_t count);
    // Record 0..99, also those at Count and above (a zero slot outside).
    ButtonSlot Macro(int k) const;
    void SetMacro(int k, const ButtonSlot& record);

    uint16_t StoredChecksum() const;
    // 0x3851 plus the bytes of Count and all 100 records.
    uint16_t ComputeChecksum() const;
    void UpdateChecksum();

    void Clear() { bytes_.fill(0); }

    friend bool operator==(const MacroTable&, const MacroTable&) = default;

private:
    std::array<uint8_t, Size> bytes_{};
};

// home + "/config/macro.rux".
QString MacroFilePath(const QString& home);

enum class MacroFileStatus {
    Valid,
    Missing,       // no such file
    Unreadable,    // not a regular file, or it cannot be opened or read
    WrongSize,     // not exactly 8804 bytes
    CountTooLarge, // Count above 100
    BadChecksum,   // the stored checksum does not match the content
};

struct MacroFileContent {
    MacroFileStatus status = MacroFileStatus::Missing;
    MacroTable table; // the file's table when Valid, else empty
};

// Reads and checks a macro file without changing anything on disk.
MacroFileContent ReadMacroFile(const QString& path);

// Reads and checks the macro file; when it is missing, not exactly 8804
// bytes, counts more than 100 macros or fails its checksum, the table is
// emptied and the file rewritten. True when the file was valid.
bool LoadMacros(MacroTable& table, const QString& home);

// Stores the checksum and writes the whole table atomically, creating the
// config folder when needed. False (table unchanged apart from its checksum,
// old file kept) when it cannot be written.
bool SaveMacros(MacroTable& table, const QString& home);

// The names of the first Count macros (at most 100); code unit 15 of each
// listed name is forced to 0 first, so no name exceeds 15 characters.
QStringList ListNames(MacroTable& table);

// The first macro whose name equals `name` exactly, or -1.
int FindMacroByName(const MacroTable& table, const QString& name);

// Copies `record` to position `index`; false when index is not below Count.
bool StoreMacro(MacroTable& table, int index, const ButtonSlot& record);

// Gives `record` the name (its first 15 code units) and stores it at
// `index`; false for an index out of range or an empty name.
bool RenameMacro(MacroTable& table, int index, ButtonSlot& record, const QString& name);

// Appends a new macro with an empty name; its index, or -1 when the table is full.
int AddMacro(MacroTable& table);

// Removes macro `index`, moving the later ones down; the last record keeps
// its old bytes (they are written with the table). Out of range: nothing.
void DeleteMacro(MacroTable& table, int index);

// A fresh macro: the macro template, one loop, delay on, repeat mode 1.
ButtonSlot NewMacroRecord();

// An event as the macro editor holds it: the KeyIndex in the low byte, bit 8
// set for a press.
using MacroEvent = uint16_t;
inline constexpr MacroEvent MacroEventPressBit = 0x100;

constexpr MacroEvent MakeMacroEvent(KeyIndex key, bool press) {
    return static_cast<MacroEvent>(key | (press ? MacroEventPressBit : 0));
}
constexpr KeyIndex MacroEventKey(MacroEvent event) {
    return static_cast<KeyIndex>(event & 0xFF);
}
constexpr bool MacroEventIsPress(MacroEvent event) {
    return (event & MacroEventPressBit) != 0;
}

// Replaces the record's events (bytes 3..50 cleared first); events beyond the
// 40th are dropped.
void WriteMacroEvents(FunctionRecord& record, const std::vector<MacroEvent>& events);
// The record's events in order (at most 40, whatever EventCount says).
std::vector<MacroEvent> ReadMacroEvents(const FunctionRecord& record);

} // namespace halvorn
