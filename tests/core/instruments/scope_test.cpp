// The oscilloscope's arithmetic: knob steps, readouts, rows, thinning, the
// trigger modes and which ring slots a sweep shows.
#include "core/instruments/scope.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace tavo {
namespace {

// Three knob steps make one power of ten. With q = v / 3 rounded down and r the remainder from 0
// to 2, the step is 1, 2 or 5 times 10^q: v = -4 gives q = -2 and r = 2, so 0.05. C++ division
// truncates towards zero, so negative v needs care in any change here.
TEST(ScopeKnobs, AmplitudeStepsRunOneTwoFiveFromAThousandthToAThousand) {
    const float expected[] = {0.001f, 0.002f, 0.005f, 0.01f, 0.02f, 0.05f,  0.1f,   0.2f,   0.5f,   1.0f,
                              2.0f,   5.0f,   10.0f,  20.0f, 50.0f, 100.0f, 200.0f, 500.0f, 1000.0f};
    for (int v = -9; v <= 9; ++v) {
        SCOPED_TRACE(v);
        EXPECT_FLOAT_EQ(AmplitudeStep(v), expected[v + 9]);
    }
}

TEST(ScopeKnobs, TimeSpansAndSamplesPerPoint) {
    struct Row {
        int knob, span;
    };
    // The span counts samples per division and a division is ten points wide, so knob 7 with 200
    // samples stores one sample in 20.
    const Row rows[] = {{3, 10},  {4, 20},   {5, 50},    {6, 100},   {7, 200},
                        {8, 500}, {9, 1000}, {10, 2000}, {11, 5000}, {12, 10000}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.knob);
        EXPECT_EQ(TimeSpan(r.knob), r.span);
        Scope scope;
        scope.MPotiChange(r.knob, 0);
        EXPECT_EQ(scope.State().SamplesPerPoint, r.span / 10);
    }
}

// The time knob is held to 3 to 12 and the amplitude knob to -9 to 9, each on its own. The
// thinning follows the held value: 0 counts as 3 and stores every sample.
TEST(ScopeKnobs, ValuesOutsideTheKnobRangesAreHeldAtTheEnds) {
    Scope scope;
    scope.MPotiChange(0, 40);
    EXPECT_EQ(scope.TimeKnob(), 3);
    EXPECT_EQ(scope.AmplKnob(), 9);
    EXPECT_EQ(scope.State().SamplesPerPoint, 1);
    scope.MPotiChange(99, -40);
    EXPECT_EQ(scope.TimeKnob(), 12);
    EXPECT_EQ(scope.AmplKnob(), -9);
    EXPECT_EQ(scope.State().SamplesPerPoint, 1000);
}

TEST(ScopeReadouts, ANewScope) {
    Scope scope;
    const ScopeState& s = scope.State();
    // The time per division is the knob's span times the sample time: 200 samples of 0.05 s make
    // 10 s.
    EXPECT_EQ(s.TimeLabel, "Time [ 10.000s/Div]");
    EXPECT_EQ(s.AmpLabel, "Ampl. [  1.000/Div]");
    EXPECT_EQ(s.TrigLabel, "Trig. [0.0 Div]");
    EXPECT_EQ(s.SamplesPerPoint, 20);
    // Row 100 is the zero line in the middle of rows 0 to 200, so the trigger starts at zero.
    EXPECT_EQ(s.TrigLevel, 100);
    EXPECT_FLOAT_EQ(s.SampleTime, 0.05f);
    EXPECT_EQ(s.WritePos, 0);
    EXPECT_FALSE(s.Triggered);
    EXPECT_FALSE(s.NewData);
    // Slots not yet written hold the zero line's row, so a trace drawn early is flat there. ASSERT
    // stops at the first wrong slot instead of reporting each one.
    for (std::int16_t row : s.Trace) ASSERT_EQ(row, 100);
    EXPECT_EQ(scope.Mode(), TriggerMode::Continuous);
}

