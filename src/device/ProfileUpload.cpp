#include "device/ProfileUpload.h"

#include "device/UploadCommands.h"
#include "platform/PointerSettings.h"
#include "profiles/ProfileFiles.h"
#include "settings/Settings.h"

namespace halvorn {

namespace {
// The settings command of a non-final upload carries this report rate code;
// the real one follows once the mouse has confirmed.
constexpr uint8_t kUploadReportRate = 4;
} // namespace

ProfileUpload::ProfileUpload(CommandChannel& channel, ReceiverLink& link, ProfileStore& store,
                             DeviceHooks& hooks, QString home)
    : channel_(channel)
    , link_(link)
    , store_(store)
    , hooks_(hooks)
    , home_(std::move(home)) {
    TimerDeviceResend.setSingleShot(true);
    TimerDeviceResend.setInterval(2000);
    // The resend tick is part of every apply's duration: it must not stretch.
    TimerDeviceResend.setTimerType(Qt::PreciseTimer);
    QObject::connect(&TimerDeviceResend, &QTimer::timeout, [this] { TimerDeviceResendTimer(); });
}

ProfileUpload::~ProfileUpload() = default;

void ProfileUpload::ResetResend() {
    resendNeeded_ = false;
    TimerDeviceResend.stop();
}

bool ProfileUpload::UploadButton(int n) {
    const FunctionRecord record = store_.Shown().Button(n).function;
    for (const DeviceCommand& c : ButtonCommands(record, n)) {
        if (!Send(c))
            return false;
    }
    return true;
}

bool ProfileUpload::UploadSettings(bool final) {
    TimerDeviceResend.stop();
    // Settings and stages both come from the current profile, the one last
    // applied, so that a resend after the user switched the shown profile
    // still writes what was applied.
    const ProfileRecord& current = store_.Current();
    const LightingBytes lighting = LightingFor(current.WakeMode(), current.LightMode(),
                                               current.BreathSpeed(), current.Brightness());
    bool ok = Send(SettingsCommand(final ? current.ReportRate() : kUploadReportRate, lighting));
    if (!final && ok) {
        const bool ownColours = Settings().DpiIndicatorOn();
        for (int s : StageOrder(current.CurrentStage())) {
            // The profile may have changed during the previous command's wait.
            const ProfileRecord& profile = store_.Current();
            const DpiStage stage = profile.Stage(s);
            const ColourLevels colour = ownColours ? stage.Colour() : profile.ProfileColour();
            ok = Send(StageCommand(s, colour.red, colour.green, colour.blue, stage.DpiIndex()));
            if (!ok)
                break;
        }
        if (ok)
            TimerDeviceResend.start();
    }
    // Set last: a confirmation that came in while the stages were being sent
    // is not trusted, the cycle goes on until the mouse confirms again.
    resendNeeded_ = !final;
    if (OnSettingsSent)
        OnSettingsSent(final, ok);
    return ok;
}

ApplyResult ProfileUpload::ApplyProfile() {
    if (resendBusy_) {
        // We run inside the resend's own wait, so it cannot finish before we
        // return: waiting for it here would never end. Apply as soon as it has.
        applyAfterResend_ = true;
        return ApplyResult::Deferred;
    }
    ProfileStore::BusyScope busy(store_);
    TimerDeviceResend.stop();
    if (hooks_.LockUserInterface)
        hooks_.LockUserInterface(true);

    MakeCurrent(store_, -1, home_);
    ApplyPointerSettings();
    SaveProfiles(store_, home_, -1);
    bool ok = true;
    for (int n = 0; n < ButtonCount && ok; ++n)
        ok = UploadButton(n);
    if (ok)
        ok = UploadSettings(false);

    if (hooks_.LockUserInterface)
        hooks_.LockUserInterface(false);
    return ok ? ApplyResult::Sent : ApplyResult::Failed;
}

void ProfileUpload::ApplyPointerSettings() {
    if (!pointer_)
        return;
    const ProfileRecord& shown = store_.Shown();
    PointerProfile wanted;
    wanted.precision = shown.PointerPrecision();
    wanted.speed = shown.PointerSpeed();
    wanted.doubleClickTime = shown.DoubleClickTime();
    wanted.wheelLines = shown.WheelLines();
    // Range and difference rules live with the settings store.
    ApplyPointerProfile(*pointer_, wanted);
}

void ProfileUpload::TimerDeviceResendTimer() {
    TimerDeviceResend.stop();
    resendBusy_ = true;
    if (!hooks_.Terminating())
        UploadSettings(!resendNeeded_);
    resendBusy_ = false;
    WakeWaits();
    if (applyAfterResend_) {
        applyAfterResend_ = false;
        // From the event loop, once this handler has returned.
        QTimer::singleShot(0, &context_, [this] { ApplyProfile(); });
    }
}

} // namespace halvorn
