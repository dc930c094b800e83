#pragma once
// The five stored profile files (config/Default1.pro .. Default5.pro under the
// writable home folder) and user-chosen profile files. A missing or damaged
// stored file is never an error: the profile is rebuilt from its factory
// values and written back at once. Every write goes to a temporary file that
// replaces the old one only when complete, so a failed write keeps the old file.

#include "profiles/ProfileRecord.h"
#include "profiles/ProfileStore.h"

#include <QString>

#include <optional>

namespace halvorn {

// home + "/config/DefaultN.pro" for profile index 0..4 (N = index + 1).
QString ProfileFilePath(const QString& home, int index);

enum class ProfileFileStatus {
    Valid,
    Missing,     // no such file
    Unreadable,  // not a regular file, or it cannot be opened or read
    WrongSize,   // not exactly 2020 bytes
    BadChecksum, // the stored checksum does not match the content
};

struct ProfileFileContent {
    ProfileFileStatus status = ProfileFileStatus::Missing;
    // The record when the file had the right size (also with a bad checksum,
    // for tools that show what is in it).
    std::optional<ProfileRecord> record;
    qint64 size = -1; // the file's size, -1 when unknown
};

// Reads a profile file: valid when it is exactly 2020 bytes and its checksum
// matches. Never reads more than one byte past a record.
ProfileFileContent ReadProfileFile(const QString& path);

// Stores the checksum into `record` and writes it atomically. False (and the
// old file untouched) when the file cannot be written; the reason goes to
// `error` when given, to the log otherwise.
bool WriteProfileFile(const QString& path, ProfileRecord& record, QString* error = nullptr);

// index 0..4 loads that stored profile, a negative index all five, above 4
// nothing. A profile whose file is missing or invalid becomes its factory
// profile and its file is rewritten. Then the last DPI stage of
// currentDpi.ini (0..5) becomes the current profile's stage, and the current
// profile is shown. Runs under ProfileBusy. currentDpi.ini is the one in
// `home`.
void LoadProfiles(ProfileStore& store, const QString& home, int index);

// index 0..4 saves that profile, a negative index all five, above 4 nothing.
// Creates the config folder when needed; a file that cannot be written is
// skipped and keeps its old content. True when every selected file was
// written; otherwise the first that was not goes to `unsaved` when given.
bool SaveProfiles(ProfileStore& store, const QString& home, int index, QString* unsaved = nullptr);

// Writes the shown profile, with a fresh checksum (kept in memory too), to
// `path`. No folder is created. False when it could not be written.
bool SaveProfileAs(ProfileStore& store, const QString& path);

// Replaces the shown profile by a valid file's whole record; false, and
// nothing changed, for a missing or invalid file.
bool LoadProfileFrom(ProfileStore& store, const QString& path);

} // namespace halvorn
