// Evaluation order independent of list positions, feedback loops through
// states, and algebraic loops cut where the calculation order cuts them.
#include <gtest/gtest.h>

#include <cmath>

#include "diagram_builder.h"

namespace tavo::test {
namespace {

using B = BlockCode;

TEST(Order, ConsumerListedBeforeItsProducerSeesThisSweepsValue) {
    // The calculation order puts blocks with several inputs in list order, so
    // S1 (index 3) comes before the chain S2 -> G that feeds it, without a loop.
    DiagramBuilder d;
    const int a = d.add(B::Zeit);
    const int b = d.add(B::Konstante, {2});
    const int c = d.add(B::Konstante, {3});
    const int s1 = d.add(B::Summe, {1, 1});
    const int plot = d.add(B::Plotter);
    const int s2 = d.add(B::Summe, {1, 1});
    const int g = d.add(B::Verstaerkung, {10});
    d.wire(a, 0, s1, 0);
    d.wire(s1, 0, plot, 0);
    d.wire(b, 0, s2, 0);
    d.wire(c, 0, s2, 1);
    d.wire(s2, 0, g, 0);
    d.wire(g, 0, s1, 1);
    Engine engine;
    d.start(engine, 0.5);
    for (int sweep = 0; sweep < 3; ++sweep) {
        engine.computeSweep();
        EXPECT_DOUBLE_EQ(engine.readValue(s1, 0), 0.5 * sweep + 50) << sweep;
        float sample = 0;
        ASSERT_TRUE(engine.readSample(plot, sample));
        EXPECT_FLOAT_EQ(sample, static_cast<float>(0.5 * sweep + 50));
    }
    EXPECT_FALSE(engine.isCut(s1, 1));
}

TEST(Loops, FeedbackThroughAnIntegratorAddsNoDelay) {
    // y' = 1 - y: any delay in the loop would show as an error of order h.
    DiagramBuilder d;
    const int one = d.add(B::Konstante, {1});
    const int diff = d.add(B::Differenz);
    const int integ = d.add(B::Integrator, {1, 0});
    const int branch = d.add(B::Verzweigung);
    const int plot = d.add(B::Plotter);
    d.wire(one, 0, diff, 0);
    d.wire(diff, 0, integ, 0);
    d.wire(integ, 0, branch, 0);
    d.wire(branch, 0, diff, 1);
    d.wire(branch, 1, plot, 0);
    Engine engine;
    const double h = 0.01;
    d.start(engine, h);
    double worst = 0;
    for (int k = 0; k <= 500; ++k) {
        engine.computeSweep();
        worst = std::max(worst, std::fabs(engine.readValue(integ, 0) - (1 - std::exp(-k * h))));
        // The difference sees the integrator's present output.
        EXPECT_NEAR(engine.readValue(diff, 0), 1 - engine.readValue(integ, 0), 1e-15);
    }
    EXPECT_LT(worst, 1e-9);
    EXPECT_FALSE(engine.isCut(diff, 1));
}

TEST(Loops, AlgebraicLoopOfGainsReadsThePreviousSweepAtTheCut) {
    // One -> Summe (index 1) -> G1 -> G2 -> back into the Summe: the wire from
    // G2 (index 3) to the Summe runs backwards in the list and is cut there.
    DiagramBuilder d;
    const int one = d.add(B::Konstante, {1});
    const int sum = d.add(B::Summe, {1, 1});
    const int g1 = d.add(B::Verstaerkung, {0.5});
    const int g2 = d.add(B::Verstaerkung, {1.0});
    d.wire(one, 0, sum, 0);
    d.wire(sum, 0, g1, 0);
    d.wire(g1, 0, g2, 0);
    d.wire(g2, 0, sum, 1);
    Engine engine;
    d.start(engine, 0.1);
    EXPECT_TRUE(engine.isCut(sum, 1));
    EXPECT_FALSE(engine.isCut(g1, 0));
    EXPECT_FALSE(engine.isCut(g2, 0));
    for (int k = 0; k < 6; ++k) {
        engine.computeSweep();
        const double expectedSum = 2 - std::pow(0.5, k);
        EXPECT_DOUBLE_EQ(engine.readValue(sum, 0), expectedSum) << k;
        EXPECT_DOUBLE_EQ(engine.readValue(g2, 0), 0.5 * expectedSum) << "the rest of the loop follows at once";
    }
}

TEST(Loops, CutFollowsTheListPositionsNotTheWiringDirection) {
    // The same loop with the gains listed before the Summe: now the wire from
    // the Summe (index 3) to the first gain (index 1) is the backward one.
    DiagramBuilder d;
    const int one = d.add(B::Konstante, {1});
    const int g1 = d.add(B::Verstaerkung, {0.5});
    const int g2 = d.add(B::Verstaerkung, {1.0});
    const int sum = d.add(B::Summe, {1, 1});
    d.wire(one, 0, sum, 0);
    d.wire(sum, 0, g1, 0);
    d.wire(g1, 0, g2, 0);
    d.wire(g2, 0, sum, 1);
    Engine engine;
    d.start(engine, 0.1);
    EXPECT_TRUE(engine.isCut(g1, 0));
    EXPECT_FALSE(engine.isCut(sum, 1));
    engine.computeSweep();
    EXPECT_DOUBLE_EQ(engine.readValue(g1, 0), 0.0);
    EXPECT_DOUBLE_EQ(engine.readValue(sum, 0), 1.0);
    engine.computeSweep();
    EXPECT_DOUBLE_EQ(engine.readValue(g1, 0), 0.5);
    EXPECT_DOUBLE_EQ(engine.readValue(sum, 0), 1.5);
}

TEST(Loops, BlockFeedingItselfReadsItsPreviousOutput) {
    DiagramBuilder d;
    const int one = d.add(B::Konstante, {1});
    const int sum = d.add(B::Summe, {1, 1});
    d.wire(one, 0, sum, 0);
    d.wire(sum, 0, sum, 1);
    Engine engine;
    d.start(engine, 0.1);
    EXPECT_TRUE(engine.isCut(sum, 1));
    for (int k = 0; k < 4; ++k) {
        engine.computeSweep();
        EXPECT_DOUBLE_EQ(engine.readValue(sum, 0), k + 1.0);
    }
}

TEST(Loops, LoopsThroughStateBlocksAreNotCut) {
    // Einheitsverzoegerung, PT1, PT2, strictly proper transfer function and a
    // dead time of at least one step each break the pass-through path.
    const struct {
        const char* name;
        B type;
        std::vector<double> params;
        bool cut;
    } cases[] = {
        {"Einheitsverzoegerung", B::Einheitsverzoegerung, {0}, false},
        {"Pt1", B::Pt1, {1, 1}, false},
        {"Pt2", B::Pt2, {1, 1, 1}, false},
        {"StrictlyProperTf", B::Uebertragungsfunktion, {1, 0, 0, 1, 1, 0}, false},
        {"BiproperTf", B::Uebertragungsfunktion, {1, 1, 0, 1, 1, 0}, true},
        {"TotzeitOfOneStep", B::Totzeit, {0.1}, false},
        {"TotzeitBelowOneStep", B::Totzeit, {0.05}, true},
        {"Pt1WithoutLag", B::Pt1, {1, 0}, true},
        {"PiRegler", B::PiRegler, {1, 1}, true},
    };
    for (const auto& c : cases) {
        DiagramBuilder d;
        const int one = d.add(B::Konstante, {1});
        const int sum = d.add(B::Summe, {1, -0.5});
        const int block = d.add(c.type, c.params);
        d.wire(one, 0, sum, 0);
        d.wire(sum, 0, block, 0);
        d.wire(block, 0, sum, 1);
        Engine engine;
        d.start(engine, 0.1);
        EXPECT_EQ(engine.isCut(sum, 1), c.cut) << c.name;
        for (int k = 0; k < 20; ++k) engine.computeSweep();
        EXPECT_FALSE(engine.fault(nullptr)) << c.name;
    }
}

TEST(Loops, ChangingALagToAGainDuringTheRunCutsTheLoopFromThenOn) {
    DiagramBuilder d;
    const int one = d.add(B::Konstante, {1});
    const int sum = d.add(B::Summe, {1, 0.5});
    const int lag = d.add(B::Pt1, {1, 1});
    d.wire(one, 0, sum, 0);
    d.wire(sum, 0, lag, 0);
    d.wire(lag, 0, sum, 1);
    Engine engine;
    d.start(engine, 0.1);
    engine.computeSweep();
    engine.computeSweep();
    EXPECT_FALSE(engine.isCut(sum, 1));
    const double lagBefore = engine.readValue(lag, 0);
    ASSERT_TRUE(engine.setParam(lag, 1, 0.0));
    engine.computeSweep();
    EXPECT_TRUE(engine.isCut(sum, 1));
    // The cut wire starts from the lag's last output, then the loop iterates.
    const double lagNow = engine.readValue(lag, 0);
    EXPECT_DOUBLE_EQ(engine.readValue(sum, 0), 1 + 0.5 * lagBefore);
    EXPECT_DOUBLE_EQ(lagNow, 1 + 0.5 * lagBefore);
    engine.computeSweep();
    EXPECT_DOUBLE_EQ(engine.readValue(sum, 0), 1 + 0.5 * lagNow);
}

}  // namespace
}  // namespace tavo::test