TEST(ScopeReadouts, KnobAndSampleTimeTable) {
    struct Row {
        const char* name;
        float sampleTime;
        int timeKnob, amplKnob;
        const char* time;
        const char* amp;
    };
    // Numbers are padded to seven characters with three decimals. 1000.000 needs eight and makes
    // the label longer rather than being cut.
    const Row rows[] = {
        {"step 0.1 at 7", 0.1f, 7, 0, "Time [ 20.000s/Div]", "Ampl. [  1.000/Div]"},
        {"amplitude -4", 0.05f, 7, -4, "Time [ 10.000s/Div]", "Ampl. [  0.050/Div]"},
        {"amplitude 9, wider than seven", 0.05f, 7, 9, "Time [ 10.000s/Div]", "Ampl. [1000.000/Div]"},
        {"amplitude -9", 0.05f, 7, -9, "Time [ 10.000s/Div]", "Ampl. [  0.001/Div]"},
        {"fastest time", 0.001f, 3, 0, "Time [  0.010s/Div]", "Ampl. [  1.000/Div]"},
        {"slowest time", 0.01f, 12, 0, "Time [100.000s/Div]", "Ampl. [  1.000/Div]"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Scope scope;
        scope.MPotiChange(r.timeKnob, r.amplKnob);
        // The sample time is set after the knobs, so SetSampleTime has to rebuild the time label
        // from the knob position already stored.
        scope.SetSampleTime(r.sampleTime);
        EXPECT_EQ(scope.State().TimeLabel, r.time);
        EXPECT_EQ(scope.State().AmpLabel, r.amp);
    }
}

// The padding to seven characters holds for these texts too: four spaces and three letters.
TEST(ScopeReadouts, SampleTimeThatIsNoNumberStillGivesAText) {
    Scope scope;
    scope.SetSampleTime(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(scope.State().TimeLabel, "Time [    NANs/Div]");
    scope.SetSampleTime(std::numeric_limits<float>::infinity());
    EXPECT_EQ(scope.State().TimeLabel, "Time [    INFs/Div]");
}

TEST(ScopeReadouts, TriggerBarTable) {
    struct Row {
        int position;
        int level;
        const char* text;
    };
    // The level is twice the bar position and the label shows (100 - level) / 20 divisions:
    // position 73 gives row 146 and -2.3. Rows grow downwards, so a higher position means a lower,
    // negative level. Position -20 is held at 0.
    const Row rows[] = {{50, 100, "Trig. [0.0 Div]"}, {0, 0, "Trig. [5.0 Div]"},     {100, 200, "Trig. [-5.0 Div]"},
                        {45, 90, "Trig. [0.5 Div]"},  {73, 146, "Trig. [-2.3 Div]"}, {-20, 0, "Trig. [5.0 Div]"}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.position);
        Scope scope;
        scope.TriggerBarChange(r.position);
        EXPECT_EQ(scope.State().TrigLevel, r.level);
        EXPECT_EQ(scope.State().TrigLabel, r.text);
    }
}

TEST(ScopeRows, SampleRowTable) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Row {
        const char* name;
        float value, amplPerDiv;
        int row;
    };
    // One division is 20 rows, so the row is 100 - value / amplPerDiv * 20, held to 0 to 200. A
    // value of 0.125 lies 2.5 rows up and lands on 98, not 97. The largest float divided by 0.001
    // is far beyond int, and converting such a number to an integer before holding it would be
    // undefined behaviour.
    const Row rows[] = {
        {"zero on the zero line", 0.0f, 1.0f, 100},
        {"five divisions up is the top edge", 5.0f, 1.0f, 0},
        {"more than five up stays on the top", 5.1f, 1.0f, 0},
        {"more than five down stays on the bottom", -5.1f, 1.0f, 200},
        {"half row up rounds to even", 0.125f, 1.0f, 98},
        {"half row down rounds to even", -0.125f, 1.0f, 102},
        {"1.5 rows rounds to 2", 0.075f, 1.0f, 98},
        {"one division at 0.05", 0.05f, 0.05f, 80},
        {"tiny step magnifies to the edge", 1.0f, 0.001f, 0},
        {"largest float", std::numeric_limits<float>::max(), 0.001f, 0},
        {"lowest float", std::numeric_limits<float>::lowest(), 0.001f, 200},
        {"plus infinity", inf, 1.0f, 0},
        {"minus infinity", -inf, 1.0f, 200},
        {"NaN on the top edge", nan, 1.0f, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(SampleRow(r.value, r.amplPerDiv), r.row);
    }
}

// The first argument is a slot from 0 to 200, the second how many slots to go back. From 50 back
// 101 is -51, and adding 201 gives 150. The % operator keeps the sign of a negative number, hence
// the case that goes back from slot 0; a full turn of 201 ends where it began.
TEST(ScopeRing, GoingBackWrapsModulo201) {
    EXPECT_EQ(RingBack(50, 101), 150);
    EXPECT_EQ(RingBack(0, 1), 200);
    EXPECT_EQ(RingBack(200, 0), 200);
    EXPECT_EQ(RingBack(0, 201), 0);
    EXPECT_EQ(RingBack(100, 100), 0);
}

// The value that lands on a given row with one unit a division.
float valueForRow(int row) { return (100 - row) / 20.0f; }

// With time knob 3 every sample becomes a point, and amplitude knob 0 means one unit per division.
// A row given to feedRow therefore comes back as the same row, and the nth one fed, counted from
// 0, sits in ring slot n modulo 201.
class ScopeFeed : public ::testing::Test {
protected:
    // Stores every sample: the fastest time knob.
    void SetUp() override { scope.MPotiChange(3, 0); }

    // Feeds a row and keeps it, so the test knows what each sample was.
    bool feedRow(int row) {
        fed.push_back(row);
        // The result is AddSample's: true on the sample that completes a triggered sweep.
        return scope.AddSample(valueForRow(row));
    }
    // There is no range check: first + count must not exceed the number of rows fed, so callers
    // that count back from the end need at least that many rows.
    std::vector<int> fedSlice(std::size_t first, std::size_t count) const {
        return {fed.begin() + static_cast<std::ptrdiff_t>(first),
                fed.begin() + static_cast<std::ptrdiff_t>(first + count)};
    }
    // Widening the rows to int lets them be compared directly with slices of fed.
    static std::vector<int> asVector(const std::array<std::int16_t, kScopeSweepPoints>& rows) {
        return {rows.begin(), rows.end()};
    }
    // A sine of 40 rows amplitude and the given period in points.
    static int sineRow(std::size_t n, int period, double phase = 0.0) {
        // The sine is subtracted because rows grow downwards: a positive half wave gives rows
        // below 100. A phase of pi makes the signal start by falling.
        return 100 - static_cast<int>(std::lround(40.0 * std::sin(2.0 * std::numbers::pi * n / period + phase)));
    }

    Scope scope;
    // Holds every row passed to feedRow, while the ring keeps just the latest 201. Samples given
    // to scope.AddSample directly are not recorded here and would shift the indices.
    std::vector<int> fed;
};

TEST_F(ScopeFeed, ThinningStoresEveryNthSample) {
    struct Row {
        int timeKnob, every;
    };
    for (const Row r : {Row{7, 20}, Row{3, 1}, Row{5, 5}, Row{12, 1000}}) {
        SCOPED_TRACE(r.timeKnob);
        Scope s;
        s.MPotiChange(r.timeKnob, 0);
        // One sample short of the thinning factor leaves the ring untouched; the next one is
        // stored and sets SampleCount back to 0.
        for (int i = 1; i < r.every; ++i) s.AddSample(1.0f);
        EXPECT_EQ(s.State().WritePos, 0);
        EXPECT_FALSE(s.State().NewData);
        s.AddSample(1.0f);
        EXPECT_EQ(s.State().WritePos, 1);
        // One unit at one unit per division is 20 rows above the zero line, so row 80.
        EXPECT_EQ(s.State().Trace[0], 80);
        EXPECT_EQ(s.State().SampleCount, 0);
        EXPECT_TRUE(s.State().NewData);
    }
}

// The sample time changes the label and not the thinning, which depends on the time knob alone:
// 200 samples at one in 20 make 10 points.
TEST_F(ScopeFeed, SampleTimeOfATenthAtKnobSevenStoresEveryTwentieth) {
    Scope s;
    s.SetSampleTime(0.1f);
    EXPECT_EQ(s.State().TimeLabel, "Time [ 20.000s/Div]");
    for (int i = 0; i < 200; ++i) s.AddSample(0.0f);
    EXPECT_EQ(s.State().WritePos, 10);
}

TEST_F(ScopeFeed, FreeRunningShowsTheNewest101PointsAcrossTheWrap) {
    // 7 and 201 share no factor, so 201 rows in succession are all different and a sweep read from
    // a shifted slot cannot match by chance. After 251 points the write position is 251 - 201 =
    // 50.
    for (std::size_t n = 0; n < 251; ++n) feedRow(static_cast<int>((n * 7) % 201));
    ASSERT_EQ(scope.State().WritePos, 50);
    ASSERT_TRUE(scope.RefreshTrace());
    // The newest 101 points start 101 slots before the write position: slots 150 to 200 hold 51 of
    // them and slots 0 to 49 the other 50.
    EXPECT_EQ(scope.State().SweepStart, 150);
    EXPECT_EQ(scope.FirstDrawnSlot(0), 150);
    EXPECT_EQ(asVector(scope.SweepRows(0)), fedSlice(fed.size() - 101, 101));
    // A successful RefreshTrace uses up NewData, so a second call has nothing to draw until
    // another point is stored.
    EXPECT_FALSE(scope.State().NewData);
    EXPECT_FALSE(scope.RefreshTrace()) << "no new point, no redraw";
    feedRow(3);
    EXPECT_TRUE(scope.RefreshTrace());
}

TEST_F(ScopeFeed, RefreshDrawsNothingWhileWaitingForATrigger) {
    scope.SetTriggerMode(TriggerMode::Positive);
    for (int n = 0; n < 50; ++n) feedRow(120);
    EXPECT_FALSE(scope.RefreshTrace());
    // A refused refresh keeps NewData set; the points are still waiting to be shown.
    EXPECT_TRUE(scope.State().NewData);
    scope.SetTriggerMode(TriggerMode::Negative);
    EXPECT_FALSE(scope.RefreshTrace());
}

TEST_F(ScopeFeed, RisingSineTriggersAndCompletesAfter101PointsMore) {
    scope.SetTriggerMode(TriggerMode::Positive);
    // Starts falling, so the first rise comes at the sine's zero after a
    // half period.
    const int period = 60;
    // Collects the index of each sample on which AddSample reported a finished sweep.
    std::vector<std::size_t> doneAt;
    for (std::size_t n = 0; n < 600; ++n) {
        if (feedRow(sineRow(n, period, std::numbers::pi))) doneAt.push_back(n);
    }
    ASSERT_GE(doneAt.size(), 3u);
    // The first sweep: the trigger is the first point above the zero line
    // after one at or below it; the picture is drawn on the 101st point
    // after it.
    std::size_t trigger = 0;
    for (std::size_t n = 1; n < fed.size(); ++n) {
        if (fed[n] < 100 && fed[n - 1] >= 100) {
            trigger = n;
            break;
        }
    }
    ASSERT_GT(trigger, 0u);
    // With this signal row 100 at n = 30 is followed by row 96 at n = 31, so the trigger is 31 and
    // the sweep ends at 132.
    EXPECT_EQ(doneAt[0], trigger + 101);
    // Each further sweep waits for the next rise after the last one ended.
    for (std::size_t k = 1; k < doneAt.size(); ++k) {
        // The search starts right after the completing sample, since rises during a sweep do not
        // count. After 132 the next rise is at 151, so the second sweep ends at 252; the rise at
        // 91 is passed over.
        std::size_t next = doneAt[k - 1] + 1;
        while (!(fed[next] < 100 && fed[next - 1] >= 100)) ++next;
        EXPECT_EQ(doneAt[k], next + 101) << "sweep " << k;
    }
}

TEST_F(ScopeFeed, TriggeredSweepShowsTheTriggerPointAndThe100After) {
    scope.SetTriggerMode(TriggerMode::Positive);
    std::size_t n = 0;
    while (!feedRow(sineRow(n, 50, std::numbers::pi))) ++n;
    const std::vector<int> rows = asVector(scope.SweepRows(0));
    // The last sample fed has index size - 1 and completed the sweep 101 samples after the
    // trigger. The picture ends one point earlier, at trigger + 100.
    const std::size_t trigger = fed.size() - 1 - 101;
    EXPECT_EQ(scope.State().SweepStart, static_cast<int>(trigger % 201));
    EXPECT_EQ(rows, fedSlice(trigger, 101));
    EXPECT_LT(rows[0], 100);
    EXPECT_GE(fed[trigger - 1], 100);
    // Completing a sweep clears the trigger and the count, so the next edge can start a new one.
    EXPECT_FALSE(scope.State().Triggered);
    EXPECT_EQ(scope.State().PostCount, 0);
}

TEST_F(ScopeFeed, PreTriggerBarShowsPointsBeforeTheTrigger) {
    scope.SetTriggerMode(TriggerMode::Positive);
    // These 40 rows run from 130 to 169, below the zero line and moving down, so they fill the
    // ring without a rise. The sine then gives row 100 at index 40 and row 95 at index 41, which
    // is the trigger.
    for (int k = 0; k < 40; ++k) feedRow(130 + k);
    std::size_t n = 0;
    while (!feedRow(sineRow(n, 50))) ++n;
    const std::size_t trigger = fed.size() - 1 - 101;
    ASSERT_EQ(trigger, 41u);
    // The argument moves the start back by 30 slots, from the trigger at 41 to index 11, and the
    // sweep still has 101 points.
    const std::vector<int> rows = asVector(scope.SweepRows(30));
    EXPECT_EQ(rows, fedSlice(trigger - 30, 101)) << "30 before the trigger point, 70 after it";
    EXPECT_EQ(rows[30], fed[trigger]);
}

TEST_F(ScopeFeed, FallingEdgeTriggersWhereTheSignalFallsThroughTheLevel) {
    scope.SetTriggerMode(TriggerMode::Negative);
    scope.TriggerBarChange(40);  // one division up: row 80
    std::size_t n = 0;
    while (!feedRow(sineRow(n, 50)) && n < 1000) ++n;
    // The loop above is bounded, so a trigger that fails to come ends in this assertion and not in
    // an endless run.
    ASSERT_LT(n, 1000u);
    const std::size_t trigger = fed.size() - 1 - 101;
    // Falling means growing rows: row 76 at n = 20 is followed by row 81 at n = 21. The start at
    // row 100 is already below the level but did not cross it, so it does not trigger.
    EXPECT_GT(fed[trigger], 80);
    EXPECT_LE(fed[trigger - 1], 80);
    for (std::size_t k = 1; k < trigger; ++k) {
        EXPECT_FALSE(fed[k] > 80 && fed[k - 1] <= 80) << "an earlier fall through the level at " << k;
    }
}

TEST_F(ScopeFeed, AnEdgeModeWithoutItsEdgeNeverDraws) {
    struct Row {
        const char* name;
        TriggerMode mode;
        int (*row)(int k);
    };
    // Rows grow downwards: a falling signal has growing rows. Each signal
    // stays on one side of the level, so it never crosses it the way the
    // mode waits for.
    const Row rows[] = {
        {"falling below the level, rising trigger", TriggerMode::Positive,
         [](int k) { return std::min(101 + k, 200); }},
        {"rising above the level, falling trigger", TriggerMode::Negative, [](int k) { return std::max(99 - k, 0); }},
        {"wave below the level, rising trigger", TriggerMode::Positive,
         [](int k) { return 150 - static_cast<int>(std::lround(40 * std::sin(k / 5.0))); }},
        {"wave above the level, falling trigger", TriggerMode::Negative,
         [](int k) { return 50 - static_cast<int>(std::lround(40 * std::sin(k / 5.0))); }},
        {"flat on the level, rising trigger", TriggerMode::Positive, [](int) { return 100; }},
        {"flat on the level, falling trigger", TriggerMode::Negative, [](int) { return 100; }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // A fresh scope for each signal keeps the last row of one case from forming an edge with
        // the first row of the next.
        Scope s;
        s.MPotiChange(3, 0);
        s.SetTriggerMode(r.mode);
        bool drawn = false;
        // The |= operator has no short circuit, so each sample is fed even after a sweep was
        // reported.
        for (int k = 0; k < 1000; ++k) drawn |= s.AddSample(valueForRow(r.row(k)));
        EXPECT_FALSE(drawn);
        EXPECT_FALSE(s.State().Triggered);
        EXPECT_FALSE(s.RefreshTrace());
    }
}

TEST_F(ScopeFeed, FreeRunningAlsoCompletesSweepsOfItsOwn) {
    // "Kont." triggers on every point it is not completing a sweep with.
    int sweeps = 0;
    // A sweep takes 102 points, the trigger and 101 more, so 1020 points are exactly ten sweeps
    // with none left over.
    for (int k = 0; k < 1020; ++k) sweeps += feedRow(100) ? 1 : 0;
    EXPECT_EQ(sweeps, 10);
}

TEST_F(ScopeFeed, BadSamplesLandOnTheEdgesAndTheRunGoesOn) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    scope.SetTriggerMode(TriggerMode::Positive);
    // The rows are 200, 0, 0, 200. The step from slot 0 to slot 1 crosses the zero line upwards
    // and starts the sweep there; the later samples only add to it.
    for (float v : {-inf, nan, inf, -inf}) scope.AddSample(v);
    EXPECT_EQ(scope.State().Trace[0], 200);
    EXPECT_EQ(scope.State().Trace[1], 0);
    EXPECT_EQ(scope.State().Trace[2], 0);
    EXPECT_EQ(scope.State().Trace[3], 200);
    EXPECT_TRUE(scope.State().Triggered) << "from the bottom edge to NaN on the top is a rise";
    EXPECT_EQ(scope.State().SweepStart, 1);
}

}  // namespace
}  // namespace tavo
