// Edges of sources and switching blocks against continuous references: the
// curves computed by tools/references/edges_and_switches.py (kept in data/)
// and exact integrals of piecewise signals. Parameters go in as the 32-bit
// values the run control hands over.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "diagram_builder.h"

namespace tavo::test {
namespace {

using B = BlockCode;

constexpr double kPi = 3.14159265358979323846;

// A trip through float and back, so a test feeds the engine the value a 32-bit parameter really
// holds: 0.1 becomes about 0.1000000015. Expected curves must use the same rounded value wherever
// the difference matters.
double typed(double value) { return static_cast<double>(static_cast<float>(value)); }

// The list comes in by value, so the caller's numbers stay as written; inside the loop the
// overload for a single double is picked.
std::vector<double> typed(std::vector<double> values) {
    for (double& v : values) v = typed(v);
    return values;
}

// A reference file: '#' lines, then rows of numbers on a regular time grid.
class Reference {
public:
    // A file that cannot be opened is recorded as a failure with its name, and reading then simply
    // yields no rows. Blank lines are skipped like the '#' lines.
    explicit Reference(const std::string& name) {
        std::ifstream in(std::string(TAVO_ENGINE_DATA_DIR) + "/" + name);
        EXPECT_TRUE(in) << name;
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == '#') continue;
            std::istringstream fields(line);
            std::vector<double> row;
            // Stops at the first field that is not a number, so rows may differ in length; a
            // column missing from a row shows up only when at() throws.
            for (double v; fields >> v;) row.push_back(v);
            rows_.push_back(row);
        }
    }
    std::size_t size() const { return rows_.size(); }
    double at(std::size_t row, std::size_t column) const { return rows_.at(row).at(column); }
    // The row of time t on the grid of column 0.
    std::size_t rowOf(double t) const {
        // The spacing comes from the first two rows alone, so the file needs at least two rows and
        // an even grid. Rounding to the nearest row absorbs the last-bit error of k * h: with a
        // spacing of 0.001, a quotient of 299.9999999 still finds row 300.
        const double dt = rows_.at(1).at(0) - rows_.at(0).at(0);
        return static_cast<std::size_t>(std::llround((t - rows_[0][0]) / dt));
    }
    // The nearest row is not good enough by itself, because a time between two rows would be
    // compared with the wrong point. The check makes such a request fail, so a test's step must be
    // a whole multiple of the file's spacing.
    double value(double t, std::size_t column) const {
        const std::size_t row = rowOf(t);
        EXPECT_NEAR(at(row, 0), t, 1e-9) << "t is on the grid";
        return at(row, column);
    }
    double end() const { return rows_.back().at(0); }

private:
    std::vector<std::vector<double>> rows_;
};

// Runs `engine` sweep by sweep up to `end` and returns the largest distance
// of `block`'s output from `expected` at the sweeps.
double largestError(Engine& engine, int block, double h, double end, const std::function<double(double)>& expected) {
    // The engine must be freshly started: the first sweep computes t = 0, so sweep k belongs to k
    // * h and reaching `end` takes one sweep more than end / h. For 2 s at 1 ms that is 2001
    // sweeps. Time is multiplied out rather than summed, so it does not drift away from the
    // reference.
    double worst = 0;
    const auto sweeps = static_cast<int>(std::llround(end / h));
    for (int k = 0; k <= sweeps; ++k) {
        engine.computeSweep();
        worst = std::max(worst, std::fabs(engine.readValue(block, 0) - expected(k * h)));
    }
    // A calculation error during the run fails the test on its own, whatever the distance measured
    // so far.
    EXPECT_FALSE(engine.fault(nullptr));
    return worst;
}

// ------------------------------------------------------------ steps

struct StepCase {
    // Becomes part of the test's name, where GoogleTest accepts only letters, digits and
    // underscores; hence 0_1 for 0.1.
    const char* name;
    double stepTime;
    // Must match stepTime: each step time has its own curve in the file, and nothing checks the
    // pair.
    int column;  // of steps_reference.txt
    double h;
};

// GoogleTest finds this overload by argument lookup and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }

class StepBehindALag : public ::testing::TestWithParam<StepCase> {};

