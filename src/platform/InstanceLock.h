#pragma once
// Keeps the program to one running instance per user: an exclusive lock on a
// file in the user's runtime folder, held for the life of the process. The
// kernel drops the lock when the process ends in any way, so a crash never
// leaves a stale lock behind.

#include <QString>
#include <QStringList>

namespace halvorn {

// The name every instance-related file is derived from: the program's own,
// so that whoever finds the files knows whose they are.
inline constexpr const char* kInstanceName = "halvorn-mouse";

struct InstanceFolder {
    QString path;  // with a trailing '/'; empty when no private folder could be had
    QString error; // why not, when path is empty
};

// The user's private runtime folder: $XDG_RUNTIME_DIR when it is set and is a
// folder owned by this user that only this user can enter; otherwise a
// folder "halvorn-mouse-<uid>" in the temporary folder, created with mode
// 0700 and refused when someone else owns it or others can enter it.
InstanceFolder InstanceRuntimeFolder();

// Every private folder of this user where a running instance may keep its
// lock and socket, whatever this process's own environment says: the
// program and a command line often see different ones (the desktop session
// sets XDG_RUNTIME_DIR to /run/user/<uid>, while cron, ssh or sudo leave it
// unset, and a program started without it uses the temporary folder). In
// order: $XDG_RUNTIME_DIR, <runUserRoot>/<uid>, "halvorn-mouse-<uid>" in the
// temporary folder and in <systemTemp>. Only folders that exist and pass
// the same check as InstanceRuntimeFolder are listed, each once, with a
// trailing '/'; nothing is made.
QStringList InstanceFolderCandidates(const QString& runUserRoot = QStringLiteral("/run/user"),
                                     const QString& systemTemp = QStringLiteral("/tmp"));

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
    // Takes over the lock on `path` that this process holds already through
    // `lockedFd` (given up by TakeDescriptor elsewhere in the process).
    InstanceLock(const QString& path, int lockedFd);
    ~InstanceLock();

    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Replaces what the lock file says about its holder (Acquired only), for
    // later starts to read with Holder(); false when it could not be written.
    bool Describe(const QString& text);
    // What the holder of the lock at `path` wrote with Describe (at most
    // 4 KiB); empty when nothing or when the file cannot be read.
    static QString Holder(const QString& path);

    Status State() const { return status_; }
    // Why the lock failed (Failed only); empty otherwise.
    QString Error() const { return error_; }
    QString Path() const { return path_; }

    // Gives up the descriptor, still locked, to whoever takes the lock over in
    // this process; this object no longer holds it. -1 unless Acquired.
    int TakeDescriptor();

private:
    QString path_;
    QString error_;
    Status status_ = Status::Failed;
    int fd_ = -1;
};

} // namespace halvorn
