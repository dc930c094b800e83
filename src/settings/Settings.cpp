#include "settings/Settings.h"

#include "platform/AtomicFileWrite.h"
#include "platform/IniFile.h"
#include "settings/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <limits>
#include <variant>

namespace halvorn {

namespace {

const QString kSection = QStringLiteral("Setting");

// A whole number from settings text: decimal with an optional sign, or (for
// the USB IDs) one to four hexadecimal digits without prefix. Anything else,
// including a value out of range, is rejected rather than cut short.
std::optional<int> ParseInteger(const QString& text, bool hexadecimal) {
    if (text.isEmpty())
        return std::nullopt;
    if (hexadecimal) {
        if (text.size() > 4)
            return std::nullopt;
        int value = 0;
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            int digit = -1;
            if (u >= u'0' && u <= u'9')
                digit = u - u'0';
            else if (u >= u'a' && u <= u'f')
                digit = u - u'a' + 10;
            else if (u >= u'A' && u <= u'F')
                digit = u - u'A' + 10;
            if (digit < 0)
                return std::nullopt;
            value = value * 16 + digit;
        }
        return value;
    }
    qsizetype at = 0;
    bool negative = false;
    if (text[0] == QLatin1Char('+') || text[0] == QLatin1Char('-')) {
        negative = text[0] == QLatin1Char('-');
        at = 1;
    }
    if (at == text.size())
        return std::nullopt;
    long long value = 0;
    for (; at < text.size(); ++at) {
        const QChar c = text[at];
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
        if (value > static_cast<long long>(std::numeric_limits<int>::max()) + 1)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min())
        return std::nullopt;
    return static_cast<int>(value);
}

QString FormatInteger(int value, bool hexadecimal) {
    if (hexadecimal)
        return QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0')).toUpper();
    return QString::number(value);
}

// An ini file whose completions (defaults of missing keys) are gathered and
// written once, so a first start writes config.ini once rather than per key.
struct SettingsFile {
    explicit SettingsFile(const QString& path)
        : ini(path) {}
    void Complete(const QString& key, const QString& value) {
        ini.SetString(kSection, key, value);
        changed = true;
    }
    bool SaveChanges() const { return !changed || ini.Save(); }

    IniFile ini;
    bool changed = false;
};

// Reads an integer key; a missing or empty key takes the default, which is
// written back. A value that is not a number is reported and left in the file.
std::variant<int, SettingsError> ReadInteger(SettingsFile& file, const QString& key, int fallback,
                                             bool hexadecimal = false) {
    const QString text = file.ini.ReadString(kSection, key);
    if (text.isEmpty()) {
        file.Complete(key, FormatInteger(fallback, hexadecimal));
        return fallback;
    }
    if (const std::optional<int> value = ParseInteger(text, hexadecimal))
        return *value;
    return SettingsError{file.ini.Path(), key, text, hexadecimal};
}

QString ReadText(SettingsFile& file, const QString& key, const QString& fallback) {
    const QString text = file.ini.ReadString(kSection, key);
    if (!text.isEmpty())
        return text;
    if (!fallback.isEmpty())
        file.Complete(key, fallback);
    return fallback;
}

// config.ini starts as a copy of the installed template. The copy is written
// like every file of ours (never a half file), and as a fresh file of the
// user: a read-only template must not give a read-only config.ini.
void CopyTemplate(const SettingsFiles& files) {
    if (QFileInfo::exists(files.config) || files.templ.isEmpty())
        return;
    QFile source(files.templ);
    // A template too large to be a settings file is not one; start without it.
    constexpr qint64 kMaxTemplateSize = 1 << 20;
    if (!QFileInfo(files.templ).isFile() || !source.open(QIODevice::ReadOnly) ||
        source.size() > kMaxTemplateSize)
        return;
    const QByteArray data = source.readAll();
    WriteFileAtomically(files.config, data, nullptr);
}

AppSettings& Instance() {
    static AppSettings settings;
    return settings;
}

} // namespace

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

BatteryThresholds ComputeBatteryThresholds(int minVol, int maxVol, int detectPercent) {
    // The reciprocal of the double nearest 1.8, formed in extended precision:
    // it lies just below 5/9, which is what makes whole results come out one
    // lower. The products are formed left to right in the same precision.
    const long double k = 1.0L / static_cast<long double>(1.8);
    const auto level = [k, detectPercent](int volts) {
        const long double value =
            static_cast<long double>(volts) * detectPercent * 0.0001L * 255 * k;
        // Clamp before converting: a value outside int must not reach the cast.
        if (!(value > 0))
            return 0;
        if (value >= 255)
            return 255;
        return static_cast<int>(value);
    };
    BatteryThresholds thresholds;
    thresholds.lowLevel = level(minVol);
    thresholds.fullLevel = std::max(level(maxVol), thresholds.lowLevel);
    return thresholds;
}

