/*
 * Reads and writes the game switching keys of config.ini's Setting section through IniFile: one
 * read fills a GameSwitchingRecord, and each write opens the file anew and sets only its own keys.
 */
#include "games/GameSettings.h"

#include "platform/IniFile.h"
#include "settings/Settings.h"

namespace halvorn {

namespace {

const QString kSection = QStringLiteral("Setting");
const QString kEnabled = QStringLiteral("GameSwitching");
const QString kDesktop = QStringLiteral("DesktopProfile");
const QString kSwitched = QStringLiteral("SwitchedProfile");

int ProfileIndex(const IniFile& ini, const QString& key) {
    bool ok = false;
    const int value = ini.ReadString(kSection, key).toInt(&ok);
    // Text that is not a number, or a number outside 0..ProfileCount-1, reads as -1: with five
    // profiles "7" gives -1, and so does a missing key.
    return ok && value >= 0 && value < ProfileCount ? value : -1;
}

} // namespace

GameSwitchingRecord ReadGameSwitching(const QString& configPath) {
    const IniFile ini(configPath);
    GameSwitchingRecord record;
    const QString enabled = ini.ReadString(kSection, kEnabled);
    // Any other text, a missing key included, leaves enabled empty rather than off.
    if (enabled == u"0" || enabled == u"1")
        record.enabled = enabled == u"1";
    record.desktopProfile = ProfileIndex(ini, kDesktop);
    record.switchedProfile = ProfileIndex(ini, kSwitched);
    return record;
}

bool WriteGameSwitchingEnabled(const QString& configPath, bool on) {
    IniFile ini(configPath);
    return ini.WriteString(kSection, kEnabled, on ? QStringLiteral("1") : QStringLiteral("0"));
}

bool WriteGameSwitchingProfiles(const QString& configPath, int desktopProfile,
                                int switchedProfile) {
    IniFile ini(configPath);
    // Both keys are set in memory and written by the one Save below, whose result is returned.
    ini.SetString(kSection, kDesktop, QString::number(desktopProfile));
    ini.SetString(kSection, kSwitched, QString::number(switchedProfile));
    return ini.Save();
}

} // namespace halvorn
