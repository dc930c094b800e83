// Spin, slider and gauge value rules on single controls.

#include "skin/SkinControl.h"
#include "skin/SkinDescription.h"
#include "skin/SkinGeometry.h"

#include <gtest/gtest.h>

namespace halvorn {
namespace {

// Builds a control from a skin line of a name followed by area numbers, with the kWhite and kBlack
// colours; a parse failure is reported against the line that caused it.
SkinControl MakeButton(const char* line) {
    const std::optional<SkinControlLine> parsed = ParseControlLine(QString::fromUtf8(line));
    EXPECT_TRUE(parsed.has_value()) << line;
    return SkinControl(parsed->name, AreaFromLine(*parsed), kWhite, kBlack);
}

TEST(SpinRules, ClampStepAndLayout) {
    SkinControl spin = MakeButton("S,10,20,60,20");
    // The start value 12 is above the 0..9 range, so it clamps to 9. With the number shown, the
    // caption is that value and the passed text is ignored. The 60 by 20 area at x 10 keeps its
    // left part for text up to 54. The arrows take x 55..70, with the up arrow on the top half and
    // the down arrow on the bottom half.
    spin.MakeSpin(0, 9, 12, true, "ignored");
    EXPECT_EQ(spin.SpinValue, 9);
    EXPECT_EQ(spin.Caption, "9");
    EXPECT_EQ(spin.SpinTextArea.Rect, (SkinRect{10, 20, 54, 40}));
    EXPECT_EQ(spin.SpinUpArea.Rect, (SkinRect{55, 20, 70, 30}));
    EXPECT_EQ(spin.SpinDownArea.Rect, (SkinRect{55, 31, 70, 40}));

    // The value starts at the maximum 5, so StepUp changes nothing and returns false. Setting -100
    // clamps to the minimum -4, and then StepDown fails too.
    spin.MakeSpin(-4, 5, 5, true, {});
    EXPECT_FALSE(spin.StepUp());
    EXPECT_TRUE(spin.StepDown());
    EXPECT_EQ(spin.SpinValue, 4);
    spin.SetSpinValue(-100, {});
    EXPECT_EQ(spin.SpinValue, -4);
    EXPECT_FALSE(spin.StepDown());

    SkinControl words = MakeButton("W,0,0,60,20");
    // Without the number, the caption is the given text until a step replaces it with the empty
    // text passed by the step.
    words.MakeSpin(0, 3, 1, false, "Medium");
    EXPECT_EQ(words.Caption, "Medium");
    EXPECT_TRUE(words.StepUp());
    EXPECT_EQ(words.Caption, "") << "a step without the number shows an empty caption";

    SkinControl plain = MakeButton("P,0,0,60,20");
    // A control never made into a spin keeps SpinValue at -1.
    plain.SetSpinValue(3, "x");
    EXPECT_EQ(plain.SpinValue, -1) << "only spins take spin values";
}

TEST(SliderRules, StraightClicksMapToBands) {
    SkinControl s = MakeButton("T,0,0,100,10");
    // On this 100 wide track with values 0..9, a click maps to value x / 10. Clicks outside the
    // track clamp to 0 or 9, as 100 and 500 both give 9.
    s.MakeSlider(0, 9, 0, false, QSize(10, 10));
    struct Case {
        int x;
        int value;
    };
    const Case cases[] = {{0, 0}, {10, 1}, {55, 5}, {60, 6}, {99, 9}, {100, 9}, {-50, 0}, {500, 9}};
    for (const Case& c : cases) {
        // The value is first moved away from the expected one, so every click must produce a
        // change and return true.
        s.SetSliderValue(c.value == 0 ? 5 : 0);
        EXPECT_TRUE(s.SliderValueAt(c.x, 5)) << c.x;
        EXPECT_EQ(s.SliderValue, c.value) << c.x;
    }
    EXPECT_FALSE(s.SliderValueAt(99, 5)) << "no change, no report";
}

TEST(SliderRules, ThumbPlacementStraightAndReversed) {
    struct Case {
        int min, max, value;
        bool reversed;
        int left;
    };
    // Track 100 wide at x 20, thumb 10 wide: travel 90.
    const Case cases[] = {{0, 9, 0, false, 20}, {0, 9, 9, false, 110},  {0, 9, 9, true, 20},
                          {-4, 5, 5, true, 20}, {-4, 5, -4, true, 110}, {0, 9, 3, false, 50}};
    for (const Case& c : cases) {
        SkinControl s = MakeButton("T,20,0,100,12");
        // The thumb's left edge is the track left plus travel times the value's share of the
        // range. For example, 3 of 0..9 gives 20 + 90 * 3 / 9 = 50. Reversed puts the maximum at
        // the left.
        s.MakeSlider(c.min, c.max, c.value, c.reversed, QSize(10, 8));
        EXPECT_EQ(s.ThumbArea.Rect, (SkinRect{c.left, 0, c.left + 10, 8}))
            << c.min << ".." << c.max << " at " << c.value << (c.reversed ? " reversed" : "");
    }
    SkinControl none = MakeButton("T,20,0,100,12");
    none.MakeSlider(0, 9, 4, false, QSize());
    EXPECT_TRUE(none.ThumbArea.Rect.IsEmpty());
    // x 119 is 99 into the track, so it gives 9.
    EXPECT_TRUE(none.SliderValueAt(119, 5)) << "clicks on a thumbless track still set values";
    EXPECT_EQ(none.SliderValue, 9);

    SkinControl tall = MakeButton("T,20,0,100,5");
    tall.MakeSlider(0, 9, 4, false, QSize(10, 8));
    EXPECT_TRUE(tall.ThumbArea.Rect.IsEmpty()) << "a thumb taller than the track is dropped";
}

TEST(SliderRules, ArcThumbAngleAndValues) {
    SkinControl s = MakeButton("A,0,0,100,100,50,50,48,30,50,90,90,50"); // 90 -> 0, sweep 270
    s.MakeSlider(0, 9, 3, false, QSize(6, 6));
    // The 6 by 6 thumb is centred on the point at radius 39 and angle 180.5.
    EXPECT_DOUBLE_EQ(s.ThumbAngle, 90.5);
    // Centred on angle 180.5 at radius 39.
    const QPoint p = PointOnCircle(39, 180.5, {50, 50});
    EXPECT_EQ(s.ThumbArea.Rect.left, p.x() - 3);
    EXPECT_EQ(s.ThumbArea.Rect.top, p.y() - 3);

    // Clicks at the sweep's two ends give the maximum and the minimum. A point outside the sweep
    // returns false.
    EXPECT_TRUE(s.SliderValueAt(90, 50)); // end of the arc
    EXPECT_EQ(s.SliderValue, 9);
    EXPECT_TRUE(s.SliderValueAt(50, 90)); // start
    EXPECT_EQ(s.SliderValue, 0);
    EXPECT_FALSE(s.SliderValueAt(85, 80)) << "beyond the sweep the value stays";
    EXPECT_EQ(s.SliderValue, 0);
}

TEST(GaugeRules, TextAndFill) {
    SkinControl g = MakeButton("G,0,0,10,100");
    struct Case {
        int min, max, value;
        const char* text;
        int fill;
    };
    // The text rounds down and the fill rounds up. For example, 77 of 155 gives 49% and 50, and 1
    // of 3 gives 33% and 34. An out-of-range low value shows "?", a high one caps at 100%, and an
    // empty range shows 0%.
    const Case cases[] = {{100, 255, -1, "?", 0},  {100, 255, 177, "49%", 50},
                          {0, 100, 40, "40%", 40}, {0, 100, 250, "100%", 100},
                          {50, 50, 60, "0%", 0},   {0, 3, 1, "33%", 34}};
    for (const Case& c : cases) {
        g.MakeGauge(c.min, c.max, c.value, 0, true, false);
        EXPECT_EQ(g.Caption.toStdString(), c.text) << c.value;
        EXPECT_EQ(g.GaugeFillPercent(), c.fill) << c.value;
        EXPECT_EQ(g.GaugeValue, c.value) << "kept unclamped";
    }
    // With the fifth argument false, the caption stays empty.
    g.MakeGauge(0, 100, 50, 0, false, false);
    EXPECT_EQ(g.Caption, "");
}

} // namespace
} // namespace halvorn
