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
    bool confirmedAfterLastStage = false;
    if (!final && ok) {
        const bool ownColours = settings_.DpiIndicatorOn();
        const std::vector<UploadStep> steps = SettingsSteps(current.CurrentStage());
        for (size_t i = 0; i < steps.size(); ++i) {
            if (steps[i].part != UploadStep::Part::Stage)
                continue; // the settings went out above
            const int s = steps[i].index;
            // The profile may have changed during the previous command's wait.
            const ProfileRecord& profile = store_.Current();
            const DpiStage stage = profile.Stage(s);
            const ColourLevels colour = ownColours ? stage.Colour() : profile.ProfileColour();
            const unsigned confirmationsBefore = confirmations_;
            ok = Send(StageCommand(s, colour.red, colour.green, colour.blue, stage.DpiIndex()));
            if (!ok)
                break;
            // The mouse confirms once it holds every stage, and a quick one
            // does so before (or with) the echo of the last stage command.
            confirmedAfterLastStage =
                i + 1 == steps.size() && confirmations_ != confirmationsBefore;
        }
        if (ok)
            resendTimer_.start();
    }
    // A confirmation that came in while the settings and the earlier stages
    // were being sent is not trusted: the mouse did not hold them all yet, so
    // the cycle goes on until it confirms again. One that came after the last
    // stage command was written ends the cycle at the next tick.
    resendNeeded_ = !final && !confirmedAfterLastStage;
    if (OnSettingsSent)
        OnSettingsSent(final, ok);
    return ok;
}

bool ProfileUpload::Upload() {
    resendTimer_.stop();
    // The buttons' steps, then the settings' (UploadSettings sends those,
    // as every resend does).
    for (const UploadStep& step : UploadSteps(store_.Shown())) {
        if (step.part != UploadStep::Part::Button)
            break;
        if (!Send(step.command))
            return false;
    }
    return UploadSettings(false);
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
