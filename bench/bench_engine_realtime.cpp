// Real-time deadline keeping: a diagram run at h = 0.01 s in the engine's own
// thread while this thread collects samples and sets a potentiometer every
// 500 ms, as the program's timer does. Reports the largest lateness of a
// sweep against its deadline and how far EngTime drifts from the wall clock.
// TAVO_BENCH_REALTIME_SECONDS shortens the run (default 10 s).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "engine/engine.h"

namespace tavo {
namespace {

constexpr double kStep = 0.01;

double runSeconds() {
    const char* text = std::getenv("TAVO_BENCH_REALTIME_SECONDS");
    const double s = text != nullptr ? std::atof(text) : 10.0;
    return s > 0 ? s : 10.0;
}

// Sprung -> Differenz -> PID -> Begrenzer -> PT1 -> PT1 -> Verzweigung back and
// to a plotter; a sine through a potentiometer-set gain to a second plotter.
void buildDiagram(Engine& e) {
    e.init(12);
    e.defineBlock(0, 3, 0, 1, 3, 0);    // Sprung
    e.defineBlock(1, 13, 2, 1, 0, 0);   // Differenz
    e.defineBlock(2, 45, 1, 1, 4, 0);   // PID
    e.defineBlock(3, 47, 1, 1, 2, 0);   // Begrenzer
    e.defineBlock(4, 42, 1, 1, 2, 0);   // PT1
    e.defineBlock(5, 42, 1, 1, 2, 0);   // PT1
    e.defineBlock(6, 23, 1, 2, 0, 0);   // Verzweigung
    e.defineBlock(7, 2, 1, 0, 0, 0);    // Plotter
    e.defineBlock(8, 5, 0, 1, 4, 0);    // Sinus
    e.defineBlock(9, 31, 0, 1, 3, 0);   // Potentiometer
    e.defineBlock(10, 14, 2, 1, 0, 0);  // Produkt
    e.defineBlock(11, 2, 1, 0, 0, 0);   // Plotter
    e.setParam(2, 0, 2);
    e.setParam(2, 2, 0.1);
    e.setParam(3, 0, -10);
    e.setParam(3, 1, 10);
    e.setParam(5, 1, 0.2);
    e.connect(0, 0, 1, 0);
    e.connect(1, 0, 2, 0);
    e.connect(2, 0, 3, 0);
    e.connect(3, 0, 4, 0);
    e.connect(4, 0, 5, 0);
    e.connect(5, 0, 6, 0);
    e.connect(6, 0, 1, 1);
    e.connect(6, 1, 7, 0);
    e.connect(8, 0, 10, 0);
    e.connect(9, 0, 10, 1);
    e.connect(10, 0, 11, 0);
}

void BM_RealTimeDeadlines(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const double seconds = runSeconds();
    Engine engine;
    RealTimeStats stats;
    double driftEarly = 0, driftLate = 0, samples = 0;
    for (auto _ : state) {
        buildDiagram(engine);
        engine.start(kStep, true);
        const auto begin = Clock::now();
        if (engine.run(1) != 1) {
            state.SkipWithError(engine.refusal());
            return;
        }
        auto drift = [&] {
            // Wall clock since the start minus the engine's time; the last
            // sweep lies at most one step plus its lateness behind.
            return std::chrono::duration<double>(Clock::now() - begin).count() - engine.time();
        };
        float value = 0;
        for (int tick = 1; tick * 0.5 <= seconds; ++tick) {
            std::this_thread::sleep_until(begin + std::chrono::milliseconds(500 * tick));
            while (engine.readSample(7, value)) ++samples;
            while (engine.readSample(11, value)) ++samples;
            engine.setParam(9, 0, 0.5 + 0.1 * (tick % 5));
            engine.readValue(5, 0);
            if (tick == 2) driftEarly = drift();
        }
        driftLate = drift();
        engine.run(0);
        stats = engine.realTimeStats();
        engine.release();
    }
    state.counters["sweeps"] = static_cast<double>(stats.sweeps);
    state.counters["samples"] = samples;
    state.counters["max_lateness_us"] = stats.maxLateness * 1e6;
    state.counters["mean_lateness_us"] = stats.sweeps > 0 ? stats.sumLateness / stats.sweeps * 1e6 : 0;
    state.counters["overruns"] = static_cast<double>(stats.overruns);
    state.counters["lag_at_1s_us"] = driftEarly * 1e6;
    state.counters["lag_at_end_us"] = driftLate * 1e6;
    state.counters["drift_us"] = (driftLate - driftEarly) * 1e6;
}
BENCHMARK(BM_RealTimeDeadlines)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace
}  // namespace tavo

BENCHMARK_MAIN();
