/*
 * Tests the single-instance guard from the file lock and message bytes up to whole starts. An
 * InstanceLock file says who runs, an InstanceServer on a Unix socket in the same folder takes
 * fixed-size InstanceMessage frames and length-prefixed commands, and SingleInstance::Start
 * combines the two into Run, Done or Failed. Each test works in its own PrivateFolder and uses
 * WaitUntil to wait on events the server delivers. Tests that change XDG_RUNTIME_DIR or TMPDIR
 * restore both afterwards.
 */
#include "TestSupport.h"

#include "app/SingleInstance.h"
#include "platform/InstanceChannel.h"
#include "platform/InstanceLock.h"
#include "platform/ProcessHandle.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace halvorn {
namespace {

using test::PrivateFolder;
using test::WaitUntil;

// Two locks on one path in the same process still conflict, so the check does not rest on process
// identity. Leaving the inner scope destroys both locks and frees the file for the third.
TEST(InstanceLock, OneHolderAtATimeAndFreedOnRelease) {
    PrivateFolder folder;
    const QString path = folder.Path() + QStringLiteral("lock");
    {
        InstanceLock first(path);
        ASSERT_EQ(first.State(), InstanceLock::Status::Acquired);
        InstanceLock second(path);
        EXPECT_EQ(second.State(), InstanceLock::Status::HeldByOther);
    }
    InstanceLock again(path);
    EXPECT_EQ(again.State(), InstanceLock::Status::Acquired);
    // The mask keeps only the group and other read and write bits, so an empty Permissions means
    // the lock file was made without any of them.
    EXPECT_EQ(QFile::permissions(path) &
                  (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup | QFile::WriteGroup),
              QFile::Permissions());
    // A missing parent folder gives Failed, not HeldByOther, so a caller can tell "cannot lock"
    // from "another instance holds it".
    InstanceLock unreachable(folder.Path() + QStringLiteral("missing/lock"));
    EXPECT_EQ(unreachable.State(), InstanceLock::Status::Failed);
}

TEST(InstanceMessage, OnlyKnownCodesWithBothTagsDecode) {
    unsigned char bytes[kInstanceMessageSize];
    // Zero-initialised, so the value is defined even if no decode succeeds.
    InstanceMessage decoded{};
    for (InstanceMessage message : {InstanceMessage::End, InstanceMessage::Show}) {
        EncodeInstanceMessage(message, bytes);
        ASSERT_TRUE(DecodeInstanceMessage(bytes, decoded));
        EXPECT_EQ(decoded, message);
    }
    // Each byte changed on its own spoils the message.
    for (int i = 0; i < kInstanceMessageSize; ++i) {
        // Re-encoded each round because the round before spoiled one byte. Flipping only the
        // lowest bit of each byte is enough to make decoding fail at every position.
        EncodeInstanceMessage(InstanceMessage::End, bytes);
        bytes[i] ^= 0x01;
        EXPECT_FALSE(DecodeInstanceMessage(bytes, decoded)) << "byte " << i;
    }
}

// Records every MessageReceived signal in arrival order, so a test can check both what came and
// how many came.
struct Received {
    std::vector<InstanceMessage> messages;
    void Attach(InstanceServer& server) {
        QObject::connect(&server, &InstanceServer::MessageReceived,
                         [this](InstanceMessage m) { messages.push_back(m); });
    }
};

TEST(InstanceChannel, MessagesReachTheListenerAndTheClientLearnsItsPid) {
    test::App();
    PrivateFolder folder;
    const QString path = InstanceSocketPath(folder.Path());
    // A socket left behind by a crashed instance is replaced.
    {
        // Binding and closing without unlinking leaves a socket file on disk that nobody listens
        // on, as a crashed instance would. Listen must still succeed on that path.
        const int stale = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray encoded = QFile::encodeName(path);
        // sun_path is not given a terminator by the copy; the zeroed address supplies it as long
        // as the path is shorter than sun_path.
        std::memcpy(address.sun_path, encoded.constData(), static_cast<size_t>(encoded.size()));
        ASSERT_EQ(bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        close(stale);
    }
    InstanceServer server;
    Received received;
    received.Attach(server);
    ASSERT_TRUE(server.Listen(path)) << server.Error().toStdString();
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(path).constData(), &st), 0);
    // Only the owner may connect: the socket file's permission bits must be exactly 0600.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    InstanceClient client;
    ASSERT_TRUE(client.Connect(path));
    // The server runs in this process, so the pid the client learns about its peer is the test's
    // own.
    EXPECT_EQ(client.PeerPid(), getpid());
    ASSERT_TRUE(client.Send(InstanceMessage::Show));
    ASSERT_TRUE(WaitUntil([&] { return !received.messages.empty(); }));
    EXPECT_EQ(received.messages.front(), InstanceMessage::Show);
    // After one message the server hangs up; the client must see that within a second.
    EXPECT_TRUE(client.WaitForHangUp(1000));
}

