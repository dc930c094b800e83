#pragma once
// The system's pointer settings that a profile carries: pointer acceleration
// ("Enhance pointer precision") with its two thresholds, the pointer speed,
// the double-click time and the wheel's scroll lines. Values use the scales
// the profiles store (speed 1..20 with 10 the neutral middle, times in
// milliseconds); each backend converts to what its desktop keeps.

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace halvorn {

struct PointerAcceleration {
    int threshold1 = 6;
    int threshold2 = 10;
    // 0 = off; 1 or 2 = on (the level of acceleration).
    int acceleration = 1;

    bool operator==(const PointerAcceleration&) const = default;
};

enum class PointerSetting { Acceleration, Speed, DoubleClickTime, WheelLines };

class PointerSettings {
public:
    virtual ~PointerSettings() = default;

    // Which store holds the setting, for messages ("GNOME ...", "file ...");
    // empty when this store does not keep that setting.
    virtual QString Where(PointerSetting setting) const = 0;

    // The current values; nullopt when the store cannot tell.
    virtual std::optional<PointerAcceleration> Acceleration() const = 0;
    virtual std::optional<int> Speed() const = 0;
    virtual std::optional<int> DoubleClickTime() const = 0;
    virtual std::optional<int> WheelLines() const = 0;

    // Changes a value and makes it last beyond this session; false when the
    // store refused it.
    virtual bool SetAcceleration(const PointerAcceleration& value) = 0;
    virtual bool SetSpeed(int speed) = 0;
    virtual bool SetDoubleClickTime(int milliseconds) = 0;
    virtual bool SetWheelLines(int lines) = 0;

    // True when the setting reaches the desktop (the pointer on screen
    // changes); false when it is only kept in a file of ours.
    virtual bool ReachesDesktop(PointerSetting) const { return false; }
    // The desktop's name for the window's line ("KDE Plasma", "sway"); empty
    // for a store that reaches no desktop.
    virtual QString DesktopName() const { return {}; }
    // Why the last Commit was refused, in a few words; empty when it was not.
    virtual QString Error() const { return {}; }
    // The settings an administrator locked on this desktop, which it keeps
    // at the administrator's values whatever a profile says, in a few words
    // for the window's line; empty when none is.
    virtual QString AdministratorLocks() const { return {}; }

    // A set of changes: Begin takes a fresh look at the desktop (a device that
    // came or went since the last time) and, in stores that write all at once,
    // holds what the setters give until Commit writes it. Commit is all or
    // nothing where the desktop allows it; false when it was refused.
    virtual void Begin() {}
    virtual bool Commit() { return true; }
};

// The accepted ranges; a profile value outside them is not applied.
inline constexpr int kPointerSpeedMin = 1;
inline constexpr int kPointerSpeedMax = 20;
inline constexpr int kDoubleClickTimeMin = 200;
inline constexpr int kDoubleClickTimeMax = 900;
inline constexpr int kWheelLinesMin = 1;
inline constexpr int kWheelLinesMax = 10;

// What a profile asks for.
struct PointerProfile {
    uint8_t precision = 0; // 0 = acceleration off, otherwise on
    int speed = 10;
    int doubleClickTime = 550;
    int wheelLines = 3;
};

// Which settings ApplyPointerProfile changed.
struct PointerChanges {
    bool acceleration = false;
    bool speed = false;
    bool doubleClickTime = false;
    bool wheelLines = false;

    bool operator==(const PointerChanges&) const = default;
};

// Writes a profile's pointer settings as one set of changes (Begin ..
// Commit): acceleration when its on/off state differs from the profile's
// precision (the thresholds are kept), the others only when in range and
// different from the current value. A value the store cannot read is written.
// Nothing counts as changed when the commit was refused.
PointerChanges ApplyPointerProfile(PointerSettings& settings, const PointerProfile& profile);

// A store in a small key=value file, written atomically; for the settings a
// desktop does not offer, and for tests. Missing or unreadable values read as
// the usual desktop defaults.
std::unique_ptr<PointerSettings> CreateFilePointerSettings(const QString& path);

} // namespace halvorn
