#pragma once
// What game switching keeps in config.ini (section Setting): whether it is
// on, and which profile the user chose last by hand, so that a restart while
// a game's profile is current still knows where to return.

#include <QString>

#include <optional>

namespace halvorn {

struct GameSwitchingRecord {
    // GameSwitching: 1 on, 0 off; nothing when the user never chose, and
    // then switching is on as soon as a profile has a game.
    std::optional<bool> enabled;
    // DesktopProfile 0..4: the profile chosen last by hand; -1 unknown.
    int desktopProfile = -1;
    // SwitchedProfile 0..4: the profile switching made current last; -1
    // when the current profile was chosen by hand. When CurrentProfile
    // differs from it, someone chose by hand without us (the command line
    // while the program was not running).
    int switchedProfile = -1;
};

GameSwitchingRecord ReadGameSwitching(const QString& configPath);
// Each writes its keys in one write; false when the file cannot be written.
bool WriteGameSwitchingEnabled(const QString& configPath, bool on);
bool WriteGameSwitchingProfiles(const QString& configPath, int desktopProfile, int switchedProfile);

} // namespace halvorn
