#pragma once
// Game switching: when a program stays in front for half a second, the
// profile the rule picks for it (GameRule.h) is made current and uploaded,
// exactly as a click on its tab and Apply would do. An upload that runs is
// never interrupted: when it ends, only the latest program in front counts.
// Nothing is sent when the mouse already holds that profile, while the main
// window is shown (the user's edits there are never overwritten), or while
// no receiver is attached (its arrival sends nothing; the next change of the
// program in front does).

#include "apply/ProfileApply.h"
#include "device/DeviceLink.h"
#include "profiles/ProfileRecord.h"
#include "profiles/ProfileStore.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

namespace halvorn {

class GameSwitcher : public QObject {
    Q_OBJECT

public:
    // How long the program in front must stay there: alt-tab through windows
    // sends nothing for the ones passed.
    static constexpr int kSettleMs = 500;

    // home: the profile files, reloaded before a switch as showing the window
    // reloads them. configPath: config.ini, where the switch state lives.
    GameSwitcher(ProfileStore& store, DeviceLink& link, ProfileApply& apply, QString home,
                 QString configPath, QObject* parent = nullptr);

    // On or off as config.ini says, or on when any profile has a game.
    bool Enabled() const { return enabled_; }
    // The user's choice; stored in config.ini.
    void SetEnabled(bool on);

    // The profile a program that matches no game returns the mouse to.
    int DesktopProfile() const { return desktop_; }

    // Whether the main window is shown; switching waits while it is.
    std::function<bool()> WindowShown;
    // Whether the program carries out other requests, or has some waiting;
    // a switch waits for them. Unset: never.
    std::function<bool()> SessionBusy;
    // The main window was hidden: a switch that waited for it may run.
    void WindowHidden();

    // From a FrontProgramSource: the process of the window in front.
    void FrontProgramChanged(qint64 pid);

    // The settle timer (tests and benchmarks read it; the program never
    // changes its interval).
    QTimer& SettleTimer() { return settle_; }

Q_SIGNALS:
    // A switch has been decided and its upload starts (profile 0..4).
    void Switching(int profile);

private:
    void TrySwitch();
    bool MouseHolds(int profile) const;
    void OnApplyFinished(const ApplyReport& report);
    void RecordProfiles();

    ProfileStore& store_;
    DeviceLink& link_;
    ProfileApply& apply_;
    QString home_;
    QString configPath_;
    bool enabled_ = false;
    int desktop_ = 0;
    int switched_ = -1;

    QTimer settle_;
    // Retries while the resend cycle is sending, which never takes long.
    QTimer retry_;
    qint64 frontPid_ = 0;
    bool frontKnown_ = false;
    // A program has settled in front and awaits its decision.
    bool owed_ = false;
    bool uploading_ = false;
    bool inSwitch_ = false;
    qint64 lastLoggedPid_ = -1;

    // What the last finished upload left in the mouse: the profile and the
    // record's part the mouse and the desktop hold (buttons to pointer
    // settings). Nothing when an upload failed halfway.
    struct Held {
        int profile = 0;
        ProfileRecord record;
    };
    std::optional<Held> held_;
};

} // namespace halvorn
