// The plot's curve table, names, display attributes and data range.
#include "core/plot/plot_data.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <new>
#include <vector>

#include "core/plot/recorded_at.h"
#include "support/numbered.h"
#include "support/recording_ui.h"

namespace tavo {
namespace {

using test::RecordingUi;

// Both texts are compared in full, and when both limits are hit the curve warning has to come
// before the point warning.
const char* const kTooManyCurves = "Die Anzahl der Kurven wird auf 100 begrenzt.";
const char* const kTooManyPoints = "Die Anzahl der Punkte wird auf 16383 begrenzt.";

TEST(PlotDataTest, StartsEmptyWithTheDocumentedDefaults) {
    // The constructor stamps the plot with the current time, so the clock is read on both sides of
    // it. The bounds are inclusive because the clock may not advance between two readings.
    const double before = RecordedNow();
    PlotData plot("/home/anna/DATA/REGLER.SIM");
    const double after = RecordedNow();

    EXPECT_EQ(plot.CurveCount(), 0);
    EXPECT_EQ(plot.PointCount(), 0);
    EXPECT_TRUE(plot.CurveNames.empty());
    EXPECT_EQ(plot.TotalDigits, 8);
    EXPECT_EQ(plot.Decimals, 2);
    EXPECT_TRUE(plot.AutoScale);
    EXPECT_EQ(plot.DataRange, PlotRange{});
    EXPECT_TRUE(plot.DrawLines);
    EXPECT_FALSE(plot.MarkPoints);
    EXPECT_EQ(plot.FileVersion, "0.994");
    EXPECT_EQ(plot.VersionText(), "TAVO V0.994");
    EXPECT_EQ(plot.Title, "Mini-Plot");
    EXPECT_EQ(plot.SourceName, "REGLER.SIM");
    EXPECT_GE(plot.RecordedAt, before);
    EXPECT_LE(plot.RecordedAt, after);
    EXPECT_EQ(plot.TitleFont, (FontDesc{"Times New Roman", 16, fsItalic, 0}));
    EXPECT_EQ(plot.AxisFont, (FontDesc{"Times New Roman", 8, 0, 0}));
}

// Backslash and slash both separate, whatever the platform, because plots carry paths of either
// kind. A path that ends in a separator has an empty name part.
TEST(PlotDataTest, SourceNameIsTheFileNamePartOfEitherSeparator) {
    struct Case {
        const char* file;
        const char* name;
    };
    const Case cases[] = {
        {"", ""},
        {"REGLER.SIM", "REGLER.SIM"},
        {"C:\\TAVO\\DATA\\PT1.SIM", "PT1.SIM"},
        {"/tmp/x/", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(PlotData(c.file).SourceName, c.name) << c.file;
}

TEST(PlotDataTest, DisplayAttributesStartAsTheTableSays) {
    const std::int32_t colors[15] = {0x000000, 0x0000FF, 0xFF0000, 0x008000, 0x008080, 0xFFFFFF, 0x000080, 0x800000,
                                     0x800080, 0x808000, 0x00FF00, 0xFF00FF, 0xFFFF00, 0x808080, 0xC0C0C0};
    PlotData plot;
    for (int i = 0; i < kMaxCurves; ++i) {
        // Only the first fifteen curves have colours of their own; from index 15 on the colour is
        // black and does not start over at the top of the table.
        const std::int32_t color = i < 15 ? colors[i] : 0x000000;
        EXPECT_EQ(plot.curveColor(i), color) << i;
        EXPECT_EQ(DefaultCurveColor(i), color) << i;
        EXPECT_EQ(plot.curveStyle(i), psSolid) << i;
        // 0..39 shown; 40 (the last plotter a run can have) and everything a
        // file alone can bring start hidden.
        EXPECT_EQ(plot.curveVisible(i), i <= 39) << i;
    }
    // The accessors accept any index. Outside the table they answer black, hidden and solid, so a
    // caller needs no range check of its own.
    for (int i : {-1, kMaxCurves, 1000, std::numeric_limits<int>::min()}) {
        EXPECT_EQ(plot.curveColor(i), 0x000000) << i;
        EXPECT_FALSE(plot.curveVisible(i)) << i;
        EXPECT_EQ(plot.curveStyle(i), psSolid) << i;
    }
}

// The two counts treat negative values differently. A negative curve count gives no curves and no
// warning, while a negative point count is handled like one that is too large: -1 becomes 16383
// and warns. Without curves the point count is 0 as well, whatever was asked for.
TEST(PlotDataTest, AllocCurvesAppliesTheLimitsWithOneWarningEach) {
    struct Case {
        const char* name;
        int curves;
        int points;
        int wantCurves;
        int wantPoints;
        std::vector<std::string> warnings;
    };
    const Case cases[] = {
        {"three plotters", 4, 10, 4, 10, {}},
        {"largest plot", 100, 16383, 100, 16383, {}},
        {"too many curves", 150, 10, 100, 10, {kTooManyCurves}},
        {"too many points", 2, 20000, 2, 16383, {kTooManyPoints}},
        {"negative points", 2, -1, 2, 16383, {kTooManyPoints}},
        {"both too large", 150, 20000, 100, 16383, {kTooManyCurves, kTooManyPoints}},
        {"no points", 3, 0, 3, 0, {}},
        {"no curves", 0, 10, 0, 0, {}},
        {"negative curves", -5, 10, 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingUi ui;
        PlotData plot;
        plot.AllocCurves(c.curves, c.points, ui);
        EXPECT_EQ(plot.CurveCount(), c.wantCurves);
        EXPECT_EQ(plot.PointCount(), c.wantPoints);
        EXPECT_EQ(ui.texts(), c.warnings);
        for (const auto& m : ui.messages) {
            EXPECT_EQ(m.kind, MsgKind::Warning);
            EXPECT_EQ(m.caption, "Warnung");
            EXPECT_EQ(m.buttons, MsgButtons::Ok);
        }
        for (int k = 0; k < plot.CurveCount(); ++k) {
            ASSERT_EQ(plot.curve(k).size(), static_cast<std::size_t>(c.wantPoints));
            for (float v : plot.curve(k)) ASSERT_EQ(v, 0.0f);
        }
        // The index just past the last curve gives an empty curve, not an error; with no curves at
        // all this is index 0.
        EXPECT_TRUE(plot.curve(plot.CurveCount()).empty());
    }
}

// A new allocation carries nothing over, not even where old and new sizes overlap. Allocating 0 by
// 0 is the way back to an empty plot.
TEST(PlotDataTest, AllocCurvesReplacesEarlierCurvesWithZeros) {
    RecordingUi ui;
    PlotData plot;
    plot.AllocCurves(3, 5, ui);
    plot.SetPoint(2, 4, 7.0f);
    plot.AllocCurves(2, 6, ui);
    EXPECT_EQ(plot.CurveCount(), 2);
    EXPECT_EQ(plot.PointCount(), 6);
    for (int k = 0; k < 2; ++k)
        for (float v : plot.curve(k)) EXPECT_EQ(v, 0.0f);
    plot.AllocCurves(0, 0, ui);
    EXPECT_EQ(plot.CurveCount(), 0);
    EXPECT_EQ(plot.PointCount(), 0);
}

// The old heap was asked before each allocation; the check stands in for it
// and sees the sizes the old program asked for.
TEST(PlotDataTest, OutOfMemoryLeavesNoGapBetweenCurves) {
    struct Case {
        const char* name;
        int failingCall;  // 0 = pointer table, k = curve k-1
        bool throws;      // fail by bad_alloc instead of a refusal
        int wantCurves;
        int wantPoints;
        const char* message;
    };
    const Case cases[] = {
        {"pointer table refused", 0, false, 0, 0, "Nicht genug Speicher für die Pointer."},
        {"pointer table throws", 0, true, 0, 0, "Nicht genug Speicher für die Pointer."},
        {"first curve", 1, false, 0, 0, "Nicht genug Speicher für Kurve 0."},
        {"third curve", 3, false, 2, 7, "Nicht genug Speicher für Kurve 2."},
        {"third curve throws", 3, true, 2, 7, "Nicht genug Speicher für Kurve 2."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingUi ui;
        PlotData plot;
        plot.AllocCurves(2, 3, ui);  // to be freed by the failing allocation
        std::vector<std::size_t> asked;
        // The check is called once per block with its size in bytes and grants it by returning
        // true. A false and a thrown bad_alloc must end the same way, with one warning and no
        // exception out of AllocCurves.
        plot.setMemoryCheck([&](std::size_t bytes) {
            asked.push_back(bytes);
            // The size less one is the index of the current request. With failingCall 3 the table
            // and curves 0 and 1 are granted and curve 2 is refused, so two curves of seven points
            // stay usable and the count says 2, not 5.
            if (static_cast<int>(asked.size()) - 1 != c.failingCall) return true;
            if (c.throws) throw std::bad_alloc();
            return false;
        });
        plot.AllocCurves(5, 7, ui);
        EXPECT_EQ(plot.CurveCount(), c.wantCurves);
        EXPECT_EQ(plot.PointCount(), c.wantPoints);
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].text, c.message);
        EXPECT_EQ(ui.messages[0].kind, MsgKind::Warning);
        // Allocation stops at the failure; nothing after it is tried.
        ASSERT_EQ(asked.size(), static_cast<std::size_t>(c.failingCall + 1));
        // Four bytes are counted for each pointer whatever the platform's real pointer size, so
        // five curves ask for 20 bytes. Each curve then asks for seven floats, 28 bytes.
        EXPECT_EQ(asked[0], 5u * 4u);
        for (std::size_t i = 1; i < asked.size(); ++i) EXPECT_EQ(asked[i], 7u * 4u);
        for (int k = 0; k < plot.CurveCount(); ++k) EXPECT_EQ(plot.curve(k).size(), 7u);
        plot.SetPoint(c.wantCurves, 0, 1.0f);  // the missing curve: dropped
        EXPECT_EQ(plot.point(c.wantCurves, 0), 0.0f);
    }
}

// The step is the span divided by the point count less one, so both ends are hit exactly. Eleven
// points from 0 to 10 lie 1 apart; three points from 2 to 3 lie 0.5 apart. Only curve 0 is
// written.
TEST(PlotDataTest, SetTimeAxisSpreadsTheTimesOverCurveZero) {
    RecordingUi ui;
    PlotData plot;
    plot.AllocCurves(2, 11, ui);
    plot.SetTimeAxis(0.0, 10.0);
    for (int i = 0; i < 11; ++i) EXPECT_EQ(plot.point(0, i), static_cast<float>(i)) << i;
    for (float v : plot.curve(1)) EXPECT_EQ(v, 0.0f);

    // A delay shifts the axis: delay .. delay + measuring time.
    plot.AllocCurves(1, 3, ui);
    plot.SetTimeAxis(2.0, 3.0);
    EXPECT_EQ(plot.curve(0), (std::vector<float>{2.0f, 2.5f, 3.0f}));

    // A single point leaves no interval to divide the span by, so the call leaves curve 0 as it
    // was and the 7 survives.
    plot.AllocCurves(2, 1, ui);
    plot.SetPoint(0, 0, 7.0f);
    plot.SetTimeAxis(0.0, 10.0);
    EXPECT_EQ(plot.point(0, 0), 7.0f);

    PlotData empty;
    empty.SetTimeAxis(0.0, 10.0);
    EXPECT_EQ(empty.CurveCount(), 0);
}

TEST(PlotDataTest, SetPointDropsEveryCallOutsideTheTable) {
    RecordingUi ui;
    PlotData plot;
    plot.AllocCurves(3, 4, ui);
    // The pairs include the first index past each end, such as curve 3 of three or point 4 of
    // four, where an off-by-one in the range check would show. Both indexes are checked
    // separately: a valid curve does not excuse a bad point.
    const int outside[][2] = {{-1, 0}, {3, 0}, {0, -1}, {0, 4}, {1, 4}, {-32768, -32768}, {32767, 32767}};
    for (const auto& at : outside) plot.SetPoint(at[0], at[1], 9.0f);
    for (int k = 0; k < 3; ++k)
        for (float v : plot.curve(k)) EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(plot.point(0, 4), 0.0f);
    EXPECT_EQ(plot.point(-1, 0), 0.0f);

    plot.SetPoint(2, 3, 9.0f);
    EXPECT_EQ(plot.point(2, 3), 9.0f);
    EXPECT_EQ(plot.curve(2), (std::vector<float>{0.0f, 0.0f, 0.0f, 9.0f}));
}

struct RangeCase {
    const char* name;
    std::vector<float> time;
    std::vector<std::vector<float>> values;  // curves 1..
    std::vector<int> hidden;
    PlotRange want;
};

// One curve more than values is allocated, since curve 0 takes the times, and the length of time
// sets the point count for all. A shorter row of values would leave zeros, which count as data
// when the range is searched. Hidden curves are marked after the allocation, directly in the
// visibility table.
PlotData plotOf(const RangeCase& c, RecordingUi& ui) {
    PlotData plot;
    plot.AllocCurves(static_cast<int>(c.values.size()) + 1, static_cast<int>(c.time.size()), ui);
    for (std::size_t i = 0; i < c.time.size(); ++i) plot.SetPoint(0, static_cast<int>(i), c.time[i]);
    for (std::size_t k = 0; k < c.values.size(); ++k)
        for (std::size_t i = 0; i < c.values[k].size(); ++i)
            plot.SetPoint(static_cast<int>(k) + 1, static_cast<int>(i), c.values[k][i]);
    for (int k : c.hidden) plot.CurveVisible[static_cast<std::size_t>(k)] = false;
    return plot;
}

// Each value bound moves outward by five percent of its own magnitude, not of the span: -2 to 3
// becomes -2.1 to 3.15, and -4 to -2 becomes -4.2 to -1.9. The time range is not widened. A range
// without width becomes 0 to 1, and a bound that would overflow stays at FLT_MAX.
TEST(PlotDataTest, RescaleDataFindsTheRangesAndWidensTheValues) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Without values the range starts as 0 .. 1 and is widened like any
    // other; with values that all drop out it is reset to 0 .. 1.
    const RangeCase cases[] = {
        {"all 5", {0, 5, 10}, {{5, 5, 5}}, {}, {0, 10, 4.75f, 5.25f}},
        {"from -2 to 3", {0, 1, 2}, {{-2, 0, 3}}, {}, {0, 2, -2.1f, 3.15f}},
        {"all negative", {0, 1}, {{-4, -2}}, {}, {0, 1, -4.2f, -1.9f}},
        {"all zero", {0, 1, 2}, {{0, 0, 0}, {0, 0, 0}}, {}, {0, 2, 0, 1}},
        {"all hidden", {0, 1}, {{7, 8}, {-9, 9}}, {1, 2}, {0, 1, 0, 1}},
        {"hidden curve does not widen", {0, 1}, {{1, 2}, {-50, 50}}, {2}, {0, 1, 0.95f, 2.1f}},
        {"over several curves", {0, 1}, {{1, 2}, {-1, 4}}, {}, {0, 1, -1.05f, 4.2f}},
        {"constant time axis", {3, 3, 3}, {{1, 2, 1}}, {}, {0, 1, 0.95f, 2.1f}},
        {"only the time axis", {1, 2}, {}, {}, {1, 2, 0, 1.05f}},
        {"no points", {}, {{}, {}}, {}, {0, 1, 0, 1.05f}},
        {"non-finite points are left out", {0, nan, 2, inf}, {{1, nan, 2, -inf}}, {}, {0, 2, 0.95f, 2.1f}},
        {"nothing finite", {nan, nan}, {{inf, nan}}, {}, {0, 1, 0, 1}},
        {"at the float limit", {0, 1}, {{FLT_MAX, -FLT_MAX}}, {}, {0, 1, -FLT_MAX, FLT_MAX}},
    };
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingUi ui;
        PlotData plot = plotOf(c, ui);
        plot.RescaleData();
        EXPECT_EQ(plot.DataRange, c.want) << plot.DataRange.XMin << " " << plot.DataRange.XMax << " "
                                          << plot.DataRange.YMin << " " << plot.DataRange.YMax;
    }
}

TEST(PlotDataTest, RescaleDataWithoutCurves) {
    PlotData plot;
    // The range is filled with other numbers first, so the result shows that the old range plays
    // no part in the new one.
    plot.DataRange = {5, 6, 7, 8};
    plot.RescaleData();
    EXPECT_EQ(plot.DataRange, (PlotRange{0, 1, 0, 1.05f}));
}

TEST(PlotDataTest, CurvesPastFortyFollowTheirOwnVisibility) {
    RecordingUi ui;
    PlotData plot;
    plot.AllocCurves(45, 2, ui);
    plot.SetPoint(0, 1, 1.0f);
    plot.SetPoint(1, 0, 1.0f);
    plot.SetPoint(1, 1, 2.0f);
    plot.SetPoint(40, 0, 100.0f);  // hidden from the start
    plot.SetPoint(44, 0, -100.0f);
    plot.RescaleData();
    // The lower bound is 0 although curve 1 starts at 1, because the untouched curves 2 to 39 are
    // visible and hold zeros. The 100 of curve 40 does not count, so the top is 2 widened to 2.1.
    EXPECT_EQ(plot.DataRange, (PlotRange{0, 1, 0, 2.1f}));

    plot.CurveVisible[44] = true;
    plot.RescaleData();
    EXPECT_EQ(plot.DataRange.YMin, -105.0f);
}

TEST(PlotDataTest, NamesAreSetInAscendingOrderUpToForty) {
    PlotData plot;
    plot.ResetCurveNames();
    EXPECT_EQ(plot.CurveNames, (std::vector<ShortString>{"Achsen"}));

    plot.SetCurveName(1, "PT1");
    plot.SetCurveName(2, "Sprung");
    plot.SetCurveName(3, "Regler");
    plot.SetCurveName(2, "Führung");  // replaces
    // Index 41 lies past the highest index that can be named and -1 before the first; both calls
    // are dropped without a message.
    plot.SetCurveName(41, "zu weit");
    plot.SetCurveName(-1, "negativ");
    EXPECT_EQ(plot.CurveNames, (std::vector<ShortString>{"Achsen", "PT1", "Führung", "Regler"}));

    // An index past the end appends: names must come in ascending order.
    plot.SetCurveName(9, "neun");
    // Four names exist at this point, so the name given for index 9 lands at index 4 and index 9
    // stays empty. A caller that skips an index therefore names the wrong curve.
    EXPECT_EQ(plot.curveName(4), "neun");
    EXPECT_EQ(plot.curveName(9), "");
    EXPECT_EQ(plot.curveName(-1), "");

    for (int i = 5; i <= 40; ++i) plot.SetCurveName(i, test::numbered("k", i));
    EXPECT_EQ(plot.CurveNames.size(), 41u);
    EXPECT_EQ(plot.curveName(40), "k40");

    // Names are short strings of at most 255 bytes, and a longer one is cut without an error.
    plot.SetCurveName(1, std::string(300, 'x'));
    EXPECT_EQ(plot.curveName(1), std::string(255, 'x'));

    plot.ResetCurveNames();
    EXPECT_EQ(plot.CurveNames, (std::vector<ShortString>{"Achsen"}));
}

// TotalDigits is the least width, filled with blanks on the left, and a longer number is not cut
// to it. Halves round away from zero, so -0.125 gives -0.13 and 2.25 gives 2.3, where printf would
// round to the even digit. Negative decimals count as none. The finished text is cut to 30
// characters from the left end, so a width of 40 leaves only the blanks.
TEST(PlotDataTest, AxisLabelsUseTheNumberFormat) {
    struct Case {
        int totalDigits;
        int decimals;
        double value;
        const char* text;
    };
    const Case cases[] = {
        {8, 2, 10.0, "   10.00"},
        {8, 0, 10.0, "      10"},  // no decimal point
        {8, 2, -0.125, "   -0.13"},
        {3, 1, 2.25, "2.3"},
        {0, 2, 1.5, "1.50"},
        {4, 2, 12345.678, "12345.68"},  // wider than the field
        {8, -3, 2.5, "       3"},
        {40, 2, 1.0, "                              "},  // cut to 30
        {2, 40, 1.0, "1.0000000000000000000000000000"},
        {32767, 32767, 1.0, "1.0000000000000000000000000000"},
    };
    PlotData plot;
    for (const Case& c : cases) {
        plot.TotalDigits = static_cast<std::int16_t>(c.totalDigits);
        plot.Decimals = static_cast<std::int16_t>(c.decimals);
        EXPECT_EQ(plot.AxisLabel(c.value), c.text) << c.totalDigits << "/" << c.decimals << " " << c.value;
    }
}

}  // namespace
}  // namespace tavo
