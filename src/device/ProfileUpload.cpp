#include "device/ProfileUpload.h"

#include "device/UploadCommands.h"

namespace halvorn {

namespace {
// The settings command of a non-final upload carries this report rate code;
// the real one follows once the mouse has confirmed.
constexpr uint8_t kUploadReportRate = 4;
} // namespace

ProfileUpload::ProfileUpload(CommandChannel& channel, ReceiverLink& link, ProfileStore& store,
                             const DeviceGate& gate, const AppSettings& settings)
    : channel_(channel)
    , link_(link)
    , store_(store)
    , gate_(gate)
    , settings_(settings) {
    resendTimer_.setSingleShot(true);
    resendTimer_.setInterval(2000);
    // The resend tick is part of every apply's duration: it must not stretch.
    resendTimer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&resendTimer_, &QTimer::timeout, [this] { ResendTick(); });
}

ProfileUpload::~ProfileUpload() = default;

void ProfileUpload::ResetResend() {
    resendNeeded_ = false;
    resendTimer_.stop();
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
    resendTimer_.stop();
    // Settings and stages both come from the current profile, the one last
    // applied, so that a resend after the user switched the shown profile
    // still writes what was applied.
    const ProfileRecord& current = store_.Current();
    const LightingBytes lighting = LightingFor(current.WakeMode(), current.LightMode(),
                                               current.BreathSpeed(), current.Brightness());
    bool ok = Send(SettingsCommand(final ? current.ReportRate() : kUploadReportRate, lighting));
    if (!final && ok) {
        const bool ownColours = settings_.DpiIndicatorOn();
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
            resendTimer_.start();
    }
    // Set last: a confirmation that came in while the stages were being sent
    // is not trusted, the cycle goes on until the mouse confirms again.
    resendNeeded_ = !final;
    if (OnSettingsSent)
        OnSettingsSent(final, ok);
    return ok;
}

bool ProfileUpload::Upload() {
    resendTimer_.stop();
    bool ok = true;
    for (int n = 0; n < ButtonCount && ok; ++n)
        ok = UploadButton(n);
    if (ok)
        ok = UploadSettings(false);
    return ok;
}

void ProfileUpload::ResendTick() {
    resendTimer_.stop();
    resendBusy_ = true;
    if (!gate_.Terminating())
        UploadSettings(!resendNeeded_);
    resendBusy_ = false;
    WakeWaits();
    if (OnResendDone)
        OnResendDone();
}

} // namespace halvorn
