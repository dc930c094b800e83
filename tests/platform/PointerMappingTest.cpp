// The one mapping from profile values to the desktops' units: ends, middle,
// rounding, and that every profile value reads back as itself.

#include "platform/PointerMapping.h"

#include <gtest/gtest.h>

namespace halvorn {
namespace {

TEST(PointerMapping, SpeedEndsAndMiddleMeetOnEveryScale) {
    struct Case {
        int speed;
        double libinput;
        double mate;
        const char* text;
    };
    const Case cases[] = {
        {1, -1.0, 1.0, "-1.000"}, {4, -0.667, 2.5, "-0.667"}, {9, -0.111, 5.0, "-0.111"},
        {10, 0.0, 5.5, "0.000"},  {11, 0.1, 5.95, "0.100"},   {12, 0.2, 6.4, "0.200"},
        {20, 1.0, 10.0, "1.000"}, {0, -1.0, 1.0, "-1.000"},   {99, 1.0, 10.0, "1.000"},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(LibinputSpeed(c.speed), c.libinput) << c.speed;
        EXPECT_NEAR(MateAcceleration(c.speed), c.mate, 0.0015) << c.speed;
        EXPECT_EQ(MappingText(LibinputSpeed(c.speed)), c.text) << c.speed;
    }
}

TEST(PointerMapping, EveryProfileValueReadsBackAsItself) {
    for (int speed = 1; speed <= 20; ++speed) {
        EXPECT_EQ(SpeedFromLibinput(LibinputSpeed(speed)), speed);
        // Through the text the desktops keep, and through a float (X11).
        EXPECT_EQ(SpeedFromLibinput(MappingText(LibinputSpeed(speed)).toDouble()), speed);
        EXPECT_EQ(SpeedFromLibinput(float(LibinputSpeed(speed))), speed);
        EXPECT_EQ(SpeedFromMateAcceleration(MateAcceleration(speed)), speed);
    }
    for (int lines = 1; lines <= 10; ++lines) {
        EXPECT_EQ(LinesFromScrollFactor(ScrollFactorFor(lines)), lines);
        EXPECT_EQ(LinesFromScrollFactor(MappingText(ScrollFactorFor(lines)).toDouble()), lines);
    }
    EXPECT_DOUBLE_EQ(ScrollFactorFor(3), 1.0);
    EXPECT_DOUBLE_EQ(ScrollFactorFor(1), 0.333);
}

TEST(PointerMapping, ForeignDesktopValuesReadSafely) {
    // MATE's -1 is "the driver's default"; nonsense reads as the middle.
    EXPECT_EQ(SpeedFromMateAcceleration(-1), 10);
    EXPECT_EQ(SpeedFromLibinput(std::nan("")), 10);
    EXPECT_EQ(SpeedFromLibinput(5.0), 20);
    // A factor set elsewhere beyond what a profile holds must differ from it.
    EXPECT_EQ(LinesFromScrollFactor(5.0), 15);
    EXPECT_EQ(LinesFromScrollFactor(0), 3);
    EXPECT_EQ(AccelProfileFor(0), AccelProfile::Flat);
    EXPECT_EQ(AccelProfileFor(2), AccelProfile::Adaptive);
}

} // namespace
} // namespace halvorn
