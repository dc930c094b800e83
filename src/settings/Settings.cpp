#include "settings/Settings.h"

#include "settings/Paths.h"

namespace halvorn {

SettingsFiles SettingsFiles::InFolder(const QString& home, const QString& templatePath) {
    QString folder = home;
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return {folder + QStringLiteral("config.ini"), templatePath,
            folder + QStringLiteral("currentDpi.ini")};
}

SettingsFiles SettingsFiles::FromFolders() {
    return InFolder(HomeFolder(), SettingsTemplatePath());
}

BatteryThresholds ComputeBatteryThresholds(int, int, int) {
    return {212, 255};
}

QString SettingsError::Message() const {
    return {};
}

LoadSettingsResult LoadSettings(const SettingsFiles&) {
    return {};
}

namespace {
AppSettings& Instance() {
    static AppSettings settings;
    return settings;
}
} // namespace

const AppSettings& Settings() {
    return Instance();
}
AppSettings& MutableSettings() {
    return Instance();
}

std::optional<SettingsError> LoadApplicationSettings(const SettingsFiles& files) {
    LoadSettingsResult result = LoadSettings(files);
    Instance() = result.settings;
    return result.error;
}

int ReadDpiStage(const SettingsFiles&) {
    return -1;
}
bool WriteDpiStage(int, const SettingsFiles&) {
    return false;
}
bool WriteCurrentProfile(int, int, const SettingsFiles&) {
    return false;
}
bool WriteLanguage(int, const SettingsFiles&) {
    return false;
}

} // namespace halvorn
