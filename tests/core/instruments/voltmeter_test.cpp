// The voltmeter's arithmetic: range, holding, lamp, needle, value text and
// the dial's geometry.
#include "core/instruments/voltmeter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace tavo {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNan = std::numeric_limits<float>::quiet_NaN();

// Needle angles come in radians; the tables below are written in degrees.
double degrees(double radians) { return radians * 180.0 / std::numbers::pi; }

// A lower bound that is not finite becomes 0. An upper bound that is not finite, or not above the
// lower one, becomes lower plus 1. The lower bound is settled first: -infinity to infinity turns
// into 0 to 1.
TEST(VoltmeterRange, SetRangeTable) {
    struct Row {
        const char* name;
        float lower, upper;
        float wantLower, wantUpper;
    };
    const Row rows[] = {
        {"empty range is one unit wide", 0, 0, 0, 1}, {"reversed range starts at lower", 5, 3, 5, 6},
        {"ordinary range is kept", -1, 1, -1, 1},     {"NaN lower bound", kNan, 3, 0, 3},
        {"infinite upper bound", 2, kInf, 2, 3},      {"both infinite", -kInf, kInf, 0, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Voltmeter v;
        v.SetRange(r.lower, r.upper);
        EXPECT_EQ(v.State().Lower, r.wantLower);
        EXPECT_EQ(v.State().Upper, r.wantUpper);
    }
}

// Adding 1 is not enough here: neighbouring floats near 1e30 lie more than 1e22 apart, so 1e30f +
// 1 is 1e30f again. Equal bounds would leave a width of zero to divide by.
TEST(VoltmeterRange, HugeLowerBoundStillGetsAWiderUpper) {
    Voltmeter v;
    v.SetRange(1e30f, 1e30f);
    EXPECT_LT(v.State().Lower, v.State().Upper);
}

TEST(VoltmeterValue, HoldingLampAndNeedleTable) {
    struct Row {
        const char* name;
        float value;
        float reading;
        bool lamp;
        double needleDeg;
    };
    // Within the range the needle goes from -45 to 45 degrees. Readings may pass an end by a tenth
    // of the width, which is 9 degrees more: 12 is held at 11, and -45 + 90 * 11 / 10 = 54. The
    // lamp lights outside the range itself, so it is off at 10 and on at 10.5.
    const Row rows[] = {
        {"middle stands straight up", 5, 5, false, 0},
        {"lower end", 0, 0, false, -45},
        {"upper end", 10, 10, false, 45},
        {"above, within the margin", 10.5f, 10.5f, true, 49.5},
        {"far above is held at upper plus a tenth", 12, 11, true, 54},
        {"far below is held at lower minus a tenth", -3, -1, true, -54},
        {"just below", -0.5f, -0.5f, true, -49.5},
        {"plus infinity", kInf, 11, true, 54},
        {"minus infinity", -kInf, -1, true, -54},
        {"NaN at the upper stop", kNan, 11, true, 54},
        {"largest float", std::numeric_limits<float>::max(), 11, true, 54},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Voltmeter v;
        v.SetRange(0, 10);
        v.SetValue(r.value);
        EXPECT_FLOAT_EQ(v.State().Reading, r.reading);
        EXPECT_EQ(v.State().LampOn, r.lamp);
        EXPECT_NEAR(degrees(v.NeedleAngle()), r.needleDeg, 1e-4);
    }
}

// The change is judged on the held reading and not on the value passed in. With the range 0 to 10,
// the values 12, 13 and NaN all become 11, so only the first of them reports a change.
TEST(VoltmeterValue, ReportsOnlyWhatChanged) {
    Voltmeter v;
    v.SetRange(0, 10);
    Voltmeter::Change c = v.SetValue(5);
    EXPECT_TRUE(c.reading);
    EXPECT_FALSE(c.lamp);

    c = v.SetValue(5);
    EXPECT_FALSE(c.reading) << "the same value twice redraws nothing";
    EXPECT_FALSE(c.lamp);

    c = v.SetValue(12);
    EXPECT_TRUE(c.reading);
    EXPECT_TRUE(c.lamp);
    c = v.SetValue(13);
    EXPECT_FALSE(c.reading) << "both are held at 11";
    EXPECT_FALSE(c.lamp) << "the lamp is already on";
    c = v.SetValue(kNan);
    EXPECT_FALSE(c.reading) << "NaN is held at the same stop";

    c = v.SetValue(3);
    // The lamp flag reports going off as well as going on; State().LampOn tells which of the two
    // it was.
    EXPECT_TRUE(c.lamp);
    EXPECT_FALSE(v.State().LampOn);
}

TEST(VoltmeterValue, ExtremeRangeKeepsTheNeedleOnTheDial) {
    Voltmeter v;
    // The width of this range is twice the largest float and overflows to infinity when worked out
    // in float. The margin of a tenth beyond either end has no finite float either, yet the
    // reading must stay finite.
    v.SetRange(std::numeric_limits<float>::lowest(), std::numeric_limits<float>::max());
    for (float x : {kInf, -kInf, kNan, 0.0f}) {
        v.SetValue(x);
        EXPECT_TRUE(std::isfinite(v.State().Reading));
        const double deg = degrees(v.NeedleAngle());
        EXPECT_GE(deg, -54.0 - 1e-9);
        EXPECT_LE(deg, 54.0 + 1e-9);
    }
}

TEST(VoltmeterValue, ValueTextTable) {
    struct Row {
        float value;
        const char* text;
    };
    const Row rows[] = {{5, "   5.000"},       {-1, "  -1.000"},         {10.5f, "  10.500"},
                        {0.0005f, "   0.001"}, {1234.5678f, "1234.568"}, {-12345.0f, "-12345.000"}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        Voltmeter v;
        // The range is wide enough that none of the table's values is held, so the text shows the
        // value itself. Three decimals are rounded, and eight characters are a minimum width.
        v.SetRange(-1e6f, 1e6f);
        v.SetValue(r.value);
        EXPECT_EQ(v.ValueText(), r.text);
    }
}

TEST(VoltmeterDial, ArcsOfTheStandardPicture) {
    const auto arcs = DialArcs(kVoltPictureWidth);
    ASSERT_EQ(kVoltPictureWidth, 151);
    // Needle angles (from straight up, to the right) of an arc's two ends.
    auto needleFrom = [](const DialArc& a) { return 90.0 - a.startDeg; };
    // Arc angles run counter-clockwise from three o'clock, needle angles clockwise from straight
    // up, so one is 90 minus the other. The first red arc starts at 135 degrees, which is -45 for
    // the needle.
    auto needleTo = [](const DialArc& a) { return 90.0 - (a.startDeg + a.spanDeg); };

    EXPECT_EQ(arcs[0].pen, DialArc::Pen::Red);
    EXPECT_NEAR(needleFrom(arcs[0]), -45.0, 1e-9);
    EXPECT_NEAR(needleTo(arcs[0]), -53.68, 0.01);
    EXPECT_EQ(arcs[1].pen, DialArc::Pen::Red);
    EXPECT_NEAR(needleFrom(arcs[1]), 53.68, 0.01);
    EXPECT_NEAR(needleTo(arcs[1]), 45.0, 1e-9);
    EXPECT_EQ(arcs[2].pen, DialArc::Pen::Yellow);
    EXPECT_NEAR(arcs[2].startDeg, 45.0, 1e-9);
    EXPECT_NEAR(arcs[2].spanDeg, 90.0, 1e-9);
    EXPECT_EQ(arcs[3].pen, DialArc::Pen::Black);
    EXPECT_EQ(arcs[3].penWidth, 1);
    // The black arc spans the whole scale from the outer end of one red arc to the outer end of
    // the other. Its circle is 5 pixels larger on each side: left is -5 and the width is 151 + 10.
    EXPECT_NEAR(arcs[3].spanDeg, 2 * 53.68, 0.03);
    EXPECT_EQ(arcs[3].left, -5);
    EXPECT_EQ(arcs[3].width, 161);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(arcs[k].penWidth, 3);
        EXPECT_EQ(arcs[k].top, 20);
        EXPECT_EQ(arcs[k].width, 151);
        EXPECT_EQ(arcs[k].height, 151);
    }
}

