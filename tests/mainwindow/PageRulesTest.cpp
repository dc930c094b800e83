// The page conversions and rules, checked against the full tables the user
// sees: every position of the two pointer controls, both directions.

#include "mainwindow/PageRules.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace halvorn {
namespace {

TEST(PageRules, PointerSpeedPositionsMapToSystemSpeedsAndBack) {
    const std::vector<std::pair<int, int>> table = {{-4, 1}, {-3, 4}, {-2, 6}, {-1, 8}, {0, 10},
                                                    {1, 12}, {2, 14}, {3, 16}, {4, 18}, {5, 20}};
    for (const auto& [position, speed] : table) {
        EXPECT_EQ(PointerSpeedFromPosition(position), speed) << position;
        EXPECT_EQ(PointerPositionFromSpeed(speed), position) << speed;
    }
    // Out-of-range positions and speeds land on the nearest end.
    EXPECT_EQ(PointerSpeedFromPosition(-9), 1);
    EXPECT_EQ(PointerSpeedFromPosition(12), 20);
    EXPECT_EQ(PointerPositionFromSpeed(0), -4);
    EXPECT_EQ(PointerPositionFromSpeed(-100), -4);
    EXPECT_EQ(PointerPositionFromSpeed(99), 5);
    // Odd speeds truncate toward zero: 5 shows as -2, 9 as 0, 11 as 0.
    EXPECT_EQ(PointerPositionFromSpeed(5), -2);
    EXPECT_EQ(PointerPositionFromSpeed(9), 0);
    EXPECT_EQ(PointerPositionFromSpeed(11), 0);
    EXPECT_EQ(PointerPositionFromSpeed(19), 4);
}

TEST(PageRules, DoubleClickPositionsMapToTimesAndBack) {
    const std::vector<std::pair<int, int>> table = {{0, 200}, {1, 270}, {2, 340}, {3, 410},
                                                    {4, 480}, {5, 550}, {6, 620}, {7, 690},
                                                    {8, 760}, {9, 900}};
    for (const auto& [position, time] : table) {
        EXPECT_EQ(DoubleClickTimeFromPosition(position), time) << position;
        EXPECT_EQ(DoubleClickPositionFromTime(time), position) << time;
    }
    EXPECT_EQ(DoubleClickTimeFromPosition(-1), 200);
    EXPECT_EQ(DoubleClickTimeFromPosition(10), 900);
    EXPECT_EQ(DoubleClickPositionFromTime(899), 9);
    EXPECT_EQ(DoubleClickPositionFromTime(830), 9);
    EXPECT_EQ(DoubleClickPositionFromTime(829), 8);
    EXPECT_EQ(DoubleClickPositionFromTime(0), 0);
    EXPECT_EQ(DoubleClickPositionFromTime(100000), 9);
}

TEST(PageRules, ReportRateRadioAndCodes) {
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(ReportRateRadio(ReportRateFromRadio(i)), i);
    EXPECT_EQ(ReportRateFromRadio(2), 4); // "500Hz" stores 4
    // Codes the mouse does not know show as 500 Hz.
    for (int code : {0, 3, 5, 7, 9, 255})
        EXPECT_EQ(ReportRateRadio(static_cast<uint8_t>(code)), 2) << code;
    EXPECT_EQ(ReportRateFromRadio(-1), 4);
    EXPECT_EQ(ReportRateFromRadio(4), 4);
}

TEST(PageRules, ActiveStageIsAlwaysInUseAndCannotBeSwitchedOff) {
    // The active stage looks the same whether or not its flag is set.
    for (bool enabled : {false, true})
        EXPECT_EQ(StageLookFor(2, 2, enabled), (StageLook{true, true, true, false}));
    // Another stage: selectable and ticked exactly when in use; its box clickable.
    EXPECT_EQ(StageLookFor(3, 2, true), (StageLook{true, false, true, true}));
    EXPECT_EQ(StageLookFor(3, 2, false), (StageLook{false, false, false, true}));
}

TEST(PageRules, BatteryGaugeThresholdFromLowLevel) {
    const std::vector<std::pair<int, int>> table = {{0, 5},  {1, 10}, {2, 15}, {3, 20},
                                                    {4, 25}, {5, 30}, {6, 30}, {255, 30}};
    for (const auto& [level, percent] : table)
        EXPECT_EQ(BatteryGaugeThreshold(level), percent) << level;
}

} // namespace
} // namespace halvorn
