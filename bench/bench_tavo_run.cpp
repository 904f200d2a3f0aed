// The stepping cost of a whole `tavo-run run`, measured from outside: each
// shape of engine_shapes.h is written as a .SIM file, run for a time T and
// for T/2, and the difference (start-up, loading and set-up cancel) is
// divided by the block-steps of T/2. Beside it, in the same run, the shape's
// hand-written loop (hand_loops.h) for the same sweeps, and the ratio.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/model/block_model.h"
#include "core/model/object_library.h"
#include "core/model/sim_parameters.h"
#include "core/model/simulation_file.h"
#include "engine_shapes.h"
#include "hand_loops.h"
#include "shape_bench.h"

namespace tavo::bench {
namespace {

const std::string kProgramDir = TAVO_PROGRAM_DIR;

// Blocks in rows of 100 on a 64-pixel raster; each wire one straight segment
// from the output's port to the input's.
void writeSim(const Shape& s, const Library& lib, double time, double plotStep, const std::string& file) {
    Diagram d;
    std::vector<MObject*> placed;
    for (std::size_t i = 0; i < s.blocks.size(); ++i) {
        const MRefObject* type = lib.FindRefObject(code(s.blocks[i].code));
        MObject* b =
            PlaceBlock(d, *type, static_cast<std::int16_t>(64 * (i % 100)), static_cast<std::int16_t>(64 * (i / 100)));
        for (std::size_t p = 0; p < s.blocks[i].params.size(); ++p)
            b->Params[p].Value = static_cast<float>(s.blocks[i].params[p]);
        placed.push_back(b);
    }
    for (const ShapeWire& w : s.wires) {
        const MObject& a = *placed[static_cast<std::size_t>(w.src)];
        const MObject& b = *placed[static_cast<std::size_t>(w.dst)];
        MLogCon& c = *d.NewConnection();
        c.FromObject = a.Number;
        c.FromPort = static_cast<std::int16_t>(w.srcOut + 1);
        c.ToObject = b.Number;
        c.ToPort = static_cast<std::int16_t>(w.dstIn + 1);
        const TPortRec& out = a.Outputs[static_cast<std::size_t>(w.srcOut)];
        const TPortRec& in = b.Inputs[static_cast<std::size_t>(w.dstIn)];
        c.AddSegment({static_cast<std::int16_t>(a.X + out.DX), static_cast<std::int16_t>(a.Y + out.DY),
                      static_cast<std::int16_t>(b.X + in.DX), static_cast<std::int16_t>(b.Y + in.DY)});
    }
    SimParameters params;
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", time);
    params.SetText(SimParameters::Field::SimTime, text);
    std::snprintf(text, sizeof text, "%.17g", s.step);
    params.SetText(SimParameters::Field::StepTime, text);
    std::snprintf(text, sizeof text, "%.17g", plotStep);
    params.SetText(SimParameters::Field::PlotStepTime, text);
    SaveSimulation(d, params, file);
}

// Wall time of one run of T seconds; negative when the run failed.
double runSeconds(const std::string& sim, double time) {
    char t[32];
    std::snprintf(t, sizeof t, "%.17g", time);
    const std::string command = "'" + kProgramDir + "/tavo-run' run '" + sim + "' --time " + t + " >/dev/null 2>&1";
    const auto t0 = std::chrono::steady_clock::now();
    const int rc = std::system(command.c_str());
    const auto t1 = std::chrono::steady_clock::now();
    return rc == 0 ? std::chrono::duration<double>(t1 - t0).count() : -1;
}

void BM_TavoRun(benchmark::State& state, const Shape& shape) {
    Library lib;
    if (!ObjectLibraryIsValid(LoadObjectLibrary(lib, kProgramDir + "/LIB/DEFAULT.OBD"))) {
        state.SkipWithError("no library in the program folder");
        return;
    }
    // The half run steps 64 million block-steps, well beyond the noise
    // of starting a process; the plot keeps about a thousand rows.
    const int half = std::max(2000, static_cast<int>(64000000 / shape.blocks.size())) / 1000 * 1000;
    const double time = 2 * half * shape.step;
    const double plotStep = time / 1000;
    const std::string sim = (std::filesystem::temp_directory_path() / ("tavo-bench-" + shape.name + ".SIM")).string();
    writeSim(shape, lib, time, plotStep, sim);
    const double blockSteps = static_cast<double>(half) * static_cast<double>(shape.blocks.size());
    std::vector<double> runNs, handNs, ratios;
    for (auto _ : state) {
        const double whole = runSeconds(sim, time);
        const double halfRun = runSeconds(sim, time / 2);
        if (whole < 0 || halfRun < 0) {
            state.SkipWithError("tavo-run failed");
            break;
        }
        const auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(runHandLoop(shape, half));
        const auto t1 = std::chrono::steady_clock::now();
        runNs.push_back((whole - halfRun) * 1e9 / blockSteps);
        handNs.push_back(std::chrono::duration<double, std::nano>(t1 - t0).count() / blockSteps);
        ratios.push_back(runNs.back() / handNs.back());
    }
    std::filesystem::remove(sim);
    if (ratios.empty()) return;
    setRatioCounters(state, shape, "tavo_run_ns", runNs, handNs, ratios);
}

}  // namespace
}  // namespace tavo::bench

int main(int argc, char** argv) {
    using namespace tavo::bench;
    return runShapeBenchmarks(argc, argv, "BM_TavoRun", BM_TavoRun, benchmark::kSecond, 3);
}
