#include "apply/MouseSession.h"

#include "platform/HidController.h"
#include "platform/PointerSettings.h"
#include "profiles/ProfileFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>

#include <algorithm>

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
    connect(apply_.get(), &ProfileApply::Finished, this, [this] {
        applying_ = false;
        ScheduleNext();
    });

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
    }
    takingChanges_ = false;
    WatchFiles();
    if (changed)
        Q_EMIT ProfilesChanged();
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
