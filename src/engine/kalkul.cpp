// The C interface of libkalkul: one engine per process behind the thirteen
// classic calls and the additions, none of which lets an exception out.
#include "kalkul/kalkul.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/c_boundary.h"
#include "engine/engine.h"

namespace {

// The one engine of the process. At namespace scope rather than inside a
// function so the calls made for every block of every sweep need no guard.
tavo::Engine theOneEngine;

tavo::Engine& theEngine() { return theOneEngine; }

}  // namespace

extern "C" {

using tavo::answerOr;
using tavo::runGuarded;

// Returns 0 both when the engine turns the block count down and when an exception is caught, so
// the caller can't tell the two apart. The other calls that return 1 or 0 work the same way.
int16_t EngInit(int16_t blockCount) {
    return answerOr<int16_t>(0, [&] { return theEngine().init(blockCount) ? 1 : 0; });
}

int16_t EngDefineBlock(int16_t index, int16_t typeCode, int16_t inCount, int16_t outCount, int16_t parCount,
                       int16_t engineInfo) {
    return answerOr<int16_t>(
        0, [&] { return theEngine().defineBlock(index, typeCode, inCount, outCount, parCount, engineInfo) ? 1 : 0; });
}

int16_t EngSetParam(int16_t index, int16_t param, double value) {
    return answerOr<int16_t>(0, [&] { return theEngine().setParam(index, param, value) ? 1 : 0; });
}

int16_t EngConnect(int16_t srcIndex, int16_t srcOutput, int16_t dstIndex, int16_t dstInput) {
    return answerOr<int16_t>(0, [&] { return theEngine().connect(srcIndex, srcOutput, dstIndex, dstInput) ? 1 : 0; });
}

void EngStepBlock(int16_t index) {
    runGuarded([&] { theEngine().stepBlock(index); });
}

// Returns the sweeps that ended without a fault: if the fourth of 10 faults, the answer is 3 and
// the rest are not computed. It is 0 for a count of zero or less.
int32_t EngStepSweeps(int32_t count) {
    return answerOr<int32_t>(0, [&] { return theEngine().stepSweeps(count); });
}

// The fallback 0 is also a valid reading, so 0 alone does not show that the call failed.
float EngReadValue(int16_t index, int16_t port) {
    return answerOr<float>(0.0f, [&] { return static_cast<float>(theEngine().readValue(index, port)); });
}

void EngRelease(void) {
    runGuarded([] { theEngine().release(); });
}

// The step is in seconds; any non-zero realTime, -1 included, counts as true.
void EngStart(double step, int16_t realTime) {
    runGuarded([&] { theEngine().start(step, realTime != 0); });
}

int16_t EngRun(int16_t run) {
    return answerOr<int16_t>(0, [&] { return static_cast<int16_t>(theEngine().run(run)); });
}

int16_t EngReadSample(int16_t index, float* value) {
    if (value == nullptr) return 0;
    return answerOr<int16_t>(0, [&] { return theEngine().readSample(index, *value) ? 1 : 0; });
}

// A float has 24 significant bits: past 16384 s its values lie about 0.002 s apart, so sweeps 1 ms
// apart can read the same time.
float EngTime(void) {
    return answerOr<float>(0.0f, [] { return static_cast<float>(theEngine().time()); });
}

void EngSetDriver(const char* path) {
    runGuarded([&] { theEngine().setDriver(path); });
}

void EngConfigureDriver(void) {
    runGuarded([] { theEngine().configureDriver(); });
}

// The return value does not depend on the buffer: a null text or a size of zero or less only skips
// the copy.
int16_t EngFault(char* text, int16_t size) {
    return answerOr<int16_t>(0, [&]() -> int16_t {
        std::string message;
        const bool faulted = theEngine().fault(&message);
        if (text != nullptr && size > 0) {
            // One byte is kept for the terminator. With size 6 and a two-byte character at bytes 4
            // and 5, n starts at 5 and drops to 4, leaving out the whole character.
            std::size_t n = std::min(message.size(), static_cast<std::size_t>(size) - 1);
            // Never cut a UTF-8 sequence in two.
            while (n > 0 && n < message.size() && (static_cast<unsigned char>(message[n]) & 0xC0u) == 0x80u) --n;
            std::memcpy(text, message.data(), n);
            text[n] = '\0';
        }
        return faulted ? 1 : 0;
    });
}

const char* EngRefusal(void) {
    return answerOr<const char*>("", [] { return theEngine().refusal(); });
}

int32_t EngVersion(void) { return KALKUL_VERSION; }

// Either pointer may be null, and neither target is written when the answer is 0.
int16_t EngLateness(double* largest, double* mean) {
    return answerOr<int16_t>(0, [&]() -> int16_t {
        double worst = 0, average = 0;
        if (!theEngine().lateness(worst, average)) return 0;
        if (largest != nullptr) *largest = worst;
        if (mean != nullptr) *mean = average;
        return 1;
    });
}

}  // extern "C"
