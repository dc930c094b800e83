/*
 * Searches /proc for another process of the same user, running halvorn-mouse or halvorn-mousectl,
 * that has a given device node open. ProgramHoldingNode stats the node once, then walks the
 * numeric /proc entries. It skips the calling process, processes owned by another user, and
 * processes whose executable name does not match. It reports the first one whose open file
 * descriptors include the node. Folders that cannot be read, or processes that vanish during the
 * scan, are skipped.
 */
#include "cli/ReceiverHolder.h"

#include <QByteArray>
#include <QFile>

#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace halvorn {

namespace {

// The program a process runs, by its executable's file name ("" when it
// cannot be read); a replaced executable reads as "... (deleted)".
QString ProgramOf(const QByteArray& processFolder) {
    char target[4096];
    const ssize_t length =
        readlink((processFolder + "/exe").constData(), target, sizeof target - 1);
    if (length <= 0)
        return {};
    QByteArray path(target, length);
    if (path.endsWith(" (deleted)"))
        path.chop(10);
    return QFile::decodeName(path.mid(path.lastIndexOf('/') + 1));
}

bool SameFile(const struct stat& a, const struct stat& b) {
    // Two character device nodes count as the same when they share a device number, even if they
    // are different files. That covers a node reached through another path.
    if (S_ISCHR(a.st_mode) && S_ISCHR(b.st_mode))
        return a.st_rdev == b.st_rdev;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool HasOpen(const QByteArray& processFolder, const struct stat& node) {
    const QByteArray fdFolder = processFolder + "/fd";
    DIR* fds = opendir(fdFolder.constData());
    if (!fds)
        return false;
    bool found = false;
    while (dirent* entry = readdir(fds)) {
        if (entry->d_name[0] == '.')
            continue;
        struct stat open {};
        // stat on a /proc/<pid>/fd entry follows the link to the open file or device. Entries that
        // cannot be statted are skipped.
        if (stat((fdFolder + '/' + entry->d_name).constData(), &open) == 0 &&
            SameFile(open, node)) {
            found = true;
            break;
        }
    }
    closedir(fds);
    return found;
}

} // namespace

std::optional<NodeHolder> ProgramHoldingNode(const QString& node) {
    struct stat target {};
    if (stat(QFile::encodeName(node).constData(), &target) != 0)
        return std::nullopt;
    DIR* proc = opendir("/proc");
    if (!proc)
        return std::nullopt;
    std::optional<NodeHolder> holder;
    const pid_t self = getpid();
    while (dirent* entry = readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        // Only all-digit entries are processes; names such as "self" or "sys" are rejected by the
        // end-pointer test.
        if (pid <= 0 || *end != '\0' || pid == self)
            continue;
        const QByteArray folder = QByteArray("/proc/") + entry->d_name;
        struct stat owner {};
        // The /proc folder's owner is the process's user, which limits the search to processes of
        // this user.
        if (stat(folder.constData(), &owner) != 0 || owner.st_uid != getuid())
            continue;
        const QString program = ProgramOf(folder);
        if (program != QLatin1String("halvorn-mouse") &&
            program != QLatin1String("halvorn-mousectl"))
            continue;
        if (HasOpen(folder, target)) {
            holder = NodeHolder{static_cast<pid_t>(pid), program};
            break;
        }
    }
    closedir(proc);
    return holder;
}

} // namespace halvorn
