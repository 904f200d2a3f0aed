// What the two shape benchmarks share: the spread of the ratio to the hand
// loop over the repetitions, and one benchmark per shape of engine_shapes.h.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine_shapes.h"

namespace tavo::bench {

inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// The median of each figure over the repetitions, and the spread of the
// ratio.
inline void setRatioCounters(benchmark::State& state, const Shape& shape, const char* measuredName,
                             const std::vector<double>& measuredNs, const std::vector<double>& handNs,
                             const std::vector<double>& ratios) {
    state.counters["blocks"] = static_cast<double>(shape.blocks.size());
    state.counters[measuredName] = median(measuredNs);
    state.counters["hand_ns"] = median(handNs);
    state.counters["ratio"] = median(ratios);
    state.counters["ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
    state.counters["ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
}

// The program's main: `run` once for every shape, as `prefix/<shape>`.
template <typename Run>
int runShapeBenchmarks(int argc, char** argv, const std::string& prefix, Run run, benchmark::TimeUnit unit,
                       int iterations) {
    for (const Shape& s : allShapes())
        benchmark::RegisterBenchmark((prefix + "/" + s.name).c_str(), [s, run](benchmark::State& st) { run(st, s); })
            ->Unit(unit)
            ->Iterations(iterations);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace tavo::bench