TEST(InstanceChannel, GarbageAndSilentPeersAreDroppedWithoutEffect) {
    test::App();
    PrivateFolder folder;
    const QString path = InstanceSocketPath(folder.Path());
    InstanceServer server;
    Received received;
    received.Attach(server);
    ASSERT_TRUE(server.Listen(path));

    // A raw socket sends text that is no valid message frame.
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray encoded = QFile::encodeName(path);
    std::memcpy(address.sun_path, encoded.constData(), static_cast<size_t>(encoded.size()));
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const char garbage[] = "GET / HTTP/1.0\r\n";
    // Subtracting 1 leaves out the string's terminating NUL.
    ASSERT_GT(write(fd, garbage, sizeof garbage - 1), 0);
    InstanceClient silent;
    ASSERT_TRUE(silent.Connect(path)); // says nothing; dropped after the idle limit
    InstanceClient half;
    ASSERT_TRUE(half.Connect(path));

    char byte = 0;
    // recv returning 0 means the server closed the connection. MSG_DONTWAIT keeps each poll from
    // blocking while the connection is still open.
    EXPECT_TRUE(WaitUntil([&] { return recv(fd, &byte, 1, MSG_DONTWAIT) == 0; }, 3000));
    // WaitForHangUp(0) only checks and does not wait, so the outer WaitUntil does the waiting.
    EXPECT_TRUE(WaitUntil([&] { return silent.WaitForHangUp(0); }, 4000));
    // None of the bad peers produced a message.
    EXPECT_TRUE(received.messages.empty());
    close(fd);

    // The listener still serves after all that.
    InstanceClient good;
    ASSERT_TRUE(good.Connect(path));
    ASSERT_TRUE(good.Send(InstanceMessage::End));
    ASSERT_TRUE(WaitUntil([&] { return !received.messages.empty(); }));
    EXPECT_EQ(received.messages.front(), InstanceMessage::End);
}

