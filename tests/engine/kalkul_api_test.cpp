// libkalkul through its C interface, linked as the shared library the
// program uses, driven the way the run control drives it.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "kalkul/kalkul.h"

namespace {

using namespace std::chrono_literals;

// Builds small diagrams through the C functions, runs them and compares samples, time, refusals
// and faults with values worked out by hand. The calls take no handle, so the tests share one
// engine and each begins it afresh with EngInit, then defines blocks, sets parameters, connects
// ports and calls EngStart. After that a run advances block by block with EngStepBlock, in whole
// sweeps with EngStepSweeps, or by itself after EngRun(1). Plotter samples queue up until
// EngReadSample takes them.
class KalkulApi : public ::testing::Test {
protected:
    // GoogleTest calls this even after a failed ASSERT, so a real-time run that a test left going
    // is stopped before its engine is released.
    void TearDown() override {
        EngRun(0);
        EngRelease();
    }

    // Konstante(2) -> PT1(K 1, T 0.5) -> Plotter; a Voltmeter on a Zeit block.
    void setUpDiagram(double step, int16_t realTime) {
        // ASSERT_* returns only from this helper: after a failure here the calling test still goes
        // on.
        ASSERT_EQ(EngInit(5), 1);
        // The arguments are index, type code, inputs, outputs and number of parameters, then a
        // last value that is 0 here. The counts must suit the type.
        ASSERT_EQ(EngDefineBlock(0, 1, 0, 1, 1, 0), 1);
        ASSERT_EQ(EngDefineBlock(1, 42, 1, 1, 2, 0), 1);
        ASSERT_EQ(EngDefineBlock(2, 2, 1, 0, 0, 0), 1);
        ASSERT_EQ(EngDefineBlock(3, 10, 0, 1, 0, 0), 1);
        ASSERT_EQ(EngDefineBlock(4, 30, 1, 0, 2, 0), 1);
        ASSERT_EQ(EngSetParam(0, 0, 2.0), 1);
        ASSERT_EQ(EngConnect(0, 0, 1, 0), 1);
        ASSERT_EQ(EngSetParam(1, 0, 1.0), 1);
        ASSERT_EQ(EngSetParam(1, 1, 0.5), 1);
        ASSERT_EQ(EngConnect(1, 0, 2, 0), 1);
        ASSERT_EQ(EngConnect(3, 0, 4, 0), 1);
        ASSERT_EQ(EngSetParam(4, 0, 0.0), 1);
        ASSERT_EQ(EngSetParam(4, 1, 10.0), 1);
        EXPECT_STREQ(EngRefusal(), "");
        EngStart(step, realTime);
    }
};

TEST(KalkulVersion, TheSharedLibraryExportsTheVersionOfItsHeader) {
    // Linked by name, so the version script lets it out.
    EXPECT_EQ(EngVersion(), KALKUL_VERSION);
    // Integer division drops the four lower digits, which leaves the major number: 20304 would
    // give 2.
    EXPECT_EQ(KALKUL_VERSION / 10000, KALKUL_VERSION_MAJOR);
}

TEST_F(KalkulApi, SteppedRunAsTheRunControlDrivesIt) {
    setUpDiagram(0.01, 0);
    int row = 0;
    double worst = 0;
    for (int cycle = 0; cycle < 4; ++cycle) {
        // One sweep is a call for each index in ascending order; index 0 opens the sweep, so the
        // order matters.
        for (int sweep = 0; sweep < 50; ++sweep)
            for (int16_t i = 0; i < 5; ++i) EngStepBlock(i);
        float value = 0;
        while (EngReadSample(2, &value) != 0) {
            // The first sample belongs to t = 0, so sample number row is compared with the step
            // response 2 * (1 - exp(-t / 0.5)) at t = row * 0.01. The row count runs on across the
            // cycles, so a lost or doubled sample would shift the comparison.
            worst = std::max(worst, std::fabs(value - 2 * (1 - std::exp(-row * 0.01 / 0.5))));
            ++row;
        }
        EXPECT_EQ(row, 50 * (cycle + 1));
        // The first sweep computes t = 0, so 50 sweeps end at 0.49 and not at 0.5.
        EXPECT_FLOAT_EQ(EngTime(), static_cast<float>(0.01 * (50 * (cycle + 1) - 1)));
        EXPECT_FLOAT_EQ(EngReadValue(4, 0), EngTime()) << "the voltmeter shows its input";
    }
    EXPECT_LT(worst, 1e-6);
    EXPECT_EQ(EngReadSample(2, nullptr), 0);
    EXPECT_EQ(EngFault(nullptr, 0), 0);
    EXPECT_EQ(EngRun(0), 0);
}

TEST_F(KalkulApi, WholeSweepsMatchSteppingEveryBlock) {
    // Both recordings start from a new EngInit, so the second inherits neither time nor samples
    // from the first.
    auto record = [&](bool whole) {
        setUpDiagram(0.01, 0);
        std::vector<float> samples;
        for (int cycle = 0; cycle < 3; ++cycle) {
            if (whole) {
                EXPECT_EQ(EngStepSweeps(50), 50);
            } else {
                for (int sweep = 0; sweep < 50; ++sweep)
                    for (int16_t i = 0; i < 5; ++i) EngStepBlock(i);
            }
            float value = 0;
            while (EngReadSample(2, &value) != 0) samples.push_back(value);
        }
        samples.push_back(EngTime());
        return samples;
    };
    const std::vector<float> stepped = record(false);
    const std::vector<float> whole = record(true);
    // 3 cycles of 50 samples, and the final time as the last element.
    EXPECT_EQ(stepped.size(), 151u);
    // Compared without a tolerance: both ways of stepping must give identical floats.
    EXPECT_EQ(whole, stepped);

    // The next EngStepBlock of index 0 starts one more sweep; so does the next call.
    setUpDiagram(0.01, 0);
    // Three sweeps compute 0, 0.01 and 0.02.
    EXPECT_EQ(EngStepSweeps(3), 3);
    EXPECT_FLOAT_EQ(EngTime(), 0.02f);
    for (int16_t i = 0; i < 5; ++i) EngStepBlock(i);
    EXPECT_FLOAT_EQ(EngTime(), 0.03f);
    EXPECT_EQ(EngStepSweeps(1), 1);
    EXPECT_FLOAT_EQ(EngTime(), 0.04f);
    EXPECT_EQ(EngStepSweeps(0), 0);
    EXPECT_EQ(EngStepSweeps(-5), 0);

    // Not in a real-time run, nor before a start.
    setUpDiagram(0.01, 1);
    EXPECT_EQ(EngStepSweeps(10), 0);
    EngRelease();
    EXPECT_EQ(EngStepSweeps(10), 0);
}

TEST_F(KalkulApi, WholeSweepsStopAtAFault) {
    // Zeit - 0.25 under a square root: negative from the start.
    ASSERT_EQ(EngInit(3), 1);
    ASSERT_EQ(EngDefineBlock(0, 4, 0, 1, 3, 0), 1);   // Rampe
    ASSERT_EQ(EngDefineBlock(1, 20, 1, 1, 0, 0), 1);  // Wurzel
    ASSERT_EQ(EngDefineBlock(2, 11, 1, 0, 0, 0), 1);  // Abschluss
    ASSERT_EQ(EngSetParam(0, 0, 0.0), 1);
    ASSERT_EQ(EngSetParam(0, 1, -1.0), 1);
    ASSERT_EQ(EngSetParam(0, 2, 0.25), 1);
    ASSERT_EQ(EngConnect(0, 0, 1, 0), 1);
    ASSERT_EQ(EngConnect(1, 0, 2, 0), 1);
    EngStart(0.1, 0);
    // Sweeps at 0, 0.1 and 0.2 are fine; 0.3 is not.
    EXPECT_EQ(EngStepSweeps(50), 3);
    EXPECT_EQ(EngFault(nullptr, 0), 1);
    EXPECT_EQ(EngStepSweeps(50), 0);
}

TEST_F(KalkulApi, RefusalTextsNameWhatWasRefused) {
    ASSERT_EQ(EngInit(2), 1);
    EXPECT_EQ(EngDefineBlock(0, 77, 0, 1, 0, 0), 0);
    EXPECT_NE(std::string(EngRefusal()).find("unbekannter Blocktyp 77"), std::string::npos) << EngRefusal();
    EXPECT_EQ(EngDefineBlock(0, 41, 1, 1, 2, 0), 1);
    // A call that succeeds clears the text of the refusal before it.
    EXPECT_STREQ(EngRefusal(), "");
    EXPECT_EQ(EngSetParam(0, 1, 0.0), 0);
    EXPECT_NE(std::string(EngRefusal()).find("T1 [s]"), std::string::npos) << EngRefusal();
    // Index 1 lies within the two blocks announced to EngInit but was never defined, so it cannot
    // be a target.
    EXPECT_EQ(EngConnect(0, 0, 1, 0), 0);
    EXPECT_NE(std::string(EngRefusal()).find("Zielblock 1"), std::string::npos) << EngRefusal();
}

TEST_F(KalkulApi, FaultTextIsCopiedWholeOrCutAtACharacterBoundary) {
    ASSERT_EQ(EngInit(3), 1);
    ASSERT_EQ(EngDefineBlock(0, 1, 0, 1, 1, 0), 1);
    ASSERT_EQ(EngDefineBlock(1, 20, 1, 1, 0, 0), 1);
    ASSERT_EQ(EngDefineBlock(2, 11, 1, 0, 0, 0), 1);
    ASSERT_EQ(EngSetParam(0, 0, -1.0), 1);
    ASSERT_EQ(EngConnect(0, 0, 1, 0), 1);
    ASSERT_EQ(EngConnect(1, 0, 2, 0), 1);
    EngStart(0.1, 0);
    char text[256] = {};
    EXPECT_EQ(EngFault(text, sizeof text), 0);
    EXPECT_STREQ(text, "");
    for (int16_t i = 0; i < 3; ++i) EngStepBlock(i);
    ASSERT_EQ(EngFault(text, sizeof text), 1);
    const std::string whole = text;
    EXPECT_EQ(whole,
              "Rechenfehler in Block 1 (Wurzel) bei t = 0 s: Wurzel aus einer negativen Zahl. Eingänge: u1 = -1.");
    // "Eingänge" holds a two-byte character: a cut inside it backs off.
    const auto umlaut = static_cast<int16_t>(whole.find("ä"));
    char small[128];
    // The filler makes a missing terminator show up as trailing x characters.
    std::memset(small, 'x', sizeof small);
    // A size of 85 leaves 84 bytes beside the terminator, and the 84th would be the first half of
    // the character. Only the 83 bytes before it may be copied.
    ASSERT_EQ(EngFault(small, static_cast<int16_t>(umlaut + 2)), 1);
    EXPECT_EQ(std::string(small), whole.substr(0, static_cast<std::size_t>(umlaut)));
    EngRelease();
    EXPECT_EQ(EngFault(nullptr, 0), 1) << "kept until the next start";
}

TEST_F(KalkulApi, RealTimeRunAdvancesTheTime) {
    EngSetDriver("");
    setUpDiagram(0.01, 1);
    double largest = -1, mean = -1;
    EXPECT_EQ(EngLateness(&largest, &mean), 0) << "no sweep yet";
    EXPECT_EQ(largest, -1) << "left alone";
    ASSERT_EQ(EngRun(1), 1) << EngRefusal();
    EngStepBlock(0);
    // Waits at most about 3 s for t = 0.05. The check below asks only for some progress, so a slow
    // machine does not fail it.
    for (int i = 0; i < 300 && EngTime() < 0.05f; ++i) std::this_thread::sleep_for(10ms);
    EXPECT_GT(EngTime(), 0.0f);
    float value = 0;
    EXPECT_NE(EngReadSample(2, &value), 0);
    // Parameters can be changed while the real-time run is going.
    EXPECT_EQ(EngSetParam(0, 0, 3.0), 1);
    EXPECT_EQ(EngRun(0), 0);
    ASSERT_EQ(EngLateness(&largest, &mean), 1);
    EXPECT_GE(mean, 0.0);
    EXPECT_GE(largest, mean);
    EXPECT_LT(largest, 1.0) << "seconds, not nanoseconds";
    EXPECT_EQ(EngLateness(nullptr, nullptr), 1);
    // A new start forgets the last run's lateness; a stepped run has none.
    EngStart(0.01, 0);
    for (int16_t i = 0; i < 5; ++i) EngStepBlock(i);
    EXPECT_EQ(EngLateness(&largest, &mean), 0);
}

TEST_F(KalkulApi, MissingDriverRefusesTheRealTimeRun) {
    EngSetDriver("/nonexistent/folder/DUMMY.DRV");
    setUpDiagram(0.01, 1);
    EXPECT_EQ(EngRun(1), 0);
    EXPECT_NE(std::string(EngRefusal()).find("DUMMY.DRV"), std::string::npos);
    // TearDown leaves the driver setting alone, so the path is replaced here, before another test
    // runs.
    EngSetDriver(nullptr);
}

}  // namespace