// The lag has a time constant of 0.5 s, so a step taken one whole sweep late would show as an
// error of about h / 0.5: 0.02 at 10 ms and still 2e-4 at 0.1 ms. The bound of 1e-6 therefore
// holds only if the step acts at its own instant, not at the next sweep.
TEST_P(StepBehindALag, FollowsTheContinuousCurveWithin1e6) {
    const StepCase& c = GetParam();
    // Static, so the file is read once and shared by all cases of this suite.
    static const Reference reference("steps_reference.txt");
    DiagramBuilder d;
    const int step = d.add(B::Sprung, typed({c.stepTime, 0, 1}));
    const int pt1 = d.add(B::Pt1, typed({1, 0.5}));
    d.wire(step, 0, pt1, 0);
    Engine engine;
    d.start(engine, c.h);
    const double worst = largestError(engine, pt1, c.h, reference.end(),
                                      [&](double t) { return reference.value(t, static_cast<std::size_t>(c.column)); });
    EXPECT_LE(worst, 1e-6);
    std::printf("PT1 behind a step at %g, h = %g: largest error %.3g\n", c.stepTime, c.h, worst);
}

// Whether a step lies on a sweep depends on both numbers: 0.3005 s is halfway between sweeps 300
// and 301 at 1 ms, but is sweep 3005 at 0.1 ms. Likewise 0.305 s lies halfway between sweeps 30
// and 31 at 10 ms.
INSTANTIATE_TEST_SUITE_P(
    OnAndBetweenSweeps, StepBehindALag,
    ::testing::Values(StepCase{"At0_1Step0_1ms", 0.1, 1, 1e-4}, StepCase{"At0_1Step1ms", 0.1, 1, 1e-3},
                      StepCase{"At0_1Step10ms", 0.1, 1, 1e-2}, StepCase{"At0_2Step0_1ms", 0.2, 2, 1e-4},
                      StepCase{"At0_2Step1ms", 0.2, 2, 1e-3}, StepCase{"At0_2Step10ms", 0.2, 2, 1e-2},
                      StepCase{"At0_3Step0_1ms", 0.3, 3, 1e-4}, StepCase{"At0_3Step1ms", 0.3, 3, 1e-3},
                      StepCase{"At0_3Step10ms", 0.3, 3, 1e-2}, StepCase{"Between0_3005Step1ms", 0.3005, 4, 1e-3},
                      StepCase{"Between0_305Step10ms", 0.305, 5, 1e-2}, StepCase{"At0_3005Step0_1ms", 0.3005, 4, 1e-4}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Edges, PidGetsItsDerivativeKickAtAStepTypedOnASweep) {
    static const Reference reference("steps_reference.txt");
    for (double h : {1e-4, 1e-3}) {
        DiagramBuilder d;
        const int step = d.add(B::Sprung, typed({0.2, 0, 1}));
        const int pid = d.add(B::PidRegler, typed({2, 1, 0.1, 0.01}));
        d.wire(step, 0, pid, 0);
        Engine engine;
        d.start(engine, h);
        // Column 6 holds the controller's own output, compared without any lag behind it, so a
        // kick that comes one sweep late is seen at full size.
        const double worst = largestError(engine, pid, h, 0.8, [&](double t) { return reference.value(t, 6); });
        // The kick is 2 * (1 + 0.1 / 0.01) = 22 at 0.2 s; missing it costs 20.
        // At 1 ms what is left is the integration error of the fast lag (T1 = 10 h).
        EXPECT_LT(worst, h < 5e-4 ? 1e-8 : 1e-5) << "h = " << h;
        std::printf("PID behind a step at 0.2, h = %g: largest error %.3g\n", h, worst);
    }
}

// ------------------------------------------------------------ edges into an integrator

// An integrator behind a source integrates it exactly when every interval is
// split at the source's edges: the expected curve is the source's integral.
struct EdgeCase {
    const char* name;
    // The block under test; its output wire goes straight to the integrator.
    B source;
    std::vector<double> params;              // as typed
    std::function<double(double)> integral;  // of the source from 0 to t, with the typed values
};

void PrintTo(const EdgeCase& c, std::ostream* os) { *os << c.name; }

class EdgesIntoAnIntegrator : public ::testing::TestWithParam<EdgeCase> {};

// Shifting an edge to the next sweep cannot pass here. For the step from -1 to 2 at 0.3005 s it
// would cost 3 * 0.0005 = 1.5e-3 at 1 ms and 3 * 0.0095 = 0.0285 at 10 ms, against a bound of
// 1e-8. The error would also stay in the integral for the rest of the run.
TEST_P(EdgesIntoAnIntegrator, IntegralIsExactAtEveryStep) {
    const EdgeCase& c = GetParam();
    for (double h : {1e-3, 1e-2}) {
        DiagramBuilder d;
        const int source = d.add(c.source, typed(c.params));
        const int integrator = d.add(B::Integrator, {1, 0});
        d.wire(source, 0, integrator, 0);
        Engine engine;
        d.start(engine, h);
        const double worst = largestError(engine, integrator, h, 2.0, c.integral);
        EXPECT_LT(worst, 1e-8) << "h = " << h;
    }
}

// The integral of max(0, t - a) restricted to [a, b).
double window(double t, double a, double b) { return std::clamp(t, a, b) - a; }

// Counts the time spent high and takes the rest of t as low, since the signal is offset +
// amplitude or offset - amplitude. With amplitude 1, 2.5 Hz, duty 0.25 and offset 0 at t = 0.5: c
// = 1.25, n = 1, r = 0.25, so high = (0.25 + 0.25) / 2.5 = 0.2 s, low is 0.3 s and the integral is
// -0.1.
double squareIntegral(double amplitude, double f, double duty, double offset, double t) {
    const double c = f * t, n = std::floor(c), r = c - n;
    // Each finished period adds its full high part; the running one adds at most duty, because the
    // signal is low after that.
    const double high = (n * duty + std::min(r, duty)) / f;
    return offset * t + amplitude * (high - (t - high));
}

// The wave starts at -amplitude, peaks at half the period and falls back. Its integral over a
// whole period is zero, so the finished periods drop out and only the fraction r counts.
double triangleIntegral(double amplitude, double f, double offset, double t) {
    const double c = f * t, r = c - std::floor(c);
    // Integral of 4r - 1 up to the middle and of 3 - 4r after it. Both branches give 0 at r = 0.5
    // and the second gives 0 again at r = 1, so the curve has no jump; at r = 0.25 it is -0.125.
    const double g = r <= 0.5 ? -r + 2 * r * r : 3 * r - 2 * r * r - 1;
    return offset * t + amplitude * g / f;
}

// The integrals use typed() where a value is not exact as a float, such as 0.3005 or 1.7; 1.5,
// 0.375 or 2.5 need none. The pulse typed on sweeps is expected at 0.1 and 0.3 s as plain doubles:
// rounding its width of 0.2 changes the area by only about 3 * 3e-9 = 9e-9. The end of 1e9 stands
// for a step that never ends.
INSTANTIATE_TEST_SUITE_P(Sources, EdgesIntoAnIntegrator,
                         ::testing::Values(EdgeCase{"SprungBetweenSweeps",
                                                    B::Sprung,
                                                    {0.3005, -1, 2},
                                                    [](double t) { return -t + 3 * window(t, typed(0.3005), 1e9); }},
                                           EdgeCase{"ImpulsBetweenSweeps",
                                                    B::Impuls,
                                                    {0.1234, 0.0567, 3},
                                                    [](double t) {
                                                        const double a = typed(0.1234);
                                                        return 3 * window(t, a, a + typed(0.0567));
                                                    }},
                                           EdgeCase{"ImpulsTypedOnSweeps",
                                                    B::Impuls,
                                                    {0.1, 0.2, 3},
                                                    [](double t) { return 3 * window(t, 0.1, 0.3); }},
                                           EdgeCase{"RampeStartBetweenSweeps",
                                                    B::Rampe,
                                                    {0.3005, 2, 0.5},
                                                    [](double t) {
                                                        const double w = std::max(0.0, t - typed(0.3005));
                                                        // The ramp's slope of 2 gives 2 * w * w / 2, hence
                                                        // the bare square; 0.5 is the level it starts from.
                                                        return 0.5 * t + w * w;
                                                    }},
                                           EdgeCase{"RechteckPeriodOffTheGrid",
                                                    B::Rechteck,
                                                    {1.5, 3, 0.375, 0.25},
                                                    [](double t) { return squareIntegral(1.5, 3, 0.375, 0.25, t); }},
                                           EdgeCase{"RechteckTypedOnSweeps",
                                                    B::Rechteck,
                                                    {1, 2.5, 0.25, 0},
                                                    [](double t) { return squareIntegral(1, 2.5, 0.25, 0, t); }},
                                           EdgeCase{"DreieckKinksOffTheGrid",
                                                    B::Dreieck,
                                                    {2, 1.7, 0.5},
                                                    [](double t) { return triangleIntegral(2, typed(1.7), 0.5, t); }}),
                         [](const auto& info) { return std::string(info.param.name); });

// Compares at every one of the 200001 sweeps, over 137.5 periods, so an error that grows slowly
// has time to show. All parameters are exact as floats and need no typed().
TEST(Edges, SineIntoAnIntegratorStaysExactOverALongRun) {
    // The stages reuse the sine's last exact point; nothing may add up.
    const double a = 2, f = 0.6875, phase = 30, offset = 0.5, h = 1e-3;
    DiagramBuilder d;
    const int sine = d.add(B::Sinus, {a, f, phase, offset});
    const int integrator = d.add(B::Integrator, {1, 0});
    d.wire(sine, 0, integrator, 0);
    Engine engine;
    d.start(engine, h);
    // The phase parameter is in degrees, while the closed form needs radians. Its cos(p) term
    // makes the integral start at 0, like the integrator.
    const double w = 2 * kPi * f, p = phase * kPi / 180;
    const double worst = largestError(engine, integrator, h, 200.0, [&](double t) {
        return offset * t + a / w * (std::cos(p) - std::cos(w * t + p));
    });
    EXPECT_LT(worst, 1e-9);
}

// A step of 7 ms does not divide the 0.05 s period, so most sampling instants fall between sweeps:
// the sweep at 0.056 s must already hold 0.05, not 0.056. At 0.1 ms and 1 ms the instants lie on
// sweeps.
TEST(Edges, AbtastHaltegliedSamplesAtItsInstantsWhateverTheStep) {
    // Zeit behind the sampler: it holds the instant at which it sampled.
    for (double h : {1e-4, 1e-3, 7e-3}) {
        DiagramBuilder d;
        const int clock = d.add(B::Zeit);
        const int sampler = d.add(B::AbtastHalteglied, {typed(0.05)});
        const int integrator = d.add(B::Integrator, {1, 0});
        d.wire(clock, 0, sampler, 0);
        d.wire(sampler, 0, integrator, 0);
        Engine engine;
        d.start(engine, h);
        // Two blocks are read after the same sweep. largestError watches one block and advances
        // the engine itself, so it cannot be used for both.
        double worstHeld = 0, worstIntegral = 0;
        const auto sweeps = static_cast<int>(std::llround(1.0 / h));
        for (int k = 0; k <= sweeps; ++k) {
            engine.computeSweep();
            const double t = k * h;
            // The last instant n * 0.05 at or before t (on the sweep if typed on it).
            const double n = std::floor(t / 0.05 + 1e-9);
            // The clock's output equals the time, so the held value is itself the sampling
            // instant. The small amount added before floor keeps a quotient that rounds to just
            // under a whole number from dropping one period.
            worstHeld = std::max(worstHeld, std::fabs(engine.readValue(sampler, 0) - n * 0.05));
            // Integral of the staircase: complete holds plus the running one.
            const double integral = 0.05 * 0.05 * n * (n - 1) / 2 + n * 0.05 * (t - n * 0.05);
            // At t = 0.12, n is 2: the complete holds give 0.05 * 0.05 * 2 * 1 / 2 = 0.0025, the
            // running one 0.1 * 0.02 = 0.002, together 0.0045. An instant met a sweep late would
            // leave its share missing here for good.
            worstIntegral = std::max(worstIntegral, std::fabs(engine.readValue(integrator, 0) - integral));
        }
        EXPECT_LT(worstHeld, 1e-6) << "h = " << h;
        EXPECT_LT(worstIntegral, 1e-8) << "h = " << h;
    }
}

// ------------------------------------------------------------ switching blocks

// A switching block behind a sine, into an integrator: the expected curve is
// the integral of F(sin), taken piece by piece between the crossings of the
// thresholds with Gauss-Legendre quadrature.
struct SwitchCase {
    const char* name;
    // Adds the block and its wires to the diagram and returns the index of the block whose output
    // 0 is integrated.
    std::function<int(DiagramBuilder&, int sine)> build;  // the switching block, fed by `sine`
    // Input levels at which the output jumps or has a kink. They go through asin, so they must lie
    // within -1 to 1, and one left out would spoil the expected curve.
    std::vector<double> thresholds;
    std::function<double(double)> output;  // of the input value
};

void PrintTo(const SwitchCase& c, std::ostream* os) { *os << c.name; }

// 21/16 Hz: exact as a float, and its crossings fall between the sweeps.
constexpr double kFrequency = 1.3125;
constexpr double kOmega = 2 * kPi * kFrequency;

// Five-point rule on 16 equal parts of [a, b]. The nodes are given for [-1, 1] and their weights
// add up to 2, so each part is scaled by half its width. It is accurate only where g is smooth, so
// the caller must cut at every jump or kink; the nodes lie strictly inside, so g is never asked
// right at a cut.
double pieceIntegral(const std::function<double(double)>& g, double a, double b) {
    static const double x[] = {-0.9061798459386640, -0.5384693101056831, 0.0, 0.5384693101056831, 0.9061798459386640};
    static const double w[] = {0.2369268850561891, 0.4786286704993665, 0.5688888888888889, 0.4786286704993665,
                               0.2369268850561891};
    double sum = 0;
    const int parts = 16;
    for (int p = 0; p < parts; ++p) {
        const double lo = a + (b - a) * p / parts, hi = a + (b - a) * (p + 1) / parts;
        for (int i = 0; i < 5; ++i) sum += w[i] * g(0.5 * (lo + hi) + 0.5 * (hi - lo) * x[i]) * 0.5 * (hi - lo);
    }
    return sum;
}

class SwitchBehindASine : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(SwitchBehindASine, SwitchesWhereItsInputCrosses) {
    const SwitchCase& c = GetParam();
    const double end = 2.0;
    // The ends of the run count as cuts too, so the pieces cover it without a gap.
    std::vector<double> breaks{0, end};
    for (double level : c.thresholds) {
        const double a = std::asin(level);
        for (int k = 0; k < 4; ++k)
            for (double phase : {a, kPi - a}) {
                // A sine meets a level at a and at pi - a in each turn. For 0.25 that is t =
                // 0.0306 and 0.3503 s. The run holds 2.625 turns, so four values of k cover it;
                // times outside are dropped, as is t = 0 for level 0, which is a cut already.
                const double t = (phase + 2 * kPi * k) / kOmega;
                if (t > 0 && t < end) breaks.push_back(t);
            }
    }
    // The crossings are collected by level and phase, not by time, while the sum below needs
    // neighbouring cuts.
    std::sort(breaks.begin(), breaks.end());
    const auto g = [&](double t) { return c.output(std::sin(kOmega * t)); };
    // Sums again from 0 on every call and ends the last piece at t, so no rounding is carried from
    // sweep to sweep. At t = 0 no piece qualifies and the result is 0.
    auto expected = [&](double t) {
        double sum = 0;
        for (std::size_t i = 0; i + 1 < breaks.size() && breaks[i] < t; ++i)
            sum += pieceIntegral(g, breaks[i], std::min(t, breaks[i + 1]));
        return sum;
    };
    for (double h : {1e-3, 1e-2}) {
        DiagramBuilder d;
        const int sine = d.add(B::Sinus, {1, kFrequency, 0, 0});
        const int block = c.build(d, sine);
        const int integrator = d.add(B::Integrator, {1, 0});
        d.wire(block, 0, integrator, 0);
        Engine engine;
        d.start(engine, h);
        const double worst = largestError(engine, integrator, h, end, expected);
        // What is left at 10 ms is the quadrature error of the smooth pieces
        // (a crossing met at the next sweep would cost 1e-4 and more).
        EXPECT_LT(worst, h < 5e-3 ? 1e-9 : 1e-7) << "h = " << h;
    }
}

// The returned function runs only when the test does, long after this call has ended; it therefore
// holds copies of type and params. An empty list leaves the block's defaults in place.
std::function<int(DiagramBuilder&, int)> single(B type, std::vector<double> params) {
    return [=](DiagramBuilder& d, int sine) {
        const int b = d.add(type, params);
        d.wire(sine, 0, b, 0);
        return b;
    };
}

// The sine on input `sineInput`, constants on the others.
std::function<int(DiagramBuilder&, int)> withConstants(B type, std::vector<double> params, int sineInput,
                                                       std::vector<double> constants) {
    return [=](DiagramBuilder& d, int sine) {
        const int b = d.add(type, params);
        d.wire(sine, 0, b, sineInput);
        int input = 0;
        for (double value : constants) {
            // Steps over the input the sine already uses. For the Schalter, with the sine on input
            // 1, the constant 2 goes to input 0 and -1 to input 2.
            if (input == sineInput) ++input;
            const int k = d.add(B::Konstante, {value});
            d.wire(k, 0, b, input++);
        }
        return b;
    };
}

// Every level is a binary fraction and so exact as a float; the parameters can go in without
// typed(). The Totzone's 0.5 is the full width, giving kinks at -0.25 and 0.25. The sine sits on
// input 0 of Minimum but on input 1 of Maximum, so both positions are covered.
INSTANTIATE_TEST_SUITE_P(
    Blocks, SwitchBehindASine,
    ::testing::Values(
        SwitchCase{"Betrag", single(B::Betrag, {}), {0}, [](double u) { return std::fabs(u); }},
        SwitchCase{"Signum", single(B::Signum, {}), {0}, [](double u) { return u > 0 ? 1.0 : (u < 0 ? -1.0 : 0.0); }},
        SwitchCase{"Totzone",
                   single(B::Totzone, {0.5}),
                   {-0.25, 0.25},
                   [](double u) { return std::fabs(u) <= 0.25 ? 0.0 : u - std::copysign(0.25, u); }},
        SwitchCase{"Begrenzer",
                   single(B::Begrenzer, {-0.375, 0.75}),
                   {-0.375, 0.75},
                   [](double u) { return std::clamp(u, -0.375, 0.75); }},
        SwitchCase{
            "Minimum", withConstants(B::Minimum, {}, 0, {0.25}), {0.25}, [](double u) { return std::min(u, 0.25); }},
        SwitchCase{
            "Maximum", withConstants(B::Maximum, {}, 1, {0.25}), {0.25}, [](double u) { return std::max(0.25, u); }},
        SwitchCase{"Schalter",
                   withConstants(B::Schalter, {0.375}, 1, {2, -1}),
                   {0.375},
                   [](double u) { return u >= 0.375 ? 2.0 : -1.0; }}),
    [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------ loops

double pidLoopError(double h) {
    static const Reference reference("pid_loop_reference.txt");
    DiagramBuilder d;
    // At the step the loop's error jumps from 0 to 1 and the controller asks for 2 * (1 + 0.1 /
    // 0.01) = 22, so the limiter at 10 really takes part.
    const PidLoop loop = addPidLoop(d, true);
    Engine engine;
    d.start(engine, h);
    double worst = 0;
    const auto sweeps = static_cast<int>(std::llround(reference.end() / h));
    for (int k = 0; k <= sweeps; ++k) {
        engine.computeSweep();
        worst = std::max(worst, std::fabs(engine.readValue(loop.lag2, 0) - reference.value(k * h, 1)));
        float sample;
        // The plotter's samples are not needed; emptying them after each sweep keeps them from
        // piling up over the run.
        while (engine.readSample(loop.plot, sample)) {}
    }
    EXPECT_FALSE(engine.fault(nullptr));
    return worst;
}

TEST(Loops, PidWithLimiterConvergesAsTheStepFalls) {
    // Lets the first and coarsest step pass the comparison. The list must run from large to small,
    // as each error has to be strictly below the one before.
    double previous = HUGE_VAL;
    for (double h : {0.1, 0.05, 0.02, 0.01, 0.005, 0.002, 0.001}) {
        const double worst = pidLoopError(h);
        std::printf("PID loop with limiter, h = %g: largest error %.3g\n", h, worst);
        // 1e-2 for steps from 0.1 down to 0.02, 1e-4 at 0.01, and 1e-5 from 0.005 on. The coarse
        // steps are longer than the controller's fast lag of 0.01 s.
        EXPECT_LE(worst, h <= 0.005 ? 1e-5 : (h <= 0.01 ? 1e-4 : 1e-2)) << "h = " << h;
        EXPECT_LT(worst, previous) << "h = " << h;
        previous = worst;
    }
}

// With the setpoint at 1 and thresholds of 0.1 and -0.1 on the error, the relay switches when the
// second lag passes 0.9 or 1.1. Each instant depends on the ones before it through the feedback,
// so a mistimed switch also shifts those that follow.
TEST(Loops, RelaySwitchesWithin1usOfTheContinuousLoop) {
    static const Reference instants("relay_loop_switches.txt");
    static const Reference curves("relay_loop_reference.txt");
    for (double h : {1e-3, 1e-2}) {
        DiagramBuilder d;
        const int one = d.add(B::Konstante, {1});
        const int diff = d.add(B::Differenz);
        const int relay = d.add(B::Zweipunktglied, typed({0.1, -0.1, 2, 0}));
        const int lag1 = d.add(B::Pt1, typed({1, 0.5}));
        const int lag2 = d.add(B::Pt1, typed({1, 0.2}));
        const int branch = d.add(B::Verzweigung);
        const int end = d.add(B::Abschluss);
        d.wire(one, 0, diff, 0);
        d.wire(diff, 0, relay, 0);
        d.wire(relay, 0, lag1, 0);
        d.wire(lag1, 0, lag2, 0);
        d.wire(lag2, 0, branch, 0);
        d.wire(branch, 0, diff, 1);
        d.wire(branch, 1, end, 0);
        Engine engine;
        // build and start are called separately so that the observer is in place before the run
        // begins; the switch at t = 0 is expected in the list.
        d.build(engine);
        std::vector<double> switched;
        engine.setSwitchObserver([&](int block, double t) {
            // The observer is handed the block's index, and only the relay's instants are kept.
            if (block == relay) switched.push_back(t);
        });
        engine.start(h, false);
        ASSERT_TRUE(engine.isStarted());
        double worstCurve = 0;
        const auto sweeps = static_cast<int>(std::llround(curves.end() / h));
        for (int k = 0; k <= sweeps; ++k) {
            engine.computeSweep();
            worstCurve = std::max(worstCurve, std::fabs(engine.readValue(lag2, 0) - curves.value(k * h, 2)));
        }
        ASSERT_FALSE(switched.empty());
        EXPECT_EQ(switched.front(), 0.0) << "on at once: the error starts at 1";
        // The file's list begins with the switch after this one, so the first entry has to go
        // before the two lists are compared index by index.
        switched.erase(switched.begin());
        std::size_t expectedCount = 0;
        while (expectedCount < instants.size() && instants.at(expectedCount, 0) <= curves.end()) ++expectedCount;
        // Has to stop the test: with one switch too many or too few, the comparison below would
        // pair the wrong instants or run past the file.
        ASSERT_EQ(switched.size(), expectedCount) << "h = " << h;
        double worstInstant = 0;
        for (std::size_t i = 0; i < switched.size(); ++i)
            worstInstant = std::max(worstInstant, std::fabs(switched[i] - instants.at(i, 0)));
        EXPECT_LT(worstInstant, 1e-6) << "h = " << h;
        EXPECT_LT(worstCurve, 1e-6) << "h = " << h;
        std::printf("relay loop, h = %g: %zu switches, largest instant error %.3g s, curve %.3g\n", h, switched.size(),
                    worstInstant, worstCurve);
    }
}

}  // namespace
}  // namespace tavo::test