TEST(InstanceChannel, CommandsAreAnsweredAndOversizedOnesDropped) {
    test::App();
    PrivateFolder folder;
    const QString path = InstanceSocketPath(folder.Path());
    InstanceServer server;
    ASSERT_TRUE(server.Listen(path));
    QStringList got;
    // The handler keeps the words and answers with status 1 and a text built from them, so the
    // client can check both values of the reply.
    QObject::connect(&server, &InstanceServer::CommandReceived,
                     [&](quint64 id, const QStringList& words) {
                         got = words;
                         server.Answer(id, 1, QStringLiteral("refused: ") + words.join(u' '));
                     });
    // The client blocks until the answer: it runs beside the event loop.
    const QStringList words{"edit", "/home/ü", "2", "button.4=Ctrl+Alt+A", "a\nb"};
    // done is atomic because the client thread sets it while the main thread polls it. ok, status
    // and text are read only after join, which orders those reads after the thread's writes.
    std::atomic<bool> done{false};
    bool ok = false;
    int status = -1;
    QString text;
    std::thread client([&] {
        InstanceClient c;
        // Command blocks for up to 5000 ms waiting for the answer, which the server can only give
        // while the main thread waits here.
        ok = c.Connect(path) && c.Command(words, 5000, status, text);
        done = true;
    });
    // The 6000 ms limit is longer than the client's own 5000 ms, so even a timed-out client has
    // finished before join.
    EXPECT_TRUE(WaitUntil([&] { return done.load(); }, 6000));
    client.join();
    ASSERT_TRUE(ok);
    // A non-ASCII path and a word holding a newline come through unchanged, so words are framed by
    // length, not split on lines.
    EXPECT_EQ(got, words);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(text, QStringLiteral("refused: ") + words.join(u' '));

    // A length past the limit is hung up on without a signal.
    got.clear();
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray encoded = QFile::encodeName(path);
    std::memcpy(address.sun_path, encoded.constData(), static_cast<size_t>(encoded.size()));
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // The frame is an encoded Command message followed by a 4-byte length. Byte i holds length >>
    // 8*i, so the lowest byte comes first.
    unsigned char header[kInstanceMessageSize + 4];
    unsigned char message[kInstanceMessageSize];
    EncodeInstanceMessage(InstanceMessage::Command, message);
    std::memcpy(header, message, kInstanceMessageSize);
    const uint32_t length = kInstanceCommandLimit + 1;
    for (int i = 0; i < 4; ++i)
        header[kInstanceMessageSize + i] = static_cast<unsigned char>(length >> (8 * i));
    ASSERT_EQ(write(fd, header, sizeof header), static_cast<ssize_t>(sizeof header));
    char byte = 0;
    // The server closes the connection without emitting CommandReceived, so got stays empty.
    EXPECT_TRUE(WaitUntil([&] { return recv(fd, &byte, 1, MSG_DONTWAIT) == 0; }, 3000));
    EXPECT_TRUE(got.isEmpty());
    close(fd);
}

TEST(SingleInstance, SecondStartSignalsShowAndEndModeAloneEndsAtOnce) {
    test::App();
    PrivateFolder folder;
    std::vector<QString> lines;
    auto collect = [&](const QString& line) {
        lines.push_back(line);
    };

    SingleInstance lone(folder.Path());
    // In end mode with nobody running there is nothing to end: Start returns Done and makes no
    // server.
    EXPECT_EQ(lone.Start(true, collect), SingleInstance::Outcome::Done);
    EXPECT_EQ(lone.Server(), nullptr);
    // Frees the lock so that first can take it.
    lone.Release();

    SingleInstance first(folder.Path());
    ASSERT_EQ(first.Start(false, collect), SingleInstance::Outcome::Run);
    ASSERT_NE(first.Server(), nullptr);
    Received received;
    received.Attach(*first.Server());

    SingleInstance second(folder.Path());
    // The second start sends Show to the first instance and returns Done without writing any line.
    EXPECT_EQ(second.Start(false, collect), SingleInstance::Outcome::Done);
    ASSERT_TRUE(WaitUntil([&] { return !received.messages.empty(); }));
    EXPECT_EQ(received.messages, std::vector<InstanceMessage>{InstanceMessage::Show});
    EXPECT_TRUE(lines.empty());

    // Without a listener (the first one still starting) a second start ends quietly.
    first.StopListening();
    SingleInstance third(folder.Path());
    EXPECT_EQ(third.Start(false, collect), SingleInstance::Outcome::Done);
    EXPECT_TRUE(lines.empty());
}

