// Real-time deadline keeping: a control loop with a limiter and a second
// signal path run in the engine's own thread while this thread collects
// samples and sets a potentiometer every 500 ms, as the program's timer does.
// At 100 Hz and at 1 kHz, on an idle machine and with every core kept busy
// by a load generator inside the benchmark. Reports the lateness of the
// sweeps against their deadlines (p50, p99, p99.9, max), overruns, how far
// EngTime drifts from the wall clock, whether the thread ran first-in-first-
// out with locked memory, and the work per sweep against its bound.
// TAVO_BENCH_REALTIME_SECONDS sets the length of each run (default 60 s).
#include <benchmark/benchmark.h>

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <vector>

#include "engine/engine.h"
#include "kalkul/block_codes.h"

namespace tavo {
namespace {

double runSeconds() {
    const char* text = std::getenv("TAVO_BENCH_REALTIME_SECONDS");
    const double s = text != nullptr ? std::atof(text) : 60.0;
    return s > 0 ? s : 60.0;
}

// Sprung -> Differenz -> PID -> Begrenzer -> PT1 -> PT1 -> Verzweigung back and
// to a plotter; a sine through a potentiometer-set gain to a second plotter.
// The setpoint steps at 0.5 s and the limiter switches between sweeps.
void buildDiagram(Engine& e) {
    using C = BlockCode;
    e.init(12);
    e.defineBlock(0, code(C::Sprung), 0, 1, 3, 0);
    e.defineBlock(1, code(C::Differenz), 2, 1, 0, 0);
    e.defineBlock(2, code(C::PidRegler), 1, 1, 4, 0);
    e.defineBlock(3, code(C::Begrenzer), 1, 1, 2, 0);
    e.defineBlock(4, code(C::Pt1), 1, 1, 2, 0);
    e.defineBlock(5, code(C::Pt1), 1, 1, 2, 0);
    e.defineBlock(6, code(C::Verzweigung), 1, 2, 0, 0);
    e.defineBlock(7, code(C::Plotter), 1, 0, 0, 0);
    e.defineBlock(8, code(C::Sinus), 0, 1, 4, 0);
    e.defineBlock(9, code(C::Potentiometer), 0, 1, 3, 0);
    e.defineBlock(10, code(C::Produkt), 2, 1, 0, 0);
    e.defineBlock(11, code(C::Plotter), 1, 0, 0, 0);
    e.setParam(0, 0, 0.5);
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

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// One spinning thread per core, at ordinary priority, until stopped.
class LoadGenerator {
public:
    explicit LoadGenerator(bool on) {
        if (!on) return;
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < cores; ++i) {
            threads_.emplace_back([this, i] {
                // Ordinary threads, whatever the creator runs as.
                sched_param ordinary{};
                pthread_setschedparam(pthread_self(), SCHED_OTHER, &ordinary);
                double x = 1.0 + i;
                while (!stop_.load(std::memory_order_relaxed)) {
                    for (int k = 0; k < 10000; ++k) x = std::sqrt(x * x + 1.0) - 0.5;
                }
                sink_.fetch_add(x > 0 ? 1 : 0, std::memory_order_relaxed);
            });
        }
    }
    ~LoadGenerator() {
        stop_ = true;
        for (auto& t : threads_) t.join();
    }
    LoadGenerator(const LoadGenerator&) = delete;
    LoadGenerator& operator=(const LoadGenerator&) = delete;
    int threads() const { return static_cast<int>(threads_.size()); }

private:
    std::atomic<bool> stop_{false};
    std::atomic<int> sink_{0};
    std::vector<std::thread> threads_;
};

void BM_RealTimeDeadlines(benchmark::State& state, double step, bool busy) {
    using Clock = std::chrono::steady_clock;
    const double seconds = runSeconds();
    Engine engine;
    RealTimeStats stats;
    double drift = 0, samples = 0;
    int64_t bound = 0;
    int loadThreads = 0;
    sched_param reader{};
    bool readerFifo = false;
    for (auto _ : state) {
        LoadGenerator load(busy);
        // The reader runs first-in-first-out too (below the engine's thread)
        // where permitted, so the load does not delay the readings the drift
        // comes from; the program's own timer is no such thread. Only after
        // the load has started: threads inherit their creator's policy.
        reader.sched_priority = sched_get_priority_min(SCHED_FIFO);
        readerFifo = pthread_setschedparam(pthread_self(), SCHED_FIFO, &reader) == 0;
        loadThreads = load.threads();
        buildDiagram(engine);
        engine.start(step, true);
        if (engine.run(1) != 1) {
            state.SkipWithError(engine.refusal());
            return;
        }
        const auto begin = Clock::now();
        bound = engine.evaluationBound();
        // Wall clock since the start minus the engine's time, read half a
        // step after a sweep's deadline. A late reader adds to it (or, a
        // half step late, meets the next sweep), so the medians of ten
        // readings near the start and near the end are compared: their
        // difference is how far the engine's time drifted.
        auto lag = [&] { return std::chrono::duration<double>(Clock::now() - begin).count() - engine.time(); };
        const auto halfStep = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(step / 2));
        const int ticks = static_cast<int>(seconds / 0.5);
        std::vector<double> early, late;
        float value = 0;
        for (int tick = 1; tick <= ticks; ++tick) {
            std::this_thread::sleep_until(begin + std::chrono::milliseconds(500 * tick) + halfStep);
            const double now = lag();
            if (tick >= 2 && tick < 12) early.push_back(now);
            if (tick > ticks - 10) late.push_back(now);
            while (engine.readSample(7, value)) ++samples;
            while (engine.readSample(11, value)) ++samples;
            engine.setParam(9, 0, 0.5 + 0.1 * (tick % 5));
            engine.readValue(5, 0);
        }
        engine.run(0);
        if (readerFifo) {
            reader.sched_priority = 0;
            pthread_setschedparam(pthread_self(), SCHED_OTHER, &reader);
        }
        drift = median(late) - median(early);
        stats = engine.realTimeStats();
        engine.release();
    }
    state.counters["sweeps"] = static_cast<double>(stats.sweeps);
    state.counters["samples"] = samples;
    state.counters["load_threads"] = loadThreads;
    state.counters["fifo"] = stats.fifo ? 1 : 0;
    state.counters["locked"] = stats.locked ? 1 : 0;
    state.counters["p50_us"] = stats.latenessQuantile(0.5) * 1e6;
    state.counters["p99_us"] = stats.latenessQuantile(0.99) * 1e6;
    state.counters["p99.9_us"] = stats.latenessQuantile(0.999) * 1e6;
    state.counters["max_us"] = stats.maxLateness * 1e6;
    state.counters["mean_us"] = stats.sweeps > 0 ? stats.sumLateness / stats.sweeps * 1e6 : 0;
    state.counters["overruns"] = static_cast<double>(stats.overruns);
    state.counters["drift_us"] = drift * 1e6;
    state.counters["sweep_max_us"] = stats.maxSweepTime * 1e6;
    state.counters["evals_max"] = static_cast<double>(stats.maxSweepEvaluations);
    state.counters["evals_bound"] = static_cast<double>(bound);
}
BENCHMARK_CAPTURE(BM_RealTimeDeadlines, 100Hz_idle, 0.01, false)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_RealTimeDeadlines, 100Hz_busy, 0.01, true)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK_CAPTURE(BM_RealTimeDeadlines, 1kHz_idle, 0.001, false)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_RealTimeDeadlines, 1kHz_busy, 0.001, true)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// The costliest sweep the plan allows: the evaluations the bound counts at
// the time one evaluation of this diagram takes, measured over stepped sweeps.
void BM_SweepAtItsBound(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    Engine engine;
    buildDiagram(engine);
    engine.start(0.001, false);
    const int64_t before = engine.evaluations();
    const auto begin = Clock::now();
    for (auto _ : state) engine.computeSweep();
    const double elapsed = std::chrono::duration<double>(Clock::now() - begin).count();
    const auto evaluations = static_cast<double>(engine.evaluations() - before);
    state.counters["evals_per_sweep"] = evaluations / static_cast<double>(state.iterations());
    state.counters["evals_bound"] = static_cast<double>(engine.evaluationBound());
    state.counters["bound_sweep_us"] = static_cast<double>(engine.evaluationBound()) * elapsed / evaluations * 1e6;
}
BENCHMARK(BM_SweepAtItsBound)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tavo

BENCHMARK_MAIN();
