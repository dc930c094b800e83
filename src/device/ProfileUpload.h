#pragma once
// Writing a profile into the mouse: the ten buttons of the shown profile,
// then the current profile's settings with the six DPI stages, resent every
// 2000 ms until the mouse confirms them, and a last settings command with the
// real report rate. Saving and the desktop's settings are the apply step's.

#include "device/CommandChannel.h"
#include "device/DeviceEvents.h"
#include "device/ReceiverLink.h"
#include "profiles/ProfileStore.h"
#include "settings/Settings.h"

#include <QTimer>

#include <functional>

namespace halvorn {

class ProfileUpload {
public:
    // settings: read at every upload (the DPI indicator choice can change
    // while the program runs).
    ProfileUpload(CommandChannel& channel, ReceiverLink& link, ProfileStore& store,
                  const DeviceGate& gate, const AppSettings& settings);
    ~ProfileUpload();

    // The buttons of the shown profile, then the settings with the stages
    // (UploadSettings(false)); false at the first failed command. The resend
    // cycle of an earlier upload is stopped first.
    bool Upload();
    // Button n (0..9) of the shown profile; false at the first failed command.
    bool UploadButton(int n);
    // The settings of the current profile: not final, with report rate code 4
    // and followed by the six stages (the current stage last); final, alone
    // with the profile's report rate. Returns the last command's result.
    bool UploadSettings(bool final);
    bool ResendNeeded() const { return resendNeeded_; }
    // The mouse confirmed the settings (a 0x62 report, or a stage report
    // naming the current stage).
    void ClearResendNeeded() {
        resendNeeded_ = false;
        ++confirmations_;
    }
    // Stops the resend cycle (arrival and unplug of the receiver).
    void ResetResend();
    bool ResendRunning() const { return resendBusy_; }

    // Whether a resend tick is due (2000 ms after every complete non-final
    // upload).
    bool ResendScheduled() const { return resendTimer_.isActive(); }
    // Stops the coming tick without ending the cycle; the next upload
    // schedules it again.
    void StopResendTimer() { resendTimer_.stop(); }
    void SetResendInterval(int ms) { resendTimer_.setInterval(ms); }
    // Raised after every UploadSettings with whether it was final and its result.
    std::function<void(bool final, bool ok)> OnSettingsSent;
    // Raised when a resend tick has finished sending, from inside the timer's
    // handler (an upload asked for during the tick can start now).
    std::function<void()> OnResendDone;

private:
    void ResendTick();
    bool Send(const DeviceCommand& command) { return channel_.SendCommand(command); }

    CommandChannel& channel_;
    ReceiverLink& link_;
    ProfileStore& store_;
    const DeviceGate& gate_;
    const AppSettings& settings_;
    QTimer resendTimer_;
    bool resendNeeded_ = false;
    bool resendBusy_ = false; // the resend timer's handler is sending
    // Confirmations seen so far; tells whether one came in while the last
    // stage command waited for its echo.
    unsigned confirmations_ = 0;
};

} // namespace halvorn