// The launcher hands its lock and listening socket to the GUI's own copy of
// the class: the lock is never free meanwhile, a start made in between waits
// in the socket's queue and reaches the adopter, and only the adopter's end
// frees the lock and removes the socket.
TEST(SingleInstance, AHandedOverInstanceKeepsTheLockAndTheStartsMadeMeanwhile) {
    test::App();
    PrivateFolder folder;
    auto quiet = [](const QString&) {
    };
    std::optional<SingleInstance> launcher(std::in_place, folder.Path());
    ASSERT_EQ(launcher->Start(false, quiet), SingleInstance::Outcome::Run);
    const QString lockPath = launcher->LockPath();
    const QString socketPath = launcher->SocketPath();
    // HandOver gives out the lock and listening descriptors and leaves the launcher without a
    // server.
    const SingleInstance::Handles handles = launcher->HandOver();
    ASSERT_GE(handles.lock, 0);
    ASSERT_GE(handles.socket, 0);
    EXPECT_EQ(launcher->Server(), nullptr);
    // Destroying the launcher must not free the lock, as the next check proves.
    launcher.reset();

    EXPECT_EQ(InstanceLock(lockPath).State(), InstanceLock::Status::HeldByOther);
    // Nothing accepts yet, so this connection and its Show wait in the listening socket's queue.
    InstanceClient early;
    ASSERT_TRUE(early.Connect(socketPath));
    ASSERT_TRUE(early.Send(InstanceMessage::Show));
    {
        // The adopter builds its server on the handed-over socket and gets the queued message.
        SingleInstance gui(folder.Path(), handles);
        ASSERT_NE(gui.Server(), nullptr);
        Received received;
        received.Attach(*gui.Server());
        ASSERT_TRUE(WaitUntil([&] { return !received.messages.empty(); }));
        EXPECT_EQ(received.messages, std::vector<InstanceMessage>{InstanceMessage::Show});
        SingleInstance later(folder.Path());
        EXPECT_EQ(later.Start(false, quiet), SingleInstance::Outcome::Done);
    }
    // Only the adopter's destruction frees the lock and removes the socket file.
    EXPECT_EQ(InstanceLock(lockPath).State(), InstanceLock::Status::Acquired);
    EXPECT_FALSE(QFile::exists(socketPath));
}

