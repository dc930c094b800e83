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

#include <deque>
#include <functional>
#include <memory>

class QFileSystemWatcher;

namespace halvorn {

class HidController;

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
    // from) and tells the views.
    void ReloadProfiles();
    // Reads the home's profile files and takes in what another program
    // changed since this program last read or wrote them: a profile without
    // unsaved changes follows its file; one with them raises
    // ChangedOutside. A missing or damaged file counts as factory values.
    void TakeOutsideChanges();
    // Makes profile 0..4 what its file holds (the user chose the file's
    // version after ChangedOutside).
    void TakeFileVersion(int index);

    // Tells the views that profiles or the shown profile changed.
    void NotifyProfilesChanged() { Q_EMIT ProfilesChanged(); }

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
    QTimer filesChanged_;
};

} // namespace halvorn
