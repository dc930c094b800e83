#include "games/GameSwitcher.h"

#include "games/GameRule.h"
#include "games/GameSettings.h"
#include "profiles/ProfileFiles.h"

#include <QLoggingCategory>

#include <algorithm>

namespace halvorn {

Q_LOGGING_CATEGORY(lcGames, "halvorn.games", QtInfoMsg)

namespace {

// The part of a record that an upload puts into the mouse and the desktop:
// the buttons, the settings, the stages and the pointer settings. Name and
// game are ours alone, and the active stage is the mouse's own to move.
bool SameUploadedPart(ProfileRecord a, ProfileRecord b) {
    for (ProfileRecord* record : {&a, &b}) {
        record->SetName(QString());
        record->SetGamePath(QString());
    }
    return SameProfile(a, b, StageCounts::No);
}

} // namespace

GameSwitcher::GameSwitcher(ProfileStore& store, DeviceLink& link, ProfileApply& apply, QString home,
                           QString configPath, QObject* parent)
    : QObject(parent)
    , store_(store)
    , link_(link)
    , apply_(apply)
    , home_(std::move(home))
    , configPath_(std::move(configPath)) {
    const GameSwitchingRecord record = ReadGameSwitching(configPath_);
    enabled_ = record.enabled.value_or(AnyProfileHasGame(store_));
    // A current profile that switching did not make is one chosen by hand.
    const int current = store_.CurrentProfile();
    desktop_ = record.switchedProfile == current && record.desktopProfile >= 0
                   ? record.desktopProfile
                   : current;
    switched_ = record.switchedProfile == current ? current : -1;
    // The mouse holds what was applied last, as config.ini names it.
    held_ = Held{current, store_.Current()};

    settle_.setSingleShot(true);
    settle_.setInterval(kSettleMs);
    settle_.setTimerType(Qt::PreciseTimer);
    connect(&settle_, &QTimer::timeout, this, [this] {
        owed_ = true;
        TrySwitch();
    });
    retry_.setSingleShot(true);
    retry_.setInterval(20);
    connect(&retry_, &QTimer::timeout, this, [this] { TrySwitch(); });

    connect(&apply_, &ProfileApply::Started, this, [this] { uploading_ = true; });
    connect(&apply_, &ProfileApply::Finished, this,
            [this](const ApplyReport& report) { OnApplyFinished(report); });
}

void GameSwitcher::SetEnabled(bool on) {
    if (!WriteGameSwitchingEnabled(configPath_, on))
        qCWarning(lcGames) << "cannot write" << configPath_;
    enabled_ = on;
    if (!on) {
        settle_.stop();
        retry_.stop();
        owed_ = false;
    } else if (frontKnown_) {
        settle_.start();
    }
}

void GameSwitcher::WindowHidden() {
    // The window's own focus goes with it: let the focus settle first.
    if (owed_ && enabled_)
        settle_.start();
}

void GameSwitcher::FrontProgramChanged(qint64 pid) {
    frontPid_ = pid;
    frontKnown_ = true;
    if (enabled_)
        settle_.start(); // restarted: only a program that stays counts
}

bool GameSwitcher::MouseHolds(int profile) const {
    return held_ && held_->profile == profile && store_.CurrentProfile() == profile &&
           SameUploadedPart(held_->record, store_.Profile(profile));
}

void GameSwitcher::TrySwitch() {
    if (!owed_ || !enabled_ || link_.gate.Terminating())
        return;
    // An upload is running (ours, the window's or the command line's): its
    // end brings us back with the latest program in front.
    if (inSwitch_ || uploading_)
        return;
    if (link_.upload.ResendRunning() || (SessionBusy && SessionBusy())) {
        retry_.start();
        return;
    }
    if (WindowShown && WindowShown())
        return; // WindowHidden() brings us back
    owed_ = false;
    if (!link_.ReceiverReady())
        return; // arrival sends nothing; the next change of the front program does

    QString why;
    const std::optional<FrontProgram> program = ReadFrontProgram(frontPid_, &why);
    if (!program) {
        if (frontPid_ != lastLoggedPid_)
            qCInfo(lcGames).noquote() << "no switch:" << why;
        lastLoggedPid_ = frontPid_;
        return;
    }
    // What the files hold, as showing the window would load it: edits the
    // user left with Cancel are not saved by the upload below.
    LoadProfiles(store_, home_, -1);
    const int target = MatchingProfile(store_, *program).value_or(desktop_);
    if (MouseHolds(target))
        return;
    if (!HasOtherClick(store_.Profile(target), -1)) {
        // Apply refuses such a profile with a warning for the window; a
        // switch in the background only notes it.
        qCInfo(lcGames).noquote()
            << QStringLiteral("no switch to profile %1: no button has Click").arg(target + 1);
        return;
    }
    qCDebug(lcGames).noquote() << QStringLiteral("switching to profile %1 for %2")
                                      .arg(target + 1)
                                      .arg(program->executable);
    inSwitch_ = true;
    Q_EMIT Switching(target);
    SetShownProfile(store_, target);
    // The profiles come straight from their files (above): nothing to save.
    apply_.ApplyProfile(ApplySave::Nothing);
    inSwitch_ = false;
    // A switch in the background has no one to tell but the log.
    if (const QString unsaved = UnsavedFileText(apply_.LastReport()); !unsaved.isEmpty())
        qCWarning(lcGames).noquote() << unsaved;
}

void GameSwitcher::OnApplyFinished(const ApplyReport& report) {
    uploading_ = false;
    if (report.result == ApplyResult::Sent)
        held_ = Held{store_.CurrentProfile(), store_.Current()};
    else if (report.result == ApplyResult::Failed)
        held_.reset();
    if (report.result == ApplyResult::Sent || report.result == ApplyResult::Failed) {
        const int current = store_.CurrentProfile();
        const int desktop = inSwitch_ ? desktop_ : current;
        const int switched = inSwitch_ ? current : -1;
        if (desktop != desktop_ || switched != switched_) {
            desktop_ = desktop;
            switched_ = switched;
            RecordProfiles();
        }
    }
    if (owed_)
        QTimer::singleShot(0, this, [this] { TrySwitch(); });
}

void GameSwitcher::RecordProfiles() {
    if (!WriteGameSwitchingProfiles(configPath_, desktop_, switched_))
        qCWarning(lcGames) << "cannot write" << configPath_;
}

} // namespace halvorn
