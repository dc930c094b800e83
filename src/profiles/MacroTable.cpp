/*
 * Holds the macro table as its exact file image and reads or writes the count, each record and the
 * checksum at fixed byte offsets within that image. The count sits in bytes 0 and 1, record k
 * follows it at RecordOffset(k), and the checksum covers every byte before ChecksumOffset.
 * ReadMacroFile turns a file into a checked table. LoadMacros either adopts that table or empties
 * the caller's table and rewrites the file. The list operations edit the image in place and leave
 * the checksum stale until SaveMacros recomputes it just before writing.
 */
#include "profiles/MacroTable.h"

#include "profiles/ByteImage.h"
#include "profiles/FunctionTemplates.h"
#include "profiles/RecordFile.h"

#include <QDir>

#include <algorithm>

namespace halvorn {

namespace {

// Record k starts ButtonSlot::Size * k bytes after the 2-byte count, so record 0 is at offset 2
// and record 1 at 2 + ButtonSlot::Size.
std::size_t RecordOffset(int k) {
    return MacroTable::RecordsOffset + ButtonSlot::Size * static_cast<std::size_t>(k);
}

// Only checks against the stored Count, which a damaged image may set above MaxMacros, so callers
// also test MaxMacros before indexing.
bool IsListed(const MacroTable& table, int index) {
    return index >= 0 && index < table.Count();
}

} // namespace

// Copies the bytes unchecked; the count and checksum are judged only by ReadMacroFile.
MacroTable::MacroTable(std::span<const uint8_t, Size> bytes) {
    std::copy(bytes.begin(), bytes.end(), bytes_.begin());
}

uint16_t MacroTable::Count() const {
    return ReadU16(bytes_, 0);
}

void MacroTable::SetCount(uint16_t count) {
    WriteU16(bytes_, 0, count);
}

// An index outside 0..MaxMacros-1 yields a default ButtonSlot; slots at or above Count are still
// read from the image.
ButtonSlot MacroTable::Macro(int k) const {
    if (k < 0 || k >= MaxMacros)
        return {};
    return ButtonSlot::FromBytes(
        std::span<const uint8_t>(bytes_).subspan(RecordOffset(k)).first<ButtonSlot::Size>());
}

// An out-of-range k is ignored silently, so the image never gets written past the last record.
void MacroTable::SetMacro(int k, const ButtonSlot& record) {
    if (k < 0 || k >= MaxMacros)
        return;
    const std::array<uint8_t, ButtonSlot::Size> image = record.ToBytes();
    std::copy(image.begin(), image.end(),
              bytes_.begin() + static_cast<std::ptrdiff_t>(RecordOffset(k)));
}

uint16_t MacroTable::StoredChecksum() const {
    return ReadU16(bytes_, ChecksumOffset);
}

// Sums only the bytes before ChecksumOffset, so the stored checksum never feeds into its own
// value.
uint16_t MacroTable::ComputeChecksum() const {
    return AdditiveChecksum(std::span<const uint8_t>(bytes_).first(ChecksumOffset));
}

void MacroTable::UpdateChecksum() {
    WriteU16(bytes_, ChecksumOffset, ComputeChecksum());
}

QString MacroFilePath(const QString& home) {
    return ConfigFolderIn(home) + QStringLiteral("macro.rux");
}

// content.table stays all zero unless every check passes, so a caller can use it whatever the
// status is.
MacroFileContent ReadMacroFile(const QString& path) {
    MacroFileContent content;
    const RecordFileRead read = ReadRecordFile(path, MacroTable::Size);
    switch (read.status) {
    case RecordFileStatus::Missing:
        content.status = MacroFileStatus::Missing;
        return content;
    case RecordFileStatus::Unreadable:
        content.status = MacroFileStatus::Unreadable;
        return content;
    case RecordFileStatus::WrongSize:
        content.status = MacroFileStatus::WrongSize;
        return content;
    case RecordFileStatus::Complete:
        break;
    }
    // Relies on a Complete read holding exactly MacroTable::Size bytes, the size that was passed
    // to ReadRecordFile.
    const MacroTable candidate(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(read.bytes.constData()),
                                 MacroTable::Size)
            .first<MacroTable::Size>());
    // The count is tested before the checksum, so a file that fails both reports CountTooLarge.
    if (candidate.Count() > MacroTable::MaxMacros) {
        content.status = MacroFileStatus::CountTooLarge;
    } else if (candidate.StoredChecksum() != candidate.ComputeChecksum()) {
        content.status = MacroFileStatus::BadChecksum;
    } else {
        content.status = MacroFileStatus::Valid;
        content.table = candidate;
    }
    return content;
}

