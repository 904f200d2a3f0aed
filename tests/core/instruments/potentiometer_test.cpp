// The potentiometer's range mapping and its number texts, alone and with the
// knob that drives it.
#include "core/instruments/potentiometer.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/instruments/knob.h"

namespace tavo {
namespace {

TEST(Potentiometer, StartsAtZeroOfZeroToHundred) {
    Potentiometer p;
    EXPECT_EQ(p.MaxValue, 100.0f);
    EXPECT_EQ(p.MinValue, 0.0f);
    EXPECT_EQ(p.CurValue, 0.0f);
}

// InitPoti takes the value first, then the two ends. A maximum that does not lie above the minimum
// becomes minimum plus 1, and only then is the value clamped: 4 in the range 3 to -2 stays 4,
// because the repaired range is 3 to 4, and the knob lands on 100.
TEST(Potentiometer, InitPotiRepairsTheRangeClampsAndPlacesTheKnob) {
    struct Case {
        const char* name;
        float value, min, max;
        float minValue, curValue, maxValue;
        std::int16_t knob;
    };
    // The expected knob is (value - min) / (max - min) * 100 with halves going to the even number:
    // 0.25 in -1 to 1 gives 62.5 and so 62, while 0.375 in 0 to 1 gives 37.5 and so 38.
    const std::vector<Case> cases = {
        {"empty range gets width 1", 5.0f, 5.0f, 5.0f, 5.0f, 5.0f, 6.0f, 0},
        {"reversed range", 4.0f, 3.0f, -2.0f, 3.0f, 4.0f, 4.0f, 100},
        {"above the range", 200.0f, 0.0f, 100.0f, 0.0f, 100.0f, 100.0f, 100},
        {"below the range", -3.0f, 0.0f, 10.0f, 0.0f, 0.0f, 10.0f, 0},
        {"middle", 0.5f, 0.0f, 1.0f, 0.0f, 0.5f, 1.0f, 50},
        {"kept exactly", 0.123f, 0.0f, 1.0f, 0.0f, 0.123f, 1.0f, 12},
        {"half rounds to even, down", 0.25f, -1.0f, 1.0f, -1.0f, 0.25f, 1.0f, 62},
        {"half rounds to even, up", 0.375f, 0.0f, 1.0f, 0.0f, 0.375f, 1.0f, 38},
        {"negative range", -7.5f, -10.0f, -5.0f, -10.0f, -7.5f, -5.0f, 50},
    };
    for (const Case& c : cases) {
        Potentiometer p;
        EXPECT_EQ(p.InitPoti(c.value, c.min, c.max), c.knob) << c.name;
        EXPECT_EQ(p.MinValue, c.minValue) << c.name;
        EXPECT_EQ(p.CurValue, c.curValue) << c.name;
        EXPECT_EQ(p.MaxValue, c.maxValue) << c.name;
        // The value keeps its full precision although the knob has whole steps: 0.123 puts the
        // knob on 12 but still reads 0.123.
        EXPECT_EQ(p.PotiValue(), c.curValue) << c.name;
    }
}

TEST(Potentiometer, KnobStepsAreHundredthsOfTheRange) {
    struct Case {
        float min, max;
        std::int16_t k;
        float value;
    };
    // Position 75 in -1 to 1 is -1 + 0.75 * 2 = 0.5. The comparison is exact, which matters at the
    // ends: minimum plus width, worked out in float, need not give 0.7f again.
    const std::vector<Case> cases = {
        {0.0f, 1.0f, 50, 0.5f},   {-1.0f, 1.0f, 75, 0.5f}, {-1.0f, 1.0f, 0, -1.0f}, {-1.0f, 1.0f, 100, 1.0f},
        {0.0f, 1.0f, 12, 0.12f},  {2.0f, 3.0f, 1, 2.01f},  {-0.3f, 0.7f, 0, -0.3f},  // exactly the lower end
        {-0.3f, 0.7f, 100, 0.7f},                                                    // exactly the upper end
    };
    for (const Case& c : cases) {
        Potentiometer p;
        // Starting at the lower end means that a result above it can only come from KnobTurned.
        p.InitPoti(c.min, c.min, c.max);
        p.KnobTurned(c.k);
        EXPECT_EQ(p.CurValue, c.value) << c.min << ".." << c.max << " at " << c.k;
    }
}

TEST(Potentiometer, NumbersHaveThreeDecimalsAndAtLeastEightCharacters) {
    // Eight is a minimum width, so longer numbers grow instead of being cut. A negative number
    // that rounds to zero loses its minus sign.
    const std::vector<std::pair<float, const char*>> cases = {
        {50.0f, "  50.000"},    {-1.0f, "  -1.000"},       {0.25f, "   0.250"},        {0.0f, "   0.000"},
        {-0.0001f, "   0.000"}, {12345.678f, "12345.678"}, {-123456.0f, "-123456.000"}};
    for (const auto& [value, text] : cases) EXPECT_EQ(Potentiometer::FormatNumber(value), text) << value;

    Potentiometer p;
    p.InitPoti(0.25f, -1.0f, 1.0f);
    EXPECT_EQ(p.MinText(), "  -1.000");
    EXPECT_EQ(p.CurText(), "   0.250");
    EXPECT_EQ(p.MaxText(), "   1.000");
}

// The window's path: InitPoti places the knob, a drag turns it, the value
// read from the pointer becomes the output.
TEST(Potentiometer, ThroughTheKnob) {
    struct Case {
        const char* name;
        float value, min, max;
        int x, y;  // where the knob (89 by 89) is dragged to
        float turned;
    };
    const std::vector<Case> cases = {
        {"top centre", 0.5f, 0.0f, 1.0f, 44, 0, 0.5f},
        {"lower left end stop", 0.2f, -0.3f, 0.7f, 30, 88, -0.3f},
        {"lower right end stop", 0.0f, -0.3f, 0.7f, 60, 88, 0.7f},
    };
    for (const Case& c : cases) {
        Potentiometer p;
        Knob knob;
        knob.SetValue(p.InitPoti(c.value, c.min, c.max));
        EXPECT_EQ(p.PotiValue(), c.value) << c.name;
        knob.ButtonDown(true);
        // A true result does not mean a new position: the top centre case starts at 50 and is
        // still at 0.5 afterwards.
        ASSERT_TRUE(knob.MouseMove(c.x, c.y, 89)) << c.name;
        p.KnobTurned(knob.Value());
        EXPECT_EQ(p.PotiValue(), c.turned) << c.name;
    }
}

}  // namespace
}  // namespace tavo
