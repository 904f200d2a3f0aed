// The sample queues of plotters and scopes, and arithmetic faults.
#include <gtest/gtest.h>

#include <string>

#include "diagram_builder.h"
#include "engine/sample_queue.h"

namespace tavo::test {
namespace {

using B = BlockCode;

// Follows values from the sweep to the reader and checks how a computation stops on an arithmetic
// fault. computeSweep works through the diagram once per time step, a plotter or scope queues one
// float per sweep, and readSample hands them out oldest first. When a block's result is invalid or
// too large for a 32-bit float, the sweep is abandoned: fault() then returns true with a text, and
// the time and the queues stay as the last complete sweep left them.
TEST(SampleQueue, KeepsOrderAndDropsTheOldestWhenFull) {
    SampleQueue q(4);
    float f = 0;
    EXPECT_FALSE(q.pop(f));
    // Six values go into four places: 5 and 6 push out 1 and 2, so 3 to 6 remain and lost() counts
    // 2.
    for (int i = 1; i <= 6; ++i) q.push(static_cast<float>(i));
    EXPECT_EQ(q.size(), 4u);
    EXPECT_EQ(q.lost(), 2u);
    for (int i = 3; i <= 6; ++i) {
        ASSERT_TRUE(q.pop(f));
        EXPECT_EQ(f, static_cast<float>(i));
    }
    EXPECT_FALSE(q.pop(f));
    q.push(7);  // wraps around the ring
    ASSERT_TRUE(q.pop(f));
    EXPECT_EQ(f, 7.0f);
}

TEST(Samples, PlotterAndScopeQueueOncePerSweepInOrder) {
    DiagramBuilder d;
    const int t = d.add(B::Zeit);
    // An output feeds only one input, so the time signal has to be split by a branch block to
    // reach both sinks.
    const int branch = d.add(B::Verzweigung);
    const int plot = d.add(B::Plotter);
    const int scope = d.add(B::Oszilloskop);
    d.wire(t, 0, branch, 0);
    d.wire(branch, 0, plot, 0);
    d.wire(branch, 1, scope, 0);
    Engine engine;
    d.start(engine, 0.25);
    for (int k = 0; k < 50; ++k) engine.computeSweep();
    for (int index : {plot, scope}) {
        for (int k = 0; k < 50; ++k) {
            float f = -1;
            ASSERT_TRUE(engine.readSample(index, f)) << k;
            // Exact comparison is sound because multiples of 0.25 have no rounding error in
            // binary. Sample 0 belongs to t = 0.
            EXPECT_EQ(f, static_cast<float>(0.25 * k));
        }
        float f = 0;
        EXPECT_FALSE(engine.readSample(index, f)) << "exactly one per sweep";
    }
    float f = 0;
    EXPECT_FALSE(engine.readSample(t, f)) << "a source has no queue";
}

TEST(Samples, QueueHoldsTheSlowestUpdateCycleAtTheSmallestRealTimeStep) {
    // 2 s of update cycle at 0.01 s: 200 sweeps between two collections.
    EXPECT_GE(Engine::kSampleQueueCapacity, 200u);
    DiagramBuilder d;
    const int t = d.add(B::Zeit);
    const int plot = d.add(B::Plotter);
    d.wire(t, 0, plot, 0);
    Engine engine;
    d.start(engine, 0.01);
    const int sweeps = static_cast<int>(Engine::kSampleQueueCapacity) + 10;
    for (int k = 0; k < sweeps; ++k) engine.computeSweep();
    // Beyond the capacity the oldest give way; what is left is in order.
    float f = 0;
    int count = 0;
    // Lies below the first possible time, 0, so the comparison also holds for the first sample
    // read.
    float previous = -1;
    while (engine.readSample(plot, f)) {
        EXPECT_GT(f, previous);
        previous = f;
        ++count;
    }
    EXPECT_EQ(count, static_cast<int>(Engine::kSampleQueueCapacity));
    // The newest sample must have survived. The first sweep is at t = 0, hence sweeps - 1; 0.01 is
    // not exact in binary, hence the tolerant comparison.
    EXPECT_FLOAT_EQ(previous, static_cast<float>(0.01 * (sweeps - 1)));
}

struct FaultCase {
    const char* name;
    B type;
    int inputs;        // 1: the step feeds input 0; 2: a constant 1e200 feeds input 0, the step input 1
    double stepTo;     // the step goes from 1 to this at t = 0.3
    const char* what;  // expected in the text
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class Fault : public ::testing::TestWithParam<FaultCase> {};

// The sweeps at t = 0, 0.1 and 0.2 see the harmless value 1 and queue three samples. The step at
// 0.3 triggers the fault, and the remaining sweeps of the ten do nothing.
TEST_P(Fault, StopsTheComputationAndNamesBlockTimeAndInputs) {
    const FaultCase& c = GetParam();
    DiagramBuilder d;
    const int step = d.add(B::Sprung, {0.3, 1, c.stepTo});
    int block = 0;
    if (c.inputs == 1) {
        block = d.add(c.type);
        d.wire(step, 0, block, 0);
    } else {
        // 1e30 still fits a 32-bit float, so the constant causes no fault itself and neither does
        // its product or quotient with the step's first value, 1.
        const int big = d.add(B::Konstante, {1e30});
        block = d.add(c.type);
        d.wire(big, 0, block, 0);
        d.wire(step, 0, block, 1);
    }
    const int plot = d.add(B::Plotter);
    d.wire(block, 0, plot, 0);
    Engine engine;
    d.start(engine, 0.1);
    for (int k = 0; k < 10; ++k) engine.computeSweep();
    std::string text;
    ASSERT_TRUE(engine.fault(&text));
    EXPECT_NE(text.find(c.what), std::string::npos) << text;
    // The index depends on the order of the add calls: 1 with one input, 2 when the constant comes
    // first. The name is taken from the type table, so the label follows it.
    const std::string label =
        "Block " + std::to_string(block) + " (" + findBlockType(static_cast<int>(c.type))->name + ")";
    EXPECT_NE(text.find(label), std::string::npos) << text;
    EXPECT_NE(text.find("t = 0.3 s"), std::string::npos) << text;
    EXPECT_NE(text.find("Eingänge: u1 = "), std::string::npos) << text;
    // The last computed sweep is the one before the fault, and nothing moves after it.
    EXPECT_NEAR(engine.time(), 0.2, 1e-12);
    engine.computeSweep();
    EXPECT_NEAR(engine.time(), 0.2, 1e-12);
    int samples = 0;
    float f = 0;
    while (engine.readSample(plot, f)) ++samples;
    EXPECT_EQ(samples, 3);
}

// The overflow rows exceed the float limit of about 3.4e38 only after the step: 1e20 squared is
// 1e40, and 1e30 times 1e9 is 1e39.
INSTANTIATE_TEST_SUITE_P(Table, Fault,
                         ::testing::Values(FaultCase{"DivisionByZero", B::Division, 2, 0.0, "Division durch 0"},
                                           FaultCase{"RootOfMinusOne", B::Wurzel, 1, -1.0,
                                                     "Wurzel aus einer negativen"},
                                           // Beyond the largest 32-bit float, though a double holds it.
                                           FaultCase{"SquareLeavesTheFloatRange", B::Quadrat, 1, 1e20, "Überlauf"},
                                           FaultCase{"ProductLeavesTheFloatRange", B::Produkt, 2, 1e9, "Überlauf"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Fault, OverflowOfAStateNamesTheIntegrator) {
    // The state passes 3.4e38 within the first step.
    DiagramBuilder d;
    const int c = d.add(B::Konstante, {1e30});
    const int g = d.add(B::Integrator, {1e10, 0});
    d.wire(c, 0, g, 0);
    Engine engine;
    d.start(engine, 0.1);
    // The first sweep puts out the initial state 0 and is fine. One step then adds 1e30 * 1e10 *
    // 0.1 = 1e39, which the second sweep reports.
    engine.computeSweep();
    EXPECT_FALSE(engine.fault(nullptr));
    engine.computeSweep();
    std::string text;
    ASSERT_TRUE(engine.fault(&text));
    EXPECT_NE(text.find("Block 1 (Integrator)"), std::string::npos) << text;
    EXPECT_NE(text.find("Überlauf"), std::string::npos) << text;
}

TEST(Fault, IsKeptOverReleaseAndClearedByTheNextStart) {
    DiagramBuilder d;
    const int a = d.add(B::Konstante, {1});
    const int z = d.add(B::Konstante, {0});
    const int div = d.add(B::Division);
    d.wire(a, 0, div, 0);
    d.wire(z, 0, div, 1);
    Engine engine;
    d.start(engine, 0.1);
    engine.computeSweep();
    ASSERT_TRUE(engine.fault(nullptr));
    // The fault outlives the blocks, so a caller can still ask for the reason after tidying up.
    engine.release();
    EXPECT_TRUE(engine.fault(nullptr));
    d.build(engine);
    EXPECT_FALSE(engine.fault(nullptr)) << "EngInit clears it";
}

}  // namespace
}  // namespace tavo::test
