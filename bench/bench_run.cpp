// Throughput of a whole stepped run: a chain of 200 PT1 blocks fed by a sine
// with a plotter at the end, 100,000 sweeps, driven through the run control
// and the engine library. The reference is a hand-written loop that computes
// the same chain by exact zero-order-hold steps, the least any engine has to
// do per block and sweep.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "bench_support.h"
#include "core/model/block_model.h"
#include "core/model/sim_parameters.h"
#include "core/platform/ui.h"
#include "core/plot/plot_data.h"
#include "core/run/kalkul_engine.h"
#include "core/run/run_control.h"

namespace tavo {
namespace {

// The hand loop uses these constants directly, while ChainRun gives the same run as text: "100" s
// in steps of "0.001" s is 100,000 sweeps. Change kStep or kSweeps together with those strings, or
// the two sides no longer do the same work.
constexpr int kChain = 200;
constexpr double kStep = 0.001;
constexpr int kSweeps = 100000;
constexpr double kT = 0.05;

using bench::addType;
using bench::wire;

// Sinus (amplitude 1, 1 Hz) -> 200 x PT1 (K 1, T 0.05 s) -> Plotter.
void buildChain(Library& lib, Diagram& d) {
    MRefObject& sine = addType(lib, 5, 0, 1, 4);
    sine.Params[0].Value = 1.0f;
    sine.Params[1].Value = 1.0f;
    MRefObject& pt1 = addType(lib, 42, 1, 1, 2);
    pt1.Params[0].Value = 1.0f;
    pt1.Params[1].Value = static_cast<float>(kT);
    MRefObject& plotter = addType(lib, 2, 1, 0, 0);
    const MObject* prev = PlaceBlock(d, sine, 0, 0);
    for (int i = 0; i < kChain; ++i) {
        // X grows by 64 a block, to 12,800 for the last PT1 and 12,864 for the plotter. The 16-bit
        // cast limits kChain to 510: 64 * 511 = 32,704 still fits, 64 * 512 does not.
        const MObject* b = PlaceBlock(d, pt1, static_cast<std::int16_t>(64 * (i + 1)), 0);
        wire(d, *prev, *b);
        prev = b;
    }
    wire(d, *prev, *PlaceBlock(d, plotter, static_cast<std::int16_t>(64 * (kChain + 1)), 0));
}

void BM_RunControlChain(benchmark::State& state) {
    Library lib;
    Diagram d;
    buildChain(lib, d);
    bench::SteppedRun run(d, "100", "0.001", "0.1");
    std::int64_t sweeps = 0;
    for (auto _ : state) {
        run.control->StartRun();
        sweeps = run.control->SweepsDone();
    }
    state.counters["sweeps"] = static_cast<double>(sweeps);
    state.counters["block_steps/s"] =
        benchmark::Counter(static_cast<double>(sweeps) * (kChain + 2), benchmark::Counter::kIsIterationInvariantRate);
    const auto& plot = run.instruments.LastPlot();
    const float last = plot ? plot->Data().point(1, plot->Data().PointCount() - 1) : 0.0f;
    benchmark::DoNotOptimize(last);
}

BENCHMARK(BM_RunControlChain)->Unit(benchmark::kMillisecond)->Iterations(3);

// The hand loop: exact zero-order-hold steps, each block's input held from
// the sweep before.
__attribute__((noinline)) double zohChain(std::vector<double>& y) {
    // exp(-0.001 / 0.05) is about 0.9802, so a block keeps 98 % of its value and takes 2 % of its
    // input each sweep. The two weights add up to 1, which gives the gain K = 1.
    const double a = std::exp(-kStep / kT);
    // Every call starts from rest; otherwise a repeated call would go on from the state the last
    // one left.
    std::fill(y.begin(), y.end(), 0.0);
    for (int k = 0; k < kSweeps; ++k) {
        double u = std::sin(2.0 * M_PI * k * kStep);
        for (int i = 0; i < kChain; ++i) {
            const double next = a * y[i] + (1.0 - a) * u;
            // The old output is handed on before it is overwritten. The sine first leaves zero at
            // k = 1, which moves y[0]; y[1] follows only at k = 2.
            u = y[i];
            y[i] = next;
        }
    }
    return y.back();
}

void BM_ZohReferenceChain(benchmark::State& state) {
    std::vector<double> y(kChain);
    for (auto _ : state) {
        benchmark::DoNotOptimize(zohChain(y));
        benchmark::ClobberMemory();
    }
    state.counters["block_steps/s"] =
        benchmark::Counter(static_cast<double>(kSweeps) * (kChain + 2), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ZohReferenceChain)->Unit(benchmark::kMillisecond)->Iterations(3);

// The whole stepped run and the hand loop timed side by side, as a ratio.
void BM_RunControlToZohRatio(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    Library lib;
    Diagram d;
    buildChain(lib, d);
    bench::SteppedRun run(d, "100", "0.001", "0.1");
    RunControl& control = *run.control;
    std::vector<double> y(kChain);
    double runS = 0, zohS = 0;
    std::int64_t sweeps = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        control.StartRun();
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(zohChain(y));
        const auto t2 = Clock::now();
        sweeps += control.SweepsDone();
        runS += std::chrono::duration<double>(t1 - t0).count();
        zohS += std::chrono::duration<double>(t2 - t1).count() * static_cast<double>(control.SweepsDone()) / kSweeps;
    }
    state.counters["run/zoh"] = runS / zohS;
    state.counters["sweeps"] = static_cast<double>(sweeps) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RunControlToZohRatio)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace tavo

BENCHMARK_MAIN();
