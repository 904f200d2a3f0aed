// The knob's arithmetic: value and angle, limits, sizes, the drag angle and
// the drawing positions.
#include "core/instruments/knob.h"

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>
#include <vector>

namespace tavo {
namespace {

constexpr double kPi = Knob::kPi;
// Angles are kept to 40 bits of mantissa; a few units of that are noise.
constexpr double kAngleTolerance = 1e-10;

// Moves the ends in the order that keeps Min below Max on the way.
void setRange(Knob& k, std::int16_t min, std::int16_t max) {
    if (min < k.Max()) {
        k.SetMin(min);
        k.SetMax(max);
    } else {
        k.SetMax(max);
        k.SetMin(min);
    }
    ASSERT_EQ(k.Min(), min);
    ASSERT_EQ(k.Max(), max);
    ASSERT_EQ(k.Range(), max - min);
}

TEST(RoundReal48, KeepsFortyBitsAndRoundsHalvesUpInMagnitude) {
    const double ulp = std::ldexp(1.0, -39);  // last kept bit of a number in [1, 2)
    const std::vector<std::pair<double, double>> cases = {
        {0.0, 0.0},
        {1.0, 1.0},
        {1.0 + ulp, 1.0 + ulp},
        {1.0 + ulp / 2.0, 1.0 + ulp},        // exactly half: up
        {1.0 + ulp / 2.0 - ulp / 8.0, 1.0},  // below half: down
        {1.0 + ulp / 4.0, 1.0},
        {-(1.0 + ulp / 2.0), -(1.0 + ulp)},    // halves go away from zero
        {0.75 + ulp / 4.0, 0.75 + ulp / 2.0},  // [0.5, 1) keeps one bit more
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(roundReal48(in), out) << in;
    EXPECT_NE(roundReal48(kPi), kPi);
    EXPECT_NEAR(roundReal48(kPi), kPi, std::ldexp(1.0, -38));
}

TEST(Knob, NewKnobMatchesTheToolbox) {
    Knob k;
    EXPECT_EQ(k.Min(), 0);
    EXPECT_EQ(k.Max(), 100);
    EXPECT_EQ(k.Range(), 100);
    EXPECT_EQ(k.Value(), 0);
    EXPECT_NEAR(k.Angle(), 7.0 * kPi / 4.0, kAngleTolerance);
    EXPECT_EQ(k.Border(), 16);
    EXPECT_EQ(k.ScaleGap(), 8);
    EXPECT_EQ(k.PotiHeight(), 16);
    EXPECT_TRUE(k.Scale());
    EXPECT_FALSE(k.Dragging());
}

TEST(Knob, WritingValueClampsAndPlacesThePointer) {
    struct Case {
        std::int16_t min, max, written, read;
        double angle;
    };
    const std::vector<Case> cases = {
        {0, 100, 150, 100, kPi / 4.0},     // above Max: lower right end
        {0, 100, -5, 0, 7.0 * kPi / 4.0},  // below Min: lower left end
        {0, 100, 50, 50, kPi},             // middle: straight up
        {-9, 9, 0, 0, kPi},
        {3, 12, 12, 12, kPi / 4.0},
        {0, 100, 30, 30, kPi / 4.0 + 0.7 * 1.5 * kPi},
    };
    for (const Case& c : cases) {
        Knob k;
        k.SetMax(c.max);
        k.SetMin(c.min);
        k.SetValue(c.written);
        EXPECT_NEAR(k.Angle(), c.angle, kAngleTolerance) << c.min << ".." << c.max << " write " << c.written;
        EXPECT_EQ(k.Value(), c.read) << c.min << ".." << c.max << " write " << c.written;
    }
}

TEST(Knob, EveryWholeValueReadsBackAsWritten) {
    const std::vector<std::pair<std::int16_t, std::int16_t>> ranges = {{0, 100},      {-9, 9},     {3, 12},   {0, 1},
                                                                       {-1000, 1000}, {-32000, 0}, {0, 32767}};
    for (const auto& [min, max] : ranges) {
        Knob k;
        setRange(k, min, max);
        int mismatches = 0;
        for (int v = min; v <= max; ++v) {
            k.SetValue(static_cast<std::int16_t>(v));
            if (k.Value() != v) {
                ++mismatches;
                ADD_FAILURE() << min << ".." << max << ": wrote " << v << ", read " << k.Value();
                if (mismatches > 5) break;
            }
        }
    }
}

TEST(Knob, MinAndMaxMustKeepTheirOrder) {
    Knob k;
    k.SetValue(40);
    EXPECT_FALSE(k.SetMin(100));  // equal to Max
    EXPECT_FALSE(k.SetMin(101));
    EXPECT_FALSE(k.SetMax(0));  // equal to Min
    EXPECT_FALSE(k.SetMax(-3));
    EXPECT_EQ(k.Min(), 0);
    EXPECT_EQ(k.Max(), 100);
    EXPECT_EQ(k.Range(), 100);
    EXPECT_EQ(k.Value(), 40);
}

TEST(Knob, ChangingTheRangeWritesTheValueAgain) {
    Knob k;
    k.SetValue(80);
    ASSERT_TRUE(k.SetMax(50));  // 80 no longer fits
    EXPECT_EQ(k.Range(), 50);
    EXPECT_EQ(k.Value(), 50);
    EXPECT_NEAR(k.Angle(), kPi / 4.0, kAngleTolerance);

    ASSERT_TRUE(k.SetMin(-50));  // 50 still fits, the pointer moves to it
    EXPECT_EQ(k.Range(), 100);
    EXPECT_EQ(k.Value(), 50);
    EXPECT_NEAR(k.Angle(), kPi / 4.0, kAngleTolerance);

    ASSERT_TRUE(k.SetMax(150));  // same value, now in the middle
    EXPECT_EQ(k.Value(), 50);
    EXPECT_NEAR(k.Angle(), kPi, kAngleTolerance);
}

TEST(Knob, ChangingTheRangeUsesTheLastValueWrittenOrReadNotThePointer) {
    Knob k;
    k.SetValue(20);
    k.ButtonDown(true);
    k.MouseMove(50, 0, 100);  // top centre, never read
    k.ButtonUp(true);
    EXPECT_EQ(k.StoredValue(), 20);
    ASSERT_TRUE(k.SetMax(200));
    EXPECT_EQ(k.Value(), 20);

    k.ButtonDown(true);
    k.MouseMove(50, 0, 100);
    k.ButtonUp(true);
    EXPECT_EQ(k.Value(), 100);  // read now, so it is the field
    ASSERT_TRUE(k.SetMin(-100));
    EXPECT_EQ(k.Value(), 100);
}

TEST(Knob, SizesMustLeaveRoomForTheFace) {
    // bound = ClientHeight div 2 - the other two sizes - 10; a write must be below it.
    enum Size { Border, ScaleGap, PotiHeight };
    struct Case {
        const char* name;
        Size size;
        int clientHeight;
        std::int16_t written;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"border at 89 refused", Border, 89, 16, false},      // bound 10
        {"gap at 89 refused", ScaleGap, 89, 8, false},        // bound 2
        {"height at 89 refused", PotiHeight, 89, 16, false},  // bound 10
        {"border at bound refused", Border, 100, 16, false},  // bound 16
        {"border below bound", Border, 100, 15, true},
        {"gap at bound refused", ScaleGap, 100, 8, false},  // bound 8
        {"gap below bound", ScaleGap, 100, 7, true},
        {"height below bound", PotiHeight, 100, 15, true},  // bound 16
        {"border on a big knob", Border, 200, 40, true},
        {"odd height rounds down", PotiHeight, 101, 16, false},  // 101 div 2 = 50
    };
    for (const Case& c : cases) {
        Knob k;
        bool accepted = false;
        std::int16_t stored = 0;
        std::int16_t before = 0;
        switch (c.size) {
            case Border:
                before = k.Border();
                accepted = k.SetBorder(c.written, c.clientHeight);
                stored = k.Border();
                break;
            case ScaleGap:
                before = k.ScaleGap();
                accepted = k.SetScaleGap(c.written, c.clientHeight);
                stored = k.ScaleGap();
                break;
            case PotiHeight:
                before = k.PotiHeight();
                accepted = k.SetPotiHeight(c.written, c.clientHeight);
                stored = k.PotiHeight();
                break;
        }
        EXPECT_EQ(accepted, c.accepted) << c.name;
        EXPECT_EQ(stored, c.accepted ? c.written : before) << c.name;
    }
}

TEST(Knob, AngleOfTheMouse) {
    // Client height 100: the centre is (50, 50).
    struct Case {
        const char* name;
        int x, y;
        double angle;
    };
    const std::vector<Case> cases = {
        {"top centre", 50, 0, kPi},
        {"right", 100, 50, kPi / 2.0},
        {"left", 0, 50, 3.0 * kPi / 2.0},
        {"upper left diagonal", 0, 0, 5.0 * kPi / 4.0},
        {"upper right diagonal", 100, 0, 3.0 * kPi / 4.0},
        {"lower left diagonal is the Min end", 0, 100, 7.0 * kPi / 4.0},
        {"lower right diagonal is the Max end", 100, 100, kPi / 4.0},
        {"gap left of the bottom snaps to Min", 40, 100, 7.0 * kPi / 4.0},
        {"gap right of the bottom snaps to Max", 60, 100, kPi / 4.0},
        {"straight below snaps to Max", 50, 90, kPi / 4.0},
        {"centre counts as left", 50, 50, 3.0 * kPi / 2.0},
        {"far outside the knob", 50, -400, kPi},
        {"just left of the top", 49, 0, kPi + std::atan(1.0 / 50.0)},
    };
    for (const Case& c : cases) EXPECT_NEAR(Knob::AngleAt(c.x, c.y, 100), c.angle, kAngleTolerance) << c.name;
}

TEST(Knob, DragTurnsThePointerOnlyWithTheLeftButtonHeld) {
    Knob k;
    k.SetValue(30);
    const double before = k.Angle();

    EXPECT_FALSE(k.MouseMove(50, 0, 100));  // no button
    k.ButtonDown(false);                    // right button
    EXPECT_FALSE(k.Dragging());
    EXPECT_FALSE(k.MouseMove(50, 0, 100));
    EXPECT_EQ(k.Angle(), before);

    k.ButtonDown(true);
    EXPECT_TRUE(k.Dragging());
    EXPECT_EQ(k.Angle(), before);  // the press alone does not turn
    EXPECT_TRUE(k.MouseMove(50, 0, 100));
    EXPECT_EQ(k.Value(), 50);

    k.ButtonUp(false);  // another button's release does not end the drag
    EXPECT_TRUE(k.Dragging());
    k.ButtonUp(true);
    EXPECT_FALSE(k.Dragging());
    EXPECT_FALSE(k.MouseMove(0, 100, 100));
    EXPECT_EQ(k.Value(), 50);
}

TEST(Knob, DraggedValues) {
    struct Case {
        const char* name;
        std::int16_t min, max;
        int x, y;
        std::int16_t value;
    };
    const std::vector<Case> cases = {
        {"top centre", 0, 100, 50, 0, 50},
        {"gap, left half", 0, 100, 45, 99, 0},
        {"gap, right half", 0, 100, 55, 99, 100},
        {"straight below", 0, 100, 50, 99, 100},
        {"right", 0, 100, 99, 50, 83},  // five sixths of the turn
        {"left", 0, 100, 0, 50, 17},
        {"top centre of -9..9", -9, 9, 50, 0, 0},
        {"gap of -9..9", -9, 9, 10, 99, -9},
        {"top centre of 3..12", 3, 12, 50, 0, 7},  // 3 + 4.5, halves to even
    };
    for (const Case& c : cases) {
        Knob k;
        setRange(k, c.min, c.max);
        k.ButtonDown(true);
        ASSERT_TRUE(k.MouseMove(c.x, c.y, 100)) << c.name;
        EXPECT_EQ(k.Value(), c.value) << c.name;
    }
}

TEST(Knob, HeldAtAnEndStopEveryMoveStillCounts) {
    Knob k;
    k.ButtonDown(true);
    for (int x : {55, 60, 70}) {
        EXPECT_TRUE(k.MouseMove(x, 99, 100));
        EXPECT_EQ(k.Value(), 100);
    }
}

TEST(Knob, LayoutOfThePotentiometerKnob) {
    Knob k;  // the sizes the potentiometer window's 89 by 89 knob keeps
    k.SetValue(50);
    const KnobLayout l = k.Layout(89, 89);
    EXPECT_EQ(l.rim, (KnobSquare{24, 65}));
    EXPECT_EQ(l.face, (KnobSquare{32, 57}));
    EXPECT_EQ(l.scale, (KnobSquare{16, 73}));
    // Ends: 26 and 14 pixels off the centre diagonally; the top tick spans
    // the scale arc plus and minus ScaleGap.
    EXPECT_EQ(l.ticks[0], (KnobLine{{18, 70}, {30, 58}}));
    EXPECT_EQ(l.ticks[1], (KnobLine{{70, 70}, {58, 58}}));
    EXPECT_EQ(l.ticks[2], (KnobLine{{44, 8}, {44, 24}}));
    // r = 11.5, rounded to 12 for the origin: the pointer starts at the centre.
    EXPECT_EQ(l.pointer, (KnobLine{{44, 44}, {44, 32}}));

    EXPECT_NEAR(l.rimDarkHalf.startDegrees, 225.0, 1e-9);
    EXPECT_NEAR(l.rimDarkHalf.spanDegrees, 180.0, 1e-9);
    const double toLowerLeftThird = std::atan2(-44.5, 29 - 44.5) * 180.0 / kPi + 360.0;
    EXPECT_NEAR(l.rimShadow.startDegrees, toLowerLeftThird, 1e-9);
    const double toUpperRightThird = std::atan2(44.5 - 29, 44.5) * 180.0 / kPi;
    EXPECT_NEAR(l.rimShadow.startDegrees + l.rimShadow.spanDegrees - 360.0, toUpperRightThird, 1e-9);
    EXPECT_NEAR(l.scaleArc.startDegrees, 315.0, 1e-9);
    EXPECT_NEAR(l.scaleArc.spanDegrees, 270.0, 1e-9);
}

TEST(Knob, PointerEnds) {
    struct Case {
        std::int16_t value;
        IntPoint end;
    };
    // Client height 89, r = 11.5: Round(r) = 12, Round(8.13) = 8.
    const std::vector<Case> cases = {{0, {36, 52}}, {100, {52, 52}}, {50, {44, 32}}, {25, {33, 40}}};
    for (const Case& c : cases) {
        Knob k;
        k.SetValue(c.value);
        EXPECT_EQ(k.Pointer(89).from, (IntPoint{44, 44})) << c.value;
        EXPECT_EQ(k.Pointer(89).to, c.end) << c.value;
    }
}

TEST(Knob, LayoutFollowsTheSizes) {
    Knob k;
    ASSERT_TRUE(k.SetBorder(10, 200));
    ASSERT_TRUE(k.SetScaleGap(5, 200));
    ASSERT_TRUE(k.SetPotiHeight(30, 200));
    const KnobLayout l = k.Layout(200, 200);
    EXPECT_EQ(l.rim, (KnobSquare{15, 185}));
    EXPECT_EQ(l.scale, (KnobSquare{10, 190}));
    EXPECT_EQ(l.face, (KnobSquare{40, 160}));
    EXPECT_EQ(l.ticks[2], (KnobLine{{100, 5}, {100, 15}}));
    // r = 59, so the pointer's end is measured from 99, a pixel off the
    // centre it starts at; Round(59 * 0.7071) = 42 towards the lower left.
    EXPECT_EQ(l.pointer, (KnobLine{{100, 100}, {57, 141}}));
}

}  // namespace
}  // namespace tavo
