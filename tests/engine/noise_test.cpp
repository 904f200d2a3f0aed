// The noise source: a PCG32 generator and normal values that repeat exactly
// for the same start value.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "diagram_builder.h"
#include "engine/noise_generator.h"

namespace tavo::test {
namespace {

using B = BlockCode;

TEST(Pcg32, MatchesThePublishedReferenceStream) {
    // The generator's reference output for seed 42, stream 54.
    Pcg32 rng(42, 54);
    // Six draws from one generator: each starts from the state the last one left, so an error in
    // the state step spoils the values that follow it.
    const uint32_t expected[] = {0xa15c02b7u, 0x7b47f409u, 0xba1d3330u, 0x83d2f293u, 0xbfa4784bu, 0xcbed606eu};
    for (uint32_t e : expected) EXPECT_EQ(rng.next(), e);
}

// Runs a fresh diagram and engine on each call, so two runs share nothing but the parameters. The
// output is read after each sweep, which makes element k the value of sweep k.
std::vector<double> noiseRun(double mean, double spread, double seed, int sweeps) {
    DiagramBuilder d;
    const int n = d.add(B::Rauschen, {mean, spread, seed});
    Engine engine;
    d.start(engine, 0.01);
    std::vector<double> values;
    for (int k = 0; k < sweeps; ++k) {
        engine.computeSweep();
        values.push_back(engine.readValue(n, 0));
    }
    return values;
}

TEST(Rauschen, SameStartValueSameSequenceOtherStartValueOtherSequence) {
    const auto a = noiseRun(0, 1, 1.0, 100);
    const auto b = noiseRun(0, 1, 1.0, 100);
    const auto c = noiseRun(0, 1, 2.0, 100);
    EXPECT_EQ(a, b);
    int same = 0;
    // Each comparison adds 0 or 1. A plain EXPECT_NE of the vectors would already pass with one
    // differing value; this demands that none agree.
    for (std::size_t i = 0; i < a.size(); ++i) same += a[i] == c[i];
    EXPECT_EQ(same, 0);
    // A new value at each sweep.
    for (std::size_t i = 1; i < a.size(); ++i) EXPECT_NE(a[i], a[i - 1]);
}

TEST(Rauschen, MeanAndSpreadAsParameterised) {
    const auto v = noiseRun(3, 2, 7.0, 40000);
    double sum = 0, sq = 0;
    for (double x : v) sum += x;
    const double mean = sum / static_cast<double>(v.size());
    for (double x : v) sq += (x - mean) * (x - mean);
    const double sd = std::sqrt(sq / static_cast<double>(v.size() - 1));
    // Five standard errors.
    EXPECT_NEAR(mean, 3, 5 * 2 / std::sqrt(40000.0));
    // The standard deviation of n normal values has the standard error sigma / sqrt(2n), so the
    // limit is 10 / sqrt(80000), about 0.035.
    EXPECT_NEAR(sd, 2, 5 * 2 / std::sqrt(2 * 40000.0));
    int beyondThreeSigma = 0;
    for (double x : v) beyondThreeSigma += std::fabs(x - 3) > 6;
    // A normal distribution has 0.27 % of its values beyond three sigma, here 6 from the mean.
    // That is 108 of 40000, and the bounds accept from 55 to 215. Mean and spread alone would not
    // notice a wrong shape, such as uniform values.
    EXPECT_LT(beyondThreeSigma, 40000 * 0.0027 * 2);
    EXPECT_GT(beyondThreeSigma, 40000 * 0.0027 / 2);
}

TEST(Rauschen, HeldBetweenSweepsForTheIntegration) {
    DiagramBuilder d;
    const int n = d.add(B::Rauschen, {0, 1, 3.0});
    const int integ = d.add(B::Integrator, {1, 0});
    d.wire(n, 0, integ, 0);
    Engine engine;
    const double h = 0.1;
    d.start(engine, h);
    // One sweep beforehand, so that the loop has a noise value and an integrator output to start
    // from. The next sweep must then add exactly h times the noise read before it; a value redrawn
    // within the step would break this.
    engine.computeSweep();
    for (int k = 0; k < 20; ++k) {
        const double noise = engine.readValue(n, 0);
        const double before = engine.readValue(integ, 0);
        engine.computeSweep();
        EXPECT_NEAR(engine.readValue(integ, 0) - before, h * noise, 1e-14);
    }
}

}  // namespace
}  // namespace tavo::test
