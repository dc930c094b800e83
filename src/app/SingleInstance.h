#pragma once
// Keeps the program to one running instance per user, and lets a second start
// show or end the first. Runs in main() before any window exists, so a second
// start touches no file and shows nothing.

#include "platform/InstanceChannel.h"
#include "platform/InstanceLock.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>

namespace halvorn {

// How long end mode waits for the old process before ending it by force.
inline constexpr int kEndWaitMs = 2000;
// How long a show request waits for the running instance to take it.
inline constexpr int kShowWaitMs = 200;

class SingleInstance {
public:
    enum class Outcome {
        Run,    // this process is the instance: go on starting
        Done,   // another instance was signalled, or there was nothing to end
        Failed, // end mode could not reach an instance it should have (exit 1)
    };

    // `runtimeFolder` holds the lock and the socket (InstanceRuntimeFolder()
    // in the program, a temporary folder in tests); when it is empty,
    // `whyNoFolder` says why, for the warning.
    explicit SingleInstance(QString runtimeFolder, QString whyNoFolder = {});
    ~SingleInstance();

    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // What a Start that gave Run holds, as plain descriptors, so that the
    // part of the process that goes on to the GUI can take it over: the
    // launcher and the GUI library each have their own copy of this class.
    struct Handles {
        int lock = -1;   // the locked lock file; -1 when running unguarded
        int socket = -1; // the listening socket; -1 when it could not be made
    };
    // The instance taken over from another object's HandOver in this
    // process: it holds the lock and listens from the event loop that runs.
    SingleInstance(QString runtimeFolder, Handles handles);
    // Gives the lock and the socket up, still held and listening (later
    // starts wait in the socket's queue); this object then holds nothing.
    Handles HandOver();

    // The home folder of this process. The running instance leaves it in
    // its lock file, so that a later start with another home can say which
    // home the running program uses.
    void SetHome(const QString& home) { home_ = home; }

    // Other private folders where an instance of this user may run already
    // (InstanceFolderCandidates() in the program): one started with another
    // XDG_RUNTIME_DIR, or none, keeps its lock and socket there. A start
    // finds it by its socket and signals it rather than running beside it;
    // this process's own lock stays in the runtime folder.
    void SetOtherFolders(QStringList folders) { otherFolders_ = std::move(folders); }

    // Where end mode's line about waiting for the old process goes: by
    // default the debug log of the category "halvorn.instance", which is off
    // unless switched on.
    void SetDebugOutput(std::function<void(const QString&)> output) {
        debugOutput_ = std::move(output);
    }

    // Takes the lock or signals the running instance. In end mode this
    // process never runs: it ends the running instance (waiting up to
    // kEndWaitMs, then by force) or, with none running, just ends; when an
    // instance may run but cannot be reached it fails. `diagnostics`
    // receives every warning (standard error in the program). When the lock cannot be had at all
    // (no private runtime folder), the program runs without the single-instance guard and says so.
    Outcome Start(bool endMode, const std::function<void(const QString&)>& diagnostics);

    // The server taking the second starts' messages; null unless Start gave
    // Run and the socket could be made.
    InstanceServer* Server() const { return server_.get(); }

    // Stops taking messages (first step of the shutdown).
    void StopListening();
    // Releases the lock (after the window is gone).
    void Release();

    QString LockPath() const;
    QString SocketPath() const;

private:
    // Signals the instance behind `client`, connected to the socket in
    // `folder`.
    Outcome SignalRunning(InstanceClient& client, const QString& folder, bool endMode,
                          const std::function<void(const QString&)>& diagnostics);

    QString folder_;
    QString whyNoFolder_;
    QString home_;
    QStringList otherFolders_;
    std::function<void(const QString&)> debugOutput_;
    std::unique_ptr<InstanceLock> lock_;
    std::unique_ptr<InstanceServer> server_;
};

} // namespace halvorn