QString PrintableText(const QString& text, Backslash backslash) {
    QString out;
    for (const QChar c : text) {
        // C1 controls too: some terminals take U+009B as the start of a
        // control sequence.
        if (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F) ||
            (c == u'\\' && backslash == Backslash::Escaped))
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

QString SettingsError::Message() const {
    const QString kind = hexadecimal ? QStringLiteral("a hexadecimal number of up to four digits")
                                     : QStringLiteral("a whole number");
    return QStringLiteral("The settings file %1 gives the key \"%2\" the value \"%3\", which is "
                          "not %4. Correct or remove that line and start the program again.")
        .arg(QDir::toNativeSeparators(file), PrintableText(key), PrintableText(text), kind);
}

LoadSettingsResult LoadSettings(const SettingsFiles& files) {
    CopyTemplate(files);
    SettingsFile ini(files.config);
    LoadSettingsResult result;
    AppSettings& s = result.settings;

    // Read in file order; the first bad value stops the reading so that the
    // keys after it are neither read nor written.
    const auto readInt = [&](const char* key, int& target, bool hexadecimal = false) {
        if (result.error)
            return;
        auto value = ReadInteger(ini, QString::fromLatin1(key), target, hexadecimal);
        if (std::holds_alternative<SettingsError>(value))
            result.error = std::get<SettingsError>(value);
        else
            target = std::get<int>(value);
    };
    const auto readText = [&](const char* key, QString& target) {
        if (!result.error)
            target = ReadText(ini, QString::fromLatin1(key), target);
    };

    int vendorId = s.vendorId;
    int productId = s.productId;
    readInt("VID", vendorId, true);
    readInt("PID", productId, true);
    s.vendorId = static_cast<uint16_t>(vendorId);
    s.productId = static_cast<uint16_t>(productId);
    readInt("CurrentProfile", s.currentProfile);
    if (!result.error && (s.currentProfile < 0 || s.currentProfile >= ProfileCount)) {
        // Every use of the current profile indexes the five profiles.
        s.currentProfile = 0;
        ini.Complete(QStringLiteral("CurrentProfile"), QStringLiteral("0"));
    }
    readText("WWW", s.www);
    readText("Online", s.online);
    readText("Help", s.help);
    readInt("Language", s.language);
    readInt("DPI Indicator", s.dpiIndicator);
    readInt("BatteryMaxVol", s.batteryMaxVol);
    readInt("BatteryMinVol", s.batteryMinVol);
    readInt("BatteryDetectPercent", s.batteryDetectPercent);
    readInt("BatteryValidMin", s.batteryValidMin);
    readInt("BatteryValidMax", s.batteryValidMax);
    s.battery = ComputeBatteryThresholds(s.batteryMinVol, s.batteryMaxVol, s.batteryDetectPercent);
    readInt("BatteryWarnings", s.batteryWarnings);
    // Keys read before a bad one are completed all the same; the bad text
    // itself is never changed.
    ini.SaveChanges();
    return result;
}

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

int ReadDpiStage(const SettingsFiles& files) {
    SettingsFile ini(files.currentDpi);
    const auto value = ReadInteger(ini, QStringLiteral("DPI"), -1);
    ini.SaveChanges();
    return std::holds_alternative<int>(value) ? std::get<int>(value) : -1;
}

bool WriteDpiStage(int stage, const SettingsFiles& files) {
    IniFile ini(files.currentDpi);
    return ini.WriteString(kSection, QStringLiteral("DPI"), QString::number(stage));
}

bool WriteCurrentProfile(int profile, int dpiIndicator, const SettingsFiles& files) {
    if (profile < 0 || profile >= ProfileCount)
        return false;
    // Both keys in one write: Apply either records both or neither.
    IniFile ini(files.config);
    ini.SetString(kSection, QStringLiteral("CurrentProfile"), QString::number(profile));
    ini.SetString(kSection, QStringLiteral("DPI Indicator"), QString::number(dpiIndicator));
    return ini.Save();
}

bool WriteLanguage(int language, const SettingsFiles& files) {
    IniFile ini(files.config);
    return ini.WriteString(kSection, QStringLiteral("Language"), QString::number(language));
}

} // namespace halvorn
