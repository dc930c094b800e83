#include "apply/ProfileApply.h"

#include "platform/PointerSettings.h"
#include "profiles/ProfileFiles.h"

#include <QTimer>

namespace halvorn {

QString UnsavedFileText(const ApplyReport& report) {
    if (report.unsavedFile.isEmpty())
        return {};
    return QStringLiteral("could not save %1").arg(report.unsavedFile);
}

ProfileApply::ProfileApply(DeviceLink& link, ProfileStore& store, AppSettings& settings,
                           QString home, PointerSettings* pointer)
    : link_(link)
    , store_(store)
    , settings_(settings)
    , home_(std::move(home))
    , pointer_(pointer) {
    link_.upload.OnResendDone = [this] {
        if (!applyAfterResend_)
            return;
        applyAfterResend_ = false;
        // From the event loop, once the resend's handler has returned.
        QTimer::singleShot(0, this, [this] { ApplyProfile(); });
    };
}

ApplyResult ProfileApply::ApplyProfile(ApplySave save) {
    if (link_.upload.ResendRunning()) {
        // We run inside the resend's own wait, so it cannot finish before we
        // return: waiting for it here would never end. Apply as soon as it has.
        applyAfterResend_ = true;
        return ApplyResult::Deferred;
    }
    report_ = ApplyReport{};
    // A mouse without a primary click cannot be used to put it right: such a
    // profile (a stored or loaded file can hold one) is neither made current
    // nor sent.
    if (!HasOtherClick(store_.Shown(), -1)) {
        report_.result = ApplyResult::NoClick;
        Q_EMIT Finished(report_);
        return report_.result;
    }
    ProfileStore::BusyScope busy(store_);
    link_.upload.StopResendTimer();
    Q_EMIT Started();

    // The shown profile is current from here on (the upload's settings come
    // from it). Its files and the desktop's pointer settings are written
    // while the mouse takes the first command, in the pause after it, so
    // that the first command does not wait for them; after the upload when
    // it ended before.
    const bool current = SetCurrent(store_, -1, settings_);
    bool written = false;
    const auto write = [&] {
        if (written)
            return;
        written = true;
        QString unsaved;
        if (current && !WriteCurrent(settings_, home_, &unsaved))
            report_.unsavedFile = unsaved;
        ApplyPointerSettings();
        if (save == ApplySave::Profiles && !SaveProfiles(store_, home_, -1, &unsaved) &&
            report_.unsavedFile.isEmpty())
            report_.unsavedFile = unsaved;
    };
    link_.channel.WhileWaiting(write);
    const bool sent = link_.upload.Upload();
    link_.channel.WhileWaiting({});
    write();
    report_.result = sent ? ApplyResult::Sent : ApplyResult::Failed;

    Q_EMIT Finished(report_);
    return report_.result;
}

void ProfileApply::ApplyPointerSettings() {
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

} // namespace halvorn
