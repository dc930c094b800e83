#pragma once
// The mouse session: the one owner of the five profiles in memory, the device
// link, the apply step and the desktop's pointer settings. Whoever changes
// them (the window, commands handed over by halvorn-mousectl, game
// switching) asks the session, which carries out one request at a time in
// the order they came: a request that comes while another runs, or while an
// upload or the resend tick is sending, waits its turn instead of running
// inside the other's wait. The session also watches the home's profile files,
// so that a file changed by another program is seen before anything is saved
// over it.

#include "apply/ProfileApply.h"
#include "device/DeviceLink.h"
#include "platform/PointerSettings.h"
#include "profiles/ProfileStore.h"
#include "settings/Settings.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

class QFileSystemWatcher;

namespace halvorn {

class HidController;

// What a view's working copy holds that the session does not: the profiles
// it edited, whole, and an active stage the user chose on another one.
struct ProfileEdits {
    std::array<std::optional<ProfileRecord>, ProfileCount> profiles;
    std::array<int, ProfileCount> stages{-1, -1, -1, -1, -1};
    int shown = -1; // the profile the view shows
};

class MouseSession : public QObject {
    Q_OBJECT

public:
    // At most this many requests wait at once; a further one is refused.
    static constexpr int kMaxWaiting = 16;
    // A request that waited this long is refused, so that a command line
    // (which gives up after 30 s) is told why rather than left without an
    // answer.
    static constexpr int kWaitLimitMs = 20000;

    // hid: the receiver source, real or simulated; none gives a source
    // without devices (no receiver ever attaches). home: the writable folder
    // with a trailing '/'. settings: the program's settings record; the
    // session keeps it by reference. pointer: the desktop's pointer settings,
    // owned by the session; none applies none.
    MouseSession(HidController* hid, QString home, AppSettings& settings,
                 std::unique_ptr<PointerSettings> pointer = {});
    ~MouseSession() override;
    MouseSession(const MouseSession&) = delete;
    MouseSession& operator=(const MouseSession&) = delete;

    ProfileStore& Profiles() { return store_; }
    const ProfileStore& Profiles() const { return store_; }
    DeviceLink& Link() { return *link_; }
    DeviceEvents& Events() { return link_->events; }
    DeviceGate& Gate() { return link_->gate; }
    BatteryState& Battery() { return link_->battery; }
    ProfileApply& Applier() { return *apply_; }
    PointerSettings* Pointer() const { return pointer_; }
    // Pointer settings owned by someone else (a test's); none applies none.
    void SetPointerSettings(PointerSettings* pointer);
    const QString& Home() const { return home_; }

    // Looks for a receiver that is already present.
    void Start() { link_->Start(); }
    bool Attached() const { return link_->ReceiverReady(); }

    // Whether `folder` names the home (links and relative parts resolved).
    bool IsHome(const QString& folder) const;

    // Runs `work` at once when nothing else runs and nothing waits;
    // otherwise after everything asked for before it. `refused` (when given)
    // is called instead, with the reason, when kMaxWaiting requests wait
    // already, when it waited kWaitLimitMs, or when the session ends first.
    void Submit(std::function<void()> work, std::function<void(const QString& why)> refused = {});
    // A request runs, an Apply uploads, or the resend tick is sending.
    bool Busy() const;
    int WaitingRequests() const { return int(waiting_.size()); }
    // How long a request may wait (tests shorten it).
    void SetWaitLimit(int ms) { waitLimitMs_ = ms; }

    // Loads all five profiles from their files (what a shown window starts
    // from); a view's working copy starts again from them.
    void ReloadProfiles();

    // The view's working copy of the five profiles (the window edits one;
    // none for the command line and the tests of the session alone). The
    // copy's saved records are the session's profiles it was taken from, so
    // copy.HasUnsavedChanges(i) tells whether the view holds a change the
    // session does not. The session keeps it following its own profiles:
    // after every change it tells the views of, and after every Apply.
    void SetWorkingCopy(ProfileStore* copy);
    // Profile 0..4 holds a change that is not in its file: in the session's
    // memory or in the view's working copy.
    bool HoldsUnsavedChanges(int index) const;
    // The working copy's edits as they are now (none without a copy).
    ProfileEdits WorkingCopyEdits() const;
    // The session's profiles take `edits` (a handed-over select takes the
    // window's as its tab and Apply would).
    void TakeEdits(const ProfileEdits& edits);
    // The window's Apply: `edits` and the profile they were shown on become
    // the session's, then Apply runs. A profile refused for having no Click
    // leaves the session's profiles as they were.
    ApplyResult ApplyEdits(const ProfileEdits& edits);
    // Drops the view's edits of profile 0..4: it shows the session's again.
    void DropEdits(int index);
    // Drops all of them (a window closed without Apply holds none).
    void ResetWorkingCopy();
    // Shows profile 0..4 in the session and in the view (a handed-over select).
    void ShowProfile(int index);
    // Stores profile 0..4's name and game in memory and in its file, nothing
    // else of it: the view's other edits wait for its Apply. False, with the
    // file or the reason in `error`, when the file could not be written.
    bool StoreIdentity(int index, const QString& name, const QString& game, QString* error);
    // Reads the home's profile files and takes in what another program
    // changed since this program last read or wrote them: a profile without
    // unsaved changes follows its file; one with them raises
    // ChangedOutside. A missing or damaged file counts as factory values.
    void TakeOutsideChanges();
    // Makes profile 0..4 what its file holds (the user chose the file's
    // version after ChangedOutside).
    void TakeFileVersion(int index);

    // Tells the views that profiles or the shown profile changed.
    void NotifyProfilesChanged();

Q_SIGNALS:
    // The profiles in memory or the shown profile changed outside the
    // window's own editing (a handed-over command, a file reloaded).
    void ProfilesChanged();
    // Profile 0..4's file was changed by another program while the profile
    // holds unsaved changes. Nothing was taken in; TakeFileVersion takes it.
    void ChangedOutside(int index);

private:
    struct Waiting {
        std::function<void()> work;
        std::function<void(const QString&)> refused;
        QDeadlineTimer deadline;
    };

    void RunNow(const std::function<void()>& work);
    void ScheduleNext();
    void RunNext();
    void WatchFiles();
    // The working copy takes in the session's changes: a profile the view
    // holds no edit of becomes the session's; one it holds edits of keeps
    // them and takes only a stage the mouse moved.
    void FollowSession();

    std::unique_ptr<HidController> emptyController_;
    QString home_;
    ProfileStore store_;
    std::unique_ptr<PointerSettings> ownedPointer_;
    PointerSettings* pointer_ = nullptr;
    std::unique_ptr<DeviceLink> link_;
    std::unique_ptr<ProfileApply> apply_;

    std::deque<Waiting> waiting_;
    bool running_ = false;
    bool applying_ = false;
    bool takingChanges_ = false;
    int waitLimitMs_ = kWaitLimitMs;
    // Tries the waiting requests again: at once after a request or an
    // upload, a little later while the resend tick sends, and when the
    // oldest runs out of time.
    QTimer next_;
    QFileSystemWatcher* watcher_ = nullptr;
    ProfileStore* copy_ = nullptr;
    // A handed-over select moved the shown profile: the view follows it.
    bool showInView_ = false;
    QTimer filesChanged_;
};

} // namespace halvorn
