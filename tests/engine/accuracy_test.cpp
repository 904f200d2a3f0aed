// Step responses of the linear blocks against their analytic curves, and a
// closed loop against an independent fine integration of its equations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <vector>

#include "diagram_builder.h"

namespace tavo::test {
namespace {

using B = BlockCode;
using Complex = std::complex<double>;

TEST(Accuracy, Pt1SamplesFollowTheExponentialWithin1e6) {
    DiagramBuilder d;
    const int one = d.add(B::Konstante, {1});
    // Gain 2 and time constant 0.5 s, so the curve is 2 (1 - exp(-t / 0.5)).
    const int pt1 = d.add(B::Pt1, {2, 0.5});
    const int plot = d.add(B::Plotter);
    d.wire(one, 0, pt1, 0);
    d.wire(pt1, 0, plot, 0);
    Engine engine;
    const double h = 0.001;
    d.start(engine, h);
    double worstSample = 0, worstValue = 0;
    int k = 0;
    // Collected every 50 sweeps, as a stepped run does.
    while (k <= 10000) {
        // k counts samples already collected and not sweeps, so k + i is the number of the sweep
        // being computed. This works because each sweep gives one sample and the loop below
        // empties the plotter before the next batch. The last batch, at k = 10000, is a single
        // sweep.
        for (int i = 0; i < 50 && k + i <= 10000; ++i) {
            engine.computeSweep();
            // Time is multiplied out for each sweep and not summed up, so the reference gathers no
            // rounding error.
            const double t = (k + i) * h;
            worstValue = std::max(worstValue, std::fabs(engine.readValue(pt1, 0) - 2 * (1 - std::exp(-t / 0.5))));
        }
        float sample = 0;
        while (engine.readSample(plot, sample)) {
            const double t = k * h;
            worstSample = std::max(worstSample, std::fabs(sample - 2 * (1 - std::exp(-t / 0.5))));
            ++k;
        }
    }
    // Sweeps 0 to 10000 both count, which makes 10001 samples over 10 s with none lost or doubled.
    EXPECT_EQ(k, 10001);
    // Samples are float, whose spacing just below 2 is about 1.2e-7, so they cannot meet the 1e-9
    // asked of the double values.
    EXPECT_LT(worstSample, 1e-6);
    EXPECT_LT(worstValue, 1e-9);
    RecordProperty("pt1_max_error_sample", std::to_string(worstSample));
    RecordProperty("pt1_max_error_value", std::to_string(worstValue));
    std::printf("PT1 largest error: samples %.3g, values %.3g\n", worstSample, worstValue);
}

// Step response of N(s)/D(s) for distinct poles: N(0)/D(0) + sum of the
// residues of N/(s D) at the poles.
double tfStep(double b0, double b1, double b2, double a0, double a1, double a2, double t) {
    // With b = 2, 0.1, 0 and a = 1, 0.25, 0 there is one pole at -4, N there is 1.6 and p D' is
    // -1, so y = 2 - 1.6 exp(-4t). It starts at 0.4 = b1 / a1 and settles at 2 = b0 / a0.
    auto N = [&](Complex s) { return b2 * s * s + b1 * s + b0; };
    std::vector<Complex> poles;
    std::function<Complex(Complex)> dD;
    if (a2 != 0) {
        // Taken as a complex root so that a negative discriminant gives a conjugate pair of poles.
        // A discriminant of 0 must not be passed in: the poles would coincide and the derivative
        // of D, a divisor below, would be 0.
        const Complex disc = std::sqrt(Complex(a1 * a1 - 4 * a2 * a0));
        poles = {(-a1 + disc) / (2 * a2), (-a1 - disc) / (2 * a2)};
        // Derivative of D. At a simple pole p the residue of N/(s D) is N(p) / (p D'(p)).
        dD = [&](Complex s) { return 2 * a2 * s + a1; };
    } else {
        poles = {Complex(-a0 / a1)};
        dD = [&](Complex) { return Complex(a1); };
    }
    Complex y = N(0) / a0;
    for (Complex p : poles) y += N(p) / (p * dD(p)) * std::exp(p * t);
    // The terms of a conjugate pair are conjugate too, so their imaginary parts cancel and
    // dropping the rest loses nothing but rounding.
    return y.real();
}

struct StepCase {
    const char* name;
    B type;
    std::vector<double> params;
    std::function<double(double)> response;  // to a unit step at tau = 0
    // Not 0 for the integrator, which starts from its initial value 0.25.
    double before;                           // output before the step
};

// Found by GoogleTest through the argument's namespace; a failing case is then printed by name and
// not as raw bytes.
void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }

class StepResponse : public ::testing::TestWithParam<StepCase> {};

TEST_P(StepResponse, MatchesTheAnalyticCurveWithin1e5) {
    const StepCase& c = GetParam();
    DiagramBuilder d;
    // Jumps from 0 to 1 at t = 1 s, which is sweep 1000 at this step size.
    const int step = d.add(B::Sprung, {1.0, 0, 1});
    const int block = d.add(c.type, c.params);
    d.wire(step, 0, block, 0);
    Engine engine;
    const double h = 0.001;
    d.start(engine, h);
    double worst = 0;
    for (int k = 0; k <= 10000; ++k) {
        engine.computeSweep();
        const double t = k * h;
        // Compares the sweep number and not the time, so rounding in k * h cannot move the step.
        // Sweep 1000 already expects response(0): a block with direct feedthrough must answer in
        // the sweep of the step, the PID case with 2 (1 + 10) = 22.
        const double expected = k < 1000 ? c.before : c.response(t - 1.0);
        worst = std::max(worst, std::fabs(engine.readValue(block, 0) - expected));
    }
    EXPECT_LT(worst, 1e-5);
    std::printf("%s largest error %.3g\n", c.name, worst);
}

// Step response of K / (T² s² + 2 D T s + 1), with a separate formula for each range of D. For T =
// 0.5 and D = 0.3 the oscillation has wd = sqrt(0.91) / 0.5, about 1.91 rad/s.
double pt2Step(double K, double T, double D, double t) {
    if (D < 1) {
        const double wd = std::sqrt(1 - D * D) / T;
        return K * (1 - std::exp(-D * t / T) * (std::cos(wd * t) + D / std::sqrt(1 - D * D) * std::sin(wd * t)));
    }
    // The exact comparison is needed: at D = 1 the formula above would divide by sqrt(1 - D²) = 0
    // and the one below by p1 - p2 = 0.
    if (D == 1) return K * (1 - (1 + t / T) * std::exp(-t / T));
    const double r = std::sqrt(D * D - 1);
    // Two real poles; T = 0.2 and D = 2 give about -1.34 and -18.7.
    const double p1 = (-D + r) / T, p2 = (-D - r) / T;
    return K * (1 + (p2 * std::exp(p1 * t) - p1 * std::exp(p2 * t)) / (p1 - p2));
}

// The case names become part of the test names, so they must be unique and made of letters and
// digits. The transfer function cases all have distinct poles, as tfStep needs; the last one has
// -2 and -2.5.
INSTANTIATE_TEST_SUITE_P(
    Linear, StepResponse,
    ::testing::Values(
        StepCase{"Pt1", B::Pt1, {2, 0.5}, [](double t) { return 2 * (1 - std::exp(-t / 0.5)); }, 0},
        StepCase{"Pt2Underdamped", B::Pt2, {1.5, 0.5, 0.3}, [](double t) { return pt2Step(1.5, 0.5, 0.3, t); }, 0},
        StepCase{"Pt2Critical", B::Pt2, {1, 1, 1}, [](double t) { return pt2Step(1, 1, 1, t); }, 0},
        StepCase{"Pt2Overdamped", B::Pt2, {2, 0.2, 2}, [](double t) { return pt2Step(2, 0.2, 2, t); }, 0},
        StepCase{"Integrator", B::Integrator, {0.5, 0.25}, [](double t) { return 0.25 + 0.5 * t; }, 0.25},
        StepCase{"PiRegler", B::PiRegler, {2, 0.5}, [](double t) { return 2 * (1 + t / 0.5); }, 0},
        StepCase{"PidRegler",
                 B::PidRegler,
                 {2, 1, 0.1, 0.01},
                 [](double t) { return 2 * (1 + t + 0.1 / 0.01 * std::exp(-t / 0.01)); },
                 0},
        StepCase{
            "Pdt1", B::Pdt1, {1.5, 0.4, 0.1}, [](double t) { return 1.5 * (1 + (4 - 1) * std::exp(-t / 0.1)); }, 0},
        StepCase{"Differenzierer",
                 B::Differenzierer,
                 {0.5, 0.2},
                 [](double t) { return 0.5 / 0.2 * std::exp(-t / 0.2); },
                 0},
        StepCase{"TfFirstOrder",
                 B::Uebertragungsfunktion,
                 {2, 0.1, 0, 1, 0.25, 0},
                 [](double t) { return tfStep(2, 0.1, 0, 1, 0.25, 0, t); },
                 0},
        StepCase{"TfComplexPoles",
                 B::Uebertragungsfunktion,
                 {2, 0.3, 0, 1, 0.4, 0.25},
                 [](double t) { return tfStep(2, 0.3, 0, 1, 0.4, 0.25, t); },
                 0},
        StepCase{"TfBiproperRealPoles",
                 B::Uebertragungsfunktion,
                 {1, 0.1, 0.5, 1, 0.9, 0.2},
                 [](double t) { return tfStep(1, 0.1, 0.5, 1, 0.9, 0.2, t); },
                 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Accuracy, ChainOfLagsAddsNoDelayOfItsOwn) {
    // PT1(1) -> PT1(1) is the critically damped PT2 with T = 1.
    DiagramBuilder d;
    const int step = d.add(B::Sprung, {1.0, 0, 1});
    const int a = d.add(B::Pt1, {1, 1});
    const int b = d.add(B::Pt1, {1, 1});
    d.wire(step, 0, a, 0);
    d.wire(a, 0, b, 0);
    Engine engine;
    // Ten times the step of the tests above, which makes a delay between blocks plain: one sweep
    // of 0.01 s on a slope of up to 1/e would give an error near 0.004, far above the limit of
    // 1e-8.
    const double h = 0.01;
    d.start(engine, h);
    double worst = 0;
    for (int k = 0; k <= 1000; ++k) {
        engine.computeSweep();
        const double expected = k < 100 ? 0 : pt2Step(1, 1, 1, k * h - 1);
        worst = std::max(worst, std::fabs(engine.readValue(b, 0) - expected));
    }
    EXPECT_LT(worst, 1e-8);
}

// The closed loop written out as equations: e = r - p2, PID as
// Kp (e + z/Ti + x) with z' = e and T1 x' + x = Td e', limiter, two lags.
struct LoopState {
    // z is the integral of the error, x the filtered derivative part, p1 and p2 the outputs of the
    // two lags.
    double z, x, p1, p2;
};

LoopState loopDerivative(const LoopState& s) {
    const double kp = 2, ti = 1, td = 0.1, t1 = 0.01;
    const double e = 1 - s.p2;
    // The limit acts on the sum of all three parts, while the integral below goes on with the
    // unlimited error.
    const double u = std::clamp(kp * (e + s.z / ti + s.x), -10.0, 10.0);
    const double p1dot = (u - s.p1) / 1.0;
    const double p2dot = (s.p1 - s.p2) / 0.2;
    // Taken from the second lag's equation, so the reference needs no numerical differentiation of
    // the error.
    const double edot = -p2dot;  // the setpoint is constant after its step
    return {e, (td * edot - s.x) / t1, p1dot, p2dot};
}

TEST(Accuracy, ClosedLoopFollowsAFineReferenceWithin1e5) {
    DiagramBuilder d;
    const PidLoop loop = addPidLoop(d, false);
    const int lag2 = loop.lag2, plot = loop.plot;
    Engine engine;
    const double h = 0.001;
    d.start(engine, h);
    // The largest error below is meant for one step of h per sweep; a subdivided run would measure
    // something else.
    ASSERT_EQ(engine.substeps(), 1);

    // Reference: RK4 at h/50 from the step on; the step makes x jump by Td/T1.
    const int fine = 50;
    const double hf = h / fine;
    // State just after the setpoint step: x = 10 and e = 1 ask for u = 2 (1 + 10) = 22, so the
    // loop starts with the limiter at 10.
    LoopState s{0, 0.1 / 0.01, 0, 0};
    // One classic Runge-Kutta step of hf, with slopes weighted 1, 2, 2, 1 over 6. It shares no
    // code with the engine, so a common mistake cannot hide the error.
    auto rk4 = [&](LoopState& st) {
        auto add = [](const LoopState& a, const LoopState& b, double f) {
            return LoopState{a.z + f * b.z, a.x + f * b.x, a.p1 + f * b.p1, a.p2 + f * b.p2};
        };
        const LoopState k1 = loopDerivative(st);
        const LoopState k2 = loopDerivative(add(st, k1, hf / 2));
        const LoopState k3 = loopDerivative(add(st, k2, hf / 2));
        const LoopState k4 = loopDerivative(add(st, k3, hf));
        st = LoopState{st.z + hf / 6 * (k1.z + 2 * k2.z + 2 * k3.z + k4.z),
                       st.x + hf / 6 * (k1.x + 2 * k2.x + 2 * k3.x + k4.x),
                       st.p1 + hf / 6 * (k1.p1 + 2 * k2.p1 + 2 * k3.p1 + k4.p1),
                       st.p2 + hf / 6 * (k1.p2 + 2 * k2.p2 + 2 * k3.p2 + k4.p2)};
    };
    double worst = 0;
    for (int k = 0; k <= 20000; ++k) {
        engine.computeSweep();
        // At sweep 1000 the reference is still in its starting state. From 1001 on, 50 fine steps
        // carry it forward by exactly one sweep before the comparison.
        if (k > 1000)
            for (int i = 0; i < fine; ++i) rk4(s);
        const double reference = k < 1000 ? 0 : s.p2;
        worst = std::max(worst, std::fabs(engine.readValue(lag2, 0) - reference));
        float sample;
        // The samples are not compared here, only taken out so they do not pile up over 20001
        // sweeps.
        while (engine.readSample(plot, sample)) {}
    }
    EXPECT_LT(worst, 1e-5);
    // Two loops that both stayed at 0 would agree as well; this makes sure the reference really
    // moved.
    EXPECT_GT(s.p2, 0.9) << "the loop settles near the setpoint";
    std::printf("closed loop largest error %.3g\n", worst);
}

TEST(Accuracy, FastLagAtALargeStepIsSubdividedInsteadOfBlowingUp) {
    // PID with T1 = 0.01 s at the default step 0.1 s.
    DiagramBuilder d;
    // The step acts at t = 0, so the first sweep already shows the full answer 1 + 10 = 11 and
    // there is no stretch before it.
    const int step = d.add(B::Sprung, {0.0, 0, 1});
    const int pid = d.add(B::PidRegler, {1, 1, 0.1, 0.01});
    d.wire(step, 0, pid, 0);
    Engine engine;
    d.start(engine, 0.1);
    // The step is ten times T1. At least 20 parts bring it down to 0.005 s or less, half the lag's
    // time constant.
    EXPECT_GE(engine.substeps(), 20);
    double worst = 0;
    for (int k = 0; k <= 100; ++k) {
        engine.computeSweep();
        const double t = k * 0.1;
        // The derivative part falls by a factor of exp(-10) per sweep: from 10 at sweep 0 to about
        // 0.00045 at sweep 1, where an unstable integration would grow instead.
        worst = std::max(worst, std::fabs(engine.readValue(pid, 0) - (1 + t + 10 * std::exp(-t / 0.01))));
    }
    EXPECT_FALSE(engine.fault(nullptr));
    EXPECT_LT(worst, 1e-4);
}

}  // namespace
}  // namespace tavo::test
