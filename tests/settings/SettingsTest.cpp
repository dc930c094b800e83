/*
 * Checks LoadSettings and the single-key writers against a config file, a template and a DPI stage
 * file, all in a temporary folder. As these tests expect it, LoadSettings copies the template on
 * first start, adds every missing key with its default, resets an out-of-range CurrentProfile, and
 * stops at the first unparsable number with an error naming the file, key and text.
 * SettingsFiles::InFolder supplies the file paths. Value reads one key back through IniFile, so
 * the checks see the stored text rather than the parsed struct. ComputeBatteryThresholds is tested
 * on its own, including the rule that whole results come out one lower.
 */
#include "settings/Settings.h"
#include "platform/IniFile.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace halvorn {
namespace {

class SettingsTest : public ::testing::Test {
protected:
    // A failed ASSERT here returns only from this helper; the calling test keeps running.
    void Put(const QString& path, const QByteArray& content) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }
    static QByteArray Contents(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    QString Value(const char* key) const {
        return IniFile(files_.config)
            .ReadString(QStringLiteral("Setting"), QString::fromLatin1(key),
                        QStringLiteral("<none>"));
    }

    QTemporaryDir dir_;
    // files_ is built from dir_, so dir_ must stay declared first.
    SettingsFiles files_ =
        SettingsFiles::InFolder(dir_.path(), dir_.filePath(QStringLiteral("config-set.ini")));
};

// These are the keys LoadSettings must write on completion, in the order a new file lists them
// (see FirstStartWritesEveryDefault).
const char* const kAllKeys[] = {"VID",
                                "PID",
                                "CurrentProfile",
                                "WWW",
                                "Online",
                                "Help",
                                "Language",
                                "DPI Indicator",
                                "BatteryMaxVol",
                                "BatteryMinVol",
                                "BatteryDetectPercent",
                                "BatteryValidMin",
                                "BatteryValidMax",
                                "BatteryWarnings"};

TEST_F(SettingsTest, FirstStartWritesEveryDefault) {
    const LoadSettingsResult result = LoadSettings(files_);
    ASSERT_TRUE(result.Ok());
    const AppSettings& s = result.settings;
    EXPECT_EQ(s.vendorId, DefaultVendorId);
    EXPECT_EQ(s.productId, DefaultProductId);
    EXPECT_EQ(s.currentProfile, 0);
    EXPECT_EQ(s.language, -1);
    // These levels come from the default BatteryMinVol 300, BatteryMaxVol 420 and percent 50. 17 ×
    // 300 × 50 / 1200 = 212.5, truncated to 212. 17 × 420 × 50 / 1200 = 297.5, clamped to 255.
    EXPECT_EQ(s.battery.lowLevel, 212);
    EXPECT_EQ(s.battery.fullLevel, 255);
    EXPECT_EQ(Contents(files_.config),
              "[Setting]\nVID=1209\nPID=0001\nCurrentProfile=0\n"
              "WWW=https://halvorn-mouse.example/\nOnline=https://halvorn-mouse.example/\n"
              "Help=https://halvorn-mouse.example/help/\nLanguage=-1\nDPI Indicator=0\n"
              "BatteryMaxVol=420\nBatteryMinVol=300\nBatteryDetectPercent=50\n"
              "BatteryValidMin=0\nBatteryValidMax=249\nBatteryWarnings=1\n");
    EXPECT_EQ(s.batteryWarnings, 1);
}

TEST_F(SettingsTest, TemplateIsCopiedAndCompleted) {
    const QByteArray templ = "; shipped with the receiver\n[Setting]\nVID=1a2b\nPID=\n"
                             "Vendor note=kept\nBatteryMaxVol=410\n";
    Put(files_.templ, templ);

    const LoadSettingsResult result = LoadSettings(files_);
    ASSERT_TRUE(result.Ok());
    EXPECT_EQ(result.settings.vendorId, 0x1A2B);
    // The template's empty PID= is filled with the default and written back in place as PID=0001.
    // The comment line and the unknown "Vendor note" key are carried over as they were.
    EXPECT_EQ(result.settings.productId, DefaultProductId);
    EXPECT_EQ(result.settings.batteryMaxVol, 410);

    EXPECT_EQ(Contents(files_.templ), templ); // the template is never written
    const QByteArray config = Contents(files_.config);
    EXPECT_TRUE(config.startsWith("; shipped with the receiver\n[Setting]\nVID=1a2b\nPID=0001\n"
                                  "Vendor note=kept\nBatteryMaxVol=410\n"))
        << config.constData();
    for (const char* key : kAllKeys)
        EXPECT_NE(Value(key), "<none>") << key;

    // A second start changes nothing, and never copies the template again.
    Put(files_.templ, "[Setting]\nVID=FFFF\n");
    const QByteArray settled = Contents(files_.config);
    EXPECT_EQ(LoadSettings(files_).settings.vendorId, 0x1A2B);
    EXPECT_EQ(Contents(files_.config), settled);
}

TEST_F(SettingsTest, CurrentProfileOutsideTheFiveProfilesBecomesZero) {
    const struct {
        const char* stored;
        int loaded;
        const char* written;
    } cases[] = {{"4", 4, "4"}, {"5", 0, "0"}, {"-1", 0, "0"}, {"2147483647", 0, "0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        Put(files_.config, QByteArray("[Setting]\nCurrentProfile=") + c.stored + "\n");
        const LoadSettingsResult result = LoadSettings(files_);
        ASSERT_TRUE(result.Ok());
        EXPECT_EQ(result.settings.currentProfile, c.loaded);
        EXPECT_EQ(Value("CurrentProfile"), c.written);
    }
}

TEST_F(SettingsTest, BadNumberIsReportedAndTheFileLeftAlone) {
    const struct {
        const char* key;
        const char* text;
    } cases[] = {
        {"VID", "0x1A2B"},                                     // hexadecimal keys take bare digits
        {"PID", "12345"},                                      // more than a USB ID holds
        {"PID", "12G4"},                                       //
        {"CurrentProfile", "3x"}, {"Language", "99999999999"}, // beyond an integer
        {"DPI Indicator", "--1"}, {"BatteryValidMax", "2 49"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.text);
        const QByteArray content = QByteArray("[Setting]\n") + c.key + "=" + c.text + "\n";
        Put(files_.config, content);
        const LoadSettingsResult result = LoadSettings(files_);
        ASSERT_FALSE(result.Ok());
        EXPECT_EQ(result.error->key, QString::fromLatin1(c.key));
        EXPECT_EQ(result.error->text, QString::fromLatin1(c.text));
        const QString message = result.error->Message();
        EXPECT_TRUE(message.contains(files_.config)) << message.toStdString();
        EXPECT_TRUE(message.contains(QString::fromLatin1(c.key)));
        EXPECT_TRUE(message.contains(QString::fromLatin1(c.text)));
        // Keys read before the bad one may be completed; the bad text and the
        // keys after it are not touched.
        EXPECT_EQ(Value(c.key), QString::fromLatin1(c.text));
        // BatteryValidMax comes after every other key in these cases, so it stays absent unless it
        // is itself the bad key, in which case it holds the bad text.
        EXPECT_EQ(Value("BatteryValidMax") == "<none>", std::string(c.key) != "BatteryValidMax");
    }
}

TEST_F(SettingsTest, AcceptedNumbers) {
    // The accepted forms are leading zeros, mixed-case hex digits, a leading '+', a negative value
    // for a signed key, and blanks around the number.
    Put(files_.config, "[Setting]\nVID=00ff\nPID=FfFf\nLanguage=+6\nBatteryValidMin=-3\n"
                       "DPI Indicator=  1  \n");
    const LoadSettingsResult result = LoadSettings(files_);
    ASSERT_TRUE(result.Ok()) << result.error->Message().toStdString();
    EXPECT_EQ(result.settings.vendorId, 0x00FF);
    EXPECT_EQ(result.settings.productId, 0xFFFF);
    EXPECT_EQ(result.settings.language, 6);
    EXPECT_EQ(result.settings.batteryValidMin, -3);
    EXPECT_TRUE(result.settings.DpiIndicatorOn());
}

TEST_F(SettingsTest, UnwritableFolderKeepsDefaultsInMemory) {
    // The folder does not exist and the template path is empty. Loading still succeeds with
    // in-memory defaults, nothing is created, the DPI stage reads as -1, and writing it fails.
    const SettingsFiles files =
        SettingsFiles::InFolder(dir_.filePath(QStringLiteral("missing")), {});
    const LoadSettingsResult result = LoadSettings(files);
    EXPECT_TRUE(result.Ok());
    EXPECT_EQ(result.settings.vendorId, DefaultVendorId);
    EXPECT_EQ(result.settings.battery.lowLevel, 212);
    EXPECT_FALSE(QFile::exists(files.config));
    EXPECT_EQ(ReadDpiStage(files), -1);
    EXPECT_FALSE(WriteDpiStage(2, files));
}

TEST_F(SettingsTest, DpiStageFile) {
    // Reading with no file creates it with DPI=-1, the same value returned.
    EXPECT_EQ(ReadDpiStage(files_), -1);
    EXPECT_EQ(Contents(files_.currentDpi), "[Setting]\nDPI=-1\n");

    // Read as stored; only stages 0..5 are applied by the profile loader.
    Put(files_.currentDpi, "[Setting]\nDPI=7\n");
    EXPECT_EQ(ReadDpiStage(files_), 7);

    // Text that is not a number reads as -1, and the file is not rewritten.
    Put(files_.currentDpi, "[Setting]\nDPI=two\n");
    EXPECT_EQ(ReadDpiStage(files_), -1);
    EXPECT_EQ(Contents(files_.currentDpi), "[Setting]\nDPI=two\n");

    ASSERT_TRUE(WriteDpiStage(3, files_));
    EXPECT_EQ(ReadDpiStage(files_), 3);
}

TEST_F(SettingsTest, WritersChangeTheirKeysOnly) {
    ASSERT_TRUE(LoadSettings(files_).Ok());
    // The second argument comes back on reload as dpiIndicator. Profiles 5 and -1 are refused, and
    // the stored profile stays 3.
    ASSERT_TRUE(WriteCurrentProfile(3, 1, files_));
    ASSERT_TRUE(WriteLanguage(6, files_));
    EXPECT_FALSE(WriteCurrentProfile(5, 1, files_));
    EXPECT_FALSE(WriteCurrentProfile(-1, 1, files_));

    const AppSettings s = LoadSettings(files_).settings;
    EXPECT_EQ(s.currentProfile, 3);
    EXPECT_EQ(s.dpiIndicator, 1);
    EXPECT_EQ(s.language, 6);
    EXPECT_EQ(s.vendorId, DefaultVendorId);
}

TEST(BatteryThresholds, MatchTheReceiverScale) {
    const struct {
        int minVol, maxVol, percent, low, full;
    } cases[] = {
        {300, 420, 50, 212, 255}, // defaults: 212.5 truncated, 297.5 clamped
        {360, 360, 50, 254, 254}, // exactly 255 comes out one lower
        {120, 240, 50, 84, 169},  // exactly 85 and 170
        {0, 0, 50, 0, 0},         // zero stays zero
        {-300, 420, 50, 0, 255},  // negative clamps to 0
        {300, 100, 50, 212, 212}, // full raised to low
        {2147483647, 2147483647, 2147483647, 255, 255},
        {-2147483647 - 1, 300, -2147483647 - 1, 255, 255},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.minVol << " " << c.maxVol << " " << c.percent);
        const BatteryThresholds t = ComputeBatteryThresholds(c.minVol, c.maxVol, c.percent);
        EXPECT_EQ(t.lowLevel, c.low);
        EXPECT_EQ(t.fullLevel, c.full);
    }
}

TEST(BatteryThresholds, WholeResultsComeOutOneLower) {
    // In exact arithmetic the level is V × P × 17 / 1200. Every level below
    // the clamp must be that, truncated, and one lower when it is whole.
    for (int volts = 0; volts <= 1200; ++volts) {
        for (int percent = 0; percent <= 100; ++percent) {
            // The expected level is computed in 64-bit arithmetic and compared with the function's
            // int result.
            const long long scaled = 17LL * volts * percent;
            long long expected = scaled / 1200;
            // The scaled > 0 guard keeps zero at zero instead of lowering it to -1.
            if (scaled > 0 && scaled % 1200 == 0)
                --expected;
            expected = std::min<long long>(expected, 255);
            // The same voltage is passed as both min and max, and only lowLevel is checked.
            const int level = ComputeBatteryThresholds(volts, volts, percent).lowLevel;
            ASSERT_EQ(level, expected) << volts << " × " << percent << "%";
        }
    }
}

} // namespace
} // namespace halvorn
