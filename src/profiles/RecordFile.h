#pragma once
// Reading and writing the fixed-size record files (profiles, macros): a read
// never takes more than one byte past the expected size, and a write replaces
// the file only once the new content is complete on disk.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <span>

namespace halvorn {

enum class RecordFileStatus {
    Complete,   // exactly the expected size, all of it read
    Missing,    // no such file
    Unreadable, // not a regular file, or open or read failed
    WrongSize,  // shorter or longer than expected
};

struct RecordFileRead {
    RecordFileStatus status = RecordFileStatus::Missing;
    QByteArray bytes; // the record when Complete
    qint64 size = -1; // the file's size, -1 when unknown
};

RecordFileRead ReadRecordFile(const QString& path, std::size_t expectedSize);

// Writes `bytes` to a temporary file beside `path`, then renames it over
// `path` (see WriteFileAtomically: only a regular file, or one a link leads
// to, is replaced). False, with `path` untouched, on any failure; the reason
// goes to `error` when given, to the log otherwise.
bool WriteRecordFile(const QString& path, std::span<const uint8_t> bytes, QString* error = nullptr);

// home + "/config/", the folder of the profile and macro files.
QString ConfigFolderIn(const QString& home);

} // namespace halvorn
