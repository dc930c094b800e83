#pragma once
// The application settings: config.ini (which receiver to look for, the
// current profile, the language, the DPI indicator, the battery scale, three
// web addresses), its installed template config-set.ini, and currentDpi.ini
// (the last DPI stage the mouse reported). Every key that is missing or empty
// when it is read is written back with its default, so after the first start
// config.ini lists every key.

#include <QString>

#include <cstdint>
#include <optional>

namespace halvorn {

// USB IDs looked for when config.ini names none: the pid.codes open vendor ID
// with a product ID that pid.codes sets aside for testing, so the default
// names no real vendor's product. A shipped config-set.ini carries the IDs of
// the actual receiver.
inline constexpr uint16_t DefaultVendorId = 0x1209;
inline constexpr uint16_t DefaultProductId = 0x0001;
inline constexpr const char* DefaultWebAddress = "https://halvorn-mouse.example/";
inline constexpr const char* DefaultHelpAddress = "https://halvorn-mouse.example/help/";

inline constexpr int ProfileCount = 5;

// The files the settings live in. FromFolders() gives those of the
// process-wide folders (Paths.h).
struct SettingsFiles {
    QString config;     // config.ini
    QString templ;      // config-set.ini, never written
    QString currentDpi; // currentDpi.ini

    static SettingsFiles InFolder(const QString& home, const QString& templatePath);
    static SettingsFiles FromFolders();
};

struct BatteryThresholds {
    int lowLevel = 0;
    int fullLevel = 0;
};

// Maps battery voltages (hundredths of a volt) and the share of the voltage
// the receiver measures onto the 0..255 scale of the battery values the mouse
// reports: V × percent × 0.0001 × 255 / 1.8, truncated and clamped to 0..255;
// the full level is raised to the low level when below it. The division by
// 1.8 is a multiplication by a reciprocal a hair below 5/9, so a result that
// is exactly a whole number n > 0 comes out as n − 1 (360 V·10⁻², 50 % gives
// 254); receivers are calibrated against exactly that scale.
BatteryThresholds ComputeBatteryThresholds(int minVol, int maxVol, int detectPercent);

// The record of config.ini, section Setting; defaults as a fresh start has them.
struct AppSettings {
    uint16_t vendorId = DefaultVendorId;   // VID, four hex digits
    uint16_t productId = DefaultProductId; // PID, four hex digits
    int currentProfile = 0;                // CurrentProfile, always 0..4 once loaded
    QString www = DefaultWebAddress;       // WWW
    QString online = DefaultWebAddress;    // Online (kept, unused)
    QString help = DefaultHelpAddress;     // Help
    int language = -1;                     // Language; -1 = follow the user's locale
    int dpiIndicator = 0;                  // DPI Indicator; above 0: LED shows the stage colour
    int batteryMaxVol = 420;               // BatteryMaxVol
    int batteryMinVol = 300;               // BatteryMinVol
    int batteryDetectPercent = 50;         // BatteryDetectPercent
    int batteryValidMin = 0;               // BatteryValidMin
    int batteryValidMax = 249;             // BatteryValidMax
    BatteryThresholds battery = ComputeBatteryThresholds(300, 420, 50);
    int batteryWarnings = 1; // BatteryWarnings; 0 = no low-battery notifications

    bool DpiIndicatorOn() const { return dpiIndicator > 0; }
};

// Text read from a file (a name, a path, a value) as a terminal may show it:
// control characters and the backslash as \xNN, so that a file cannot clear
// the screen, set the title or fake a line of the output. `backslash` off
// leaves it as it is, for text whose backslashes are ours (key names).
enum class Backslash { Escaped, Kept };
QString PrintableText(const QString& text, Backslash backslash = Backslash::Escaped);

// A value in a settings file that is not a valid number. Loading stops at it
// and leaves the file as it is, so the user can correct the text.
struct SettingsError {
    QString file;
    QString key;
    QString text;
    bool hexadecimal = false;

    // One sentence for the user naming the file, the key and the bad text.
    QString Message() const;
};

struct LoadSettingsResult {
    AppSettings settings;               // what was read; defaults from the bad key on
    std::optional<SettingsError> error; // set when a value was not a number

    bool Ok() const { return !error.has_value(); }
};

// The start-up read of config.ini: copies config-set.ini to config.ini when
// config.ini does not exist, reads every key in order with its default
// (writing missing or empty ones back), brings a CurrentProfile outside 0..4
// back to 0 (written back), and computes the battery thresholds. Never ends
// the program: a bad value comes back as `error` for the caller to show. A
// file that cannot be written leaves the values in memory as read.
LoadSettingsResult LoadSettings(const SettingsFiles& files = SettingsFiles::FromFolders());

// The process-wide settings: LoadSettings' last successful result, defaults
// before. Device, profile and window code read them from here.
const AppSettings& Settings();
AppSettings& MutableSettings();

// Loads the settings into the process-wide record. Returns the error, if any.
std::optional<SettingsError>
LoadApplicationSettings(const SettingsFiles& files = SettingsFiles::FromFolders());

// DPI of currentDpi.ini, default -1 (written back when missing or empty). The
// value is returned as stored; callers apply only 0..5. Text that is not a
// number reads as -1 and is left in the file.
int ReadDpiStage(const SettingsFiles& files = SettingsFiles::FromFolders());

// Each writes its value in decimal to the file only (the caller keeps the
// in-memory record); false when the file could not be written.
bool WriteDpiStage(int stage, const SettingsFiles& files = SettingsFiles::FromFolders());
// Writes CurrentProfile and DPI Indicator.
bool WriteCurrentProfile(int profile, int dpiIndicator,
                         const SettingsFiles& files = SettingsFiles::FromFolders());
bool WriteLanguage(int language, const SettingsFiles& files = SettingsFiles::FromFolders());

} // namespace halvorn
