// Diagrams on which the engine disagrees with its predecessor, found by
// running random diagrams through both builds from outside
// (tools/diffcheck/), set up here through kalkul.h as the run control does.
#include <gtest/gtest.h>

#include <vector>

#include "kalkul/kalkul.h"

namespace {

struct Block {
    int16_t code, in, out;
    std::vector<double> params;  // handed over as 32-bit values, as the run control does
};

// Blocks in calculation order, block i feeding block i + 1; the last is a
// Plotter. Returns its samples of the first `sweeps` sweeps.
std::vector<float> chainSamples(const std::vector<Block>& blocks, double step, int sweeps) {
    const auto n = static_cast<int16_t>(blocks.size());
    EXPECT_EQ(EngInit(n), 1);
    for (int16_t i = 0; i < n; ++i) {
        const Block& b = blocks[static_cast<std::size_t>(i)];
        EXPECT_EQ(EngDefineBlock(i, b.code, b.in, b.out, static_cast<int16_t>(b.params.size()), 0), 1);
    }
    for (int16_t i = 0; i < n; ++i) {
        const Block& b = blocks[static_cast<std::size_t>(i)];
        for (std::size_t p = 0; p < b.params.size(); ++p) {
            EXPECT_EQ(EngSetParam(i, static_cast<int16_t>(p), static_cast<float>(b.params[p])), 1);
        }
        if (i + 1 < n) {
            EXPECT_EQ(EngConnect(i, 0, static_cast<int16_t>(i + 1), 0), 1);
        }
    }
    EngStart(step, 0);
    std::vector<float> samples;
    for (int k = 0; k < sweeps; ++k) {
        EXPECT_EQ(EngStepSweeps(1), 1);
        float v = 0;
        while (EngReadSample(static_cast<int16_t>(n - 1), &v) != 0) samples.push_back(v);
    }
    EngRun(0);
    EngRelease();
    return samples;
}

// A lone lag of gain 1 (x' = c*u - c*x: the Differenzierer's state, the
// derivative part of a PID-Regler, a PT1 with K = 1) whose state and input do
// not lie side by side has its slope formed as c*(u - x) by the new engine and
// as c*u - c*x by its predecessor. After a step the predecessor's state lands
// on the input exactly; the new one stays one unit in the last place off, and
// the Differenzierer's output (Kd/T1)*(u - x) keeps that unit times Kd/T1
// for good. The new form keeps the result independent of where the state
// lies, which the predecessor's was not; whether that justifies the change
// is for the lead to decide, so the case is disabled until then.
TEST(DifferentialCases, DifferentiatorSettlesOnZeroAfterAStepBetweenSweeps) {
    // Sprung at 2.4033625 s, between sweeps of 0.1 s, from 0 to 1.92933 into a
    // Differenzierer Kd 1.49726, T1 0.01. The continuous output at 2.8 s is
    // 1.929 * 149.7 * exp(-39.7) < 2e-15 and falls from there; the
    // predecessor gave exactly 0 from 2.8 s on, the new engine 5.7e-14.
    const std::vector<float> y = chainSamples({{3, 0, 1, {2.4033625125885, 0, 1.92933011054993}},
                                               {41, 1, 1, {1.49726045131683, 0.00999999977648258}},
                                               {2, 1, 0, {}}},
                                              0.1, 41);
    ASSERT_EQ(y.size(), 41u);
    EXPECT_GT(y[25], 0.01f);  // the step passed
    for (std::size_t k = 28; k < y.size(); ++k) EXPECT_EQ(y[k], 0.0f) << "t = " << 0.1 * static_cast<double>(k);
}

// Two blocks that fail in the same evaluation: the fault names the one the
// plan computes first, though the engine runs them level by level and kind
// by kind (here the Division without wires would run first). The self-fed
// one reads its own previous value, 0.
TEST(DifferentialCases, OfTwoDivisionsByZeroTheFirstInOrderIsNamed) {
    ASSERT_EQ(EngInit(3), 1);
    ASSERT_EQ(EngDefineBlock(0, 15, 2, 1, 0, 0), 1);  // Division fed by itself: 0 / 0
    ASSERT_EQ(EngDefineBlock(1, 15, 2, 1, 0, 0), 1);  // Division with no wires: 0 / 0
    ASSERT_EQ(EngDefineBlock(2, 2, 1, 0, 0, 0), 1);
    ASSERT_EQ(EngConnect(0, 0, 0, 0), 1);
    ASSERT_EQ(EngConnect(1, 0, 2, 0), 1);
    EngStart(0.1, 0);
    EXPECT_EQ(EngStepSweeps(1), 0);
    char text[256] = {};
    ASSERT_EQ(EngFault(text, sizeof text), 1);
    EXPECT_STREQ(text, "Rechenfehler in Block 0 (Division) bei t = 0 s: Division durch 0. Eingänge: u1 = 0, u2 = 0.");
    EngRelease();
}

}  // namespace
