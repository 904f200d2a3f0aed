// A recording I/O driver for the engine tests: it logs every message it gets
// and answers from a small script that the test sets through exported
// functions (found with dlsym on the same library file).
#include <cstdint>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "driver/drv_protocol.h"
#include "test_driver_api.h"

namespace {

// Answers driver messages from tables and keeps a log that a test can read back. DriverProc
// appends the message to the log, then looks up the answer: for DRV_USER by lParam1 in inputs,
// otherwise by message in answers, with defaultAnswer as fallback. The exported helpers work on
// the same State under its mutex. A reset clears the script along with the log, so it has to come
// before the answers are set.
struct State {
    std::mutex mutex;
    std::vector<TestDriverMessage> log;
    std::map<uint16_t, int32_t> answers;
    std::map<int32_t, int32_t> inputs;  // lParam1 of a query -> answer
};

State& state() {
    static State s;
    return s;
}

#ifndef TEST_DRIVER_WITHOUT_PROC
// Without a script, loading, opening and closing succeed.
int32_t defaultAnswer(uint16_t message) {
    switch (message) {
        case DRV_LOAD:
        case DRV_ENABLE:
        case DRV_OPEN:
        case DRV_CLOSE:
        case DRV_DISABLE:
        case DRV_FREE:
        case DRV_CONFIGURE:
        case DRV_QUERYCONFIGURE:
            return 1;
        default:
            return 0;
    }
}
#endif

}  // namespace

extern "C" {

#ifndef TEST_DRIVER_WITHOUT_PROC
TEST_DRIVER_EXPORT int32_t DriverProc(uint32_t driverId, uint16_t driverHandle, uint16_t message, int32_t lParam1,
                                      int32_t lParam2) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Logged before the lookup, so messages without a scripted answer appear too.
    s.log.push_back(TestDriverMessage{driverId, driverHandle, message, lParam1, lParam2});
    if (message == DRV_USER) {
        const auto it = s.inputs.find(lParam1);
        return it != s.inputs.end() ? it->second : 0;
    }
    // A scripted 0 counts as an answer and overrides a default of 1, which lets a test make
    // DRV_OPEN fail.
    const auto it = s.answers.find(message);
    return it != s.answers.end() ? it->second : defaultAnswer(message);
}
#endif

TEST_DRIVER_EXPORT void testDriverReset(void) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.log.clear();
    s.answers.clear();
    s.inputs.clear();
}

TEST_DRIVER_EXPORT int testDriverLogSize(void) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return static_cast<int>(s.log.size());
}

TEST_DRIVER_EXPORT int testDriverLogEntry(int i, TestDriverMessage* out) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // The negative test must precede the cast to an unsigned type. On failure *out stays
    // untouched.
    if (i < 0 || static_cast<std::size_t>(i) >= s.log.size() || out == nullptr) return 0;
    *out = s.log[static_cast<std::size_t>(i)];
    return 1;
}

TEST_DRIVER_EXPORT void testDriverSetAnswer(uint16_t message, int32_t answer) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.answers[message] = answer;
}

TEST_DRIVER_EXPORT void testDriverSetInput(int32_t lParam1, int32_t answer) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.inputs[lParam1] = answer;
}

}  // extern "C"
