#include "platform/InstanceLock.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace halvorn {

namespace {

// A folder fit for the lock and the socket: a real folder (no symlink) owned
// by this user that nobody else can enter.
bool IsPrivateFolder(const QByteArray& path) {
    struct stat st {};
    if (lstat(path.constData(), &st) != 0) {
        return false;
    }
    return S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 077) == 0;
}

// The folder's name inside a temporary folder, where an instance without a
// private runtime folder keeps its lock and socket.
QString TempFolderName() {
    return QStringLiteral("/halvorn-mouse-%1").arg(static_cast<qulonglong>(getuid()));
}

} // namespace

InstanceFolder InstanceRuntimeFolder() {
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && IsPrivateFolder(runtime)) {
        return {QDir::cleanPath(QString::fromLocal8Bit(runtime)) + QLatin1Char('/'), {}};
    }
    const QString fallback = QDir::tempPath() + TempFolderName();
    const QString why = runtime.isEmpty()
                            ? QStringLiteral("XDG_RUNTIME_DIR is not set and ")
                            : QStringLiteral("XDG_RUNTIME_DIR is no private folder of this "
                                             "user and ");
    const QByteArray encoded = QFile::encodeName(fallback);
    if (mkdir(encoded.constData(), 0700) != 0 && errno != EEXIST) {
        return {{},
                why + QStringLiteral("%1 cannot be made: %2")
                          .arg(fallback, QString::fromLocal8Bit(std::strerror(errno)))};
    }
    // An existing folder of someone else (or one others can write into) is
    // never used: they could plant a socket or hold our lock.
    if (!IsPrivateFolder(encoded)) {
        return {
            {},
            why + QStringLiteral("%1 belongs to another user or is open to others").arg(fallback)};
    }
    return {fallback + QLatin1Char('/'), {}};
}

QStringList InstanceFolderCandidates(const QString& runUserRoot, const QString& systemTemp) {
    const QStringList places{
        QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR")),
        runUserRoot + QLatin1Char('/') + QString::number(static_cast<qulonglong>(getuid())),
        QDir::tempPath() + TempFolderName(),
        systemTemp + TempFolderName(),
    };
    QStringList folders;
    for (const QString& place : places) {
        if (place.isEmpty() || !IsPrivateFolder(QFile::encodeName(place))) {
            continue;
        }
        const QString folder = QDir::cleanPath(place) + QLatin1Char('/');
        if (!folders.contains(folder)) {
            folders << folder;
        }
    }
    return folders;
}

InstanceLock::InstanceLock(const QString& path)
    : path_(path) {
    const QByteArray encoded = QFile::encodeName(path);
    fd_ = open(encoded.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0) {
        error_ = QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    int rc = 0;
    do {
        rc = flock(fd_, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) {
        status_ = Status::Acquired;
        return;
    }
    if (errno == EWOULDBLOCK) {
        status_ = Status::HeldByOther;
    } else {
        error_ = QString::fromLocal8Bit(std::strerror(errno));
    }
    close(fd_);
    fd_ = -1;
}

InstanceLock::InstanceLock(const QString& path, int lockedFd)
    : path_(path)
    , status_(lockedFd >= 0 ? Status::Acquired : Status::Failed)
    , fd_(lockedFd) {}

int InstanceLock::TakeDescriptor() {
    if (status_ != Status::Acquired) {
        return -1;
    }
    const int fd = fd_;
    fd_ = -1;
    status_ = Status::Failed;
    return fd;
}

bool InstanceLock::Describe(const QString& text) {
    if (status_ != Status::Acquired) {
        return false;
    }
    const QByteArray bytes = text.toUtf8();
    return ftruncate(fd_, 0) == 0 &&
           pwrite(fd_, bytes.constData(), static_cast<size_t>(bytes.size()), 0) == bytes.size();
}

QString InstanceLock::Holder(const QString& path) {
    // Never follows a link nor waits on a FIFO planted in its place.
    const int fd =
        open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        return {};
    }
    struct stat st {};
    QByteArray bytes(4096, Qt::Uninitialized);
    ssize_t got = -1;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        got = pread(fd, bytes.data(), static_cast<size_t>(bytes.size()), 0);
    }
    close(fd);
    return got > 0 ? QString::fromUtf8(bytes.left(got)) : QString();
}

InstanceLock::~InstanceLock() {
    // The file stays: removing it would let a third instance lock a fresh
    // inode while a second one still waits on the old one.
    if (fd_ >= 0) {
        close(fd_);
    }
}

} // namespace halvorn
