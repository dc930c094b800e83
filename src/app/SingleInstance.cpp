#include "app/SingleInstance.h"

#include "platform/ProcessHandle.h"

#include <utility>

namespace halvorn {

SingleInstance::SingleInstance(QString runtimeFolder)
    : folder_(std::move(runtimeFolder)) {}

SingleInstance::~SingleInstance() {
    StopListening();
    Release();
}

QString SingleInstance::LockPath() const {
    return folder_ + QLatin1String(kInstanceName) + QLatin1String(".lock");
}

QString SingleInstance::SocketPath() const {
    return InstanceSocketPath(folder_);
}

SingleInstance::Outcome
SingleInstance::Start(bool endMode, const std::function<void(const QString&)>& diagnostics) {
    if (folder_.isEmpty()) {
        // No private folder: neither a lock nor a socket can be trusted.
        // Running anyway beats refusing to start; end mode has nothing to end.
        return endMode ? Outcome::Done : Outcome::Run;
    }
    lock_ = std::make_unique<InstanceLock>(LockPath());
    switch (lock_->State()) {
    case InstanceLock::Status::HeldByOther:
        lock_.reset();
        return SignalRunning(endMode, diagnostics);
    case InstanceLock::Status::Failed:
        lock_.reset();
        return endMode ? Outcome::Done : Outcome::Run;
    case InstanceLock::Status::Acquired:
        break;
    }
    if (endMode) {
        // Nothing runs: end mode does not start an instance of its own.
        lock_.reset();
        return Outcome::Done;
    }
    // Listen at once, so that a second start during our own start-up is
    // queued rather than lost; messages are handled when the loop runs.
    server_ = std::make_unique<InstanceServer>();
    if (!server_->Listen(SocketPath())) {
        server_.reset();
    }
    return Outcome::Run;
}

SingleInstance::Outcome
SingleInstance::SignalRunning(bool endMode,
                              const std::function<void(const QString&)>& diagnostics) {
    InstanceClient client;
    if (!client.Connect(SocketPath())) {
        // The running instance is still starting, or going away: end quietly.
        return Outcome::Done;
    }
    if (!endMode) {
        if (client.Send(InstanceMessage::Show)) {
            client.WaitForHangUp(kShowWaitMs);
        }
        return Outcome::Done;
    }
    // Take the handle before asking the process to end, so that its id
    // cannot be reused by another process between the end and the wait.
    ProcessHandle process(client.PeerPid());
    if (!client.Send(InstanceMessage::End)) {
        return Outcome::Done;
    }
    const QString prefix = QStringLiteral("RuxWindow_IsProcessExist---return ");
    switch (process.Wait(kEndWaitMs)) {
    case ProcessHandle::WaitResult::Ended:
        diagnostics(prefix + QStringLiteral("WAIT_OBJECT_0"));
        break;
    case ProcessHandle::WaitResult::TimedOut:
        diagnostics(prefix + QStringLiteral("WAIT_TIMEOUT"));
        process.Terminate();
        break;
    case ProcessHandle::WaitResult::Failed:
        diagnostics(prefix + QStringLiteral("WAIT_FAIL ") + process.Error());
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