// Any status other than Valid, Unreadable included, empties the caller's table and writes that
// empty table back. The save result is ignored, so false only means that the file was not valid.
bool LoadMacros(MacroTable& table, const QString& home) {
    const MacroFileContent content = ReadMacroFile(MacroFilePath(home));
    if (content.status == MacroFileStatus::Valid) {
        table = content.table;
        return true;
    }
    table.Clear();
    SaveMacros(table, home);
    return false;
}

// The checksum is stored into the caller's table before writing, so the table changes even when
// the write fails. A failed mkpath shows up only as a failed write.
bool SaveMacros(MacroTable& table, const QString& home) {
    QDir().mkpath(ConfigFolderIn(home));
    table.UpdateChecksum();
    return WriteRecordFile(MacroFilePath(home), table.Bytes());
}

// Takes a non-const table because each listed record is written back with its name terminated.
// With a stored Count of 250, only 100 names come back.
QStringList ListNames(MacroTable& table) {
    QStringList names;
    const int count = std::min<int>(table.Count(), MacroTable::MaxMacros);
    for (int k = 0; k < count; ++k) {
        ButtonSlot record = table.Macro(k);
        record.details.TerminateName();
        table.SetMacro(k, record);
        names << record.details.Name();
    }
    return names;
}

// Compares case-sensitively, and when names repeat, the lowest index wins.
int FindMacroByName(const MacroTable& table, const QString& name) {
    const int count = std::min<int>(table.Count(), MacroTable::MaxMacros);
    for (int k = 0; k < count; ++k) {
        if (table.Macro(k).details.Name() == name)
            return k;
    }
    return -1;
}

// Only replaces records that already exist (index below Count); AddMacro is the way to grow the
// table.
bool StoreMacro(MacroTable& table, int index, const ButtonSlot& record) {
    if (!IsListed(table, index) || index >= MacroTable::MaxMacros)
        return false;
    table.SetMacro(index, record);
    return true;
}

// The caller's record also receives the new name, but only once every check has passed.
bool RenameMacro(MacroTable& table, int index, ButtonSlot& record, const QString& name) {
    if (!IsListed(table, index) || index >= MacroTable::MaxMacros || name.isEmpty())
        return false;
    record.details.SetName(name);
    table.SetMacro(index, record);
    return true;
}

// With Count 7, record 7 is set to a fresh macro, Count becomes 8 and 7 is returned. A damaged
// Count above 100 also gives -1.
int AddMacro(MacroTable& table) {
    const int count = table.Count();
    if (count >= MacroTable::MaxMacros)
        return -1;
    table.SetMacro(count, NewMacroRecord());
    table.SetCount(static_cast<uint16_t>(count + 1));
    return count;
}

// With count 5 and index 1, records 2, 3 and 4 move to 1, 2 and 3, and Count becomes 4. A stored
// Count above 100 is clamped first, so it ends at 99.
void DeleteMacro(MacroTable& table, int index) {
    const int count = std::min<int>(table.Count(), MacroTable::MaxMacros);
    if (index < 0 || index >= count)
        return;
    for (int k = index; k + 1 < count; ++k)
        table.SetMacro(k, table.Macro(k + 1));
    table.SetCount(static_cast<uint16_t>(count - 1));
}

ButtonSlot NewMacroRecord() {
    ButtonSlot record;
    record.function = FunctionTemplate(TemplateId::MacroManagement);
    record.details.SetLoopCount(1);
    record.details.SetDelayOn(1);
    record.details.SetRepeatMode(1, 1);
    return record;
}

// Clearing first means that a shorter list leaves no events from the record's previous contents
// behind.
void WriteMacroEvents(FunctionRecord& record, const std::vector<MacroEvent>& events) {
    ClearEvents(record);
    for (const MacroEvent event : events)
        AppendEvent(record, MacroEventKey(event), MacroEventIsPress(event));
}

// The loop trusts StoredEventCount for its bound.
std::vector<MacroEvent> ReadMacroEvents(const FunctionRecord& record) {
    std::vector<MacroEvent> events;
    const int count = record.StoredEventCount();
    events.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        events.push_back(MakeMacroEvent(record.EventKey(i), record.EventIsPress(i)));
    return events;
}

} // namespace halvorn
