// The run control against a scripted engine and recording windows: the memo
// lines of the set-up, the stepped and real-time drive, the plot rows and
// the stop.
#include "core/run/run_control.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <ostream>

#include <algorithm>
#include <string>
#include <vector>

#include "core/model/block_model.h"
#include "core/model/sim_parameters.h"
#include "run_fakes.h"
#include "support/numbered.h"
#include "support/recording_ui.h"

namespace tavo {
namespace {

using test::addBlock;
using test::addWire;
using Lines = std::vector<std::string>;
using Field = SimParameters::Field;

// What a stop writes, in this order. They are five lines, so tests that want the line written just
// before the stop look at lines.end() - 6.
const Lines kStopLines{"Simulation beendet !", "Speicher freigeben.", "Scopes schliessen.", "Potentiometer schliessen.",
                       "Voltmeter schliessen."};

// The first list is taken by value and extended, so the shared constants can be passed without
// being changed.
Lines concat(Lines a, const Lines& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The run control is built once per test, before the test fills the diagram. Blocks, times and
// scripted engine answers set later still count, because they are read when StartRun is called.
class RunControlTest : public ::testing::Test {
protected:
    void times(const char* time, const char* delay, const char* step, const char* plotStep) {
        // The times go in as text. StepTime is the time of one sweep, PlotStepTime the wanted
        // distance of two plot rows; their quotient tells how many sweeps make a row.
        params.SetText(Field::SimTime, time);
        params.SetText(Field::DelayTime, delay);
        params.SetText(Field::StepTime, step);
        params.SetText(Field::PlotStepTime, plotStep);
    }

    // Block 1 "Quelle" (a constant 1.0) wired to block 2 "Schreiber" (a plotter).
    void sourceToPlotter() {
        // The number passed to addBlock is the type. The block's own number follows from the order
        // of adding, which is why the wire can speak of blocks 1 and 2.
        addBlock(diagram, 1, "Quelle", 0, 1, {1.0f}).Params[0].Name = "Wert";
        addBlock(diagram, 2, "Schreiber", 1, 0);
        addWire(diagram, 1, 1, 2, 1);
    }

    // The memo from the set-up's first line on.
    Lines setupLines() const {
        // Skips the lines of the calculation order, which depend on the diagram's wiring. If the
        // set-up was never reached the result is empty.
        auto it = std::find_if(window.memo.begin(), window.memo.end(),
                               [](const std::string& l) { return l.rfind("Speicher für ", 0) == 0; });
        return Lines(it, window.memo.end());
    }

    // Times the set-up refuses: it stops before the engine sweeps.
    void expectTimesRefused() {
        // The first line names two blocks, so this fits only a test that built the diagram with
        // sourceToPlotter.
        EXPECT_EQ(setupLines(),
                  (Lines{"Speicher für 2 Blöcke wird vorbereitet.", "Fehler: Ungültige Simulationsparameter.",
                         "0 Warnungen. ", "1 Fehler. ", "... Abbruch."}));
        EXPECT_TRUE(run.State().Idle);
        EXPECT_EQ(engine.sweepsOf(0), 0);
    }

    // Engine, window and factory write to one log, which lets a test see their order. Here only
    // the entries that begin with "Eng" are wanted.
    Lines engineCalls() const {
        Lines calls;
        for (const auto& e : log) {
            if (e.rfind("Eng", 0) == 0) calls.push_back(e);
        }
        return calls;
    }

    // Curve 0 is the time axis and curve k the k-th plotter. It reads the first plot made, so a
    // test that starts several runs has to clear factory.plots in between. A missing plot or curve
    // throws.
    const std::vector<float>& curve(int k) const { return factory.plots.at(0)->curves.at(static_cast<std::size_t>(k)); }

    test::EventLog log;
    Diagram diagram;
    SimParameters params;
    test::FakeEngine engine{log};
    test::RecordingUi ui;
    test::RecordingWindow window{log};
    test::FakePump pump;
    test::RecordingFactory factory{log};
    // Declared last because it works on the members above: it is built after them and destroyed
    // before them.
    RunControl run{diagram, params, engine, ui, window, pump, factory};
};

TEST_F(RunControlTest, SteppedRunWritesEveryLineAndRecordsTheCurve) {
    sourceToPlotter();
    times("10.0", "0.0", "0.1", "1.0");
    run.StartRun();

    EXPECT_EQ(window.memo, concat({"Verbindungsbaum zerlegen", "Quellenverfolgung ...", " ...Quelle Nr. 1 2",
                                   "Mehrfacheingaenge - Durchgang #0", "Berrechnungsliste wird erstellt ...",
                                   "Speicher für 2 Blöcke wird vorbereitet.", "0 Warnungen. ", "0 Fehler. ",
                                   "Simulation laeuft ..."},
                                  kStopLines));
    // The engine counts blocks, ports and parameters from 0, the diagram from 1: the wire from
    // block 1, output 1 to block 2, input 1 becomes EngConnect(0,0,1,0). The argument of EngRun is
    // 0 for a stepped run and 1 for real time.
    EXPECT_EQ(engineCalls(),
              (Lines{"EngInit(2)", "EngDefineBlock(0,1,0,1,1,0)", "EngDefineBlock(1,2,1,0,0,0)", "EngSetParam(0,0,1)",
                     "EngConnect(0,0,1,0)", "EngStart(0.1,0)", "EngRun(0)", "EngRelease()"}));

    // Three cycles of 50 sweeps: after the second the last sweep was at 9.9 s.
    EXPECT_EQ(run.SweepsDone(), 150);
    EXPECT_EQ(engine.sweepsOf(0), 150);
    EXPECT_EQ(engine.sweepsOf(1), 150);
    EXPECT_FLOAT_EQ(run.State().SimNow, 15.0f);
    EXPECT_EQ(pump.count, 3);

    ASSERT_EQ(factory.plots.size(), 1u);
    const test::PlotRecord& plot = *factory.plots[0];
    // The time axis takes the first name, so plotter names begin at index 1.
    EXPECT_EQ(plot.names, (Lines{"Achsen", "Schreiber"}));
    EXPECT_EQ(plot.title, "TAVO - Messung");
    EXPECT_EQ(plot.rescales, 1);
    EXPECT_EQ(plot.shows, 1);
    EXPECT_EQ(plot.closes, 0);
    ASSERT_EQ(plot.curves.size(), 2u);
    // Without a script the fake engine delivers the time of the sweep as its sample. With 10
    // sweeps to a row, row i therefore has to hold i seconds in the plotter curve as well as on
    // the axis.
    for (int i = 0; i <= 10; ++i) {
        EXPECT_FLOAT_EQ(curve(0)[static_cast<std::size_t>(i)], static_cast<float>(i)) << i;
        EXPECT_NEAR(curve(1)[static_cast<std::size_t>(i)], i, 1e-5) << "the sample of the sweep at " << i << " s";
    }
    // Rows go on being counted after the curve is full: 150 sweeps with 10 to a row give 15, while
    // the curve keeps its 11 points.
    EXPECT_EQ(run.State().PlotRow, 15);

    // 0 at the start, 0 while SimNow is 0, then 5 of 10 s, then full.
    EXPECT_EQ(window.progress, (std::vector<int>{0, 0, 6, 11}));
    // The gauge runs to the number of rows, not to 100. After the first cycle 5 of 10 s are done,
    // 11 x 5 / 10 = 5.5, shown as 6.
    EXPECT_EQ(window.gaugeMax, 11);
    EXPECT_EQ(window.caption, "Simulation");
    EXPECT_TRUE(run.State().Idle);
    EXPECT_FALSE(window.visible);
    EXPECT_FALSE(window.busy);
    EXPECT_EQ(window.frontCount, 1);
    EXPECT_FALSE(run.EndedByArithmeticError());
    EXPECT_EQ(run.RunPlot(), nullptr) << "the stop hands the plot over";
}

// The times of a stepped run and the sweep count at which the automatic end has to stop it. As
// lastPoint is an index, the curve has one point more.
struct EndCase {
    const char* name;
    const char* time;
    const char* delay;
    const char* step;
    const char* plotStep;
    std::int64_t sweeps;  // when the automatic end stops
    std::size_t lastPoint;
    float lastValue;  // the time of the sweep recorded there
};

// Makes GoogleTest print the case's name in its messages. Without it a struct is printed as raw
// bytes.
void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class SteppedEnd : public RunControlTest, public ::testing::WithParamInterface<EndCase> {};

// The end is tested once per cycle of 50 sweeps, not once per sweep. So the sweep count is a
// multiple of 50, and the curve still ends at the wanted time because rows beyond its size are not
// recorded.
TEST_P(SteppedEnd, EndsAfterTheCycleWhoseLastSweepLiesAtOrBeyondTheEnd) {
    const EndCase& c = GetParam();
    sourceToPlotter();
    times(c.time, c.delay, c.step, c.plotStep);
    run.StartRun();
    EXPECT_EQ(run.SweepsDone(), c.sweeps);
    EXPECT_EQ(engine.sweepsOf(0), c.sweeps);
    ASSERT_EQ(curve(1).size(), c.lastPoint + 1);
    EXPECT_NEAR(curve(1).back(), c.lastValue, 1e-4);
    EXPECT_NEAR(curve(0).back(), c.lastValue, 1e-4);
    EXPECT_EQ(run.State().Idle, true);
}

// With a delay of 2 s the end lies at 12 s: the cycles end at 4.9, 9.9 and 14.9 s, so the third is
// needed. With steps of 0.2 s the first cycle ends at 9.8 s, just short of 10, and a second one
// brings the count to 100. For 4.9 s with a row every 0.7 s, row 7 is sweep 49, the last of the
// first cycle.
INSTANTIATE_TEST_SUITE_P(
    Times, SteppedEnd,
    ::testing::Values(EndCase{"ThreeCyclesForTenSeconds", "10.0", "0.0", "0.1", "1.0", 150, 10, 10.0f},
                      // 200 cycles reach 9.999 s only; the sweep at 10 s needs one more.
                      EndCase{"MillisecondStepRecordsTheSweepAtTheEnd", "10.0", "0.0", "0.001", "1.0", 10050, 10,
                              10.0f},
                      EndCase{"DelayMovesTheEnd", "10.0", "2.0", "0.1", "1.0", 150, 10, 12.0f},
                      // The first cycle's last sweep lies exactly at 4.9 s: it ends the run.
                      EndCase{"LastSweepExactlyAtTheEndEndsTheRun", "4.9", "0.0", "0.1", "0.7", 50, 7, 4.9f},
                      EndCase{"CycleEndingJustBeforeTheEnd", "10.0", "0.0", "0.2", "1.0", 100, 10, 10.0f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RunControlTest, DelayDropsTheFirstRows) {
    sourceToPlotter();
    times("10.0", "2.0", "0.1", "1.0");
    run.StartRun();
    // 2.0 s of delay at one row per second are two rows that are computed but not kept. The axis
    // then runs from the delay to delay plus simulation time, here from 2 to 12 s.
    EXPECT_EQ(run.State().DelayPoints, 2);
    const test::PlotRecord& plot = *factory.plots[0];
    EXPECT_DOUBLE_EQ(plot.axisStart, 2.0);
    EXPECT_DOUBLE_EQ(plot.axisEnd, 12.0);
    EXPECT_NEAR(curve(1)[0], 2.0, 1e-5) << "rows 0 and 1 (0 s and 1 s) fell away";
    EXPECT_NEAR(curve(1)[1], 3.0, 1e-5);
    EXPECT_FLOAT_EQ(curve(0)[0], 2.0f);
    EXPECT_FLOAT_EQ(curve(0)[10], 12.0f);
}

// The three counts the set-up derives from the times: rows of a curve, rows dropped for the delay,
// and sweeps per row.
struct DerivedCase {
    const char* name;
    const char* time;
    const char* delay;
    const char* step;
    const char* plotStep;
    std::int16_t plotPoints;
    std::int16_t delayPoints;
    std::int16_t plotDivider;
};

void PrintTo(const DerivedCase& c, std::ostream* os) { *os << c.name; }

class DerivedCounts : public RunControlTest, public ::testing::WithParamInterface<DerivedCase> {};

TEST_P(DerivedCounts, RoundedHalfToEven) {
    const DerivedCase& c = GetParam();
    sourceToPlotter();
    times(c.time, c.delay, c.step, c.plotStep);
    params.SetEchtzeit(true);  // returns from the start without driving the run
    run.StartRun();
    // The counts can be read while the run is still open. It has to be stopped at the end of the
    // test, as nothing drives it.
    ASSERT_FALSE(run.State().Idle);
    EXPECT_EQ(run.State().PlotPoints, c.plotPoints);
    EXPECT_EQ(run.State().DelayPoints, c.delayPoints);
    EXPECT_EQ(run.State().PlotDivider, c.plotDivider);
    // The curves have their full size from the start, before any sample has come in. A run that
    // ends early cuts them to the rows it computed.
    EXPECT_EQ(curve(1).size(), static_cast<std::size_t>(c.plotPoints));
    EXPECT_EQ(window.gaugeMax, c.plotPoints);
    run.CancelButtonClick();
}

// The points are the time divided by the wanted interval, rounded, plus one for the row at the
// start: 10 / 1.5 = 6.67 gives 7 + 1 = 8. They follow the wanted interval even where the divider
// was rounded, so 10 / 1.25 + 1 = 9 although the divider 2.5 became 2. A half goes to the even
// neighbour: a delay of 2.5 rows becomes 2, one of 3.5 becomes 4. A divider of 0.4 would round to
// 0 and is raised to 1.
INSTANTIATE_TEST_SUITE_P(
    Times, DerivedCounts,
    ::testing::Values(DerivedCase{"Defaults", "10.0", "0.0", "0.1", "1.0", 11, 0, 10},
                      DerivedCase{"DividerTwoPointFiveRoundsToTwo", "10.0", "0.0", "0.5", "1.25", 9, 0, 2},
                      DerivedCase{"DividerOnePointFiveRoundsToTwo", "10.0", "0.0", "1.0", "1.5", 8, 0, 2},
                      DerivedCase{"PointsTwoPointFiveRoundToTwo", "2.5", "0.0", "0.1", "1.0", 3, 0, 10},
                      DerivedCase{"DelayHalvesToEven", "10.0", "2.5", "0.1", "1.0", 11, 2, 10},
                      DerivedCase{"DelayHalvesToEvenUpwards", "10.0", "3.5", "0.1", "1.0", 11, 4, 10},
                      DerivedCase{"DividerNeverZero", "10.0", "0.0", "1.0", "0.4", 26, 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

struct AxisCase {
    const char* name;
    const char* time;
    const char* delay;
    const char* step;
    const char* plotStep;
    std::vector<float> axis;
};

void PrintTo(const AxisCase& c, std::ostream* os) { *os << c.name; }

class TimeAxis : public RunControlTest, public ::testing::WithParamInterface<AxisCase> {};

// The axis has to show when a row was really sampled, which is the divider times the step, and not
// the wanted interval. Both curves are compared with the same list, so axis and samples cannot
// drift apart.
TEST_P(TimeAxis, CurveZeroHoldsTheTimeOfEachRow) {
    const AxisCase& c = GetParam();
    sourceToPlotter();
    times(c.time, c.delay, c.step, c.plotStep);
    run.StartRun();
    ASSERT_EQ(curve(0).size(), c.axis.size());
    for (std::size_t i = 0; i < c.axis.size(); ++i) {
        EXPECT_NEAR(curve(0)[i], c.axis[i], 1e-5) << i;
        // Each plotter row carries the time of its sweep (the fake's signal).
        EXPECT_NEAR(curve(1)[i], c.axis[i], 1e-4) << i;
    }
}

// In the first case a row comes every 2 sweeps of 0.5 s and the delay drops the row at 0 s, so the
// axis begins at 1. In the last, 10 / 3 rounds to 3, plus one makes four rows.
INSTANTIATE_TEST_SUITE_P(
    Times, TimeAxis,
    ::testing::Values(AxisCase{"CommensurateIsTheEvenAxis", "4.0", "1.0", "0.5", "1.0", {1, 2, 3, 4, 5}},
                      // Rows come every 2 x 0.5 s, not every 1.25 s.
                      AxisCase{"DividerRoundedDown", "5.0", "0.0", "0.5", "1.25", {0, 1, 2, 3, 4}},
                      // Four rows, every 3 s; an even axis would put the last at 10 s.
                      AxisCase{"TimeNotAMultipleOfTheInterval", "10.0", "0.0", "1.0", "3.0", {0, 3, 6, 9}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RunControlTest, MissingBlocksAreAWarningAndStillStepped) {
    sourceToPlotter();
    // This block has an input but no wire, so the walk from the sources does not reach it. The
    // list has 2 blocks of 3, yet the engine is sized for all 3 and index 2 stays reserved.
    addBlock(diagram, 11, "Lose", 1, 0);
    times("1.0", "0.0", "0.1", "1.0");
    run.StartRun();
    EXPECT_EQ(setupLines(), concat({"Speicher für 2 Blöcke wird vorbereitet.", "Warnung: Fehlende Blöcke.",
                                    "... 2 statt 3.", "1 Warnungen. ", "0 Fehler. ", "Simulation laeuft ..."},
                                   kStopLines));
    EXPECT_EQ(engineCalls()[0], "EngInit(3)");
    // The run lasts 1 s, but the first cycle is completed before the end is tested, hence 50
    // sweeps and not 11.
    EXPECT_EQ(engine.sweepsOf(2), 50) << "the reserved index is stepped too";
    EXPECT_EQ(factory.plots[0]->shows, 1) << "a warning is no error";
}

// A set-up that must fail. The build function fills the diagram and scripts the engine's refusal;
// the lines are the memo from the set-up's first line to its end.
struct FailedSetup {
    const char* name;
    std::function<void(Diagram&, test::FakeEngine&)> build;
    Lines lines;  // from "Speicher für" on
};

void PrintTo(const FailedSetup& c, std::ostream* os) { *os << c.name; }

class SetupFails : public RunControlTest, public ::testing::WithParamInterface<FailedSetup> {};

TEST_P(SetupFails, CountsTheErrorAndAborts) {
    GetParam().build(diagram, engine);
    run.StartRun();
    // A failed set-up leaves the window open with its button enabled, so that the memo can be
    // read, whereas a finished run hides it. The gauge got its starting 0 and nothing more, and
    // the engine was not started.
    EXPECT_EQ(setupLines(), GetParam().lines);
    EXPECT_EQ(run.State().Errors, 1);
    EXPECT_TRUE(run.State().Idle);
    EXPECT_TRUE(window.visible);
    EXPECT_TRUE(window.cancelEnabled);
    EXPECT_EQ(window.progress, (std::vector<int>{0}));
    for (const auto& call : engineCalls()) EXPECT_NE(call.rfind("EngStart", 0), 0u) << call;
}

// The same diagram as sourceToPlotter, as a free function so that the build functions below can
// use it on the diagram they are given. The parameter's name "Wert" turns up in the line about a
// refused parameter.
void quelleToSchreiber(Diagram& d) {
    addBlock(d, 1, "Quelle", 0, 1, {1.0f}).Params[0].Name = "Wert";
    addBlock(d, 2, "Schreiber", 1, 0);
    addWire(d, 1, 1, 2, 1);
}

// The end of a set-up with one error and no warning. A case that also warns has to spell out its
// own closing lines.
const Lines kAbort{"0 Warnungen. ", "1 Fehler. ", "... Abbruch."};

// The engine's answers count from 0 while the memo counts from 1: refusing engine index 1 names
// Schreiber as Nr. 2, and a refused parameter 0 is reported as Parameter 1. If the engine gives a
// reason it follows after a colon, otherwise the line ends with a full stop.
INSTANTIATE_TEST_SUITE_P(
    Diagrams, SetupFails,
    ::testing::Values(
        FailedSetup{"NoBlocks", [](Diagram&, test::FakeEngine&) {},
                    concat({"Speicher für 0 Blöcke wird vorbereitet.", "Fehler: Keine Blöcke."}, kAbort)},
        // A loop without a source: the walk finds no block to begin with.
        FailedSetup{"NoBlockCanBeCalculated",
                    [](Diagram& d, test::FakeEngine&) {
                        // Regler and Strecke feed each other and Schreiber hangs on Strecke, so
                        // each block has an input and the walk has no source to start from. The
                        // empty list first counts as a warning, 0 of 3 blocks, and then as the
                        // error that ends the set-up.
                        addBlock(d, 1, "Regler", 1, 1, {1.0f});
                        addBlock(d, 2, "Strecke", 1, 1, {1.0f});
                        addBlock(d, 3, "Schreiber", 1, 0);
                        addWire(d, 1, 1, 2, 1);
                        addWire(d, 2, 1, 1, 1);
                        addWire(d, 2, 1, 3, 1);
                    },
                    {"Speicher für 0 Blöcke wird vorbereitet.", "Warnung: Fehlende Blöcke.", "... 0 statt 3.",
                     "Fehler: Kein Block kann berechnet werden: jeder wartet auf einen anderen.", "1 Warnungen. ",
                     "1 Fehler. ", "... Abbruch."}},
        FailedSetup{"UnwiredOutput", [](Diagram& d, test::FakeEngine&) { addBlock(d, 1, "Quelle", 0, 1, {1.0f}); },
                    concat({"Speicher für 1 Blöcke wird vorbereitet.", "Fehler: unbelegte Ausgänge.", "... in Quelle"},
                           kAbort)},
        FailedSetup{"EngineNotReady",
                    [](Diagram& d, test::FakeEngine& e) {
                        quelleToSchreiber(d);
                        // An answer of 0 means refused, here as in the scripted answers of the
                        // cases below.
                        e.initAnswer = 0;
                        e.refusal = "zu wenig Speicher";
                    },
                    concat({"Speicher für 2 Blöcke wird vorbereitet.",
                            "Fehler: Engine nicht bereit für 2 Blöcke: zu wenig Speicher"},
                           kAbort)},
        FailedSetup{"BlockRefusedWithReason",
                    [](Diagram& d, test::FakeEngine& e) {
                        quelleToSchreiber(d);
                        e.defineAnswer = [](std::int16_t i) -> std::int16_t { return i == 1 ? 0 : 1; };
                        e.refusal = "Typ 2 erwartet 1 Eingang";
                    },
                    concat({"Speicher für 2 Blöcke wird vorbereitet.",
                            "Fehler: Block Schreiber (Nr. 2) abgelehnt: Typ 2 erwartet 1 Eingang"},
                           kAbort)},
        FailedSetup{
            "BlockRefusedWithoutReason",
            [](Diagram& d, test::FakeEngine& e) {
                quelleToSchreiber(d);
                // The refusal text stays empty, so the memo has no reason to add.
                e.defineAnswer = [](std::int16_t) -> std::int16_t { return 0; };
            },
            concat({"Speicher für 2 Blöcke wird vorbereitet.", "Fehler: Block Quelle (Nr. 1) abgelehnt."}, kAbort)},
        FailedSetup{"ParameterRefused",
                    [](Diagram& d, test::FakeEngine& e) {
                        quelleToSchreiber(d);
                        // Only Quelle has a parameter, so refusing whatever is asked still hits
                        // exactly one call.
                        e.paramAnswer = [](std::int16_t, std::int16_t) -> std::int16_t { return 0; };
                        e.refusal = "Wert ungültig";
                    },
                    concat({"Speicher für 2 Blöcke wird vorbereitet.",
                            "Fehler: Parameter 1 (Wert) von Quelle abgelehnt: Wert ungültig"},
                           kAbort)},
        FailedSetup{"ConnectionRefused",
                    [](Diagram& d, test::FakeEngine& e) {
                        quelleToSchreiber(d);
                        e.connectAnswer = [](std::int16_t, std::int16_t) -> std::int16_t { return 0; };
                        e.refusal = "Eingang belegt";
                    },
                    concat({"Speicher für 2 Blöcke wird vorbereitet.",
                            "Fehler: Verbindung von Quelle Ausgang 1 nach Schreiber Eingang 1 abgelehnt: "
                            "Eingang belegt"},
                           kAbort)}),
    [](const auto& info) { return std::string(info.param.name); });

// After the first refusal the second block is not even offered, and there is neither a start nor a
// release among the calls.
TEST_F(RunControlTest, RefusalStopsTheSetUpAtTheFirstRefusedCall) {
    quelleToSchreiber(diagram);
    engine.defineAnswer = [](std::int16_t) -> std::int16_t { return 0; };
    run.StartRun();
    EXPECT_EQ(engineCalls(), (Lines{"EngInit(2)", "EngDefineBlock(0,1,0,1,1,0)"}));
}

TEST_F(RunControlTest, UnusableTimesAreRefused) {
    sourceToPlotter();
    // A step of 0 would be the divisor of the sweeps per row, so these times must not get past the
    // set-up.
    times("10.0", "0.0", "0", "1.0");
    run.StartRun();
    expectTimesRefused();
}

// A file's times pass no dialog: an interval of more than 32767 steps would
// overflow the 16-bit sample count, record at the wrong times and end early.
TEST_F(RunControlTest, AnIntervalOfMoreThan32767StepsIsRefused) {
    sourceToPlotter();
    // 0.1 s in steps of 0.000001 s are 100000 sweeps to a row.
    times("1.0", "0.0", "0.000001", "0.1");
    run.StartRun();
    expectTimesRefused();
}

// One more instrument of a kind than the run accepts, and the error line expected for it.
struct LimitCase {
    const char* name;
    std::int16_t type;
    int count;
    const char* line;
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

class InstrumentLimits : public RunControlTest, public ::testing::WithParamInterface<LimitCase> {};

// The limit is tested before windows are created and before the engine is called, so a refused run
// has nothing to close or release.
TEST_P(InstrumentLimits, TooManyRefuseTheRunBeforeAnyWindow) {
    const LimitCase& c = GetParam();
    for (int i = 0; i < c.count; ++i) {
        if (c.type == kPotentiometerType) {
            // A potentiometer is a source and needs no feeding. Its output stays unwired, yet the
            // expected memo has just the one error line, so the limit is reported ahead of unwired
            // outputs.
            addBlock(diagram, c.type, "Poti", 0, 1, {0.5f, 0.0f, 1.0f});
        } else {
            MObject& q = addBlock(diagram, 1, "Q", 0, 1, {1.0f});
            MObject& sink = addBlock(diagram, c.type, "Senke", 1, 0, {0.0f, 10.0f});
            // Each sink gets a source of its own. Without the wire the walk would not reach it and
            // the set-up would warn of missing blocks.
            addWire(diagram, q.Number, 1, sink.Number, 1);
        }
    }
    run.StartRun();
    const Lines lines = setupLines();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[1], c.line);
    EXPECT_EQ(Lines(lines.begin() + 2, lines.end()), kAbort);
    EXPECT_EQ(factory.windowCount(), 0u);
    EXPECT_TRUE(engineCalls().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, InstrumentLimits,
    ::testing::Values(LimitCase{"Plotters", kPlotterType, 41, "Fehler: Mehr als 40 Plotter."},
                      LimitCase{"Scopes", kScopeType, 21, "Fehler: Mehr als 20 Oszilloskope."},
                      LimitCase{"Voltmeters", kVoltmeterType, 21, "Fehler: Mehr als 20 Voltmeter."},
                      LimitCase{"Potentiometers", kPotentiometerType, 21, "Fehler: Mehr als 20 Potentiometer."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RunControlTest, FullTablesAreAccepted) {
    // The limits are inclusive: 40 plotters and 20 of each other instrument run, where one more is
    // refused.
    for (int i = 0; i < 40; ++i) {
        MObject& q = addBlock(diagram, 1, "Q", 0, 1, {1.0f});
        MObject& p = addBlock(diagram, kPlotterType, test::numbered("P", i + 1), 1, 0);
        addWire(diagram, q.Number, 1, p.Number, 1);
    }
    for (int i = 0; i < 20; ++i) {
        MObject& q = addBlock(diagram, 1, "Q", 0, 1, {1.0f});
        MObject& s = addBlock(diagram, kScopeType, "S", 1, 0);
        addWire(diagram, q.Number, 1, s.Number, 1);
        // The potentiometer feeds the voltmeter, so one wire takes care of both blocks.
        MObject& poti = addBlock(diagram, kPotentiometerType, "Poti", 0, 1, {0.5f, 0.0f, 1.0f});
        MObject& v = addBlock(diagram, kVoltmeterType, "V", 1, 0, {0.0f, 10.0f});
        addWire(diagram, poti.Number, 1, v.Number, 1);
    }
    params.SetEchtzeit(true);
    run.StartRun();
    ASSERT_FALSE(run.State().Idle);
    EXPECT_EQ(run.State().PlotCount, 40);
    // The plotters share one window, with 40 curves and the time axis in front of them. Each of
    // the other instruments gets a window of its own.
    EXPECT_EQ(factory.plots.size(), 1u);
    EXPECT_EQ(factory.plots[0]->names.size(), 41u);
    EXPECT_EQ(factory.plots[0]->names.back(), "P40");
    EXPECT_EQ(factory.plots[0]->curves.size(), 41u);
    EXPECT_EQ(factory.scopes.size(), 20u);
    EXPECT_EQ(factory.volts.size(), 20u);
    EXPECT_EQ(factory.potis.size(), 20u);
    run.CancelButtonClick();
}

TEST_F(RunControlTest, InstrumentWindowsAreSetUpFromTheirBlocks) {
    for (int i = 1; i <= 3; ++i) {
        MObject& q = addBlock(diagram, 1, "Q", 0, 1, {1.0f});
        MObject& s = addBlock(diagram, kScopeType, "Scope " + std::to_string(i), 1, 0);
        addWire(diagram, q.Number, 1, s.Number, 1);
    }
    // The parameters of a potentiometer are value, lower and upper end, those of a voltmeter lower
    // and upper end. The windows below have to show them in these roles.
    MObject& poti = addBlock(diagram, kPotentiometerType, "Knopf", 0, 1, {0.25f, -1.0f, 2.0f});
    MObject& volt = addBlock(diagram, kVoltmeterType, "Anzeige", 1, 0, {-5.0f, 5.0f});
    addWire(diagram, poti.Number, 1, volt.Number, 1);
    params.SetEchtzeit(true);
    run.StartRun();
    ASSERT_FALSE(run.State().Idle);

    ASSERT_EQ(factory.scopes.size(), 3u);
    // Left and top of each scope. Each further window lies 20 to the right of and 20 below the one
    // before, so that they do not hide each other.
    const int expected[3][2] = {{206, 105}, {226, 125}, {246, 145}};
    for (std::size_t k = 0; k < 3; ++k) {
        const test::ScopeRecord& s = *factory.scopes[k];
        EXPECT_EQ(s.caption, "Scope " + std::to_string(k + 1));
        EXPECT_EQ(s.left, expected[k][0]);
        EXPECT_EQ(s.top, expected[k][1]);
        EXPECT_TRUE(s.shown);
        EXPECT_FLOAT_EQ(s.sampleTime, 0.1f);
    }
    const test::PotiRecord& p = *factory.potis[0];
    EXPECT_EQ(p.title, "Knopf");
    EXPECT_FLOAT_EQ(p.value, 0.25f);
    EXPECT_FLOAT_EQ(p.min, -1.0f);
    EXPECT_FLOAT_EQ(p.max, 2.0f);
    EXPECT_EQ(p.left, 422);
    EXPECT_EQ(p.top, 125);
    const test::VoltRecord& v = *factory.volts[0];
    EXPECT_EQ(v.name, "Anzeige");
    EXPECT_FLOAT_EQ(v.lower, -5.0f);
    EXPECT_FLOAT_EQ(v.upper, 5.0f);
    EXPECT_EQ(v.left, 385);
    EXPECT_EQ(v.top, 188);

    // One tick: scope samples, the voltmeter's value, the knob's value.
    for (int k = 0; k < 3; ++k)
        engine.samples[run.State().ScopeIndex[static_cast<std::size_t>(k)]] = {1.0f, 2.0f, 3.0f};
    // Samples and values are kept under the engine index, which is not the block number. The run's
    // own tables tell which index belongs to which instrument.
    engine.values[run.State().VoltIndex[0]] = 3.5f;
    engine.time = 0.5f;
    run.Timer1Timer();
    for (const auto& s : factory.scopes) {
        EXPECT_EQ(s->samples, (std::vector<float>{1.0f, 2.0f, 3.0f}));
        EXPECT_EQ(s->refreshes, 1);
    }
    EXPECT_EQ(v.values, (std::vector<float>{3.5f}));
    // As the last entry of the log this also fixes the order within a tick: the knob's value goes
    // out after the scopes and the voltmeter have been served.
    EXPECT_EQ(log.back(), "EngSetParam(" + std::to_string(run.State().PotiIndex[0]) + ",0,0.25)");

    run.CancelButtonClick();
    for (const auto& s : factory.scopes) {
        EXPECT_EQ(s->closes, 1);
        EXPECT_TRUE(s->destroyed);
    }
    EXPECT_TRUE(factory.potis[0]->destroyed);
    EXPECT_TRUE(factory.volts[0]->destroyed);
    // The stop empties the tables as well as closing the windows, and this makes a second stop
    // harmless.
    EXPECT_EQ(run.State().ScopeCount, 0);

    // A second stop finds the tables empty and closes nothing again.
    run.CancelButtonClick();
    EXPECT_EQ(factory.scopes[0]->closes, 1);
    EXPECT_EQ(factory.potis[0]->closes, 1);
}

TEST_F(RunControlTest, HiddenPotentiometerSendsNothing) {
    for (const char* name : {"Sichtbar", "Versteckt"}) {
        MObject& poti = addBlock(diagram, kPotentiometerType, name, 0, 1, {0.5f, 0.0f, 1.0f});
        MObject& end = addBlock(diagram, 11, "Abschluss", 1, 0);
        // The extra block only takes up the potentiometer's output, as an unwired output would
        // stop the set-up.
        addWire(diagram, poti.Number, 1, end.Number, 1);
    }
    params.SetEchtzeit(true);
    run.StartRun();
    ASSERT_EQ(factory.potis.size(), 2u);
    factory.potis[0]->value = 0.75f;
    factory.potis[1]->visible = false;
    // The set-up sends parameters too, so only entries logged from here on belong to the tick.
    const std::size_t mark = log.size();
    run.Timer1Timer();
    Lines sent;
    for (std::size_t i = mark; i < log.size(); ++i) {
        if (log[i].rfind("EngSetParam", 0) == 0) sent.push_back(log[i]);
    }
    EXPECT_EQ(sent, (Lines{"EngSetParam(" + std::to_string(run.State().PotiIndex[0]) + ",0,0.75)"}));
    run.CancelButtonClick();
}

TEST_F(RunControlTest, OnlyTheFirstWireOfAnOutputReachesTheEngine) {
    addBlock(diagram, 1, "Quelle", 0, 1, {1.0f});
    addBlock(diagram, 2, "P1", 1, 0);
    addBlock(diagram, 2, "P2", 1, 0);
    // Both wires leave output 1 of block 1. The one to block 3 is drawn first, and that decides
    // both the order of the list and which wire the engine gets.
    addWire(diagram, 1, 1, 3, 1);
    addWire(diagram, 1, 1, 2, 1);
    params.SetEchtzeit(true);
    run.StartRun();
    Lines connects;
    for (const auto& call : engineCalls()) {
        if (call.rfind("EngConnect", 0) == 0) connects.push_back(call);
    }
    // List 1, 3, 2: the first wire goes to block 3 at engine index 1.
    EXPECT_EQ(connects, (Lines{"EngConnect(0,0,1,0)"}));
    run.CancelButtonClick();
}

TEST_F(RunControlTest, FailedSetUpWithPlottersClosesThePlotAtTheStop) {
    quelleToSchreiber(diagram);
    // The connection is refused after the plot has been created, which is the state this test
    // needs: an open window and no run.
    engine.connectAnswer = [](std::int16_t, std::int16_t) -> std::int16_t { return 0; };
    run.StartRun();
    ASSERT_EQ(factory.plots.size(), 1u);
    EXPECT_EQ(factory.plots[0]->closes, 0) << "windows stay until the stop";
    run.CancelButtonClick();
    EXPECT_EQ(factory.plots[0]->closes, 1);
    // The plot of a failed set-up is closed without ever having been scaled or shown.
    EXPECT_EQ(factory.plots[0]->shows, 0);
    EXPECT_EQ(factory.plots[0]->rescales, 0);
}

TEST_F(RunControlTest, RefusedPlotterStillGetsItsCurveName) {
    quelleToSchreiber(diagram);
    // Engine index 1 is the plotter itself. Its curve has to be named all the same, or the names
    // would no longer fit the curves by index.
    engine.defineAnswer = [](std::int16_t i) -> std::int16_t { return i == 1 ? 0 : 1; };
    run.StartRun();
    ASSERT_EQ(factory.plots.size(), 1u);
    EXPECT_EQ(factory.plots[0]->names, (Lines{"Achsen", "Schreiber"}));
}

TEST_F(RunControlTest, ANewStartClosesWhatAFailedSetUpLeftOpen) {
    quelleToSchreiber(diagram);
    engine.connectAnswer = [](std::int16_t, std::int16_t) -> std::int16_t { return 0; };
    run.StartRun();
    // Removes the script, so the second start succeeds. Real time keeps that run open, and the
    // test can tell its plot from the old one.
    engine.connectAnswer = nullptr;
    params.SetEchtzeit(true);
    run.StartRun();
    ASSERT_EQ(factory.plots.size(), 2u);
    EXPECT_EQ(factory.plots[0]->closes, 1);
    EXPECT_EQ(factory.plots[1]->closes, 0);
    run.CancelButtonClick();
    EXPECT_EQ(factory.plots[1]->shows, 1);
}

TEST_F(RunControlTest, RealTimeRunFollowsTheTimer) {
    sourceToPlotter();
    // One sweep to a row and 1.0 / 0.1 + 1 = 11 rows.
    times("1.0", "0.0", "0.1", "0.1");
    params.SetEchtzeit(true);
    run.StartRun();
    EXPECT_EQ(setupLines(), (Lines{"Speicher für 2 Blöcke wird vorbereitet.", "0 Warnungen. ", "0 Fehler. ",
                                   "Echtzeit-Simulation laeuft ..."}));
    EXPECT_EQ(engineCalls().back(), "EngRun(1)");
    EXPECT_EQ(window.caption, "Simulation in Echtzeit");
    EXPECT_TRUE(window.timer);
    EXPECT_TRUE(window.busy);
    EXPECT_TRUE(window.cancelEnabled);
    EXPECT_EQ(window.frontCount, 1);
    EXPECT_FALSE(run.State().Idle);
    // While a run is active the window refuses to close and says so in a message. The query has
    // this side effect, so it is asked just once here.
    EXPECT_FALSE(run.FormCloseQuery());
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].kind, MsgKind::Information);
    EXPECT_EQ(ui.messages[0].text, "Eine Simulation kann nur mit dem Abbruch-Button beendet werden.");

    const std::int16_t plotter = run.State().PlotIndex[0];
    // The fake's store stands for what the engine gathered since the last tick. Six samples fill
    // rows 0 to 5, and the next batch has to go on at row 6.
    engine.samples[plotter] = {0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f};
    engine.time = 0.55f;
    run.Timer1Timer();
    EXPECT_FALSE(run.State().Idle);
    EXPECT_EQ(run.State().PlotRow, 6);

    engine.samples[plotter] = {0.6f, 0.7f, 0.8f, 0.9f, 1.0f, 1.1f};
    // 1.15 s lies past the end at 1.0 s, so this tick stops the run by itself. The sample 1.1
    // would be row 11 and has no place in the curve; row 10 keeps 1.0.
    engine.time = 1.15f;
    run.Timer1Timer();
    EXPECT_TRUE(run.State().Idle) << "the automatic end passed";
    EXPECT_FALSE(window.timer);
    EXPECT_FALSE(window.visible);
    EXPECT_FALSE(window.busy);
    EXPECT_NEAR(curve(1)[10], 1.0f, 1e-6);
    EXPECT_EQ(factory.plots[0]->shows, 1);
    EXPECT_EQ(setupLines().back(), "Voltmeter schliessen.");
    // The gauge moves with the time of the tick before: 0, then
    // round(11 x 0.55 / 1), then full at the stop's collection.
    EXPECT_EQ(window.progress, (std::vector<int>{0, 0, 6, 11}));

    // A late tick after the stop drives nothing.
    const std::size_t calls = engineCalls().size();
    run.Timer1Timer();
    EXPECT_EQ(engineCalls().size(), calls);
}

TEST_F(RunControlTest, RealTimeLatenessIsTheEnginesAnswer) {
    EXPECT_FALSE(run.RealTimeLateness().has_value());
    engine.lateness = std::make_pair(3.5e-4, 6.0e-5);
    // The pair is passed on unchanged, which is why it is compared exactly and not within a
    // tolerance.
    const auto lateness = run.RealTimeLateness();
    ASSERT_TRUE(lateness.has_value());
    EXPECT_EQ(lateness->first, 3.5e-4);
    EXPECT_EQ(lateness->second, 6.0e-5);

    // An engine that does not tell answers nothing.
    struct Silent : test::FakeEngine {
        using FakeEngine::FakeEngine;
        // Goes past the fake to the answer of the interface itself, which is what an engine gets
        // that does not override the call.
        std::optional<std::pair<double, double>> EngLateness() override { return EngineApi::EngLateness(); }
    } silent{log};
    RunControl other{diagram, params, silent, ui, window, pump, factory};
    EXPECT_FALSE(other.RealTimeLateness().has_value());
}

TEST_F(RunControlTest, RealTimeStopCollectsWhatTheEngineStillHolds) {
    sourceToPlotter();
    times("1.0", "0.0", "0.1", "0.1");
    params.SetEchtzeit(true);
    run.StartRun();
    const std::int16_t plotter = run.State().PlotIndex[0];
    // No tick comes between here and the click, so these rows can only reach the curve through the
    // collection made by the stop.
    engine.samples[plotter] = {5.0f, 6.0f, 7.0f};
    run.CancelButtonClick();
    EXPECT_FLOAT_EQ(curve(1)[0], 5.0f);
    EXPECT_FLOAT_EQ(curve(1)[2], 7.0f);
    EXPECT_TRUE(engine.samples[plotter].empty());
    EXPECT_EQ(run.State().PlotRow, 3);
}

TEST_F(RunControlTest, ANumberlessSampleCollectedAtTheStopStillEndsAsAFault) {
    sourceToPlotter();
    times("1.0", "0.0", "0.1", "0.1");
    params.SetEchtzeit(true);
    run.StartRun();
    const std::int16_t plotter = run.State().PlotIndex[0];
    // With a row every 0.1 s the third value is the row at 0.2 s. It ends the curve there, and the
    // good value 8 behind it is not recorded either.
    engine.samples[plotter] = {5.0f, 6.0f, std::numeric_limits<float>::infinity(), 8.0f};
    run.CancelButtonClick();
    EXPECT_EQ(curve(1).size(), 2u) << "the rows before the infinity";
    EXPECT_TRUE(run.EndedByArithmeticError());
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "Abbruch durch Rechenfehler.");
    EXPECT_NE(std::find(window.memo.begin(), window.memo.end(),
                        "Rechenfehler am Plotter Schreiber (Nr. 2) bei t = 0.2 s: Überlauf."),
              window.memo.end());
    // A new run forgets it.
    run.StartRun();
    // The second stop finds nothing bad to collect, so the fault flag is clear again and no
    // further message has appeared.
    run.CancelButtonClick();
    EXPECT_FALSE(run.EndedByArithmeticError());
    EXPECT_EQ(ui.messages.size(), 1u);
}

TEST_F(RunControlTest, RefusedRealTimeStart) {
    sourceToPlotter();
    params.SetEchtzeit(true);
    engine.runAnswer = 0;
    run.StartRun();
    // The summary still says 0 Fehler because it is written before the engine is asked to run. The
    // refusal is counted afterwards, so Errors is 1 all the same.
    EXPECT_EQ(setupLines(), (Lines{"Speicher für 2 Blöcke wird vorbereitet.", "0 Warnungen. ", "0 Fehler. ",
                                   "Fehler in der Echtzeit Engine.", "... Abbruch."}));
    const Lines calls = engineCalls();
    // The engine is released right after its refusal, while the plot window stays open until the
    // button is clicked.
    EXPECT_EQ(Lines(calls.end() - 2, calls.end()), (Lines{"EngRun(1)", "EngRelease()"}));
    EXPECT_EQ(run.State().Errors, 1);
    EXPECT_TRUE(run.State().Idle);
    EXPECT_FALSE(window.timer);
    EXPECT_TRUE(window.cancelEnabled);
    run.CancelButtonClick();
    EXPECT_EQ(factory.plots[0]->closes, 1);
}

TEST_F(RunControlTest, RefusedRealTimeStartSaysWhyBeforeTheEngineLine) {
    sourceToPlotter();
    params.SetEchtzeit(true);
    engine.runAnswer = 0;
    // The engine's reason is written as a line of its own, without a prefix. With an empty reason,
    // as in the test above, that line is left out.
    engine.refusal = "Der Treiber DUMMY.DRV wurde nicht gefunden.";
    run.StartRun();
    EXPECT_EQ(setupLines(),
              (Lines{"Speicher für 2 Blöcke wird vorbereitet.", "0 Warnungen. ", "0 Fehler. ",
                     "Der Treiber DUMMY.DRV wurde nicht gefunden.", "Fehler in der Echtzeit Engine.", "... Abbruch."}));
}

TEST_F(RunControlTest, StopThatCannotStopTheEngine) {
    sourceToPlotter();
    params.SetEchtzeit(true);
    engine.stopAnswer = 1;
    run.StartRun();
    run.CancelButtonClick();
    const Lines lines = setupLines();
    // The two lines take the place of "Simulation beendet !". The stop goes on to release the
    // memory even though the engine did not stop.
    EXPECT_EQ(Lines(lines.end() - 6, lines.end() - 3),
              (Lines{"Fehler in der Echtzeit Engine.", "... die Simmulation kann nicht gestoppt werden.",
                     "Speicher freigeben."}));
}

TEST_F(RunControlTest, MessagesWaitingDuringASteppedRun) {
    sourceToPlotter();
    // Without the automatic end only a click can stop this run; the stepped loop would otherwise
    // go on.
    params.SetAutostop(false);
    // The pump is called once per cycle, after its 50 sweeps, and stands for the window's
    // messages. So these calls come in while the outer StartRun is still working, and the inner
    // StartRun has to be turned away.
    pump.onPump = [&](int count) {
        if (count == 1) {
            EXPECT_FALSE(run.FormCloseQuery());
            run.StartRun();
        }
        if (count == 3) run.CancelButtonClick();
    };
    run.StartRun();
    EXPECT_EQ(ui.texts(), (Lines{"Eine Simulation kann nur mit dem Abbruch-Button beendet werden.",
                                 "Der Simulator ist bereits aktiv!"}));
    EXPECT_EQ(ui.messages[1].kind, MsgKind::Information);
    EXPECT_EQ(run.SweepsDone(), 150) << "the loop ends at its next test after the click";
    EXPECT_EQ(pump.count, 3);
    EXPECT_TRUE(run.State().Idle);
    // Once the run is idle the window may close, and the query adds no third message.
    EXPECT_TRUE(run.FormCloseQuery());
    EXPECT_EQ(ui.messages.size(), 2u);
}

// A fault, or "Simulation beenden" after the first cycle: 10 s in steps of
// 0.1 s with a row a second, where the first cycle reaches 4.9 s and a fault
// after 100 sweeps 9.9 s.
class EarlyEnd : public RunControlTest, public ::testing::WithParamInterface<bool> {};

TEST_P(EarlyEnd, KeepsOnlyTheRowsThatWereComputed) {
    const bool fault = GetParam();
    // With 10 sweeps to a row, 100 sweeps hold the rows at sweeps 0, 10 ... 90, which are ten. The
    // click comes after the first cycle of 50 sweeps and leaves rows 0 to 4.
    const std::size_t rows = fault ? 10 : 5;
    sourceToPlotter();
    if (fault) {
        engine.faultAfterSweeps = 100;
    } else {
        pump.onPump = [&](int count) {
            if (count == 1) run.CancelButtonClick();
        };
    }
    run.StartRun();
    ASSERT_EQ(factory.plots.size(), 1u);
    EXPECT_EQ(factory.plots[0]->shows, 1);
    // The time axis is cut to the same length as the plotter curve. Left at 11 points, the plot
    // would draw rows that no sweep has filled.
    ASSERT_EQ(curve(0).size(), rows);
    ASSERT_EQ(curve(1).size(), rows);
    for (std::size_t i = 0; i < rows; ++i) {
        EXPECT_FLOAT_EQ(curve(0)[i], static_cast<float>(i));
        EXPECT_NEAR(curve(1)[i], static_cast<double>(i), 1e-5) << "a computed sample";
    }
}

INSTANTIATE_TEST_SUITE_P(Ends, EarlyEnd, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "ArithmeticFault" : "Cancel"; });

// The engine let a value that is no number through to a plotter: the run
// control records nothing from there on and ends the run as on a fault.
TEST_F(RunControlTest, ASampleThatIsNoNumberEndsTheRunAsAnArithmeticFault) {
    struct Case {
        float bad;
        const char* line;
    };
    // Infinity is reported as an overflow and NaN as an invalid operation. The time in the line is
    // that of the row, not of the tick or cycle.
    const Case cases[] = {
        {std::numeric_limits<float>::infinity(), "Rechenfehler am Plotter Schreiber (Nr. 2) bei t = 3 s: Überlauf."},
        {std::numeric_limits<float>::quiet_NaN(),
         "Rechenfehler am Plotter Schreiber (Nr. 2) bei t = 3 s: ungültige Rechenoperation."},
    };
    sourceToPlotter();
    for (const Case& c : cases) {
        // Both cases run on the same fixture. What the first leaves behind has to go, as curve()
        // reads the first plot and exactly one message is expected.
        factory.plots.clear();
        ui.messages.clear();
        engine.steps.clear();
        engine.samples.clear();
        // Sweep 30 is the first bad one and is also row 3, since 10 sweeps make a row: 3 s in the
        // message and three good rows before it. The function refers to the loop's case, so it
        // serves only the run of this pass.
        engine.signal = [&](std::int16_t, std::int64_t sweep) {
            return sweep >= 30 ? c.bad : static_cast<float>(sweep) * 0.1f;
        };
        run.StartRun();
        EXPECT_TRUE(run.EndedByArithmeticError()) << c.line;
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].text, "Abbruch durch Rechenfehler.");
        const Lines lines = setupLines();
        EXPECT_EQ(Lines(lines.end() - 6, lines.end()), concat({c.line}, kStopLines));
        ASSERT_EQ(factory.plots.size(), 1u);
        EXPECT_EQ(curve(1).size(), 3u) << "the rows at 0, 1 and 2 s";
        for (float v : curve(1)) EXPECT_TRUE(std::isfinite(v));
    }
}

class ArithmeticFault : public RunControlTest, public ::testing::WithParamInterface<bool> {};

// The same ending is expected of both drives: one error message, the engine's text in the memo
// just before the stop lines, and a hidden window.
TEST_P(ArithmeticFault, EndsTheRunWithTheMessage) {
    const bool realTime = GetParam();
    sourceToPlotter();
    params.SetEchtzeit(realTime);
    engine.faultAfterSweeps = 100;
    if (realTime) {
        run.StartRun();
        // In real time the test drives no sweeps, so the fault is placed by hand and the next tick
        // has to find it.
        engine.fault = engine.faultText;
        run.Timer1Timer();
    } else {
        run.StartRun();
        // The fault falls at the end of the second cycle. The first cycle has pumped once, the
        // second ends the loop before its pump.
        EXPECT_EQ(run.SweepsDone(), 100);
        EXPECT_EQ(pump.count, 1) << "the cycle with the fault pumps no more";
    }
    EXPECT_TRUE(run.State().Idle);
    EXPECT_TRUE(run.EndedByArithmeticError());
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].kind, MsgKind::Error);
    EXPECT_EQ(ui.messages[0].caption, "Fehler");
    EXPECT_EQ(ui.messages[0].text, "Abbruch durch Rechenfehler.");
    const Lines lines = setupLines();
    EXPECT_EQ(Lines(lines.end() - 6, lines.end()), concat({engine.faultText}, kStopLines));
    EXPECT_FALSE(window.visible);

    // The script and the pending fault both have to go, or the new run would end in the same way.
    engine.faultAfterSweeps.reset();
    engine.fault.reset();
    params.SetEchtzeit(true);
    run.StartRun();
    EXPECT_FALSE(run.EndedByArithmeticError()) << "a new start forgets the old fault";
    run.CancelButtonClick();
}

// Blocks 1 "Eins" and 2 "Null" (constants), 3 "Teiler" (a division), 4 a
// plotter: the calculation list is 1, 2, 3, 4, so the division has engine
// index 2 and number 3.
class EngineTexts : public RunControlTest {
protected:
    void SetUp() override {
        addBlock(diagram, 1, "Eins", 0, 1, {1.0f});
        addBlock(diagram, 1, "Null", 0, 1, {0.0f});
        addBlock(diagram, 15, "Teiler", 2, 1);
        addBlock(diagram, 2, "Schreiber", 1, 0);
        addWire(diagram, 1, 1, 3, 1);
        // The constant 0 goes to input 2, the divisor. The blocks got the numbers 1 to 4 in the
        // order they were added.
        addWire(diagram, 2, 1, 3, 2);
        addWire(diagram, 3, 1, 4, 1);
    }
};

TEST_F(EngineTexts, AFaultNamesTheBlockByItsNameAndNumber) {
    engine.faultAfterSweeps = 1;
    // The 2 here is the engine index. Read as a block number it would name the constant "Null",
    // while the memo has to name Teiler, number 3.
    engine.faultText = "Rechenfehler in Block 2 (Division) bei t = 0 s: Division durch 0. Eingänge: u1 = 1, u2 = 0.";
    run.StartRun();
    ASSERT_TRUE(run.EndedByArithmeticError());
    const Lines lines = setupLines();
    EXPECT_EQ(lines.at(lines.size() - 6),
              "Rechenfehler in Block Teiler (Nr. 3) bei t = 0 s: Division durch 0. Eingänge: u1 = 1, u2 = 0.");
}

TEST_F(EngineTexts, ARefusalNamesEveryBlockItMentions) {
    struct Case {
        std::string engineText;
        std::string memo;
    };
    // Each "Block n" with an index the run handed out, here 0 to 3, becomes name and number, and a
    // type in brackets behind it is dropped. The last two cases must come through unchanged: 9 is
    // no index of this run, and "Blockindex 7" is another word.
    const Case cases[] = {
        {"Ausgang 0 von Block 0 (Konstante) ist bereits verbunden.",
         "Ausgang 0 von Block Eins (Nr. 1) ist bereits verbunden."},
        {"Block 1 ist nicht festgelegt.", "Block Null (Nr. 2) ist nicht festgelegt."},
        {"Eingang 1 von Block 2 (Division) ist bereits verbunden; Block 3 (Plotter) auch.",
         "Eingang 1 von Block Teiler (Nr. 3) ist bereits verbunden; Block Schreiber (Nr. 4) auch."},
        // Indices the run did not hand out stay as the engine wrote them.
        {"Block 9 (PT1): x.", "Block 9 (PT1): x."},
        {"Blockindex 7 liegt außerhalb.", "Blockindex 7 liegt außerhalb."},
    };
    for (const Case& c : cases) {
        // The search below goes through the whole memo, so lines of the case before must not be in
        // it.
        window.memo.clear();
        engine.refusal = c.engineText;
        // Refuses only wires that leave engine index 0. The first part of the expected line is
        // therefore the same in each case, and only the engine's text varies.
        engine.connectAnswer = [](std::int16_t src, std::int16_t) -> std::int16_t { return src == 0 ? 0 : 1; };
        run.StartRun();
        const std::string expected = "Fehler: Verbindung von Eins Ausgang 1 nach Teiler Eingang 1 abgelehnt: " + c.memo;
        EXPECT_NE(std::find(window.memo.begin(), window.memo.end(), expected), window.memo.end()) << c.engineText;
        run.CancelButtonClick();
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, ArithmeticFault, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "RealTime" : "Stepped"; });

TEST_F(RunControlTest, RefusedWiringMakesNoEngineCall) {
    addBlock(diagram, 1, "Q1", 0, 1, {1.0f});
    addBlock(diagram, 1, "Q2", 0, 1, {1.0f});
    addBlock(diagram, 2, "Schreiber", 1, 0);
    addWire(diagram, 1, 1, 3, 1);
    // A second wire to the same input. This is found while the calculation order is built, before
    // the set-up begins, so the memo holds this one line and not even the line about memory.
    addWire(diagram, 2, 1, 3, 1);
    run.StartRun();
    EXPECT_EQ(window.memo, (Lines{"Fehler: Eingang 1 von Schreiber ist mehrfach belegt."}));
    EXPECT_TRUE(engineCalls().empty());
    EXPECT_TRUE(run.State().Idle);
    EXPECT_TRUE(window.visible);
}

}  // namespace
}  // namespace tavo
