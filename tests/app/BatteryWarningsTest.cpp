// When the low-battery notice comes: the level sequences of a discharge, a
// start with the battery already low, charging, and the wavering of the
// moving average around a threshold.

#include "app/BatteryWarnings.h"

#include <gtest/gtest.h>

#include <vector>

namespace halvorn {
namespace {

TEST(BatteryWarnings, OncePerThresholdAndDischarge) {
    struct Step {
        int percent;
        bool charging;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        std::vector<int> warned; // the levels a notice names, in order
    };
    const std::vector<Case> cases = {
        {"falls from 20 to 4",
         {{20, 0}, {16, 0}, {15, 0}, {12, 0}, {6, 0}, {5, 0}, {4, 0}},
         {15, 5}},
        {"wavers around 15", {{16, 0}, {15, 0}, {16, 0}, {15, 0}, {14, 0}}, {15}},
        {"jumps below both at once", {{40, 0}, {3, 0}, {2, 0}}, {3}},
        {"starts at 10 (one notice), then 5", {{10, 0}, {9, 0}, {5, 0}}, {10, 5}},
        {"starts at 3: one notice", {{3, 0}, {2, 0}}, {3}},
        {"none while charging", {{12, 1}, {4, 1}, {4, 1}}, {}},
        {"charging starts a new discharge",
         {{14, 0}, {13, 1}, {-1, 0}, {60, 0}, {15, 0}},
         {14, 15}},
        {"no reading", {{-1, 0}, {-1, 0}}, {}},
    };
    for (const Case& c : cases) {
        BatteryWarnings warnings;
        std::vector<int> warned;
        for (const Step& s : c.steps) {
            if (const std::optional<int> level = warnings.Update(s.percent, s.charging))
                warned.push_back(*level);
        }
        EXPECT_EQ(warned, c.warned) << c.what;
    }
}

TEST(BatteryWarnings, LevelIsTheGaugesShare) {
    // Defaults: low level 212, full level 255.
    EXPECT_EQ(BatteryPercent(-1, 212, 255), -1);
    EXPECT_EQ(BatteryPercent(200, 212, 255), 0);
    EXPECT_EQ(BatteryPercent(221, 212, 255), 20);
    EXPECT_EQ(BatteryPercent(218, 212, 255), 13);
    EXPECT_EQ(BatteryPercent(214, 212, 255), 4);
    EXPECT_EQ(BatteryPercent(255, 212, 255), 100);
    // A full level raised to the low one divides by nothing.
    EXPECT_EQ(BatteryPercent(240, 240, 240), 0);
}

} // namespace
} // namespace halvorn
