/*
 * Maps each profile index to a record file in the config folder, reads it through RecordFile with
 * size and checksum checks, and writes it back with a fresh checksum. LoadProfiles and
 * SaveProfiles act on one profile or, for a negative index, on all of them, while a
 * ProfileStore::BusyScope is held. A load replaces a missing or damaged file with the factory
 * profile, marks it saved and writes it back. It then applies the stored DPI stage to the current
 * profile and shows the current profile.
 */
#include "profiles/ProfileFiles.h"

#include "profiles/RecordFile.h"

#include <QDir>

namespace halvorn {

namespace {

ProfileFileStatus ToProfileStatus(RecordFileStatus status) {
    switch (status) {
    case RecordFileStatus::Complete:
        return ProfileFileStatus::Valid;
    case RecordFileStatus::Missing:
        return ProfileFileStatus::Missing;
    case RecordFileStatus::Unreadable:
        return ProfileFileStatus::Unreadable;
    case RecordFileStatus::WrongSize:
        return ProfileFileStatus::WrongSize;
    }
    // Reached only for a status value outside the enumerators handled above.
    return ProfileFileStatus::Unreadable;
}

} // namespace

QString ProfileFilePath(const QString& home, int index) {
    // The index is 0-based and the file number 1-based: index 0 gives Default1.pro.
    return ConfigFolderIn(home) + QStringLiteral("Default%1.pro").arg(index + 1);
}

ProfileFileContent ReadProfileFile(const QString& path) {
    const RecordFileRead read = ReadRecordFile(path, ProfileRecord::Size);
    ProfileFileContent content;
    content.status = ToProfileStatus(read.status);
    // The size is passed on whatever the status is, so callers can report it for a WrongSize file.
    content.size = read.size;
    if (read.status != RecordFileStatus::Complete)
        return content;
    content.record = ProfileRecord::FromBytes(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(read.bytes.constData()),
                                 static_cast<std::size_t>(read.bytes.size())));
    // A checksum mismatch keeps the decoded record in content, but the status says it is not
    // usable.
    if (!content.record->ChecksumValid())
        content.status = ProfileFileStatus::BadChecksum;
    return content;
}

bool WriteProfileFile(const QString& path, ProfileRecord& record, QString* error) {
    // The caller's record gets its new checksum even when the write fails.
    record.UpdateChecksum();
    return WriteRecordFile(path, record.Bytes(), error);
}

void LoadProfiles(ProfileStore& store, const QString& home, int index) {
    // An index at or above ProfileCount does nothing, and a negative one loads every profile.
    if (index >= ProfileCount)
        return;
    const ProfileStore::BusyScope busy(store);
    for (int i = 0; i < ProfileCount; ++i) {
        if (index >= 0 && i != index)
            continue;
        const ProfileFileContent content = ReadProfileFile(ProfileFilePath(home, i));
        if (content.status == ProfileFileStatus::Valid) {
            store.Profile(i) = *content.record;
            store.MarkSaved(i, *content.record);
        } else {
            // A missing or damaged file counts as the factory profile, also
            // when it cannot be written back.
            FactoryReset(store, i);
            // Marked saved before the write, so the factory contents count as saved even if the
            // write fails.
            store.MarkSaved(i, store.Profile(i));
            SaveProfiles(store, home, i);
        }
    }
    // A stage outside 0..DpiStageCount-1 is ignored and the loaded current stage stays as it was.
    const int stage = ReadDpiStage(SettingsFiles::InFolder(home, {}));
    if (stage >= 0 && stage < DpiStageCount) {
        store.SetLastDpiStage(stage);
        store.Current().SetCurrentStage(static_cast<uint8_t>(stage));
    }
    SetShownProfile(store, store.CurrentProfile());
}

// Only the first failing path goes into *unsaved. Only profiles that were written are marked
// saved, and every profile is still attempted after a failure.
bool SaveProfiles(ProfileStore& store, const QString& home, int index, QString* unsaved) {
    if (index >= ProfileCount)
        return false;
    const ProfileStore::BusyScope busy(store);
    // A folder that cannot be created makes the writes below fail, which is
    // reported by the result.
    QDir().mkpath(ConfigFolderIn(home));
    bool allWritten = true;
    for (int i = 0; i < ProfileCount; ++i) {
        if (index >= 0 && i != index)
            continue;
        const QString path = ProfileFilePath(home, i);
        if (!WriteProfileFile(path, store.Profile(i))) {
            if (allWritten && unsaved)
                *unsaved = path;
            allWritten = false;
        } else {
            store.MarkSaved(i, store.Profile(i));
        }
    }
    return allWritten;
}

bool SaveProfileAs(ProfileStore& store, const QString& path) {
    // Writes the shown profile, including its refreshed checksum, without marking anything saved.
    return WriteProfileFile(path, store.Shown());
}

bool LoadProfileFrom(ProfileStore& store, const QString& path) {
    const ProfileFileContent content = ReadProfileFile(path);
    // The shown profile is replaced only when the file is fully valid; a damaged file leaves it
    // untouched.
    if (content.status != ProfileFileStatus::Valid)
        return false;
    store.Shown() = *content.record;
    return true;
}

} // namespace halvorn
