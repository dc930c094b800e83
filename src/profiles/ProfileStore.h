#pragma once
// The five profiles the program keeps in memory, which one is shown,
// which one the mouse was last given, and the busy flag that keeps the
// mouse's stage reports out while profiles are loaded, saved or uploaded.

#include "profiles/FunctionTemplates.h"
#include "profiles/ProfileRecord.h"

#include "settings/Settings.h"

#include <QString>

#include <array>

namespace halvorn {

class ProfileStore {
public:
    ProfileStore();

    // Profile 0..4; indices outside are clamped (callers check ranges first).
    ProfileRecord& Profile(int index);
    const ProfileRecord& Profile(int index) const;

    int ShownProfile() const { return shown_; }
    ProfileRecord& Shown() { return Profile(shown_); }
    const ProfileRecord& Shown() const { return Profile(shown_); }
    int CurrentProfile() const { return current_; }
    ProfileRecord& Current() { return Profile(current_); }
    const ProfileRecord& Current() const { return Profile(current_); }

    // Both indices at once, as at start-up; an index outside 0..4 becomes 0 so
    // that a bad config.ini value never reaches the records.
    void SetStartProfile(int index);
    // Sets the current profile in memory only (MakeCurrent also writes it).
    void SetCurrentProfile(int index);

    bool ProfileBusy() const { return busy_; }

    // What profile 0..4's file held when this program last read or wrote it
    // (factory values until then). The profile in memory differs from it
    // while it holds changes that are not saved yet.
    const ProfileRecord& Saved(int index) const;
    // The profile's file now holds `file` (read or written by us).
    void MarkSaved(int index, const ProfileRecord& file);
    // Profile 0..4 differs from its file in more than the active stage (the
    // mouse moves that on its own, and currentDpi.ini keeps it) and the
    // checksum.
    bool HasUnsavedChanges(int index) const;

    // The last DPI stage the mouse reported; -1 = none.
    int LastDpiStage() const { return lastDpiStage_; }
    void SetLastDpiStage(int stage) { lastDpiStage_ = stage; }

    // Sets ProfileBusy for its lifetime and restores the previous value after,
    // so busy operations nest.
    class BusyScope {
    public:
        explicit BusyScope(ProfileStore& store)
            : store_(store)
            , previous_(store.busy_) {
            store_.busy_ = true;
        }
        ~BusyScope() { store_.busy_ = previous_; }
        BusyScope(const BusyScope&) = delete;
        BusyScope& operator=(const BusyScope&) = delete;

    private:
        ProfileStore& store_;
        bool previous_;
    };

private:
    friend void SetShownProfile(ProfileStore& store, int index);

    std::array<ProfileRecord, ProfileCount> profiles_;
    std::array<ProfileRecord, ProfileCount> saved_;
    int shown_ = 0;
    int current_ = 0;
    bool busy_ = false;
    int lastDpiStage_ = -1;
};

// index 0..4 replaces that profile by its factory values, a negative index
// all five; above 4 nothing. Saving and uploading are the caller's.
void FactoryReset(ProfileStore& store, int index);

// Whether two records hold the same profile: the checksum aside and, with
// `stage` cleared, the active stage too.
enum class StageCounts { Yes, No };
bool SameProfile(ProfileRecord a, ProfileRecord b, StageCounts stage = StageCounts::Yes);

// Shows profile 0..4; other values are ignored.
void SetShownProfile(ProfileStore& store, int index);

// Makes profile `index` (negative: the shown one) the current profile, in
// the store and in `settings`, and writes CurrentProfile and DPI Indicator to
// config.ini in `home`; other values do nothing. False for such values or
// when config.ini could not be written (the change in memory stays; its path
// goes to `unsaved` when given).
bool MakeCurrent(ProfileStore& store, int index, AppSettings& settings, const QString& home,
                 QString* unsaved = nullptr);
// Its two halves: the change in memory (false for a value that is no
// profile), and the write of the settings' current profile to config.ini.
bool SetCurrent(ProfileStore& store, int index, AppSettings& settings);
bool WriteCurrent(const AppSettings& settings, const QString& home, QString* unsaved = nullptr);

// Replaces the FunctionRecord of button 0..9 of the shown profile by a
// template; the AssignmentDetails stay.
void AssignTemplate(ProfileStore& store, int button, TemplateId id);

// True when a button other than `button` has the function Click (a negative
// `button`: when any button has it).
bool HasOtherClick(const ProfileRecord& profile, int button);

} // namespace halvorn