// Where the guard cannot work, the program says so; end mode fails when it
// cannot reach an instance it should have.
TEST(SingleInstance, SaysWhyTheGuardIsOffAndEndModeFailsWhenItCannotReach) {
    test::App();
    PrivateFolder folder;
    SingleInstance holder(folder.Path());
    ASSERT_EQ(holder.Start(false, [](const QString&) {}), SingleInstance::Outcome::Run);
    // Keeps the lock but answers nobody, which is the "does not answer" case below.
    holder.StopListening(); // holds the lock, answers nobody

    struct Case {
        const char* what;
        QString folder;
        QString whyNoFolder;
        bool endMode;
        SingleInstance::Outcome outcome;
        const char* words;
    };
    // A folder that does not exist, so the lock cannot be made there.
    const QString unlockable = folder.Path() + QStringLiteral("missing/");
    const Case cases[] = {
        {"no folder",
         {},
         "XDG_RUNTIME_DIR is not set",
         false,
         SingleInstance::Outcome::Run,
         "single-instance protection is off: XDG_RUNTIME_DIR is not set"},
        {"no folder, end mode",
         {},
         "XDG_RUNTIME_DIR is not set",
         true,
         SingleInstance::Outcome::Failed,
         "cannot reach a running instance"},
        {"lock fails",
         unlockable,
         {},
         false,
         SingleInstance::Outcome::Run,
         "single-instance protection is off: cannot lock"},
        {"lock fails, end mode",
         unlockable,
         {},
         true,
         SingleInstance::Outcome::Failed,
         "cannot reach a running instance"},
        {"holder does not answer, end mode",
         folder.Path(),
         {},
         true,
         SingleInstance::Outcome::Failed,
         "does not answer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<QString> lines;
        // An empty folder together with a reason stands for a missing runtime folder. Without the
        // guard a normal start still runs, while end mode fails.
        SingleInstance instance(c.folder, c.whyNoFolder);
        EXPECT_EQ(instance.Start(c.endMode, [&](const QString& l) { lines.push_back(l); }),
                  c.outcome);
        // Each case writes exactly one line, prefixed with the program name.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_TRUE(lines[0].startsWith(QLatin1String("halvorn-mouse: ")));
        EXPECT_TRUE(lines[0].contains(QLatin1String(c.words))) << lines[0].toStdString();
    }
}

TEST(SingleInstance, TheRuntimeFolderInTmpIsRefusedWhenSomeoneElseCouldUseIt) {
    // Saved so the environment can be put back after the test.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray tmp = qgetenv("TMPDIR");
    PrivateFolder tmpFolder;
    qunsetenv("XDG_RUNTIME_DIR");
    // The fallback folder is halvorn-mouse-<uid> inside TMPDIR, which here points at a private
    // folder.
    qputenv("TMPDIR", QFile::encodeName(tmpFolder.dir.path()));
    const QString fallback =
        tmpFolder.Path() +
        QStringLiteral("halvorn-mouse-%1").arg(static_cast<qulonglong>(getuid()));
    // Made first by someone else: open to others.
    ASSERT_EQ(mkdir(QFile::encodeName(fallback).constData(), 0700), 0);
    // chmod after mkdir because the umask may strip bits from mkdir's mode. A folder open to
    // others must be refused.
    ASSERT_EQ(chmod(QFile::encodeName(fallback).constData(), 0777), 0);
    const InstanceFolder refused = InstanceRuntimeFolder();
    // With mode 0700 the same folder is accepted.
    chmod(QFile::encodeName(fallback).constData(), 0700);
    const InstanceFolder taken = InstanceRuntimeFolder();
    for (const auto& [name, value] :
         {std::pair{"XDG_RUNTIME_DIR", runtime}, std::pair{"TMPDIR", tmp}}) {
        // isNull tells an unset variable from one set to an empty value, so each is restored as it
        // was.
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }

    // Refused means an empty path, with an error that names both why XDG_RUNTIME_DIR was not used
    // and the fallback folder.
    EXPECT_TRUE(refused.path.isEmpty());
    EXPECT_TRUE(refused.error.contains(QLatin1String("XDG_RUNTIME_DIR is not set")))
        << refused.error.toStdString();
    EXPECT_TRUE(refused.error.contains(fallback)) << refused.error.toStdString();
    // An accepted folder is given back with a trailing slash.
    EXPECT_EQ(taken.path, fallback + QLatin1Char('/'));
    EXPECT_TRUE(taken.error.isEmpty());
}

// The desktop session sets XDG_RUNTIME_DIR to /run/user/<uid>; cron, ssh or
// sudo leave it unset (the instance then uses a folder in TMPDIR, which they
// may set differently). A second start under any of them finds the running
// instance and shows it instead of becoming a second one.
TEST(SingleInstance, ASecondStartWithAnotherRuntimeFolderSignalsTheRunningInstance) {
    test::App();
    struct Environment {
        std::optional<QString> xdgRuntimeDir; // relative to the case's root; unset when none
        QString tmpdir;                       // relative to the case's root
    };
    struct Case {
        const char* what;
        Environment first;
        Environment second;
    };
    // Under the case's root this path takes the place of /run/user/<uid>.
    const QString runUser = QStringLiteral("run/user/%1").arg(static_cast<qulonglong>(getuid()));
    const Case cases[] = {
        {"started in the session, started again from cron", {runUser, "cron"}, {{}, "cron"}},
        {"started from cron, started again in the session", {{}, "cron"}, {runUser, "cron"}},
        {"started over ssh, started again with sudo's TMPDIR", {{}, "tmp"}, {{}, "sudo"}},
    };
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray savedTmp = qgetenv("TMPDIR");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PrivateFolder root;
        for (const QString& folder :
             {runUser, QStringLiteral("cron"), QStringLiteral("tmp"), QStringLiteral("sudo")}) {
            ASSERT_TRUE(QDir().mkpath(root.Path() + folder));
            // Every folder is set to 0700 so that each of them is accepted as a runtime folder.
            ASSERT_EQ(chmod(QFile::encodeName(root.Path() + folder).constData(), 0700), 0);
        }
        // Sets the variables for one environment and asks for the runtime folder. They stay set
        // until the loop ends.
        const auto runtimeFolderIn = [&](const Environment& environment) {
            if (environment.xdgRuntimeDir)
                qputenv("XDG_RUNTIME_DIR",
                        QFile::encodeName(root.Path() + *environment.xdgRuntimeDir));
            else
                qunsetenv("XDG_RUNTIME_DIR");
            qputenv("TMPDIR", QFile::encodeName(root.Path() + environment.tmpdir));
            return InstanceRuntimeFolder();
        };
        const InstanceFolder firstFolder = runtimeFolderIn(c.first);
        ASSERT_FALSE(firstFolder.path.isEmpty()) << firstFolder.error.toStdString();
        SingleInstance first(firstFolder.path);
        ASSERT_EQ(first.Start(false, [](const QString&) {}), SingleInstance::Outcome::Run);
        Received received;
        received.Attach(*first.Server());

        const InstanceFolder secondFolder = runtimeFolderIn(c.second);
        ASSERT_FALSE(secondFolder.path.isEmpty()) << secondFolder.error.toStdString();
        // The two starts use different folders, so the second can find the first only by looking
        // in other places.
        EXPECT_NE(secondFolder.path, firstFolder.path);
        SingleInstance second(secondFolder.path);
        // Gives the second start other folders to look in, built from the root's run/user folder
        // and its tmp folder.
        second.SetOtherFolders(
            InstanceFolderCandidates(root.Path() + "run/user", root.Path() + "tmp"));
        std::vector<QString> lines;
        EXPECT_EQ(second.Start(false, [&](const QString& l) { lines.push_back(l); }),
                  SingleInstance::Outcome::Done);
        EXPECT_TRUE(lines.empty());
        EXPECT_EQ(second.Server(), nullptr);
        EXPECT_TRUE(WaitUntil([&] { return !received.messages.empty(); }));
        EXPECT_EQ(received.messages, std::vector<InstanceMessage>{InstanceMessage::Show});
        // Its own lock is given up again: only finding looks further.
        EXPECT_EQ(InstanceLock(second.LockPath()).State(), InstanceLock::Status::Acquired);
    }
    for (const auto& [name, value] :
         {std::pair{"XDG_RUNTIME_DIR", savedRuntime}, std::pair{"TMPDIR", savedTmp}}) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
}

