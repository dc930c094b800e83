// What our saves may replace: regular files, and the regular file a link
// leads to (the link stays); never a device, FIFO, socket or folder, nor a
// link to one or to nothing.

#include "platform/AtomicFileWrite.h"
#include "platform/IniFile.h"
#include "platform/PointerSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace halvorn {
namespace {

QByteArray Encoded(const QString& path) {
    return QFile::encodeName(path);
}

mode_t TypeOf(const QString& path) {
    struct stat st {};
    return lstat(Encoded(path).constData(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

QByteArray Content(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// The things a save may meet at its path, made in `dir`. Each returns the
// path the save is asked to write and, in `end`, what that path leads to.
enum class Target {
    Nothing,
    RegularFile,
    LinkToFile,
    LinkToLinkToFile,
    Fifo,
    LinkToFifo,
    LinkToDevice,
    Socket,
    Folder,
    LinkToFolder,
    DanglingLink,
};

struct Scene {
    QString path; // what the save is asked to write
    QString end;  // what it leads to (the path itself when no link)
};

Scene Make(const QString& dir, Target target) {
    const QString path = dir + "/saved";
    const QString other = dir + "/elsewhere";
    auto link = [&](const QString& to) {
        EXPECT_EQ(symlink(Encoded(to).constData(), Encoded(path).constData()), 0);
    };
    auto file = [](const QString& at) {
        QFile f(at);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    };
    switch (target) {
    case Target::Nothing:
        return {path, path};
    case Target::RegularFile:
        file(path);
        return {path, path};
    case Target::LinkToFile:
        file(other);
        link(other);
        return {path, other};
    case Target::LinkToLinkToFile:
        file(other);
        EXPECT_EQ(symlink("elsewhere", Encoded(dir + "/middle").constData()), 0);
        link("middle");
        return {path, other};
    case Target::Fifo:
        EXPECT_EQ(mkfifo(Encoded(path).constData(), 0600), 0);
        return {path, path};
    case Target::LinkToFifo:
        EXPECT_EQ(mkfifo(Encoded(other).constData(), 0600), 0);
        link(other);
        return {path, other};
    case Target::LinkToDevice:
        link("/dev/null");
        return {path, "/dev/null"};
    case Target::Socket: {
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray encoded = Encoded(path);
        std::memcpy(address.sun_path, encoded.constData(), static_cast<size_t>(encoded.size()));
        EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        close(fd);
        return {path, path};
    }
    case Target::Folder:
        QDir().mkpath(path);
        return {path, path};
    case Target::LinkToFolder:
        QDir().mkpath(other);
        link(other);
        return {path, other};
    case Target::DanglingLink:
        link(other);
        return {path, other};
    }
    return {path, path};
}

struct Case {
    const char* what;
    Target target;
    bool written;       // the save succeeds and the end holds the new content
    mode_t before;      // the type of what the save is asked to write, kept by it
    const char* reason; // words of the refusal
};

const Case kCases[] = {
    {"nothing there", Target::Nothing, true, 0, nullptr},
    {"regular file", Target::RegularFile, true, S_IFREG, nullptr},
    {"link to a regular file", Target::LinkToFile, true, S_IFLNK, nullptr},
    {"link to a link to a regular file", Target::LinkToLinkToFile, true, S_IFLNK, nullptr},
    {"FIFO", Target::Fifo, false, S_IFIFO, "a FIFO"},
    {"link to a FIFO", Target::LinkToFifo, false, S_IFLNK, "a FIFO"},
    {"link to a device", Target::LinkToDevice, false, S_IFLNK, "a device"},
    {"socket", Target::Socket, false, S_IFSOCK, "a socket"},
    {"folder", Target::Folder, false, S_IFDIR, "a folder"},
    {"link to a folder", Target::LinkToFolder, false, S_IFLNK, "a folder"},
    {"dangling link", Target::DanglingLink, false, S_IFLNK, "does not exist"},
};

// Runs `save` against every scene and checks what it did: where it may write,
// the file holds `expected`. `checkReason` is false for writers that only say
// yes or no (their reason goes to the log).
void CheckEveryScene(const std::function<bool(const QString&, QString&)>& save,
                     const QByteArray& expected, bool checkReason) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const Scene scene = Make(dir.path(), c.target);
        const mode_t endType = TypeOf(scene.end);
        QString reason;
        EXPECT_EQ(save(scene.path, reason), c.written) << reason.toStdString();
        // The path keeps its type: a link stays a link, a FIFO a FIFO.
        EXPECT_EQ(TypeOf(scene.path), c.written && c.before == 0 ? S_IFREG : c.before);
        if (c.written) {
            EXPECT_EQ(TypeOf(scene.end), S_IFREG);
            EXPECT_TRUE(Content(scene.end).contains(expected)) << Content(scene.end).toStdString();
            // Nothing else was left in the folder: no temporary file, and a
            // link was not replaced by a copy beside it.
            EXPECT_EQ(QFileInfo(scene.path).canonicalFilePath(),
                      QFileInfo(scene.end).canonicalFilePath());
        } else {
            EXPECT_EQ(TypeOf(scene.end), endType) << "what the path leads to was replaced";
            if (checkReason) {
                EXPECT_TRUE(reason.contains(scene.path)) << reason.toStdString();
                EXPECT_TRUE(reason.contains(QLatin1String(c.reason))) << reason.toStdString();
            }
        }
        const QStringList left =
            QDir(dir.path())
                .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden);
        for (const QString& name : left)
            EXPECT_TRUE(name == "saved" || name == "elsewhere" || name == "middle")
                << "left behind: " << name.toStdString();
    }
}

TEST(AtomicFileWrite, ReplacesOnlyRegularFilesAndWhatLinksLeadTo) {
    CheckEveryScene(
        [](const QString& path, QString& reason) {
            const FileWriteResult result = WriteFileAtomically(path, "new");
            reason = result.error;
            return result.Ok();
        },
        "new", true);
}

// A file that holds the bytes already is not replaced (the save is a no-op
// for it); one of the same size with other bytes is.
TEST(AtomicFileWrite, LeavesAFileThatHoldsTheBytesAlready) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/saved";
    struct stat before {};
    ASSERT_TRUE(WriteFileAtomically(path, "same").Ok());
    ASSERT_EQ(stat(Encoded(path).constData(), &before), 0);
    struct Step {
        const char* data;
        bool sameFile;
    };
    for (const Step step : {Step{"same", true}, Step{"samf", false}, Step{"sam", false}}) {
        SCOPED_TRACE(step.data);
        ASSERT_TRUE(WriteFileAtomically(path, step.data).Ok());
        struct stat after {};
        ASSERT_EQ(stat(Encoded(path).constData(), &after), 0);
        EXPECT_EQ(after.st_ino == before.st_ino, step.sameFile);
        EXPECT_EQ(Content(path), QByteArray(step.data));
        before = after;
    }
}

TEST(AtomicFileWrite, IniFilesAndThePointerStoreKeepToTheSameRule) {
    CheckEveryScene(
        [](const QString& path, QString&) {
            IniFile ini(path);
            return ini.WriteString("Setting", "Language", "English");
        },
        "Language=English", false);
    CheckEveryScene([](const QString& path,
                       QString&) { return CreateFilePointerSettings(path)->SetWheelLines(5); },
                    "WheelScrollLines=5", false);
}

} // namespace
} // namespace halvorn
