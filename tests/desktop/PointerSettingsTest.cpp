// The pointer-settings rules against the file store, the file store itself,
// and the GNOME mapping on GSettings' in-memory backend (never the user's).

#include "desktop/DesktopPointerSettings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace halvorn {
namespace {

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
        QFile::remove(Path());
        auto store = CreateFilePointerSettings(Path());
        EXPECT_EQ(ApplyPointerProfile(*store, c.profile), c.expected) << c.what;
        // Applying again finds everything as wanted.
        EXPECT_EQ(ApplyPointerProfile(*store, c.profile), PointerChanges{}) << c.what;
    }
}

TEST_F(PointerFileStore, AppliedValuesLastAndAccelerationKeepsItsThresholds) {
    {
        auto store = CreateFilePointerSettings(Path());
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

TEST_F(PointerFileStore, DamagedFileReadsAsDefaultsAndIsRepairedByAWrite) {
    QFile file(Path());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    static const char kDamaged[] =
        "MouseSpeed=fast\n=3\n\0\xff\nWheelScrollLines=7\nDoubleClickTime\n";
    file.write(kDamaged, sizeof kDamaged - 1);
    file.close();
    auto store = CreateFilePointerSettings(Path());
    EXPECT_EQ(store->Speed(), 10);
    EXPECT_EQ(store->WheelLines(), 7);
    EXPECT_EQ(store->DoubleClickTime(), 500);
    EXPECT_TRUE(store->SetSpeed(3));
    EXPECT_EQ(store->Speed(), 3);
    EXPECT_EQ(store->WheelLines(), 7);
}

TEST_F(PointerFileStore, UnwritableStoreReportsNoChange) {
    // The store's folder is a file: nothing can be written below it.
    QFile blocker(dir_.path() + "/blocked");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    auto store = CreateFilePointerSettings(dir_.path() + "/blocked/pointer.ini");
    EXPECT_EQ(ApplyPointerProfile(*store, {0, 12, 550, 7}), PointerChanges{});
}

TEST_F(PointerFileStore, ForcedFileBackendHoldsEverySetting) {
    qputenv("HALVORN_POINTER_BACKEND", "file");
    auto store = CreatePointerSettings(Path());
    for (PointerSetting s : {PointerSetting::Acceleration, PointerSetting::Speed,
                             PointerSetting::DoubleClickTime, PointerSetting::WheelLines}) {
        EXPECT_TRUE(store->Where(s).startsWith("file ")) << store->Where(s).toStdString();
    }
    qunsetenv("HALVORN_POINTER_BACKEND");
}

// GSettings keeps the values in memory in this process only.
class GnomePointer : public PointerFileStore {
protected:
    void SetUp() override {
        qputenv("GSETTINGS_BACKEND", "memory");
        gnome_ = CreateGnomePointerSettings();
        if (!gnome_) {
            GTEST_SKIP() << "GNOME mouse schema not installed";
        }
    }
    std::unique_ptr<PointerSettings> gnome_;
};

TEST_F(GnomePointer, SpeedMapsOntoGnomeScaleAndBack) {
    if (gnome_->Where(PointerSetting::Speed).isEmpty()) {
        GTEST_SKIP() << "no speed key";
    }
    for (int speed = kPointerSpeedMin; speed <= kPointerSpeedMax; ++speed) {
        ASSERT_TRUE(gnome_->SetSpeed(speed));
        EXPECT_EQ(gnome_->Speed(), speed);
    }
}

TEST_F(GnomePointer, AccelerationAndDoubleClickReachGnomeWheelLinesTheFile) {
    qputenv("HALVORN_POINTER_BACKEND", "gnome");
    auto store = CreatePointerSettings(Path());
    qunsetenv("HALVORN_POINTER_BACKEND");
    EXPECT_TRUE(store->Where(PointerSetting::WheelLines).startsWith("file "));
    if (store->Where(PointerSetting::Acceleration).isEmpty() ||
        !store->Where(PointerSetting::Acceleration).startsWith("GNOME")) {
        GTEST_SKIP() << "no accel-profile key";
    }
    ApplyPointerProfile(*store, {0, 6, 340, 8});
    EXPECT_EQ(gnome_->Acceleration()->acceleration, 0);
    EXPECT_EQ(gnome_->Speed(), 6);
    EXPECT_EQ(gnome_->DoubleClickTime(), 340);
    EXPECT_EQ(gnome_->WheelLines(), std::nullopt);
    EXPECT_EQ(CreateFilePointerSettings(Path())->WheelLines(), 8);
    EXPECT_EQ(ApplyPointerProfile(*store, {1, 6, 340, 8}),
              (PointerChanges{true, false, false, false}));
    EXPECT_EQ(gnome_->Acceleration()->acceleration, 1);
}

} // namespace
} // namespace halvorn