TEST(SingleInstance, TheLockSaysWhoseItIsAndASecondStartWithAnotherHomeIsTold) {
    test::App();
    PrivateFolder folder;
    SingleInstance first(folder.Path());
    first.SetHome(QStringLiteral("/home/a/first/"));
    ASSERT_EQ(first.Start(false, [](const QString&) {}), SingleInstance::Outcome::Run);
    // The lock file is halvorn-mouse.lock in the instance folder.
    EXPECT_EQ(first.LockPath(), folder.Path() + QStringLiteral("halvorn-mouse.lock"));
    // The lock file records the holder's home folder exactly as it was set.
    EXPECT_EQ(InstanceLock::Holder(first.LockPath()), QStringLiteral("/home/a/first/"));

    struct Case {
        const char* home;
        bool told;
    };
    // A different home is reported. The same home with no trailing slash or with a doubled slash
    // is not, so the homes are compared as paths, not as raw text.
    for (const Case& c : {Case{"/home/a/other", true}, Case{"/home/a/first", false},
                          Case{"/home/a//first/", false}}) {
        SCOPED_TRACE(c.home);
        std::vector<QString> lines;
        SingleInstance second(folder.Path());
        second.SetHome(QString::fromLatin1(c.home));
        EXPECT_EQ(second.Start(false, [&](const QString& l) { lines.push_back(l); }),
                  SingleInstance::Outcome::Done);
        if (!c.told) {
            EXPECT_TRUE(lines.empty());
            continue;
        }
        ASSERT_EQ(lines.size(), 1u);
        // The message names both homes without trailing slashes.
        EXPECT_EQ(lines[0], QStringLiteral("halvorn-mouse: already runs with the home folder "
                                           "/home/a/first; its window is shown (the home folder "
                                           "/home/a/other is not used)"));
    }
}

