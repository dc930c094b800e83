#pragma once
// A handle on another process of the user, for waiting on its end and ending
// it by force. Taken before the process is asked to end, so that a process
// that ends and whose id is reused meanwhile is never mistaken for it.

#include <QString>

#include <sys/types.h>

namespace halvorn {

class ProcessHandle {
public:
    enum class WaitResult { Ended, TimedOut, Failed };

    explicit ProcessHandle(pid_t pid);
    ~ProcessHandle();
    ProcessHandle(const ProcessHandle&) = delete;
    ProcessHandle& operator=(const ProcessHandle&) = delete;

    // True when the process had ended before the handle was taken.
    bool WasGone() const { return gone_; }
    // The system's text for the last failure.
    QString Error() const { return error_; }
    // Waits up to `timeoutMs` for the process to end.
    WaitResult Wait(int timeoutMs);
    // Ends the process at once (SIGKILL); false when that failed.
    bool Terminate();

private:
    pid_t pid_ = 0;
    int fd_ = -1;
    bool gone_ = false;
    bool byId_ = false;
    QString error_;
};

} // namespace halvorn
