#pragma once
// Writing the shown profile into the mouse (Apply): the ten buttons, then the
// settings with the six DPI stages, resent every 2000 ms until the mouse
// confirms them, and a last settings command with the real report rate.

#include "device/CommandChannel.h"
#include "device/DeviceHooks.h"
#include "device/ReceiverLink.h"
#include "profiles/ProfileStore.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

namespace halvorn {

class PointerSettings;

enum class ApplyResult {
    Sent,     // every button, the settings and the stages were acknowledged
    Failed,   // a command failed; the channel's LastCommand is the one
    Deferred, // asked for while a resend was sending; runs right after it
};

class ProfileUpload {
public:
    ProfileUpload(CommandChannel& channel, ReceiverLink& link, ProfileStore& store,
                  DeviceHooks& hooks, QString home);
    ~ProfileUpload();

    // The Apply sequence: makes the shown profile current (config.ini),
    // applies its pointer settings, saves all five profiles, then uploads
    // the buttons and the settings with the stages.
    ApplyResult ApplyProfile();
    // Button n (0..9) of the shown profile; false at the first failed command.
    bool UploadButton(int n);
    // The settings of the current profile: not final, with report rate code 4
    // and followed by the six stages (the current stage last); final, alone
    // with the profile's report rate. Returns the last command's result.
    bool UploadSettings(bool final);
    // The shown profile's pointer settings, each only in range and only when
    // it differs from the desktop's value.
    void ApplyPointerSettings();

    bool ResendNeeded() const { return resendNeeded_; }
    // The mouse confirmed the settings (or arrival/unplug reset the cycle).
    void ClearResendNeeded() { resendNeeded_ = false; }
    // Stops the resend cycle (arrival and unplug of the receiver).
    void ResetResend();
    bool ResendRunning() const { return resendBusy_; }

    void SetPointerSettings(PointerSettings* pointer) { pointer_ = pointer; }

    // 2000 ms; single-shot, restarted after every complete non-final upload.
    QTimer TimerDeviceResend;
    // Raised after every UploadSettings with whether it was final and its result.
    std::function<void(bool final, bool ok)> OnSettingsSent;

private:
    void TimerDeviceResendTimer();
    bool Send(const DeviceCommand& command) { return channel_.SendCommand(command); }

    CommandChannel& channel_;
    ReceiverLink& link_;
    ProfileStore& store_;
    DeviceHooks& hooks_;
    QString home_;
    PointerSettings* pointer_ = nullptr;
    bool resendNeeded_ = false;
    bool resendBusy_ = false; // the resend timer's handler is sending
    bool applyAfterResend_ = false;
    QObject context_; // owns the deferred apply's timer
};

} // namespace halvorn
