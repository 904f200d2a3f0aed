// The real-time thread: one sweep per step against the monotonic clock.
#include "engine/engine.h"

#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <system_error>

#include "engine/engine_internal.h"

namespace tavo {

using namespace engine_detail;

namespace {

constexpr double kSpinBeforeDeadlineNs = 200000;

int64_t monotonicNs() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

// Locks the process's memory so no page fault delays a sweep. Pages mapped
// later are locked as well only where the system sets no limit (or we may
// exceed it): under a limit such a mapping would fail instead.
bool lockMemory() {
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's shadow memory spans terabytes: never lock it.
    return false;
#endif
    rlimit limit{};
    const bool unlimited =
        ::geteuid() == 0 || (::getrlimit(RLIMIT_MEMLOCK, &limit) == 0 && limit.rlim_cur == RLIM_INFINITY);
    return ::mlockall(unlimited ? MCL_CURRENT | MCL_FUTURE : MCL_CURRENT) == 0;
}

// The first-in-first-out policy above every ordinary thread, where the system
// permits it; the thread keeps its ordinary scheduling otherwise.
bool runFirstInFirstOut() {
    sched_param param{};
    param.sched_priority = std::max(sched_get_priority_min(SCHED_FIFO), sched_get_priority_max(SCHED_FIFO) / 2);
    return ::pthread_setschedparam(::pthread_self(), SCHED_FIFO, &param) == 0;
}

// Touches the stack the sweeps will use, so its pages are there (and locked).
__attribute__((noinline)) void prefaultStack() {
    volatile char stack[64 * 1024];
    std::memset(const_cast<char*>(stack), 0, sizeof stack);
}

}  // namespace

double RealTimeStats::latenessQuantile(double q) const {
    if (sweeps <= 0) return 0;
    const auto rank = static_cast<int64_t>(std::ceil(q * static_cast<double>(sweeps)));
    int64_t seen = 0;
    for (int us = 0; us < kBins; ++us) {
        seen += latenessUs[static_cast<std::size_t>(us)];
        if (seen >= rank) return us * 1e-6;
    }
    return maxLateness;
}

int64_t Engine::evaluationBound() const {
    // A sweep: its own evaluation; per segment (split at edges) one at its
    // start; per step the three stages and, with switching blocks, the end;
    // per located switch the narrowing steps, the step to the switch, the
    // switch and the rest of the step; where dead times keep the input just
    // before edges, one at each segment's end (with switching blocks the
    // steps' ends serve).
    const int64_t segments = kMaxEdgesPerSweep + 1;
    const int64_t steps = substeps_ + segments;
    const int64_t perStep = hasSwitches_ ? 4 : 3;
    const int64_t perSwitch = hasSwitches_ ? (kMaxLocateIterations + 2) * 4 + 1 : 0;
    const int64_t beforeEdges = watchDelays_ && !hasSwitches_ ? segments : 0;
    return 1 + segments + steps * perStep + kMaxSwitchesPerSweep * perSwitch + beforeEdges;
}

int Engine::run(int run) {
    if (run == 0) {
        stopRealTime();
        accept();
        return 0;
    }
    if (thread_.joinable()) return 1;
    if (!started_) {
        refuse(fault_.set ? fault_.text : "Die Simulation ist nicht gestartet.");
        return 0;
    }
    if (!realTime_) {
        refuse("Die Simulation läuft nicht in Echtzeit.");
        return 0;
    }
    if (fault_.set) {
        refuse(fault_.text);
        return 0;
    }
    if (!driverPath_.empty()) {
        const std::string why = driver_.open(driverPath_);
        if (!why.empty()) {
            refuse(why);
            return 0;
        }
        driver_.request(TAVO_REQ_RESET, 0, 0);
    }
    stopRequested_ = false;
    memoryLocked_ = lockMemory();
    stats_.locked = memoryLocked_;
    try {
        thread_ = std::thread(&Engine::realTimeLoop, this);
    } catch (const std::system_error&) {
        if (memoryLocked_) ::munlockall();
        memoryLocked_ = false;
        driver_.close();
        refuse("Der Echtzeit-Thread kann nicht gestartet werden.");
        return 0;
    }
    accept();
    return 1;
}

void Engine::realTimeLoop() {
    // Wake as close to each deadline as the kernel allows (the default timer
    // slack alone is 50 microseconds), ahead of the ordinary threads where
    // that is permitted.
    ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    const bool fifo = runFirstInFirstOut();
    prefaultStack();
    {
        std::lock_guard<PiMutex> lock(mutex_);
        stats_.fifo = fifo;
    }
    const int64_t begin = monotonicNs();
    const double stepNs = step_ * 1e9;
    // The awake wait before each deadline: a fifth of the step, at most 200 us.
    const auto spinNs = static_cast<int64_t>(std::min(stepNs / 5, kSpinBeforeDeadlineNs));
    for (int64_t n = 0;; ++n) {
        // Every deadline is counted from the one start instant, so waiting
        // never adds up to drift.
        const int64_t deadline = begin + static_cast<int64_t>(std::llround(static_cast<double>(n) * stepNs));
        // Sleep until shortly before the deadline and wait out the rest
        // awake: waking takes tens of microseconds, more on a busy machine.
        const int64_t wakeAt = deadline - spinNs;
        for (;;) {
            if (stopRequested_) return;
            const int64_t now = monotonicNs();
            if (now >= wakeAt) break;
            // Sleep in slices so that a stop never waits for a long step.
            const int64_t until = std::min<int64_t>(wakeAt, now + 20000000);
            timespec ts{static_cast<time_t>(until / 1000000000LL), static_cast<long>(until % 1000000000LL)};
            ::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr);
        }
        while (monotonicNs() < deadline) {}
        int64_t late = 0;
        {
            std::lock_guard<PiMutex> lock(mutex_);
            const int64_t started = monotonicNs();
            late = started - deadline;
            const int64_t evaluationsBefore = evaluations_;
            computeSweepLocked();
            const int64_t finished = monotonicNs();
            ++stats_.sweeps;
            const double lateness = static_cast<double>(late) * 1e-9;
            stats_.maxLateness = std::max(stats_.maxLateness, lateness);
            stats_.sumLateness += lateness;
            ++stats_.latenessUs[static_cast<std::size_t>(std::clamp<int64_t>(late / 1000, 0, RealTimeStats::kBins))];
            stats_.maxSweepTime = std::max(stats_.maxSweepTime, static_cast<double>(finished - started) * 1e-9);
            stats_.maxSweepEvaluations = std::max(stats_.maxSweepEvaluations, evaluations_ - evaluationsBefore);
            if (static_cast<double>(late) > stepNs) ++stats_.overruns;
            if (fault_.set) return;
        }
        // Behind the clock the sweeps follow each other; a short sleep
        // between them lets the program's calls (and, under the first-in-
        // first-out policy, every other thread of this core) in.
        if (static_cast<double>(late) > stepNs) {
            const timespec pause{0, 20000};
            ::clock_nanosleep(CLOCK_MONOTONIC, 0, &pause, nullptr);
        }
    }
}

}  // namespace tavo
