/*
 * Keeps five working records next to a copy of what each profile's file last held, and compares
 * the two to find unsaved changes. Accessors clamp an out-of-range index, while the functions that
 * change state ignore it or return false. MakeCurrent runs SetCurrent and then WriteCurrent, so
 * config.ini is written only after the change in memory succeeded. FactoryReset holds a BusyScope
 * while it replaces records.
 */
#include "profiles/ProfileStore.h"

#include <algorithm>

namespace halvorn {

namespace {
bool IsProfileIndex(int index) {
    return index >= 0 && index < ProfileCount;
}
} // namespace

ProfileStore::ProfileStore() {
    for (int i = 0; i < ProfileCount; ++i) {
        profiles_[static_cast<std::size_t>(i)] = FactoryProfile(i);
        // Both copies start equal, so no profile has unsaved changes before anything is loaded.
        saved_[static_cast<std::size_t>(i)] = profiles_[static_cast<std::size_t>(i)];
    }
}

const ProfileRecord& ProfileStore::Saved(int index) const {
    return saved_[static_cast<std::size_t>(std::clamp(index, 0, ProfileCount - 1))];
}

void ProfileStore::MarkSaved(int index, const ProfileRecord& file) {
    if (IsProfileIndex(index))
        saved_[static_cast<std::size_t>(index)] = file;
}

bool ProfileStore::HasUnsavedChanges(int index) const {
    return !SameProfile(Profile(index), Saved(index), StageCounts::No);
}

// The records are copies, so clearing the stage and recomputing checksums never touches the
// caller's records; a stale checksum then cannot make two profiles differ.
bool SameProfile(ProfileRecord a, ProfileRecord b, StageCounts stage) {
    if (stage == StageCounts::No) {
        a.SetCurrentStage(0);
        b.SetCurrentStage(0);
    }
    a.UpdateChecksum();
    b.UpdateChecksum();
    return a == b;
}

ProfileRecord& ProfileStore::Profile(int index) {
    // Clamping means -1 reaches profile 0 and 9 reaches profile 4.
    return profiles_[static_cast<std::size_t>(std::clamp(index, 0, ProfileCount - 1))];
}

const ProfileRecord& ProfileStore::Profile(int index) const {
    return profiles_[static_cast<std::size_t>(std::clamp(index, 0, ProfileCount - 1))];
}

void ProfileStore::SetStartProfile(int index) {
    // An index outside 0..4 falls back to profile 0.
    if (!IsProfileIndex(index))
        index = 0;
    shown_ = index;
    current_ = index;
}

void ProfileStore::SetCurrentProfile(int index) {
    if (IsProfileIndex(index))
        current_ = index;
}

void FactoryReset(ProfileStore& store, int index) {
    // 5 or more does nothing; a negative index selects every profile in the loop.
    if (index >= ProfileCount)
        return;
    // saved_ is left as it was, so the reset shows as unsaved changes until the profiles are
    // saved.
    const ProfileStore::BusyScope busy(store);
    for (int i = 0; i < ProfileCount; ++i) {
        if (index < 0 || i == index)
            store.Profile(i) = FactoryProfile(i);
    }
}

void SetShownProfile(ProfileStore& store, int index) {
    if (IsProfileIndex(index))
        store.shown_ = index;
}

bool SetCurrent(ProfileStore& store, int index, AppSettings& settings) {
    // A negative index means the shown profile, which is always in range, so only values above 4
    // fail.
    if (index < 0)
        index = store.ShownProfile();
    if (!IsProfileIndex(index))
        return false;
    store.SetCurrentProfile(index);
    settings.currentProfile = index;
    return true;
}

bool WriteCurrent(const AppSettings& settings, const QString& home, QString* unsaved) {
    if (!IsProfileIndex(settings.currentProfile))
        return false;
    const SettingsFiles files = SettingsFiles::InFolder(home, {});
    if (WriteCurrentProfile(settings.currentProfile, settings.dpiIndicator, files))
        return true;
    // The path reported is the config file that could not be written.
    if (unsaved)
        *unsaved = files.config;
    return false;
}

bool MakeCurrent(ProfileStore& store, int index, AppSettings& settings, const QString& home,
                 QString* unsaved) {
    // The && stops at a rejected index, so nothing is written; a failed write still leaves the
    // change in memory.
    return SetCurrent(store, index, settings) && WriteCurrent(settings, home, unsaved);
}

void AssignTemplate(ProfileStore& store, int button, TemplateId id) {
    const int tid = static_cast<int>(id);
    if (button < 0 || button >= ButtonCount || tid < 0 || tid >= FunctionTemplateCount)
        return;
    // Only the function part is replaced; the rest of the slot is kept from the shown profile.
    ButtonSlot slot = store.Shown().Button(button);
    slot.function = FunctionTemplate(id);
    store.Shown().SetButton(button, slot);
}

bool HasOtherClick(const ProfileRecord& profile, int button) {
    for (int n = 0; n < ButtonCount; ++n) {
        // A negative `button` equals no n, so any button with Click counts.
        if (n != button && profile.Button(n).function.FunctionIndex() == FunctionIndexClick)
            return true;
    }
    return false;
}

} // namespace halvorn
