/*
 * Wraps a process in a pidfd where the kernel offers pidfd_open, and otherwise in its bare id,
 * checked with kill(pid, 0). The constructor picks the mode and records whether the process was
 * already gone. Wait polls the pidfd, which becomes readable once the process ends, or checks the
 * id every 10 ms. Terminate sends SIGKILL through whichever of the two the constructor chose.
 */
#include "platform/ProcessHandle.h"

#include <QElapsedTimer>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace halvorn {

namespace {

QString SystemText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

ProcessHandle::ProcessHandle(pid_t pid)
    : pid_(pid) {
    // To kill, a zero or negative id names a process group or every process, so such an id is
    // refused as EINVAL.
    if (pid <= 0) {
        error_ = SystemText(EINVAL);
        return;
    }
    fd_ = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (fd_ >= 0) {
        return;
    }
    const int error = errno;
    if (error == ESRCH) {
        gone_ = true;
    } else if (error == ENOSYS) {
        // Kernels before 5.3: fall back to the bare id.
        byId_ = kill(pid, 0) == 0;
        // Here errno comes from kill. A process that exists but cannot be signalled leaves the
        // handle neither gone nor usable.
        gone_ = !byId_ && errno == ESRCH;
    }
    if (!byId_) {
        error_ = SystemText(error);
    }
}

ProcessHandle::~ProcessHandle() {
    if (fd_ >= 0) {
        close(fd_);
    }
}

ProcessHandle::WaitResult ProcessHandle::Wait(int timeoutMs) {
    if (gone_) {
        return WaitResult::Ended;
    }
    if (fd_ < 0) {
        if (!byId_) {
            return WaitResult::Failed;
        }
        QElapsedTimer clock;
        clock.start();
        while (kill(pid_, 0) == 0) {
            if (clock.elapsed() >= timeoutMs) {
                return WaitResult::TimedOut;
            }
            QThread::msleep(10);
        }
        return errno == ESRCH ? WaitResult::Ended : WaitResult::Failed;
    }
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        pollfd entry{fd_, POLLIN, 0};
        const int left = timeoutMs - static_cast<int>(clock.elapsed());
        // The time left is recomputed after each EINTR, so interruptions do not lengthen the total
        // wait.
        const int rc = poll(&entry, 1, left > 0 ? left : 0);
        if (rc > 0) {
            return WaitResult::Ended;
        }
        if (rc == 0) {
            return WaitResult::TimedOut;
        }
        if (errno != EINTR) {
            error_ = SystemText(errno);
            return WaitResult::Failed;
        }
    }
}

bool ProcessHandle::Terminate() {
    int rc = 0;
    if (fd_ >= 0) {
        rc = static_cast<int>(syscall(SYS_pidfd_send_signal, fd_, SIGKILL, nullptr, 0));
    } else if (byId_) {
        rc = kill(pid_, SIGKILL);
    } else {
        return false;
    }
    if (rc != 0) {
        error_ = SystemText(errno);
        return false;
    }
    return true;
}

} // namespace halvorn
