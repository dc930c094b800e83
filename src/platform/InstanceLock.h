#pragma once
// Keeps the program to one running instance per user: an exclusive lock on a
// file in the user's runtime folder, held for the life of the process. The
// kernel drops the lock when the process ends in any way, so a crash never
// leaves a stale lock behind.

#include <QString>

namespace halvorn {

// The name every instance-related file is derived from.
inline constexpr const char* kInstanceName = "QJ VR271K wireless mouse Semaphore";

// The user's private runtime folder, with a trailing '/': $XDG_RUNTIME_DIR
// when it is set and is a folder owned by this user that only this user can
// enter; otherwise a folder "halvorn-mouse-<uid>" in the temporary folder,
// created with mode 0700 and refused when someone else owns it. Empty when no
// such folder can be had.
QString InstanceRuntimeFolder();

class InstanceLock {
public:
    enum class Status {
        Acquired,    // this process is the running instance
        HeldByOther, // another process holds the lock
        Failed,      // the lock file could not be opened or locked
    };

    // Tries to take the lock on `path` without waiting; the file is created
    // with mode 0600 when missing.
    explicit InstanceLock(const QString& path);
    ~InstanceLock();

    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    Status State() const { return status_; }
    // Why the lock failed (Failed only); empty otherwise.
    QString Error() const { return error_; }
    QString Path() const { return path_; }

private:
    QString path_;
    QString error_;
    Status status_ = Status::Failed;
    int fd_ = -1;
};

} // namespace halvorn
