#pragma once
// Apply: makes the shown profile the current one (config.ini), sets the
// desktop's pointer settings from it, saves all five profiles and uploads it
// into the mouse; the files are written in the pause after the upload's
// first command. The window and `halvorn-mousectl apply` both run it; they
// decide what to tell the user about its report.

#include "device/DeviceLink.h"
#include "profiles/ProfileStore.h"
#include "settings/Settings.h"

#include <QObject>
#include <QString>

namespace halvorn {

class PointerSettings;

enum class ApplyResult {
    Sent,     // every button, the settings and the stages were acknowledged
    Failed,   // a command failed; the channel's LastCommand is the one
    Deferred, // asked for while a resend was sending; runs right after it
    NoClick,  // no button of the shown profile holds Click: nothing was done
};

struct ApplyReport {
    ApplyResult result = ApplyResult::Sent;
    // The first of our files that could not be written (config.ini or a
    // profile file); empty when all were. The upload goes on regardless.
    QString unsavedFile;
};

// What the user is told about the file an Apply could not save ("could not
// save FILE"), on every path that applies; empty when everything was saved.
QString UnsavedFileText(const ApplyReport& report);

// Whether Apply saves the five profile files. A game switch uploads a
// profile it has just read from its file: there is nothing to save.
enum class ApplySave { Profiles, Nothing };

class ProfileApply : public QObject {
    Q_OBJECT

public:
    // settings: the program's settings record; Apply stores the new current
    // profile in it. pointer: the desktop's pointer settings, or none.
    ProfileApply(DeviceLink& link, ProfileStore& store, AppSettings& settings, QString home,
                 PointerSettings* pointer = nullptr);

    ApplyResult ApplyProfile(ApplySave save = ApplySave::Profiles);
    void SetPointerSettings(PointerSettings* pointer) { pointer_ = pointer; }
    // The report of the last Apply that ran (also one that was refused).
    const ApplyReport& LastReport() const { return report_; }

    // The shown profile's pointer settings, each only in range and only when
    // it differs from the desktop's value.
    void ApplyPointerSettings();

Q_SIGNALS:
    // An Apply begins: nothing is written yet. Not raised for a refused one.
    void Started();
    // An Apply has ended (also a refused one, and one that ran deferred).
    void Finished(const halvorn::ApplyReport& report);

private:
    DeviceLink& link_;
    ProfileStore& store_;
    AppSettings& settings_;
    QString home_;
    PointerSettings* pointer_;
    ApplyReport report_;
    bool applyAfterResend_ = false;
};

} // namespace halvorn
