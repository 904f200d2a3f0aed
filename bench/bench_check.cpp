// Growth of the check and of the run set-up with the size of a diagram:
// chains of 1,000 to 32,000 blocks (a step, PT1 blocks, a plotter), loaded
// from a file and checked against the library as `tavo-run check` does, and
// started for a one-second stepped run on the engine library. Both must grow
// linearly: the time per block (per_block) stays the same from 1,000 to
// 32,000 blocks.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "bench_support.h"
#include "core/model/block_model.h"
#include "core/model/sim_parameters.h"
#include "core/model/simulation_file.h"
#include "core/run/kalkul_engine.h"
#include "core/run/run_control.h"

namespace tavo {
namespace {

using bench::addType;
using bench::wire;

void buildLibrary(Library& lib) {
    MRefObject& step = addType(lib, 3, 0, 1, 3);
    step.Params[2].Value = 1.0f;
    MRefObject& pt1 = addType(lib, 42, 1, 1, 2);
    pt1.Params[0].Value = 1.0f;
    pt1.Params[1].Value = 0.5f;
    addType(lib, 2, 1, 0, 0);
}

// `blocks` blocks in rows of 100, wired one after the other.
void buildChain(const Library& lib, Diagram& d, int blocks) {
    auto at = [](int i) { return std::pair<std::int16_t, std::int16_t>(64 * (i % 100), 48 * (i / 100)); };
    const MObject* prev = PlaceBlock(d, *lib.FindRefObject(3), at(0).first, at(0).second);
    for (int i = 1; i < blocks; ++i) {
        const MRefObject& type = *lib.FindRefObject(i + 1 == blocks ? 2 : 42);
        const MObject* b = PlaceBlock(d, type, at(i).first, at(i).second);
        wire(d, *prev, *b);
        prev = b;
    }
}

std::string chainFile(int blocks) {
    Library lib;
    buildLibrary(lib);
    Diagram d;
    buildChain(lib, d, blocks);
    const std::string file =
        (std::filesystem::temp_directory_path() / ("tavo-bench-" + std::to_string(blocks) + ".SIM")).string();
    SaveSimulation(d, SimParameters(), file);
    return file;
}

void sizes(benchmark::internal::Benchmark* b) {
    for (int blocks : {1000, 10000, 20000, 32000}) b->Arg(blocks);
}

// The time of one iteration per block of the diagram.
void perBlock(benchmark::State& state, int blocks) {
    state.counters["per_block"] =
        benchmark::Counter(blocks, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_LoadAndCheck(benchmark::State& state) {
    const int blocks = static_cast<int>(state.range(0));
    const std::string file = chainFile(blocks);
    Library lib;
    buildLibrary(lib);
    test::UnattendedUi ui;
    for (auto _ : state) {
        Diagram d;
        SimParameters params;
        LoadSimulation(d, params, file, ui);
        if (!DiagramIsConsistent(d, lib)) state.SkipWithError("the chain is not consistent");
        benchmark::DoNotOptimize(d.ObjectCount());
    }
    std::filesystem::remove(file);
    state.SetComplexityN(blocks);
    perBlock(state, blocks);
}
BENCHMARK(BM_LoadAndCheck)->Apply(sizes)->Unit(benchmark::kMillisecond)->Complexity();

// Set-up and a stepped run of a chain of state.range(0) blocks, with the
// times of the parameter dialog.
void setUpAndRun(benchmark::State& state, const char* time, const char* step, const char* plotStep) {
    const int blocks = static_cast<int>(state.range(0));
    Library lib;
    buildLibrary(lib);
    Diagram d;
    buildChain(lib, d, blocks);
    bench::SteppedRun run(d, time, step, plotStep);
    for (auto _ : state) {
        run.control->StartRun();
        if (run.control->SweepsDone() == 0) state.SkipWithError("the run did not start");
    }
    state.SetComplexityN(blocks);
    perBlock(state, blocks);
}

void BM_SetUpAndOneSecondRun(benchmark::State& state) { setUpAndRun(state, "1.0", "0.1", "0.5"); }
BENCHMARK(BM_SetUpAndOneSecondRun)->Apply(sizes)->Unit(benchmark::kMillisecond)->Complexity();

// The set-up alone, as far as a run shows it: a run of a single step.
void BM_SetUpAndOneSweep(benchmark::State& state) { setUpAndRun(state, "0.1", "0.1", "0.1"); }
BENCHMARK(BM_SetUpAndOneSweep)->Apply(sizes)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
}  // namespace tavo

BENCHMARK_MAIN();
