// The real-time thread and the I/O driver, with a recording test driver.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "diagram_builder.h"
#include "driver/drv_protocol.h"
#include "test_driver_api.h"

namespace tavo::test {
namespace {

using B = BlockCode;
using namespace std::chrono_literals;

// The test's own handle on the test driver: it keeps the library (and its
// log) loaded while the engine opens and closes it.
class TestDriver {
public:
    // A failed dlopen leaves the function pointers null and loaded() false. The log is reset here
    // because the tests compare it from its first message, and an earlier test in the same process
    // may have left entries.
    explicit TestDriver(const char* path = TAVO_TEST_DRIVER) {
        handle_ = ::dlopen(path, RTLD_NOW | RTLD_LOCAL);
        if (handle_ == nullptr) return;
        reset_ = reinterpret_cast<TestDriverResetFn>(::dlsym(handle_, "testDriverReset"));
        size_ = reinterpret_cast<TestDriverLogSizeFn>(::dlsym(handle_, "testDriverLogSize"));
        entry_ = reinterpret_cast<TestDriverLogEntryFn>(::dlsym(handle_, "testDriverLogEntry"));
        answer_ = reinterpret_cast<TestDriverSetAnswerFn>(::dlsym(handle_, "testDriverSetAnswer"));
        input_ = reinterpret_cast<TestDriverSetInputFn>(::dlsym(handle_, "testDriverSetInput"));
        reset_();
    }
    ~TestDriver() {
        // Gives back only this object's reference; the library stays mapped while another handle
        // on it is open.
        if (handle_ != nullptr) ::dlclose(handle_);
    }
    // Tests assert this first, since the methods below call through the pointers without checking
    // them.
    bool loaded() const { return handle_ != nullptr && reset_ && size_ && entry_ && answer_ && input_; }
    // The size is asked once and the entries are then copied one by one, so the log must not grow
    // meanwhile. The tests call this after run(0), or where no thread was started.
    std::vector<TestDriverMessage> log() const {
        std::vector<TestDriverMessage> all(static_cast<std::size_t>(size_()));
        for (std::size_t i = 0; i < all.size(); ++i) entry_(static_cast<int>(i), &all[i]);
        return all;
    }
    void answer(uint16_t message, int32_t value) { answer_(message, value); }
    // Stores the value under the same packed word that the engine sends in lParam1: analog input 3
    // appears as 0x0103 in the log.
    void input(unsigned request, unsigned channel, int32_t value) { input_(tavoRequest(request, channel), value); }

private:
    void* handle_ = nullptr;
    TestDriverResetFn reset_ = nullptr;
    TestDriverLogSizeFn size_ = nullptr;
    TestDriverLogEntryFn entry_ = nullptr;
    TestDriverSetAnswerFn answer_ = nullptr;
    TestDriverSetInputFn input_ = nullptr;
};

// The part of a recorded message that the tests compare. The defaulted equality works field by
// field and lets whole vectors be compared with EXPECT_EQ.
struct Msg {
    uint16_t message;
    int32_t lParam1;
    int32_t lParam2;
    bool operator==(const Msg&) const = default;
};

std::vector<Msg> messages(const std::vector<TestDriverMessage>& log) {
    std::vector<Msg> out;
    for (const auto& m : log) out.push_back({m.message, m.lParam1, m.lParam2});
    return out;
}

// GoogleTest prints mismatches with this. lParam1 is in hex because its bytes are request and
// channel; the stream is set back to decimal before lParam2.
std::ostream& operator<<(std::ostream& os, const Msg& m) {
    return os << "{" << m.message << ", 0x" << std::hex << m.lParam1 << ", " << std::dec << m.lParam2 << "}";
}

const Msg kLoad{DRV_LOAD, 0, 0}, kEnable{DRV_ENABLE, 0, 0}, kOpen{DRV_OPEN, 0, 0}, kClose{DRV_CLOSE, 0, 0},
    kDisable{DRV_DISABLE, 0, 0}, kFree{DRV_FREE, 0, 0};
// Expected once after DRV_OPEN when a real-time run begins. Opening the driver only to configure
// it does not send it.
const Msg kReset{DRV_USER, 0x0F00, 0};

// Polls every 10 ms and gives up after 500 tries, about five seconds, so that a hung thread fails
// the test instead of blocking it. The condition runs on the test's thread while the engine's
// thread goes on sweeping, so it may only use what can be read during a run.
bool waitFor(const std::function<bool()>& condition) {
    for (int i = 0; i < 500; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

TEST(RealTime, ThreadRunsSweepsUntilStoppedAndTakesParameters) {
    DiagramBuilder d;
    const int poti = d.add(B::Potentiometer, {0.5, 0, 1});
    const int branch = d.add(B::Verzweigung);
    const int plot = d.add(B::Plotter);
    const int volt = d.add(B::Voltmeter);
    d.wire(poti, 0, branch, 0);
    d.wire(branch, 0, plot, 0);
    d.wire(branch, 1, volt, 0);
    Engine engine;
    d.build(engine);
    // The second argument prepares a real-time run; the thread itself begins with run(1).
    engine.start(0.01, true);
    ASSERT_TRUE(engine.isStarted());
    ASSERT_EQ(engine.run(1), 1) << engine.refusal();
    EXPECT_TRUE(engine.isRunning());
    EXPECT_EQ(engine.run(1), 1) << "a second start keeps the one thread";
    ASSERT_TRUE(waitFor([&] { return engine.time() > 0.05; }));
    engine.stepBlock(0);  // the thread owns the sweeps
    ASSERT_TRUE(engine.setParam(poti, 0, 0.75));
    ASSERT_TRUE(waitFor([&] { return engine.readValue(volt, 0) == 0.75; }));
    EXPECT_EQ(engine.run(0), 0);
    EXPECT_FALSE(engine.isRunning());
    const double stoppedAt = engine.time();
    std::this_thread::sleep_for(50ms);
    // The thread must have ended by the time run(0) returns: five periods later the clock still
    // shows the same time.
    EXPECT_EQ(engine.time(), stoppedAt);
    // Every sweep left one sample; the potentiometer's change shows in them.
    int count = 0;
    float f = 0, last = 0;
    while (engine.readSample(plot, f)) {
        ++count;
        last = f;
    }
    // The first sweep is at time 0, so a stop at 0.05 means six samples. Rounding absorbs the
    // floating-point error of the quotient.
    EXPECT_EQ(count, static_cast<int>(std::llround(stoppedAt / 0.01)) + 1);
    EXPECT_EQ(last, 0.75f);
    const RealTimeStats stats = engine.realTimeStats();
    EXPECT_EQ(stats.sweeps, count);
}

TEST(RealTime, FaultStopsTheThreadsComputation) {
    DiagramBuilder d;
    const int one = d.add(B::Konstante, {1});
    const int step = d.add(B::Sprung, {0.05, 1, 0});
    const int div = d.add(B::Division);
    d.wire(one, 0, div, 0);
    d.wire(step, 0, div, 1);
    Engine engine;
    d.build(engine);
    engine.start(0.01, true);
    ASSERT_EQ(engine.run(1), 1);
    ASSERT_TRUE(waitFor([&] { return engine.fault(nullptr); }));
    std::string text;
    engine.fault(&text);
    EXPECT_NE(text.find("Division durch 0"), std::string::npos);
    // The divisor becomes 0 in the sweep for 0.05. The clock stays at 0.04, the time of the last
    // sweep before it.
    EXPECT_NEAR(engine.time(), 0.04, 1e-9);
    EXPECT_EQ(engine.run(0), 0);
    EXPECT_EQ(engine.run(1), 0) << "a faulted run does not start again";
}

// Whether this process may run a thread first-in-first-out and lock its memory.
bool fifoPermitted() {
    bool permitted = false;
    // Tried on a thread of its own, so the changed scheduling ends with it and the test's thread
    // keeps its policy. The join comes before the result is read.
    std::thread probe([&] {
        sched_param param{};
        param.sched_priority = sched_get_priority_min(SCHED_FIFO);
        permitted = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
    });
    probe.join();
    return permitted;
}

bool lockPermitted() {
#if defined(__SANITIZE_ADDRESS__)
    return false;  // the engine does not lock the sanitizer's shadow memory
#endif
    // Permission is found by really locking. munlockall drops every lock of the process, including
    // one an engine holds, so this must not be called during a real-time run.
    const bool locked = ::mlockall(MCL_CURRENT) == 0;
    if (locked) ::munlockall();
    return locked;
}

// The kB of locked memory the kernel counts for this process.
long lockedKilobytes() {
    std::ifstream status("/proc/self/status");
    // The line has the form "VmLck:", blanks, a number and "kB". substr(6) cuts the label, and
    // stol skips the blanks and stops at the unit. Without such a line the result is -1, which
    // fails both checks of the test below.
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmLck:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

TEST(RealTime, RunsFirstInFirstOutWithLockedMemoryWherePermittedAndCountsItsLateness) {
    const bool mayLock = lockPermitted();  // probed before: the probe unlocks
    DiagramBuilder d;
    d.add(B::Zeit);
    Engine engine;
    d.build(engine);
    engine.start(0.002, true);
    ASSERT_EQ(engine.run(1), 1) << "runs either way";
    ASSERT_TRUE(waitFor([&] { return engine.time() > 0.1; }));
    if (mayLock) {
        EXPECT_GT(lockedKilobytes(), 0);
    }
    EXPECT_EQ(engine.run(0), 0);
    EXPECT_EQ(lockedKilobytes(), 0) << "unlocked when the run stops";
    const RealTimeStats stats = engine.realTimeStats();
    // Compared with what the process is permitted, not with true, so the test also holds for a
    // user without real-time rights.
    EXPECT_EQ(stats.fifo, fifoPermitted());
    EXPECT_EQ(stats.locked, mayLock);
    // Each sweep falls into exactly one lateness bin, so the bins add up to the number of sweeps.
    // A sweep too late for the regular bins must therefore still be counted.
    int64_t binned = 0;
    for (uint32_t n : stats.latenessUs) binned += n;
    EXPECT_EQ(binned, stats.sweeps);
    // The clock passed 0.1 at a step of 0.002, which takes more than 50 sweeps.
    EXPECT_GE(stats.sweeps, 50);
    EXPECT_LE(stats.latenessQuantile(0.5), stats.latenessQuantile(0.99));
    EXPECT_LE(stats.latenessQuantile(0.99), stats.latenessQuantile(1.0));
    // A quantile comes from bins while the maximum is measured directly; the quantile may not
    // exceed it beyond rounding.
    EXPECT_LE(stats.latenessQuantile(1.0), stats.maxLateness + 1e-6);
    EXPECT_GE(stats.maxSweepEvaluations, 1);
    // The bound must cover the busiest sweep that was measured.
    EXPECT_LE(stats.maxSweepEvaluations, engine.evaluationBound());
}

TEST(RealTime, ReleaseStopsARunningThread) {
    DiagramBuilder d;
    d.add(B::Zeit);
    Engine engine;
    d.build(engine);
    engine.start(0.01, true);
    ASSERT_EQ(engine.run(1), 1);
    // Called without run(0) before it: release must end the thread itself, and it also sets the
    // clock back to 0.
    engine.release();
    EXPECT_FALSE(engine.isRunning());
    EXPECT_EQ(engine.time(), 0.0);
}

// A diagram with every I/O block: AI 3 -> Verzweigung -> AO 5 and DO 7; DI 2, counter 4.
struct IoDiagram {
    DiagramBuilder d;
    // Only the input blocks are kept, as the tests read their values by index.
    int ai, di, counter;
    IoDiagram() {
        // The order of the add calls matters: the three inputs stand in the list as analog,
        // digital, counter, and the driver log is expected to show their requests in that order.
        ai = d.add(B::Analogeingang, {3, 2, 1});
        const int branch = d.add(B::Verzweigung);
        const int ao = d.add(B::Analogausgang, {5, 10});
        const int dout = d.add(B::Digitalausgang, {7, 0.5});
        di = d.add(B::Digitaleingang, {2});
        const int end = d.add(B::Abschluss);
        counter = d.add(B::Zaehlereingang, {4});
        const int plot = d.add(B::Plotter);
        d.wire(ai, 0, branch, 0);
        d.wire(branch, 0, ao, 0);
        d.wire(branch, 1, dout, 0);
        d.wire(di, 0, end, 0);
        d.wire(counter, 0, plot, 0);
    }
};

TEST(Driver, RealTimeRunOpensServesAndClosesTheDriverInExactOrder) {
    TestDriver driver;
    ASSERT_TRUE(driver.loaded());
    // Set before the run because the first sweep already asks for the inputs.
    driver.input(TAVO_REQ_ANALOG_IN, 3, 7);
    driver.input(TAVO_REQ_DIGITAL_IN, 2, 5);
    driver.input(TAVO_REQ_COUNTER_IN, 4, 42);
    IoDiagram io;
    Engine engine;
    engine.setDriver(TAVO_TEST_DRIVER);
    io.d.build(engine);
    engine.start(0.01, true);
    ASSERT_EQ(engine.run(1), 1) << engine.refusal();
    ASSERT_TRUE(waitFor([&] { return engine.time() >= 0.05; }));
    EXPECT_EQ(engine.readValue(io.ai, 0), 2 * 7 + 1);
    // The driver answers 5, and the block gives 1: a digital input passes on whether the answer is
    // nonzero, not its value.
    EXPECT_EQ(engine.readValue(io.di, 0), 1);
    EXPECT_EQ(engine.readValue(io.counter, 0), 42);
    EXPECT_EQ(engine.run(0), 0);
    // Read after the stop, when the count is final. The expected log is built from it because the
    // number of sweeps depends on timing.
    const int64_t sweeps = engine.realTimeStats().sweeps;

    const std::vector<Msg> log = messages(driver.log());
    std::vector<Msg> expected = {kLoad, kEnable, kOpen, kReset};
    for (int64_t k = 0; k < sweeps; ++k) {
        // Inputs in evaluation order, outputs after the sweep.
        expected.push_back({DRV_USER, 0x0103, 0});
        // The high byte of lParam1 is the request and the low byte the channel: 0x0302 is request
        // 3 on channel 2.
        expected.push_back({DRV_USER, 0x0302, 0});
        expected.push_back({DRV_USER, 0x0504, 0});
        // The analog input gives 2 * 7 + 1 = 15, and the output's factor 10 makes it 150. The
        // digital output below sends 1, as 15 lies above its threshold of 0.5.
        expected.push_back({DRV_USER, 0x0205, 150});
        expected.push_back({DRV_USER, 0x0407, 1});
    }
    expected.insert(expected.end(), {kClose, kDisable, kFree});
    EXPECT_EQ(log, expected);
}

TEST(Driver, SteppedRunTouchesNoDriver) {
    TestDriver driver;
    ASSERT_TRUE(driver.loaded());
    driver.input(TAVO_REQ_ANALOG_IN, 3, 7);
    IoDiagram io;
    Engine engine;
    engine.setDriver(TAVO_TEST_DRIVER);
    // Starts a stepped run, unlike build() followed by start(0.01, true) in the real-time tests.
    io.d.start(engine, 0.01);
    for (int k = 0; k < 10; ++k) engine.computeSweep();
    // The driver would answer 7 and give 15. The value 1 shows that it was not asked and the input
    // counted as 0.
    EXPECT_EQ(engine.readValue(io.ai, 0), 1) << "Faktor * 0 + Offset";
    EXPECT_EQ(engine.run(1), 0);
    // Released before the log is checked, so that a close message sent on release would show as
    // well.
    engine.release();
    EXPECT_TRUE(driver.log().empty());
}

// A refusal undoes just the steps that had succeeded, in reverse order. When DRV_ENABLE is refused
// only DRV_FREE follows, and a refused DRV_LOAD is followed by nothing. Paths that give no usable
// driver send no message at all.
TEST(Driver, DriverThatCannotBeUsedRefusesTheRealTimeRun) {
    const struct {
        const char* name;
        const char* path;
        uint16_t refused;  // message the test driver answers with 0
        std::vector<Msg> log;
        const char* reason;  // in the refusal
    } cases[] = {
        {"Missing", "/nonexistent/DUMMY.DRV", 0, {}, "wurde nicht gefunden"},
        {"Folder", TAVO_ENGINE_DATA_DIR, 0, {}, "ist ein Ordner, keine Datei"},
        {"NotALibrary", TAVO_TEST_DATA_FILE, 0, {}, "ist keine ladbare Bibliothek"},
        {"WithoutDriverProc", TAVO_TEST_DRIVER_WITHOUT_PROC, 0, {}, "hat keine Funktion DriverProc"},
        {"RefusesLoad", TAVO_TEST_DRIVER, DRV_LOAD, {kLoad}, "lehnt DRV_LOAD ab"},
        {"RefusesEnable", TAVO_TEST_DRIVER, DRV_ENABLE, {kLoad, kEnable, kFree}, "lehnt DRV_ENABLE ab"},
        {"RefusesOpen", TAVO_TEST_DRIVER, DRV_OPEN, {kLoad, kEnable, kOpen, kDisable, kFree}, "lehnt DRV_OPEN ab"},
    };
    for (const auto& c : cases) {
        TestDriver driver;
        ASSERT_TRUE(driver.loaded());
        // A row with 0 here fails before any message is sent, so the driver's answers stay as they
        // are.
        if (c.refused != 0) driver.answer(c.refused, 0);
        DiagramBuilder d;
        d.add(B::Zeit);
        Engine engine;
        engine.setDriver(c.path);
        d.build(engine);
        engine.start(0.01, true);
        EXPECT_EQ(engine.run(1), 0) << c.name;
        EXPECT_FALSE(engine.isRunning()) << c.name;
        const std::string refusal = engine.refusal();
        EXPECT_NE(refusal.find(c.reason), std::string::npos) << c.name << ": " << refusal;
        // The message has to name the path as well as the reason, so the user can tell which
        // driver was meant.
        EXPECT_NE(refusal.find(c.path), std::string::npos) << c.name << ": " << refusal;
        EXPECT_EQ(messages(driver.log()), c.log) << c.name;
    }
}

TEST(Driver, BareNameIsFoundBesideTheEngine) {
    TestDriver driver;
    ASSERT_TRUE(driver.loaded());
    const std::string path = TAVO_TEST_DRIVER;
    DiagramBuilder d;
    d.add(B::Zeit);
    Engine engine;
    // Cuts everything up to the last slash. A path without one stays whole, since npos + 1 wraps
    // to 0.
    engine.setDriver(path.substr(path.rfind('/') + 1).c_str());
    d.build(engine);
    engine.start(0.01, true);
    ASSERT_EQ(engine.run(1), 1) << engine.refusal();
    EXPECT_EQ(engine.run(0), 0);
    // The diagram has no I/O block, so the sweeps send nothing and the log is the same however
    // long the run lasts.
    EXPECT_EQ(messages(driver.log()), (std::vector<Msg>{kLoad, kEnable, kOpen, kReset, kClose, kDisable, kFree}));
}

// The answer to DRV_QUERYCONFIGURE decides: 1 leads to DRV_CONFIGURE, 0 skips it. Either way the
// driver is closed, disabled and freed again, as no run was holding it open.
TEST(Driver, ConfigureOpensAsksConfiguresAndClosesWhatItOpened) {
    const struct {
        const char* name;
        int32_t query;
        std::vector<Msg> log;
    } cases[] = {
        {"Configurable",
         1,
         {kLoad, kEnable, kOpen, {DRV_QUERYCONFIGURE, 0, 0}, {DRV_CONFIGURE, 0, 0}, kClose, kDisable, kFree}},
        {"NotConfigurable", 0, {kLoad, kEnable, kOpen, {DRV_QUERYCONFIGURE, 0, 0}, kClose, kDisable, kFree}},
    };
    for (const auto& c : cases) {
        TestDriver driver;
        ASSERT_TRUE(driver.loaded());
        driver.answer(DRV_QUERYCONFIGURE, c.query);
        Engine engine;
        engine.setDriver(TAVO_TEST_DRIVER);
        engine.configureDriver();
        EXPECT_EQ(messages(driver.log()), c.log) << c.name;
    }
}

TEST(Driver, ConfigureDuringARunUsesTheOpenDriver) {
    TestDriver driver;
    ASSERT_TRUE(driver.loaded());
    DiagramBuilder d;
    d.add(B::Zeit);
    Engine engine;
    engine.setDriver(TAVO_TEST_DRIVER);
    d.build(engine);
    engine.start(0.01, true);
    ASSERT_EQ(engine.run(1), 1);
    // Sends just the two configuration messages to the driver that the run has open; a second
    // DRV_LOAD or an early DRV_CLOSE would show in the log. Their place is fixed although the
    // thread is sweeping, because the Zeit block sends no messages.
    engine.configureDriver();
    EXPECT_EQ(engine.run(0), 0);
    EXPECT_EQ(messages(driver.log()), (std::vector<Msg>{kLoad,
                                                        kEnable,
                                                        kOpen,
                                                        kReset,
                                                        {DRV_QUERYCONFIGURE, 0, 0},
                                                        {DRV_CONFIGURE, 0, 0},
                                                        kClose,
                                                        kDisable,
                                                        kFree}));
}

// configureDriver returns no result here, so a failure is seen only in refusal(). The first call
// has no driver set, the second a path that does not exist.
TEST(Driver, ConfigureWithoutAUsableDriverDoesNothing) {
    Engine engine;
    engine.configureDriver();
    EXPECT_FALSE(std::string(engine.refusal()).empty());
    engine.setDriver("/nonexistent/DUMMY.DRV");
    engine.configureDriver();
    EXPECT_FALSE(std::string(engine.refusal()).empty());
}

TEST(RealTime, WithoutADriverPathRunsWithoutDriver) {
    DiagramBuilder d;
    const int ai = d.add(B::Analogeingang, {0, 1, 2});
    Engine engine;
    d.build(engine);
    engine.start(0.01, true);
    ASSERT_EQ(engine.run(1), 1);
    ASSERT_TRUE(waitFor([&] { return engine.time() > 0.02; }));
    // With no driver the input counts as 0, so factor 1 and offset 2 give 1 * 0 + 2 = 2.
    EXPECT_EQ(engine.readValue(ai, 0), 2);
    EXPECT_EQ(engine.run(0), 0);
}

}  // namespace
}  // namespace tavo::test
