// The real-time thread: one sweep per step against the monotonic clock.
#include "engine/engine.h"

#include <sched.h>
#include <sys/prctl.h>
#include <algorithm>
#include <ctime>
#include <system_error>

#include "engine/engine_internal.h"

namespace tavo {

using namespace engine_detail;

namespace {

int64_t monotonicNs() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

}  // namespace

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
    try {
        thread_ = std::thread(&Engine::realTimeLoop, this);
    } catch (const std::system_error&) {
        driver_.close();
        refuse("Der Echtzeit-Thread kann nicht gestartet werden.");
        return 0;
    }
    accept();
    return 1;
}

void Engine::realTimeLoop() {
    // Wake as close to each deadline as the kernel allows (the default timer
    // slack alone is 50 microseconds).
    ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    const int64_t begin = monotonicNs();
    const double stepNs = step_ * 1e9;
    for (int64_t n = 0;; ++n) {
        // Every deadline is counted from the one start instant, so waiting
        // never adds up to drift.
        const int64_t deadline = begin + static_cast<int64_t>(std::llround(static_cast<double>(n) * stepNs));
        for (;;) {
            if (stopRequested_) return;
            const int64_t now = monotonicNs();
            if (now >= deadline) break;
            // Sleep in slices so that a stop never waits for a long step.
            const int64_t until = std::min<int64_t>(deadline, now + 20000000);
            timespec ts{static_cast<time_t>(until / 1000000000LL), static_cast<long>(until % 1000000000LL)};
            ::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr);
        }
        int64_t late = 0;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            late = monotonicNs() - deadline;
            computeSweepLocked();
            ++stats_.sweeps;
            const double lateness = static_cast<double>(late) * 1e-9;
            stats_.maxLateness = std::max(stats_.maxLateness, lateness);
            stats_.sumLateness += lateness;
            if (static_cast<double>(late) > stepNs) ++stats_.overruns;
            if (fault_.set) return;
        }
        // Behind the clock the sweeps follow each other without sleeping; let
        // the program's calls in between.
        if (static_cast<double>(late) > stepNs) ::sched_yield();
    }
}

}  // namespace tavo
