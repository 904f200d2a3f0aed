// The engine's stepping cost on six diagram shapes, each beside its hand
// written Runge-Kutta loop (hand_loops.h) in the same run: ns per block-step
// of both and their ratio. The engine steps as the run control drives it,
// 50 sweeps a call with the plotter samples read after each. Each repetition
// times both once; the counters give the median and the spread of the ratio.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "engine_shapes.h"
#include "hand_loops.h"
#include "shape_bench.h"

namespace tavo::bench {
namespace {

constexpr int kSweepsPerCall = 50;

// About four million block-steps per timing, in whole calls.
int sweepsFor(const Shape& s) {
    const int sweeps = std::max(1000, static_cast<int>(4000000 / s.blocks.size()));
    return sweeps / kSweepsPerCall * kSweepsPerCall;
}

void BM_Shape(benchmark::State& state, const Shape& shape) {
    using Clock = std::chrono::steady_clock;
    const int sweeps = sweepsFor(shape);
    const double blockSteps = static_cast<double>(sweeps) * static_cast<double>(shape.blocks.size());
    std::vector<double> engineNs, handNs, ratios;
    Engine engine;
    for (auto _ : state) {
        state.PauseTiming();
        if (!startOnEngine(shape, engine)) {
            state.SkipWithError(engine.refusal());
            return;
        }
        state.ResumeTiming();
        const auto t0 = Clock::now();
        float sample = 0;
        for (int k = 0; k < sweeps; k += kSweepsPerCall) {
            engine.stepSweeps(kSweepsPerCall);
            for (int p : shape.plotters)
                while (engine.readSample(p, sample)) {}
        }
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(runHandLoop(shape, sweeps));
        const auto t2 = Clock::now();
        benchmark::DoNotOptimize(sample);
        if (engine.fault(nullptr)) {
            state.SkipWithError("the engine stopped with a fault");
            return;
        }
        engineNs.push_back(std::chrono::duration<double, std::nano>(t1 - t0).count() / blockSteps);
        handNs.push_back(std::chrono::duration<double, std::nano>(t2 - t1).count() / blockSteps);
        ratios.push_back(engineNs.back() / handNs.back());
    }
    setRatioCounters(state, shape, "tavo_ns", engineNs, handNs, ratios);
    state.counters["substeps"] = engine.substeps();
}

}  // namespace
}  // namespace tavo::bench

int main(int argc, char** argv) {
    using namespace tavo::bench;
    return runShapeBenchmarks(argc, argv, "BM_Shape", BM_Shape, benchmark::kMillisecond, 7);
}