// The centre comes first, then the point. Screen y grows downwards, so a point with y = -1 lies
// above the centre. Straight down is 270, not -90.
TEST(VoltmeterDial, DirectionsAreCounterClockwiseFromThreeOClock) {
    EXPECT_DOUBLE_EQ(DirectionDeg(0, 0, 1, 0), 0);
    EXPECT_DOUBLE_EQ(DirectionDeg(0, 0, 0, -1), 90);  // up the screen
    EXPECT_DOUBLE_EQ(DirectionDeg(0, 0, -1, 0), 180);
    EXPECT_DOUBLE_EQ(DirectionDeg(0, 0, 0, 1), 270);
}

TEST(VoltmeterDial, TicksOfTheStandardPicture) {
    const auto ticks = DialTicks(151);
    struct Row {
        int i;
        IntPoint from, to;
        int width;
    };
    // Ticks 0, 5 and 10 are the thick ones. From is the inner end and to the outer one. The
    // outermost ticks mirror each other about x = 75: 18 and 132 add up to 150.
    const Row rows[] = {
        {5, {75, 15}, {75, 11}, 2}, {0, {18, 38}, {16, 36}, 2}, {10, {132, 38}, {134, 36}, 2},
        {1, {28, 30}, {26, 28}, 1}, {4, {62, 16}, {62, 13}, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.i);
        EXPECT_EQ(ticks[r.i].from, r.from);
        EXPECT_EQ(ticks[r.i].to, r.to);
        EXPECT_EQ(ticks[r.i].penWidth, r.width);
    }
}

TEST(VoltmeterDial, NeedleTipTable) {
    EXPECT_EQ(NeedlePivot(169), (IntPoint{84, 104}));
    struct Row {
        double deg;
        IntPoint tip;
    };
    // Tips are measured from the pivot at (84, 104). At 54 degrees the tip is 61 to the right and
    // 44 up, so (145, 60), and -54 gives 84 - 61 = 23 at the same height.
    const Row rows[] = {{0, {84, 28}}, {54, {145, 60}}, {-54, {23, 60}}, {45, {137, 51}}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.deg);
        EXPECT_EQ(NeedleTip(r.deg * std::numbers::pi / 180.0, 169, 151), r.tip);
    }
}

}  // namespace
}  // namespace tavo
