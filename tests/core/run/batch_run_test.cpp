// A run with nobody in front of it: the times a caller gives and the
// dialog's rules for them, and the drive to the end, cancelled, faulted or
// refused at set-up, against the scripted engine.
#include "core/run/batch_run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/model/block_model.h"
#include "core/model/sim_parameters.h"
#include "core/run/run_control.h"
#include "run_fakes.h"
#include "support/recording_ui.h"

namespace tavo {
namespace {

using test::addBlock;
using test::addWire;
using Field = SimParameters::Field;

// One row of the table: the times handed to PrepareBatchTimes and what must come of them.
struct TimesCase {
    // Becomes part of the gtest test name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    // In the order of WriteValues below: measuring time, delay, sampling step, plot interval.
    BatchTimes given;
    bool runs;
    // Compared as exact text, padding included: a given "5" stays "5", while the 15.0 set as a
    // number reads back as "  15.000". Refused cases never reach this check.
    const char* time;  // the measuring time it runs with
    std::vector<std::string> messages;
};

class PrepareBatchTimesTest : public ::testing::TestWithParam<TimesCase> {};

// Autostop is switched off first, so finding it on at the end shows that PrepareBatchTimes set it.
// The messages are compared before the early return, so refused cases have theirs checked too.
TEST_P(PrepareBatchTimesTest, TakesTheGivenTimesUnderTheDialogsRules) {
    SimParameters params;
    params.WriteValues({15.0, 0.0, 0.01, 0.05});
    params.SetAutostop(false);
    test::RecordingUi ui;
    EXPECT_EQ(PrepareBatchTimes(params, GetParam().given, ui), GetParam().runs);
    EXPECT_EQ(ui.texts(), GetParam().messages);
    if (!GetParam().runs) return;
    EXPECT_EQ(params.Text(Field::SimTime), GetParam().time);
    EXPECT_TRUE(params.Autostop());
}

// The cases build on the 15 s, 0 s, 0.01 s and 0.05 s set in the test body: an interval of 20 is
// refused because it exceeds the 15 s that stay in force.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrepareBatchTimesTest,
    ::testing::Values(
        TimesCase{"NothingGivenKeepsTheFilesTimes", {}, true, "  15.000", {}},
        TimesCase{"AGivenTimeReplacesTheFiles", {"5", "1", "0.005", "0.02"}, true, "5", {}},
        TimesCase{"ATooLongTimeIsShortenedAsOkPressedTwice",
                  {"1000", "", "", ""},
                  true,
                  " 819.100",
                  {"Bei dieser Abtastzeit kann nicht so lange gemessen werden. Die Messdauer wird angepasst."}},
        TimesCase{
            "ANegativeDelayIsRefused", {"", "-1", "", ""}, false, "", {"Die Verzögerung darf nicht negativ sein!"}},
        TimesCase{"AnIntervalLongerThanTheTimeIsRefused",
                  {"", "", "", "20"},
                  false,
                  "",
                  {"Es muß Simulationsdauer > Meßintervall >= Abtastzeit > 0 gelten!"}}),
    [](const auto& info) { return std::string(info.param.name); });

class RunBatchTest : public ::testing::Test {
protected:
    // A constant into a plotter, 10 s in steps of 0.1 s, a row a second.
    void SetUp() override {
        addBlock(diagram, 1, "Quelle", 0, 1, {1.0f});
        addBlock(diagram, kPlotterType, "Schreiber", 1, 0);
        // Joins block 1 to block 2, so both blocks have to be added before it.
        addWire(diagram, 1, 1, 2, 1);
        params.WriteValues({10.0, 0.0, 0.1, 1.0});
        drive.Memo = [this](const std::string& line) { memo.push_back(line); };
    }

    // Matches a whole line exactly, wherever it stands in the memo.
    bool memoHas(const std::string& line) const {
        for (const std::string& l : memo) {
            if (l == line) return true;
        }
        return false;
    }

    // The engine is built from this log, and members are initialized in order of declaration, so
    // it must stay above the engine.
    test::EventLog log;
    Diagram diagram;
    SimParameters params;
    test::FakeEngine engine{log};
    test::RecordingUi ui;
    BatchDrive drive;
    std::vector<std::string> memo;
};

TEST_F(RunBatchTest, ARunToItsEndHandsOverItsPlot) {
    const BatchOutcome outcome = RunBatch(diagram, params, engine, ui, "LAUF.SIM", drive);
    ASSERT_TRUE(outcome.Started);
    EXPECT_FALSE(outcome.Cancelled || outcome.ArithmeticFault);
    ASSERT_TRUE(outcome.Plot);
    // 10 s at a row a second gives 10 intervals, plus the row at 0 s: 11.
    EXPECT_EQ(outcome.Plot->Data().PointCount(), 11);
    EXPECT_EQ(outcome.Plot->Data().curveName(1), "Schreiber");
    EXPECT_TRUE(memoHas("Simulation beendet !"));
}

TEST_F(RunBatchTest, TheCancelCheckEndsTheRunAndKeepsTheRowsComputed) {
    // 1000 s is far more than three cycles cover, so the run cannot end by itself before the third
    // question.
    params.WriteValues({1000.0, 0.0, 0.001, 1.0});
    int asked = 0;
    drive.CancelRequested = [&asked] { return ++asked == 3; };
    const BatchOutcome outcome = RunBatch(diagram, params, engine, ui, "LAUF.SIM", drive);
    ASSERT_TRUE(outcome.Started && outcome.Cancelled);
    // Exactly three shows that the check is not asked again once it has said yes.
    EXPECT_EQ(asked, 3);
    // Three cycles of 50 sweeps of 1 ms: the rows at 0 s.
    ASSERT_TRUE(outcome.Plot);
    // 3 x 50 x 0.001 s = 0.15 s, short of the second row at 1 s.
    EXPECT_EQ(outcome.Plot->Data().PointCount(), 1);
}

TEST_F(RunBatchTest, AFaultEndsTheRunWithItsText) {
    // The full run takes 10 / 0.1 = 100 sweeps, so a fault after 20 falls well inside it.
    engine.faultAfterSweeps = 20;
    const BatchOutcome outcome = RunBatch(diagram, params, engine, ui, "LAUF.SIM", drive);
    ASSERT_TRUE(outcome.Started);
    EXPECT_TRUE(outcome.ArithmeticFault);
    EXPECT_EQ(outcome.FaultText, engine.faultText);
    EXPECT_TRUE(memoHas(engine.faultText));
}

TEST_F(RunBatchTest, ASetUpTheEngineRefusesDoesNotStart) {
    engine.initAnswer = 0;
    const BatchOutcome outcome = RunBatch(diagram, params, engine, ui, "LAUF.SIM", drive);
    EXPECT_FALSE(outcome.Started);
    EXPECT_FALSE(outcome.Plot);
    EXPECT_TRUE(memoHas("... Abbruch."));
}

}  // namespace
}  // namespace tavo