// A stand-in for a running instance in another process: holds the lock,
// listens, and on the first message either ends or ignores it.
pid_t ForkInstance(const QString& folder, bool endsOnMessage) {
    // The child writes one byte into this pipe once it listens, and the parent blocks until then,
    // so the test only goes on when the socket can take connections.
    int ready[2];
    if (pipe(ready) != 0) {
        return -1;
    }
    // Paths are encoded before fork, because the child makes only system calls.
    const QByteArray lockPath =
        QFile::encodeName(folder + QLatin1String(kInstanceName) + QLatin1String(".lock"));
    const QByteArray socketPath = QFile::encodeName(InstanceSocketPath(folder));
    const pid_t pid = fork();
    if (pid == 0) {
        // Only system calls after fork: the test process has threads.
        const int lockFd = open(lockPath.constData(), O_RDWR | O_CREAT, 0600);
        // Exit code 4 marks a lock failure and 3 a socket failure.
        if (lockFd < 0 || flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
            _exit(4);
        }
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, socketPath.constData(),
                    static_cast<size_t>(socketPath.size()));
        if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(fd, 4) != 0) {
            _exit(3);
        }
        char c = 1;
        (void)!write(ready[1], &c, 1);
        // Accepts a single peer and reads one message-sized block from it.
        const int peer = accept(fd, nullptr, nullptr);
        char bytes[kInstanceMessageSize];
        (void)!read(peer, bytes, sizeof bytes);
        // The ending variant exits with status 0. The other pauses forever, so only a signal can
        // end it.
        if (endsOnMessage) {
            _exit(0);
        }
        for (;;) {
            pause();
        }
    }
    // The parent closes its write end so that, if the child dies before writing, read sees end of
    // file instead of blocking.
    close(ready[1]);
    char c = 0;
    (void)!read(ready[0], &c, 1);
    close(ready[0]);
    return pid;
}

TEST(SingleInstance, EndModeWaitsForTheOldProcessAndEndsItWhenItHangs) {
    struct Case {
        bool endsOnMessage;
        const char* line;
        int signal;
    };
    // The first child ends on the message. The second ignores it, so Start must kill it with
    // SIGKILL, and the debug line records the timeout.
    for (const Case& c : {Case{true, "RuxWindow_IsProcessExist---return WAIT_OBJECT_0", 0},
                          Case{false, "RuxWindow_IsProcessExist---return WAIT_TIMEOUT", SIGKILL}}) {
        PrivateFolder folder;
        const pid_t pid = ForkInstance(folder.Path(), c.endsOnMessage);
        ASSERT_GT(pid, 0);
        std::vector<QString> debug;
        std::vector<QString> told;
        SingleInstance second(folder.Path());
        second.SetDebugOutput([&](const QString& l) { debug.push_back(l); });
        EXPECT_EQ(second.Start(true, [&](const QString& l) { told.push_back(l); }),
                  SingleInstance::Outcome::Done);
        int status = 0;
        // Reaps the child and gives the status that tells an exit from a signal.
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // The wait's outcome is for the debug log; the user is told nothing.
        EXPECT_EQ(debug, std::vector<QString>{QString::fromLatin1(c.line)});
        EXPECT_TRUE(told.empty());
        if (c.signal != 0) {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal);
        } else {
            EXPECT_TRUE(WIFEXITED(status));
        }
    }
}

TEST(ProcessHandle, AProcessGoneBeforeTheHandleCountsAsEnded) {
    const pid_t pid = fork();
    if (pid == 0) {
        _exit(0);
    }
    // The child is reaped before the handle is made, so no process with this pid is left to wait
    // for.
    ASSERT_EQ(waitpid(pid, nullptr, 0), pid);
    ProcessHandle handle(pid);
    // Wait on a process that is already gone returns Ended.
    EXPECT_EQ(handle.Wait(10), ProcessHandle::WaitResult::Ended);
}

} // namespace
} // namespace halvorn
