#include "apply/MouseSession.h"

#include "platform/HidController.h"
#include "platform/PointerSettings.h"
#include "profiles/ProfileFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>

#include <algorithm>
#include <array>

namespace halvorn {

namespace {

// A controller with no devices, for a program that has no receiver source.
class EmptyHidController : public HidController {
public:
    void Enumerate() override {}
    HidDevice* ClaimFirst(const DeviceCallback&) override { return nullptr; }
    void Release(HidDevice*) override {}
    int ArrivalSettleTime() const override { return 0; }
};

// While the resend tick sends, the next request is tried again this soon.
constexpr int kResendRetryMs = 20;
// Another program's write usually comes as several changes of the folder and
// the file; they are read once they have settled.
constexpr int kFileSettleMs = 50;

QString CanonicalFolder(const QString& folder) {
    const QFileInfo info(folder);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

} // namespace

MouseSession::MouseSession(HidController* hid, QString home, AppSettings& settings,
                           std::unique_ptr<PointerSettings> pointer)
    : home_(std::move(home))
    , ownedPointer_(std::move(pointer))
    , pointer_(ownedPointer_.get()) {
    if (!hid) {
        emptyController_ = std::make_unique<EmptyHidController>();
        hid = emptyController_.get();
    }
    link_ = std::make_unique<DeviceLink>(*hid, store_, home_, settings);
    apply_ = std::make_unique<ProfileApply>(*link_, store_, settings, home_, pointer_);
    connect(apply_.get(), &ProfileApply::Started, this, [this] { applying_ = true; });
    connect(apply_.get(), &ProfileApply::Finished, this, [this](const ApplyReport& report) {
        applying_ = false;
        // What was saved is the session's now; a refused Apply saved nothing.
        if (report.result != ApplyResult::NoClick)
            FollowSession();
        ScheduleNext();
    });
    // Before the views hear of it: the working copy shows the mouse's stage.
    connect(&link_->events, &DeviceEvents::StageChangedByMouse, this, [this] { FollowSession(); });

    next_.setSingleShot(true);
    connect(&next_, &QTimer::timeout, this, [this] { RunNext(); });
    filesChanged_.setSingleShot(true);
    filesChanged_.setInterval(kFileSettleMs);
    // In turn: a change seen while a request runs is taken in before the
    // next one starts, never under a running one; every request takes them
    // in first, so one waiting is enough.
    connect(&filesChanged_, &QTimer::timeout, this, [this] {
        if (waiting_.empty())
            Submit([] {});
    });
    watcher_ = new QFileSystemWatcher(this);
    connect(watcher_, &QFileSystemWatcher::directoryChanged, this,
            [this] { filesChanged_.start(); });
    connect(watcher_, &QFileSystemWatcher::fileChanged, this, [this] { filesChanged_.start(); });
}

MouseSession::~MouseSession() {
    next_.stop();
    std::deque<Waiting> waiting;
    waiting.swap(waiting_);
    for (Waiting& w : waiting)
        if (w.refused)
            w.refused(QStringLiteral("halvorn-mouse is ending; nothing was done"));
    // The apply step refers to the link.
    apply_.reset();
    link_.reset();
}

void MouseSession::SetPointerSettings(PointerSettings* pointer) {
    pointer_ = pointer;
    apply_->SetPointerSettings(pointer);
}

bool MouseSession::IsHome(const QString& folder) const {
    return CanonicalFolder(folder) == CanonicalFolder(home_);
}

bool MouseSession::Busy() const {
    return running_ || applying_ || link_->upload.ResendRunning();
}

void MouseSession::Submit(std::function<void()> work,
                          std::function<void(const QString& why)> refused) {
    if (waiting_.empty() && !Busy()) {
        RunNow(work);
        return;
    }
    if (int(waiting_.size()) >= kMaxWaiting) {
        if (refused)
            refused(QStringLiteral("halvorn-mouse has %1 requests waiting already; nothing was "
                                   "done (try again in a moment)")
                        .arg(kMaxWaiting));
        return;
    }
    waiting_.push_back({std::move(work), std::move(refused), QDeadlineTimer(waitLimitMs_)});
    if (!next_.isActive())
        ScheduleNext();
}

void MouseSession::RunNow(const std::function<void()>& work) {
    running_ = true;
    // Whatever another program wrote is taken in first, so that no request
    // saves the old profile over it.
    TakeOutsideChanges();
    work();
    running_ = false;
    ScheduleNext();
}

void MouseSession::ScheduleNext() {
    if (waiting_.empty())
        return;
    if (!Busy()) {
        next_.start(0);
        return;
    }
    // The resend tick ends on its own, without telling us; a request or an
    // upload calls ScheduleNext when it ends. Either way the oldest request
    // is told in time when its wait runs out.
    const qint64 left = std::max<qint64>(0, waiting_.front().deadline.remainingTime());
    next_.start(int(running_ || applying_ ? left : std::min<qint64>(left, kResendRetryMs)));
}

void MouseSession::RunNext() {
    while (!waiting_.empty() && waiting_.front().deadline.hasExpired()) {
        Waiting expired = std::move(waiting_.front());
        waiting_.pop_front();
        if (expired.refused)
            expired.refused(QStringLiteral("halvorn-mouse was busy for %1 s (an upload, a game "
                                           "switch, a question in its window or the commands "
                                           "before this one); nothing was done")
                                .arg(std::max(1, waitLimitMs_ / 1000)));
    }
    if (waiting_.empty())
        return;
    if (Busy()) {
        ScheduleNext();
        return;
    }
    Waiting next = std::move(waiting_.front());
    waiting_.pop_front();
    RunNow(next.work);
}

void MouseSession::ReloadProfiles() {
    LoadProfiles(store_, home_, -1);
    WatchFiles();
    ResetWorkingCopy();
}

void MouseSession::ResetWorkingCopy() {
    if (!copy_)
        return;
    for (int i = 0; i < ProfileCount; ++i) {
        copy_->Profile(i) = store_.Profile(i);
        copy_->MarkSaved(i, store_.Profile(i));
    }
    copy_->SetCurrentProfile(store_.CurrentProfile());
    SetShownProfile(*copy_, store_.ShownProfile());
    showInView_ = false;
}

void MouseSession::SetWorkingCopy(ProfileStore* copy) {
    copy_ = copy;
    ResetWorkingCopy();
}

bool MouseSession::HoldsUnsavedChanges(int index) const {
    return store_.HasUnsavedChanges(index) || (copy_ && copy_->HasUnsavedChanges(index));
}

ProfileEdits MouseSession::WorkingCopyEdits() const {
    ProfileEdits edits;
    if (!copy_)
        return edits;
    for (int i = 0; i < ProfileCount; ++i) {
        const auto at = size_t(i);
        if (copy_->HasUnsavedChanges(i))
            edits.profiles[at] = copy_->Profile(i);
        else if (copy_->Profile(i).CurrentStage() != copy_->Saved(i).CurrentStage())
            edits.stages[at] = copy_->Profile(i).CurrentStage();
    }
    edits.shown = copy_->ShownProfile();
    return edits;
}

void MouseSession::TakeEdits(const ProfileEdits& edits) {
    for (int i = 0; i < ProfileCount; ++i) {
        const auto at = size_t(i);
        if (edits.profiles[at])
            store_.Profile(i) = *edits.profiles[at];
        else if (edits.stages[at] >= 0)
            store_.Profile(i).SetCurrentStage(uint8_t(edits.stages[at]));
    }
}

ApplyResult MouseSession::ApplyEdits(const ProfileEdits& edits) {
    std::array<ProfileRecord, ProfileCount> before;
    for (int i = 0; i < ProfileCount; ++i)
        before[size_t(i)] = store_.Profile(i);
    TakeEdits(edits);
    if (edits.shown >= 0)
        SetShownProfile(store_, edits.shown);
    const ApplyResult result = apply_->ApplyProfile();
    if (result == ApplyResult::NoClick)
        for (int i = 0; i < ProfileCount; ++i)
            store_.Profile(i) = before[size_t(i)];
    return result;
}

void MouseSession::DropEdits(int index) {
    if (index < 0 || index >= ProfileCount)
        return;
    TakeFileVersion(index);
    if (!copy_)
        return;
    copy_->Profile(index) = store_.Profile(index);
    copy_->MarkSaved(index, store_.Profile(index));
}

void MouseSession::ShowProfile(int index) {
    SetShownProfile(store_, index);
    showInView_ = true;
    NotifyProfilesChanged();
}

void MouseSession::NotifyProfilesChanged() {
    FollowSession();
    Q_EMIT ProfilesChanged();
}

bool MouseSession::StoreIdentity(int index, const QString& name, const QString& game,
                                 QString* error) {
    if (index < 0 || index >= ProfileCount)
        return false;
    for (ProfileStore* store : {&store_, copy_}) {
        if (!store)
            continue;
        store->Profile(index).SetName(name);
        store->Profile(index).SetGamePath(game);
    }
    FollowSession();
    // The file keeps what it holds but the name and the game.
    const QString file = ProfileFilePath(home_, index);
    const ProfileFileContent content = ReadProfileFile(file);
    QString problem;
    bool saved = false;
    if (content.status == ProfileFileStatus::Valid) {
        ProfileRecord stored = *content.record;
        stored.SetName(name);
        stored.SetGamePath(game);
        saved = WriteProfileFile(file, stored, &problem);
        if (saved)
            store_.MarkSaved(index, stored); // ours: not a change from outside
    } else {
        saved = SaveProfiles(store_, home_, index, &problem);
    }
    if (!saved && error)
        *error = problem.isEmpty() ? file : problem;
    return saved;
}

void MouseSession::FollowSession() {
    if (!copy_)
        return;
    for (int i = 0; i < ProfileCount; ++i) {
        const ProfileRecord& ours = store_.Profile(i);
        ProfileRecord& edited = copy_->Profile(i);
        // The active stage is the user's last click unless the mouse moved
        // it since.
        const uint8_t stage = ours.CurrentStage() != copy_->Saved(i).CurrentStage()
                                  ? ours.CurrentStage()
                                  : edited.CurrentStage();
        if (!copy_->HasUnsavedChanges(i))
            edited = ours;
        edited.SetCurrentStage(stage);
        copy_->MarkSaved(i, ours);
    }
    copy_->SetCurrentProfile(store_.CurrentProfile());
    if (showInView_)
        SetShownProfile(*copy_, store_.ShownProfile());
    showInView_ = false;
}

void MouseSession::TakeOutsideChanges() {
    if (takingChanges_)
        return;
    takingChanges_ = true;
    bool changed = false;
    std::vector<int> conflicts;
    for (int i = 0; i < ProfileCount; ++i) {
        const ProfileFileContent content = ReadProfileFile(ProfileFilePath(home_, i));
        // A file we may not read right now (its mode being changed, a
        // folder in its place) is left alone rather than taken as factory.
        if (content.status == ProfileFileStatus::Unreadable)
            continue;
        const ProfileRecord file =
            content.status == ProfileFileStatus::Valid ? *content.record : FactoryProfile(i);
        if (SameProfile(file, store_.Saved(i)))
            continue; // what we read or wrote last
        const bool unsaved = store_.HasUnsavedChanges(i);
        store_.MarkSaved(i, file);
        if (unsaved) {
            conflicts.push_back(i);
            continue;
        }
        TakeFileVersion(i);
        changed = true;
        // The view's edits stay until the user chooses.
        if (copy_ && copy_->HasUnsavedChanges(i))
            conflicts.push_back(i);
    }
    takingChanges_ = false;
    WatchFiles();
    if (changed)
        NotifyProfilesChanged();
    for (int index : conflicts)
        Q_EMIT ChangedOutside(index);
}

void MouseSession::TakeFileVersion(int index) {
    if (index < 0 || index >= ProfileCount)
        return;
    ProfileRecord record = store_.Saved(index);
    // The active stage is the mouse's own (currentDpi.ini keeps it).
    if (index == store_.CurrentProfile())
        record.SetCurrentStage(store_.Profile(index).CurrentStage());
    store_.Profile(index) = record;
}

void MouseSession::WatchFiles() {
    // A file replaced by renaming (as every careful writer does) drops out
    // of the watch; the folder's change brings it back here.
    QStringList paths{QDir(home_).filePath(QStringLiteral("config"))};
    for (int i = 0; i < ProfileCount; ++i)
        paths << ProfileFilePath(home_, i);
    const QStringList watched = watcher_->files() + watcher_->directories();
    QStringList missing;
    for (const QString& path : paths)
        if (!watched.contains(path) && QFileInfo::exists(path))
            missing << path;
    if (!missing.isEmpty())
        watcher_->addPaths(missing);
}

} // namespace halvorn
