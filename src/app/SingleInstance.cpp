#include "app/SingleInstance.h"

#include "platform/ProcessHandle.h"

#include <QDir>
#include <QLoggingCategory>

#include <utility>

namespace halvorn {

namespace {

// The outcome of waiting for an ended instance is a debugging aid, not news
// for the user: it is shown only when this category is switched on
// (QT_LOGGING_RULES="halvorn.instance.debug=true").
Q_LOGGING_CATEGORY(lcInstance, "halvorn.instance", QtWarningMsg)

const QString kPrefix = QStringLiteral("halvorn-mouse: ");

QString LockPathIn(const QString& folder) {
    return folder + QLatin1String(kInstanceName) + QLatin1String(".lock");
}

// The guard is off: say so, since a second start will then run a second
// program beside this one.
SingleInstance::Outcome RunUnguarded(bool endMode, const QString& why,
                                     const std::function<void(const QString&)>& diagnostics) {
    if (endMode) {
        diagnostics(kPrefix + QStringLiteral("cannot reach a running instance to end it: ") + why);
        return SingleInstance::Outcome::Failed;
    }
    diagnostics(kPrefix + QStringLiteral("single-instance protection is off: ") + why);
    return SingleInstance::Outcome::Run;
}

} // namespace

SingleInstance::SingleInstance(QString runtimeFolder, QString whyNoFolder)
    : folder_(std::move(runtimeFolder))
    , whyNoFolder_(std::move(whyNoFolder))
    , debugOutput_([](const QString& line) { qCDebug(lcInstance, "%s", qUtf8Printable(line)); }) {}

SingleInstance::SingleInstance(QString runtimeFolder, Handles handles)
    : SingleInstance(std::move(runtimeFolder)) {
    if (handles.lock >= 0) {
        lock_ = std::make_unique<InstanceLock>(LockPath(), handles.lock);
    }
    if (handles.socket >= 0) {
        server_ = std::make_unique<InstanceServer>();
        server_->Adopt(SocketPath(), handles.socket);
    }
}

SingleInstance::Handles SingleInstance::HandOver() {
    Handles handles;
    if (lock_) {
        handles.lock = lock_->TakeDescriptor();
        lock_.reset();
    }
    if (server_) {
        handles.socket = server_->TakeSocket();
        server_.reset();
    }
    return handles;
}

SingleInstance::~SingleInstance() {
    StopListening();
    Release();
}

QString SingleInstance::LockPath() const {
    return LockPathIn(folder_);
}

QString SingleInstance::SocketPath() const {
    return InstanceSocketPath(folder_);
}

SingleInstance::Outcome
SingleInstance::Start(bool endMode, const std::function<void(const QString&)>& diagnostics) {
    QString whyUnguarded =
        whyNoFolder_.isEmpty() ? QStringLiteral("no private runtime folder") : whyNoFolder_;
    if (!folder_.isEmpty()) {
        lock_ = std::make_unique<InstanceLock>(LockPath());
        switch (lock_->State()) {
        case InstanceLock::Status::HeldByOther: {
            lock_.reset();
            InstanceClient client;
            if (client.Connect(SocketPath()))
                return SignalRunning(client, folder_, endMode, diagnostics);
            if (endMode) {
                diagnostics(kPrefix + QStringLiteral("an instance runs (it holds %1) but does "
                                                     "not answer on %2; it was not ended")
                                          .arg(LockPath(), SocketPath()));
                return Outcome::Failed;
            }
            // The running instance is still starting, or going away: end
            // quietly.
            return Outcome::Done;
        }
        case InstanceLock::Status::Failed:
            whyUnguarded = QStringLiteral("cannot lock %1: %2").arg(LockPath(), lock_->Error());
            lock_.reset();
            break;
        case InstanceLock::Status::Acquired:
            break;
        }
    }
    // None runs in our own folder; one started with another runtime folder
    // (another XDG_RUNTIME_DIR, or none) answers on its socket there.
    for (const QString& other : std::as_const(otherFolders_)) {
        if (QDir::cleanPath(other) == QDir::cleanPath(folder_))
            continue;
        InstanceClient client;
        if (client.Connect(InstanceSocketPath(other))) {
            lock_.reset();
            return SignalRunning(client, other, endMode, diagnostics);
        }
    }
    if (!lock_) {
        // No private folder or no lock: neither a lock nor a socket can be
        // trusted. Running anyway beats refusing to start.
        return RunUnguarded(endMode, whyUnguarded, diagnostics);
    }
    if (endMode) {
        // Nothing runs: end mode does not start an instance of its own.
        lock_.reset();
        return Outcome::Done;
    }
    lock_->Describe(home_);
    // Listen at once, so that a second start during our own start-up is
    // queued rather than lost; messages are handled when the loop runs.
    server_ = std::make_unique<InstanceServer>();
    if (!server_->Listen(SocketPath())) {
        server_.reset();
    }
    return Outcome::Run;
}

SingleInstance::Outcome
SingleInstance::SignalRunning(InstanceClient& client, const QString& folder, bool endMode,
                              const std::function<void(const QString&)>& diagnostics) {
    if (!endMode) {
        if (client.Send(InstanceMessage::Show)) {
            client.WaitForHangUp(kShowWaitMs);
        }
        // Started with another home, the user may expect a second program
        // working on that home: say which one runs instead.
        const QString running = InstanceLock::Holder(LockPathIn(folder));
        if (!running.isEmpty() && !home_.isEmpty() &&
            QDir::cleanPath(running) != QDir::cleanPath(home_)) {
            diagnostics(kPrefix + QStringLiteral("already runs with the home folder %1; its "
                                                 "window is shown (the home folder %2 is not "
                                                 "used)")
                                      .arg(QDir::cleanPath(running), QDir::cleanPath(home_)));
        }
        return Outcome::Done;
    }
    // Take the handle before asking the process to end, so that its id
    // cannot be reused by another process between the end and the wait.
    ProcessHandle process(client.PeerPid());
    if (!client.Send(InstanceMessage::End)) {
        diagnostics(kPrefix + QStringLiteral("the running instance did not take the message to "
                                             "end; it was not ended"));
        return Outcome::Failed;
    }
    const QString prefix = QStringLiteral("RuxWindow_IsProcessExist---return ");
    switch (process.Wait(kEndWaitMs)) {
    case ProcessHandle::WaitResult::Ended:
        debugOutput_(prefix + QStringLiteral("WAIT_OBJECT_0"));
        break;
    case ProcessHandle::WaitResult::TimedOut:
        debugOutput_(prefix + QStringLiteral("WAIT_TIMEOUT"));
        process.Terminate();
        break;
    case ProcessHandle::WaitResult::Failed:
        debugOutput_(prefix + QStringLiteral("WAIT_FAIL ") + process.Error());
        diagnostics(kPrefix + QStringLiteral("cannot tell whether the running instance ended: ") +
                    process.Error());
        break;
    }
    return Outcome::Done;
}

void SingleInstance::StopListening() {
    server_.reset();
}

void SingleInstance::Release() {
    lock_.reset();
}

} // namespace halvorn
