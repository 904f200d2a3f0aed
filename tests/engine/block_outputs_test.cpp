// Each block's output over the first sweeps, driven by simple sources.
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "diagram_builder.h"

namespace tavo::test {
namespace {

using B = BlockCode;

struct BlockCase {
    const char* name;
    double step;
    // Builds the diagram and returns the engine index of the block to watch.
    std::function<int(DiagramBuilder&)> build;
    // Output of the watched block that is read, which matters for the branching blocks with two or
    // three outputs.
    int port;
    // Sweep numbers must rise from entry to entry, because the test can only compute forward. Gaps
    // are allowed; the sweeps between are computed but not checked.
    std::vector<std::pair<int, double>> expected;  // sweep, value
};

// Shows the case by name in failure messages; the function member has no readable form.
void PrintTo(const BlockCase& c, std::ostream* os) { *os << c.name; }

// A block fed by one source on input 0.
std::function<int(DiagramBuilder&)> fed(B source, std::vector<double> sp, B block, std::vector<double> bp = {}) {
    // Captures copies, since the diagram is built only when the test runs, long after the
    // parameters of this call are gone.
    return [=](DiagramBuilder& d) {
        const int s = d.add(source, sp);
        const int b = d.add(block, bp);
        d.wire(s, 0, b, 0);
        return b;
    };
}

// A block fed by two constants.
std::function<int(DiagramBuilder&)> fed2(double u1, double u2, B block, std::vector<double> bp = {}) {
    // u1 goes to input 0 and u2 to input 1, which matters for blocks that are not symmetric: 5 and
    // 2 give 3 for Differenz.
    return [=](DiagramBuilder& d) {
        const int a = d.add(B::Konstante, {u1});
        const int c = d.add(B::Konstante, {u2});
        const int b = d.add(block, bp);
        d.wire(a, 0, b, 0);
        d.wire(c, 0, b, 1);
        return b;
    };
}

std::function<int(DiagramBuilder&)> alone(B block, std::vector<double> bp = {}) {
    return [=](DiagramBuilder& d) { return d.add(block, bp); };
}

const std::vector<BlockCase>& cases() {
    // Some values follow from the sweep time. Totzeit 0.3 at step 0.25 gives 0.2 at sweep 2, the
    // ramp's value at 0.5 - 0.3. The Zweipunktglied sees 0.707 at sweep 1 and switches to 5, holds
    // it at the sine's zero in sweep 4 and drops to -5 at sweep 5, where the input is -0.707.
    static const std::vector<BlockCase> table = {
        {"Konstante", 0.1, alone(B::Konstante, {2.5}), 0, {{0, 2.5}, {3, 2.5}}},
        {"SprungActsOnItsSweep", 0.5, alone(B::Sprung, {1.0, -1, 3}), 0, {{0, -1}, {1, -1}, {2, 3}, {3, 3}}},
        {"Rampe", 0.5, alone(B::Rampe, {1.0, 2, 0.5}), 0, {{0, 0.5}, {2, 0.5}, {3, 1.5}, {4, 2.5}}},
        {"SinusWithPhaseAndOffset", 1.0, alone(B::Sinus, {2, 0.25, 90, 1}), 0, {{0, 3}, {1, 1}, {2, -1}, {3, 1}}},
        {"RechteckEdgesOnSweeps",
         0.125,
         alone(B::Rechteck, {1, 1, 0.25, 0}),
         0,
         {{0, 1}, {1, 1}, {2, -1}, {7, -1}, {8, 1}, {9, 1}, {10, -1}}},
        {"Dreieck", 0.5, alone(B::Dreieck, {2, 0.5, 1}), 0, {{0, -1}, {1, 1}, {2, 3}, {3, 1}, {4, -1}}},
        {"Impuls", 0.25, alone(B::Impuls, {1.0, 0.5, 4}), 0, {{3, 0}, {4, 4}, {5, 4}, {6, 0}, {7, 0}}},
        {"Zeit", 0.1, alone(B::Zeit), 0, {{0, 0}, {1, 0.1}, {3, 0.3}, {100, 10.0}}},
        {"Potentiometer", 0.1, alone(B::Potentiometer, {0.7, 0, 1}), 0, {{0, 0.7}, {5, 0.7}}},
        {"Summe", 0.1, fed2(1, 2, B::Summe, {2, -3}), 0, {{0, -4}, {1, -4}}},
        {"Summe3",
         0.1,
         [](DiagramBuilder& d) {
             const int a = d.add(B::Konstante, {1});
             const int b = d.add(B::Konstante, {2});
             const int c = d.add(B::Konstante, {3});
             // Three different inputs and weights, 1·1 + 2·2 + 3·3 = 14, so swapped inputs would
             // change the sum.
             const int s = d.add(B::Summe3, {1, 2, 3});
             d.wire(a, 0, s, 0);
             d.wire(b, 0, s, 1);
             d.wire(c, 0, s, 2);
             return s;
         },
         0,
         {{0, 14}}},
        {"Differenz", 0.1, fed2(5, 2, B::Differenz), 0, {{0, 3}}},
        {"Produkt", 0.1, fed2(3, -2, B::Produkt), 0, {{0, -6}}},
        {"Division", 0.1, fed2(3, -2, B::Division), 0, {{0, -1.5}}},
        {"Minimum", 0.1, fed2(3, -2, B::Minimum), 0, {{0, -2}}},
        {"Maximum", 0.1, fed2(3, -2, B::Maximum), 0, {{0, 3}}},
        {"Verstaerkung", 0.1, fed(B::Konstante, {3}, B::Verstaerkung, {-2}), 0, {{0, -6}}},
        {"Betrag", 0.1, fed(B::Konstante, {-3}, B::Betrag), 0, {{0, 3}}},
        {"Signum", 1.0, fed(B::Rampe, {0, 1, -1}, B::Signum), 0, {{0, -1}, {1, 0}, {2, 1}, {3, 1}}},
        {"Quadrat", 0.1, fed(B::Konstante, {-3}, B::Quadrat), 0, {{0, 9}}},
        {"Wurzel", 0.1, fed(B::Konstante, {9}, B::Wurzel), 0, {{0, 3}}},
        {"VerzweigungSecondOutput", 0.1, fed(B::Konstante, {4}, B::Verzweigung), 1, {{0, 4}}},
        {"Verzweigung3ThirdOutput", 0.1, fed(B::Konstante, {4}, B::Verzweigung3), 2, {{0, 4}}},
        {"TotzeitWholeSweeps",
         0.25,
         fed(B::Rampe, {0, 1, 0}, B::Totzeit, {1.0}),
         0,
         {{3, 0}, {4, 0}, {5, 0.25}, {8, 1.0}}},
        {"TotzeitBelowStepInterpolatesThePresentInput",
         0.25,
         fed(B::Rampe, {0, 1, 0}, B::Totzeit, {0.1}),
         0,
         {{0, 0}, {1, 0.15}, {2, 0.4}}},
        {"TotzeitBetweenSweeps", 0.25, fed(B::Rampe, {0, 1, 0}, B::Totzeit, {0.3}), 0, {{1, 0}, {2, 0.2}, {4, 0.7}}},
        {"TotzeitZeroPassesThrough", 0.25, fed(B::Rampe, {0, 1, 0}, B::Totzeit, {0.0}), 0, {{0, 0}, {3, 0.75}}},
        {"Begrenzer",
         1.0,
         fed(B::Rampe, {0, 1, -3}, B::Begrenzer, {-1, 2}),
         0,
         {{0, -1}, {1, -1}, {2, -1}, {3, 0}, {4, 1}, {5, 2}, {6, 2}}},
        {"ZweipunktgliedHysteresis",
         1.0,
         fed(B::Sinus, {1, 0.125, 0, 0}, B::Zweipunktglied, {0.5, -0.5, 5, -5}),
         0,
         {{0, -5}, {1, 5}, {2, 5}, {4, 5}, {5, -5}, {6, -5}, {8, -5}, {9, 5}}},
        {"Totzone",
         1.0,
         fed(B::Rampe, {0, 1, -3}, B::Totzone, {2}),
         0,
         {{0, -2}, {1, -1}, {2, 0}, {3, 0}, {4, 0}, {5, 1}, {6, 2}}},
        // Samples at 0.5 (between the sweeps at 0.4 and 0.6) and at 1.0.
        {"AbtastHalteglied",
         0.2,
         fed(B::Zeit, {}, B::AbtastHalteglied, {0.5}),
         0,
         {{0, 0}, {2, 0}, {3, 0.5}, {4, 0.5}, {5, 1.0}, {6, 1.0}}},
        {"Schalter",
         0.25,
         [](DiagramBuilder& d) {
             const int a = d.add(B::Konstante, {7});
             // The ramp is the control input and equals the sweep's time. It reaches the threshold
             // 0.5 at sweep 2, where 7 is expected, so equality already selects input 0.
             const int r = d.add(B::Rampe, {0, 1, 0});
             const int c = d.add(B::Konstante, {-7});
             const int s = d.add(B::Schalter, {0.5});
             d.wire(a, 0, s, 0);
             d.wire(r, 0, s, 1);
             d.wire(c, 0, s, 2);
             return s;
         },
         0,
         {{0, -7}, {1, -7}, {2, 7}, {3, 7}}},
        {"Einheitsverzoegerung",
         0.5,
         fed(B::Zeit, {}, B::Einheitsverzoegerung, {9}),
         0,
         {{0, 9}, {1, 0}, {2, 0.5}, {3, 1.0}}},
        {"IntegratorFromInitialValue",
         0.1,
         fed(B::Konstante, {3}, B::Integrator, {2, 1}),
         0,
         {{0, 1}, {1, 1.6}, {10, 7}}},
        {"Pt1WithoutLagIsAGain", 0.1, fed(B::Rampe, {0, 1, 0}, B::Pt1, {2, 0}), 0, {{0, 0}, {3, 0.6}}},
        {"Pt2WithoutLagIsAGain", 0.1, fed(B::Konstante, {3}, B::Pt2, {2, 0, 0.5}), 0, {{0, 6}}},
        {"Pdt1WithoutLagIsAGain", 0.1, fed(B::Konstante, {3}, B::Pdt1, {2, 0, 0}), 0, {{0, 6}}},
        {"UebertragungsfunktionStaticGain",
         0.1,
         fed(B::Konstante, {3}, B::Uebertragungsfunktion, {3, 0, 0, 2, 0, 0}),
         0,
         {{0, 4.5}}},
        {"AnalogeingangSteppedReadsZero", 0.1, alone(B::Analogeingang, {3, 2, 1}), 0, {{0, 1}, {1, 1}}},
        {"DigitaleingangSteppedReadsZero", 0.1, alone(B::Digitaleingang, {3}), 0, {{0, 0}}},
        {"ZaehlereingangSteppedReadsZero", 0.1, alone(B::Zaehlereingang, {3}), 0, {{0, 0}}},
        {"VoltmeterShowsItsInput", 0.5, fed(B::Zeit, {}, B::Voltmeter), 0, {{0, 0}, {3, 1.5}}},
    };
    return table;
}

class BlockOutput : public ::testing::TestWithParam<BlockCase> {};

TEST_P(BlockOutput, MatchesTheTableAtEachSweep) {
    const BlockCase& c = GetParam();
    DiagramBuilder d;
    const int watched = c.build(d);
    Engine engine;
    d.start(engine, c.step);
    // The first computeSweep is sweep 0 at time 0, so the counter starts one before it.
    int sweep = -1;
    for (const auto& [at, value] : c.expected) {
        // Catches up to the next listed sweep; a table starting at sweep 3 first computes four
        // sweeps.
        while (sweep < at) {
            engine.computeSweep();
            ++sweep;
        }
        EXPECT_NEAR(engine.readValue(watched, c.port), value, 1e-12) << "sweep " << at;
        // Checks the engine's clock along with the output. At sweep 100 with step 0.1 it must read
        // 10.0, so a time that drifted by repeated adding would be noticed.
        EXPECT_NEAR(engine.time(), at * c.step, 1e-12);
    }
    // Asked once after the last listed sweep, so a correct value does not hide a fault.
    EXPECT_FALSE(engine.fault(nullptr));
}

// Each table entry becomes a test of its own under its name, which therefore has to be unique.
INSTANTIATE_TEST_SUITE_P(Blocks, BlockOutput, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<BlockCase>& info) { return info.param.name; });

TEST(BlockOutput, PotentiometerValueActsFromTheNextSweep) {
    DiagramBuilder d;
    const int poti = d.add(B::Potentiometer, {0.5, 0, 1});
    const int integ = d.add(B::Integrator, {1, 0});
    d.wire(poti, 0, integ, 0);
    Engine engine;
    d.start(engine, 0.5);
    engine.computeSweep();
    engine.computeSweep();
    // The second sweep is at 0.5 s, so 0.5 has been integrated over one interval: 0.5 · 0.5 =
    // 0.25.
    EXPECT_DOUBLE_EQ(engine.readValue(integ, 0), 0.25);
    ASSERT_TRUE(engine.setParam(poti, 0, 2.0));
    EXPECT_DOUBLE_EQ(engine.readValue(poti, 0), 0.5) << "nothing moves between sweeps";
    // Takes over the new value, but the integral up to here adds 0.5 · 0.5 to 0.25 and not 2 ·
    // 0.5.
    engine.computeSweep();
    // The interval before the sweep still integrated the old value.
    EXPECT_DOUBLE_EQ(engine.readValue(integ, 0), 0.5);
    EXPECT_DOUBLE_EQ(engine.readValue(poti, 0), 2.0);
    engine.computeSweep();
    // The first interval with the new value: 0.5 + 2 · 0.5 = 1.5.
    EXPECT_DOUBLE_EQ(engine.readValue(integ, 0), 1.5);
}

TEST(BlockOutput, GainChangedDuringARunActsFromTheNextSweep) {
    DiagramBuilder d;
    const int c = d.add(B::Konstante, {2});
    const int g = d.add(B::Verstaerkung, {3});
    d.wire(c, 0, g, 0);
    Engine engine;
    d.start(engine, 0.1);
    engine.computeSweep();
    EXPECT_DOUBLE_EQ(engine.readValue(g, 0), 6);
    ASSERT_TRUE(engine.setParam(g, 0, -1));
    // The output keeps 2 · 3 = 6 although the gain is already changed; outputs move only when a
    // sweep is computed.
    EXPECT_DOUBLE_EQ(engine.readValue(g, 0), 6);
    engine.computeSweep();
    // A gain has no memory, so the new parameter acts in full at once: 2 · -1 = -2.
    EXPECT_DOUBLE_EQ(engine.readValue(g, 0), -2);
}

}  // namespace
}  // namespace tavo::test
