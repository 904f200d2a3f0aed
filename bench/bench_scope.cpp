// The oscilloscope window under a fast engine: one iteration is one
// simulated second of 100,000 samples, with a redraw request every 500 ms as
// the run's timer gives them, and the screen painted every `paint_every`
// samples: 50 as a stepped run's message pump does (one sample a sweep, a
// pump every 50 sweeps), 50,000 as a real-time run's timer does. These
// paints lay every new sweep (picture()), without the screen's frame cap,
// so they show what the cap saves. Counter
// core_pct: CPU time per simulated second as a percentage of one core;
// draws: sweeps completed per simulated second.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QRadioButton>
#include <cmath>
#include <ctime>
#include <numbers>
#include <vector>

#include "app/instruments/mpoti.h"
#include "app/instruments/tmscope.h"

namespace {

constexpr int kSamplesPerSecond = 100000;
constexpr int kSamplesPerRefresh = kSamplesPerSecond / 2;

double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

enum Mode { Free = 0, Rising = 1 };

// Arguments: time knob (3: every sample is a point, 7: the default, every
// 20th), trigger mode, signal frequency in Hz. 50,000 Hz alternates the
// sign from sample to sample: a full-height zigzag on every pixel column,
// the most the trace can cost.
void BM_ScopeSimulatedSecond(benchmark::State& state) {
    const int timeKnob = static_cast<int>(state.range(0));
    const Mode mode = static_cast<Mode>(state.range(1));
    const double frequency = static_cast<double>(state.range(2));
    const int paintEvery = static_cast<int>(state.range(3));

    tavo::TMScope scope;
    scope.MPoti1()->SetValue(static_cast<std::int16_t>(timeKnob));
    scope.SetSampleTime(1.0f / kSamplesPerSecond);  // takes the knob's step too
    if (mode == Rising) scope.TriggerPos()->setChecked(true);

    std::vector<float> second(kSamplesPerSecond);
    for (int n = 0; n < kSamplesPerSecond; ++n) {
        const double phase = 2.0 * std::numbers::pi * frequency * n / kSamplesPerSecond;
        second[n] =
            static_cast<float>(frequency * 2 == kSamplesPerSecond ? (n % 2 ? -4.5 : 4.5) : 2.5 * std::sin(phase));
    }

    double cpu = 0.0;
    const int drawsBefore = scope.traceDraws();
    for (auto _ : state) {
        const double start = threadCpuSeconds();
        for (int n = 0; n < kSamplesPerSecond; ++n) {
            scope.AddSample(second[n]);
            if ((n + 1) % kSamplesPerRefresh == 0) scope.RefreshTrace();
            if ((n + 1) % paintEvery == 0) benchmark::DoNotOptimize(scope.picture().constBits());
        }
        cpu += threadCpuSeconds() - start;
    }
    // One iteration is one simulated second.
    state.counters["core_pct"] = benchmark::Counter(100.0 * cpu, benchmark::Counter::kAvgIterations);
    state.counters["draws"] = benchmark::Counter(scope.traceDraws() - drawsBefore, benchmark::Counter::kAvgIterations);
}

BENCHMARK(BM_ScopeSimulatedSecond)
    ->ArgNames({"time_knob", "rising", "hz", "paint_every"})
    ->ArgsProduct({{7}, {Free, Rising}, {50}, {50, 50000}})
    ->ArgsProduct({{3}, {Free, Rising}, {1000, 5000, 50000}, {50, 50000}})
    ->Unit(benchmark::kMillisecond);

// One frame: grid and trace into the off-screen image, for a smooth sine
// and for the full-height zigzag, the dearest sweep there is. The screen lays
// at most one frame every kScopeFrameMs, so this times 1000 / kScopeFrameMs
// bounds what painting can cost a second.
void BM_ScopeDrawTrace(benchmark::State& state) {
    const bool zigzag = state.range(0) != 0;
    tavo::TMScope scope;
    scope.MPoti1()->SetValue(3);
    scope.SetSampleTime(1.0f / kSamplesPerSecond);
    for (int n = 0; n < 20 * 201; ++n) {
        scope.AddSample(static_cast<float>(zigzag ? (n % 2 ? -4.5 : 4.5) : 3.0 * std::sin(n / 100.0)));
    }
    const double start = threadCpuSeconds();
    for (auto _ : state) {
        scope.DrawTrace();
        benchmark::DoNotOptimize(scope.picture().constBits());
    }
    const double perFrame = (threadCpuSeconds() - start) / static_cast<double>(state.iterations());
    state.counters["frame_cap_core_pct"] = 100.0 * perFrame * (1000.0 / tavo::kScopeFrameMs);
}
BENCHMARK(BM_ScopeDrawTrace)->ArgName("zigzag")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
