// Engine throughput: a sine feeding a chain of 200 PT1 blocks, 100,000 sweeps
// of 1 ms, against hand-written loops that compute the same chain by exact
// zero-order-hold steps (the least a per-block engine would do).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "engine/block_types.h"
#include "engine/engine.h"
#include "kalkul/kalkul.h"

namespace tavo {
namespace {

constexpr int kChain = 200;
constexpr double kStep = 0.001;
constexpr int kSweeps = 100000;
constexpr double kT = 0.05;
constexpr double kPi = 3.14159265358979323846;
constexpr int kBlocks = kChain + 2;  // sine, chain, plotter

// Sinus (1, 1 Hz) at index 0, PT1 (1, kT) at 1..kChain, Plotter last.
void buildChain(Engine& e) {
    e.init(kBlocks);
    e.defineBlock(0, 5, 0, 1, 4, 0);
    for (int i = 1; i <= kChain; ++i) {
        e.defineBlock(i, 42, 1, 1, 2, 0);
        e.setParam(i, 1, kT);
    }
    e.defineBlock(kBlocks - 1, 2, 1, 0, 0, 0);
    for (int i = 0; i <= kChain; ++i) e.connect(i, 0, i + 1, 0);
}

void buildChainThroughApi() {
    EngInit(kBlocks);
    EngDefineBlock(0, 5, 0, 1, 4, 0);
    for (int16_t i = 1; i <= kChain; ++i) {
        EngDefineBlock(i, 42, 1, 1, 2, 0);
        EngSetParam(i, 0, 1.0);
        EngSetParam(i, 1, kT);
    }
    EngDefineBlock(kBlocks - 1, 2, 1, 0, 0, 0);
    for (int16_t i = 0; i <= kChain; ++i) EngConnect(i, 0, static_cast<int16_t>(i + 1), 0);
}

// The exact zero-order-hold step of each block with its input held over the
// step: y[k+1] = a*y[k] + (1-a)*u[k], u[k] the predecessor's value of the
// sweep before. The blocks do not wait for each other, so the processor
// overlaps them; this is the reference the engine is measured against. Kept
// out of line with its own vector, which makes it run fastest here.
__attribute__((noinline)) double zohHeldInputs() {
    const double a = std::exp(-kStep / kT);
    std::vector<double> y(kChain, 0.0);
    for (int k = 0; k < kSweeps; ++k) {
        double u = std::sin(2 * kPi * k * kStep);
        for (int i = 0; i < kChain; ++i) {
            const double next = a * y[i] + (1 - a) * u;
            u = y[i];
            y[i] = next;
        }
    }
    return y.back();
}

// Each block sees its predecessor's value of this sweep, as a per-block
// engine in list order would: one long chain of dependent multiply-adds.
__attribute__((noinline)) double zohSequential() {
    const double a = std::exp(-kStep / kT);
    std::vector<double> y(kChain, 0.0);
    for (int k = 0; k < kSweeps; ++k) {
        double u = std::sin(2 * kPi * k * kStep);
        for (int i = 0; i < kChain; ++i) {
            y[i] = a * y[i] + (1 - a) * u;
            u = y[i];
        }
    }
    return y.back();
}

void setRate(benchmark::State& state) {
    state.counters["block_steps/s"] =
        benchmark::Counter(static_cast<double>(kSweeps) * (kChain + 1), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_ZohHeldInputs(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(zohHeldInputs());
    setRate(state);
}
BENCHMARK(BM_ZohHeldInputs)->Unit(benchmark::kMillisecond);

void BM_ZohSequential(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(zohSequential());
    setRate(state);
}
BENCHMARK(BM_ZohSequential)->Unit(benchmark::kMillisecond);

// The engine's sweeps alone, samples collected every 50 sweeps.
void BM_EngineChain(benchmark::State& state) {
    Engine engine;
    for (auto _ : state) {
        state.PauseTiming();
        buildChain(engine);
        engine.start(kStep, false);
        state.ResumeTiming();
        float sample = 0;
        for (int k = 0; k < kSweeps; ++k) {
            engine.computeSweep();
            if (k % 50 == 49)
                while (engine.readSample(kBlocks - 1, sample)) {}
        }
        benchmark::DoNotOptimize(sample);
    }
    state.counters["substeps"] = engine.substeps();
    setRate(state);
}
BENCHMARK(BM_EngineChain)->Unit(benchmark::kMillisecond);

// The chain through the C interface, 50 sweeps at a time (`cycle`) with the
// samples read after each, as a stepped run does.
template <typename Cycle>
void throughApi(benchmark::State& state, Cycle cycle) {
    for (auto _ : state) {
        state.PauseTiming();
        buildChainThroughApi();
        EngStart(kStep, 0);
        state.ResumeTiming();
        float sample = 0;
        for (int k = 0; k < kSweeps; k += 50) {
            cycle();
            while (EngReadSample(kBlocks - 1, &sample) != 0) {}
        }
        benchmark::DoNotOptimize(sample);
    }
    EngRelease();
    setRate(state);
}

// Every index stepped each sweep.
void BM_EngineChainThroughApi(benchmark::State& state) {
    throughApi(state, [] {
        for (int sweep = 0; sweep < 50; ++sweep)
            for (int16_t i = 0; i < kBlocks; ++i) EngStepBlock(i);
    });
}
BENCHMARK(BM_EngineChainThroughApi)->Unit(benchmark::kMillisecond);

// Whole sweeps, as the run control calls the engine.
void BM_EngineChainWholeSweeps(benchmark::State& state) {
    throughApi(state, [] { EngStepSweeps(50); });
}
BENCHMARK(BM_EngineChainWholeSweeps)->Unit(benchmark::kMillisecond);

// Engine and references timed side by side, as ratios.
void BM_EngineToZohRatio(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    Engine engine;
    double engineS = 0, heldS = 0, sequentialS = 0;
    for (auto _ : state) {
        buildChain(engine);
        engine.start(kStep, false);
        auto t0 = Clock::now();
        for (int k = 0; k < kSweeps; ++k) engine.computeSweep();
        auto t1 = Clock::now();
        benchmark::DoNotOptimize(zohHeldInputs());
        auto t2 = Clock::now();
        benchmark::DoNotOptimize(zohSequential());
        auto t3 = Clock::now();
        engineS += std::chrono::duration<double>(t1 - t0).count();
        heldS += std::chrono::duration<double>(t2 - t1).count();
        sequentialS += std::chrono::duration<double>(t3 - t2).count();
    }
    state.counters["engine/zoh_held"] = engineS / heldS;
    state.counters["engine/zoh_sequential"] = engineS / sequentialS;
}
BENCHMARK(BM_EngineToZohRatio)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace tavo

BENCHMARK_MAIN();
