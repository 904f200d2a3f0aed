// Faults that say where a value left the range: the block that produced it,
// not a block it passed through, at the time of the sweep being computed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "diagram_builder.h"

namespace tavo::test {
namespace {

using B = BlockCode;

TEST(FaultOrigin, GrowingLoopThroughABranchNamesTheIntegratorAtTheSweepTime) {
    // y' = 50 y from y(0) = 1 passes the largest float near t = 1.77 s. The
    // fast lag beside it makes the engine integrate in substeps, whose times
    // lie between the sweeps.
    DiagramBuilder d;
    const int integrator = d.add(B::Integrator, {50, 1});
    const int branch = d.add(B::Verzweigung);
    const int plot = d.add(B::Plotter);
    d.wire(integrator, 0, branch, 0);
    d.wire(branch, 0, integrator, 0);
    d.wire(branch, 1, plot, 0);
    const int one = d.add(B::Konstante, {1});
    const int fast = d.add(B::Pt1, {1, 0.01});
    d.wire(one, 0, fast, 0);
    Engine engine;
    d.start(engine, 0.1);
    ASSERT_GT(engine.substeps(), 1);
    for (int k = 0; k < 40 && !engine.fault(nullptr); ++k) engine.computeSweep();
    std::string text;
    ASSERT_TRUE(engine.fault(&text));
    EXPECT_NE(text.find("Block 0 (Integrator)"), std::string::npos) << text;
    EXPECT_NE(text.find("Überlauf"), std::string::npos) << text;
    // The fault is in the interval towards the first sweep that cannot be shown.
    char at[40];
    std::snprintf(at, sizeof at, "bei t = %.6g s:", (std::round(engine.time() / 0.1) + 1) * 0.1);
    EXPECT_NE(text.find(at), std::string::npos) << text << " / expected " << at;
}

}  // namespace
}  // namespace tavo::test
