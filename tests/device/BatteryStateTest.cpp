// Battery reading, thresholds, pictures and the charging animation.

#include "DeviceFixture.h"

#include "device/BatteryState.h"

using namespace halvorn;

namespace {

BatteryState DefaultBattery() {
    const AppSettings s; // defaults: low 212, full 255, valid 0..249
    return BatteryState(s.battery.lowLevel, s.battery.fullLevel, s.batteryValidMin,
                        s.batteryValidMax);
}

TEST(BatteryState, FirstReadingPicksThePicture) {
    test::EnsureApp();
    struct Case {
        uint8_t value;
        int picture; // 1 = BatteryState0.bmp .. 7 = BatteryState6.bmp
    };
    const Case cases[] = {{212, 1}, {100, 1}, {213, 1}, {240, 5}, {245, 6}, {249, 7}};
    for (const Case& c : cases) {
        BatteryState b = DefaultBattery();
        ASSERT_EQ(b.LowLevel(), 212);
        ASSERT_EQ(b.FullLevel(), 255);
        EXPECT_EQ(b.PictureNumber(), 0);
        b.OnBatteryValue(c.value);
        EXPECT_EQ(b.PictureNumber(), c.picture) << int(c.value);
    }
}

TEST(BatteryState, MovingAverageAndValidRange) {
    test::EnsureApp();
    BatteryState b = DefaultBattery();
    int changes = 0;
    b.OnChanged = [&] {
        ++changes;
    };
    for (uint8_t v : {200, 210, 220})
        b.OnBatteryValue(v);
    EXPECT_EQ(b.Reading(), 210);
    b.OnBatteryValue(250);  // outside 0..249
    b.OnBatteryValue(0xFF); // full only counts while charging
    EXPECT_EQ(b.Reading(), 210);
    EXPECT_EQ(changes, 3);
    // Sixteen samples at most: the oldest fall out.
    for (int i = 0; i < 16; ++i)
        b.OnBatteryValue(100);
    EXPECT_EQ(b.Reading(), 100);
    b.ResetReading();
    EXPECT_EQ(b.Reading(), -1);
    EXPECT_EQ(b.PictureNumber(), 0);
}

TEST(BatteryState, ThresholdEdgesWithNarrowRange) {
    EXPECT_EQ(BatteryState::PictureNumber(-1, 100, 100), 0);
    EXPECT_EQ(BatteryState::PictureNumber(100, 100, 100), 1); // low wins at equal thresholds
    EXPECT_EQ(BatteryState::PictureNumber(101, 100, 100), 7);
    EXPECT_EQ(BatteryState::PictureNumber(113, 100, 114), 7); // r = 13/14 >= 6/7
}

TEST(BatteryState, ChargingAnimatesAndEndsAfterReportsStop) {
    test::EnsureApp();
    BatteryState b = DefaultBattery();
    b.SetChargingFrameInterval(10);
    b.chargeTimeoutMs = 40; // ends after 5 ticks without a charging report
    b.OnBatteryValue(230);
    std::vector<int> frames;
    b.OnChanged = [&] {
        frames.push_back(b.PictureNumber());
    };
    b.OnBatteryValue(0);
    EXPECT_TRUE(b.Charging());
    // Charging reports every tick keep it going through all seven frames.
    for (int i = 0; i < 8; ++i) {
        ASSERT_TRUE(test::RunUntil([&] { return frames.size() >= size_t(i + 2); }));
        b.OnBatteryValue(0);
    }
    const std::vector<int> cycle(frames.begin(), frames.begin() + 9);
    EXPECT_EQ(cycle, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 1, 2}));
    ASSERT_TRUE(test::RunUntil([&] { return !b.Charging(); }, 2000));
    EXPECT_EQ(b.PictureNumber(), 0); // the reading went with the animation
    EXPECT_EQ(b.Reading(), -1);
}

TEST(BatteryState, FullWhileChargingShowsTheFullPicture) {
    test::EnsureApp();
    BatteryState b = DefaultBattery();
    b.OnBatteryValue(0);
    b.OnBatteryValue(0xFF);
    EXPECT_FALSE(b.Charging());
    EXPECT_EQ(b.Reading(), 255);
    EXPECT_EQ(b.PictureNumber(), 7);
}

} // namespace
