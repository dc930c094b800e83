// The pointer-settings rules against the file store, the file store itself,
// and the GSettings desktops on GSettings' in-memory backend (never the
// user's).

#include "desktop/DesktopPointerSettings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gio/gio.h>
#include <gtest/gtest.h>

namespace halvorn {
namespace {

// Each test gets a fresh temporary folder, and Path names the store file inside it; nothing is
// written there until a store writes.
class PointerFileStore : public ::testing::Test {
protected:
    QString Path() const { return dir_.path() + "/pointer.ini"; }
    QTemporaryDir dir_;
};

TEST_F(PointerFileStore, ApplyChangesOnlyInRangeValuesThatDiffer) {
    struct Case {
        const char* what;
        PointerProfile profile;
        PointerChanges expected;
    };
    // The fresh store holds acceleration on, speed 10, 500 ms, 3 lines.
    const std::vector<Case> cases = {
        {"same values", {1, 10, 500, 3}, {}},
        {"all differ", {0, 12, 550, 7}, {true, true, true, true}},
        {"precision byte above 1 is on like 1", {9, 10, 500, 3}, {}},
        {"lower ends", {1, 1, 200, 1}, {false, true, true, true}},
        {"upper ends", {1, 20, 900, 10}, {false, true, true, true}},
        {"below ranges", {1, 0, 199, 0}, {}},
        {"above ranges", {1, 21, 901, 11}, {}},
        {"negative", {1, -10, -550, -3}, {}},
    };
    for (const Case& c : cases) {
        // Removing the file makes every case read the defaults again rather than the values the
        // previous case wrote.
        QFile::remove(Path());
        auto store = CreateFilePointerSettings(Path());
        // The second apply must report nothing. For the out-of-range cases this also shows that
        // the first apply wrote nothing.
        EXPECT_EQ(ApplyPointerProfile(*store, c.profile), c.expected) << c.what;
        // Applying again finds everything as wanted.
        EXPECT_EQ(ApplyPointerProfile(*store, c.profile), PointerChanges{}) << c.what;
    }
}

// The inner block destroys the first store before the file is reopened, so the reopened values
// must come from the file.
TEST_F(PointerFileStore, AppliedValuesLastAndAccelerationKeepsItsThresholds) {
    {
        auto store = CreateFilePointerSettings(Path());
        // The first two acceleration values are set explicitly, so the check below can tell
        // whether applying a profile with acceleration off keeps them and sets only the third
        // value to 0.
        ASSERT_TRUE(store->SetAcceleration({4, 12, 2}));
        ApplyPointerProfile(*store, {0, 14, 620, 5});
    }
    auto reopened = CreateFilePointerSettings(Path());
    EXPECT_EQ(reopened->Acceleration(), (PointerAcceleration{4, 12, 0}));
    EXPECT_EQ(reopened->Speed(), 14);
    EXPECT_EQ(reopened->DoubleClickTime(), 620);
    EXPECT_EQ(reopened->WheelLines(), 5);

    // Turning it on again sets the profile's level, thresholds untouched.
    EXPECT_TRUE(ApplyPointerProfile(*reopened, {1, 14, 620, 5}).acceleration);
    EXPECT_EQ(reopened->Acceleration(), (PointerAcceleration{4, 12, 1}));
    // Out-of-range profile values leave the stored ones alone.
    ApplyPointerProfile(*reopened, {1, 99, 50, 40});
    EXPECT_EQ(reopened->Speed(), 14);
    EXPECT_EQ(reopened->DoubleClickTime(), 620);
    EXPECT_EQ(reopened->WheelLines(), 5);
    // Only the store file is left behind, no temporary one.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), QStringList{"pointer.ini"});
}

// Unreadable lines fall back to defaults while readable ones are still used. Here the non-numeric
// speed gives 10, the line without '=' gives 500, and WheelScrollLines=7 survives.
TEST_F(PointerFileStore, DamagedFileReadsAsDefaultsAndIsRepairedByAWrite) {
    QFile file(Path());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    static const char kDamaged[] =
        "MouseSpeed=fast\n=3\n\0\xff\nWheelScrollLines=7\nDoubleClickTime\n";
    // The length is given explicitly because the content contains an embedded NUL; subtracting one
    // drops only the array's terminator.
    file.write(kDamaged, sizeof kDamaged - 1);
    file.close();
    auto store = CreateFilePointerSettings(Path());
    EXPECT_EQ(store->Speed(), 10);
    EXPECT_EQ(store->WheelLines(), 7);
    EXPECT_EQ(store->DoubleClickTime(), 500);
    // A write over the damaged file keeps the wheel lines it could read (still 7) while storing
    // the new speed.
    EXPECT_TRUE(store->SetSpeed(3));
    EXPECT_EQ(store->Speed(), 3);
    EXPECT_EQ(store->WheelLines(), 7);
}

// All four profile values differ from the defaults, yet a store that cannot write reports no
// change at all.
TEST_F(PointerFileStore, UnwritableStoreReportsNoChange) {
    // The store's folder is a file: nothing can be written below it.
    QFile blocker(dir_.path() + "/blocked");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    auto store = CreateFilePointerSettings(dir_.path() + "/blocked/pointer.ini");
    EXPECT_EQ(ApplyPointerProfile(*store, {0, 12, 550, 7}), PointerChanges{});
}

TEST_F(PointerFileStore, ForcedFileBackendHoldsEverySetting) {
    // The variable is unset at the end. EXPECT failures do not abort, so it never leaks into later
    // tests.
    qputenv("HALVORN_POINTER_BACKEND", "file");
    auto store = CreatePointerSettings(Path());
    for (PointerSetting s : {PointerSetting::Acceleration, PointerSetting::Speed,
                             PointerSetting::DoubleClickTime, PointerSetting::WheelLines}) {
        EXPECT_TRUE(store->Where(s).startsWith("file ")) << store->Where(s).toStdString();
    }
    qunsetenv("HALVORN_POINTER_BACKEND");
}

// GSettings keeps the values in memory in this process only. GNOME, Cinnamon
// and MATE share the code with their own schemas (and MATE its own speed
// scale); each is read back through GSettings itself.
struct GSettingsCase {
    // The value given to HALVORN_POINTER_BACKEND to choose this desktop.
    const char* backend;
    GSettingsDesktop desktop;
    const char* schema;
    // MATE keeps its speed under a differently named key on its own scale.
    const char* speedKey;
    double speedOf14; // what the desktop stores for profile speed 14
};

// Inherits PointerFileStore for its temporary folder and Path, which hold the settings GSettings
// does not keep.
class GSettingsPointer : public PointerFileStore,
                         public ::testing::WithParamInterface<GSettingsCase> {
protected:
    void SetUp() override {
        // The memory backend must be chosen before any settings object is created, so that no
        // value reaches the user's real settings. A null result from the factory means the schema
        // is missing, and the test is skipped.
        qputenv("GSETTINGS_BACKEND", "memory");
        if (!CreateGSettingsPointerSettings(GetParam().desktop))
            GTEST_SKIP() << GetParam().schema << " not installed";
    }
    // The value GSettings holds now, through a settings object of its own.
    GVariant* Raw(const char* key) const {
        // A separate settings object reads the value back through GSettings rather than through
        // the store. The caller owns the returned GVariant and must unref it.
        GSettings* settings = g_settings_new(GetParam().schema);
        GVariant* value = g_settings_get_value(settings, key);
        g_object_unref(settings);
        return value;
    }
};

TEST_P(GSettingsPointer, AppliesOnceReadsBackAndKeepsWheelLinesInTheFile) {
    const GSettingsCase& c = GetParam();
    // The variable only matters while the store is created, so it is unset straight after.
    qputenv("HALVORN_POINTER_BACKEND", c.backend);
    auto store = CreatePointerSettings(Path());
    qunsetenv("HALVORN_POINTER_BACKEND");
    EXPECT_TRUE(store->ReachesDesktop(PointerSetting::Speed));
    EXPECT_FALSE(store->ReachesDesktop(PointerSetting::WheelLines));
    EXPECT_TRUE(store->Where(PointerSetting::WheelLines).startsWith("file "));

    // All four values differ from the defaults. Acceleration 0 shows up in GSettings as
    // accel-profile "flat", and profile speed 14 becomes the desktop's speedOf14.
    EXPECT_EQ(ApplyPointerProfile(*store, {0, 14, 340, 8}),
              (PointerChanges{true, true, true, true}));
    GVariant* speed = Raw(c.speedKey);
    EXPECT_NEAR(g_variant_get_double(speed), c.speedOf14, 1e-9);
    g_variant_unref(speed);
    GVariant* profile = Raw("accel-profile");
    EXPECT_STREQ(g_variant_get_string(profile, nullptr), "flat");
    g_variant_unref(profile);
    GVariant* doubleClick = Raw("double-click");
    EXPECT_EQ(g_variant_get_int32(doubleClick), 340);
    g_variant_unref(doubleClick);
    // A separate file store confirms that the wheel lines went to the file, not to GSettings.
    EXPECT_EQ(CreateFilePointerSettings(Path())->WheelLines(), 8);

    EXPECT_EQ(ApplyPointerProfile(*store, {0, 14, 340, 8}), PointerChanges{});
    // Switching only acceleration back on changes only the first flag.
    EXPECT_EQ(ApplyPointerProfile(*store, {1, 14, 340, 8}),
              (PointerChanges{true, false, false, false}));
    // Every profile speed must survive the round trip through the desktop's own scale without
    // rounding to a neighbouring value.
    for (int s = kPointerSpeedMin; s <= kPointerSpeedMax; ++s) {
        ASSERT_TRUE(store->SetSpeed(s));
        EXPECT_EQ(store->Speed(), s);
    }
}

// Begin opens a set of changes. Destroying the store before the set is finished must leave
// GSettings as it was.
TEST_P(GSettingsPointer, ChangesOfAnUnfinishedSetAreNotWritten) {
    auto store = CreateGSettingsPointerSettings(GetParam().desktop);
    const std::optional<int> before = store->DoubleClickTime();
    store->Begin();
    ASSERT_TRUE(store->SetDoubleClickTime(890));
    store.reset();
    EXPECT_EQ(CreateGSettingsPointerSettings(GetParam().desktop)->DoubleClickTime(), before);
}

// The backend string names each instance, for example Desktops/GSettingsPointer.AppliesOnce…/mate.
INSTANTIATE_TEST_SUITE_P(
    Desktops, GSettingsPointer,
    ::testing::Values(GSettingsCase{"gnome", GSettingsDesktop::Gnome,
                                    "org.gnome.desktop.peripherals.mouse", "speed", 0.4},
                      GSettingsCase{"cinnamon", GSettingsDesktop::Cinnamon,
                                    "org.cinnamon.desktop.peripherals.mouse", "speed", 0.4},
                      GSettingsCase{"mate", GSettingsDesktop::Mate, "org.mate.peripherals-mouse",
                                    "motion-acceleration", 7.3}),
    [](const auto& test) { return std::string(test.param.backend); });

} // namespace
} // namespace halvorn
