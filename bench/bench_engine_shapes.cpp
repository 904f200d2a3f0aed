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

namespace tavo::bench {
namespace {

constexpr int kSweepsPerCall = 50;

// About four million block-steps per timing, in whole calls.
int sweepsFor(const Shape& s) {
    const int sweeps = std::max(1000, static_cast<int>(4000000 / s.blocks.size()));
    return sweeps / kSweepsPerCall * kSweepsPerCall;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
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
    state.counters["blocks"] = static_cast<double>(shape.blocks.size());
    state.counters["substeps"] = engine.substeps();
    state.counters["tavo_ns"] = median(engineNs);
    state.counters["hand_ns"] = median(handNs);
    state.counters["ratio"] = median(ratios);
    state.counters["ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
    state.counters["ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
}

}  // namespace
}  // namespace tavo::bench

int main(int argc, char** argv) {
    using namespace tavo::bench;
    for (const Shape& s : allShapes())
        benchmark::RegisterBenchmark(("BM_Shape/" + s.name).c_str(), [s](benchmark::State& st) { BM_Shape(st, s); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(7);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
