// The C interface of libkalkul: one engine per process behind the thirteen
// classic calls and the two additions.
#include "engine/kalkul.h"

#include <cstring>
#include <string>

#include "engine/engine.h"

namespace {

// The one engine of the process. At namespace scope rather than inside a
// function so the calls made for every block of every sweep need no guard.
tavo::Engine theOneEngine;

tavo::Engine& theEngine() { return theOneEngine; }

}  // namespace

extern "C" {

int16_t EngInit(int16_t blockCount) { return theEngine().init(blockCount) ? 1 : 0; }

int16_t EngDefineBlock(int16_t index, int16_t typeCode, int16_t inCount, int16_t outCount, int16_t parCount,
                       int16_t engineInfo) {
    return theEngine().defineBlock(index, typeCode, inCount, outCount, parCount, engineInfo) ? 1 : 0;
}

int16_t EngSetParam(int16_t index, int16_t param, double value) {
    return theEngine().setParam(index, param, value) ? 1 : 0;
}

int16_t EngConnect(int16_t srcIndex, int16_t srcOutput, int16_t dstIndex, int16_t dstInput) {
    return theEngine().connect(srcIndex, srcOutput, dstIndex, dstInput) ? 1 : 0;
}

void EngStepBlock(int16_t index) { theEngine().stepBlock(index); }

float EngReadValue(int16_t index, int16_t port) { return static_cast<float>(theEngine().readValue(index, port)); }

void EngRelease(void) { theEngine().release(); }

void EngStart(double step, int16_t realTime) { theEngine().start(step, realTime != 0); }

int16_t EngRun(int16_t run) { return static_cast<int16_t>(theEngine().run(run)); }

int16_t EngReadSample(int16_t index, float* value) {
    if (value == nullptr) return 0;
    return theEngine().readSample(index, *value) ? 1 : 0;
}

float EngTime(void) { return static_cast<float>(theEngine().time()); }

void EngSetDriver(const char* path) { theEngine().setDriver(path); }

void EngConfigureDriver(void) { theEngine().configureDriver(); }

int16_t EngFault(char* text, int16_t size) {
    std::string message;
    const bool faulted = theEngine().fault(&message);
    if (text != nullptr && size > 0) {
        std::size_t n = std::min(message.size(), static_cast<std::size_t>(size) - 1);
        // Never cut a UTF-8 sequence in two.
        while (n > 0 && n < message.size() && (static_cast<unsigned char>(message[n]) & 0xC0u) == 0x80u) --n;
        std::memcpy(text, message.data(), n);
        text[n] = '\0';
    }
    return faulted ? 1 : 0;
}

const char* EngRefusal(void) { return theEngine().refusal(); }

int16_t EngLateness(double* largest, double* mean) {
    const tavo::RealTimeStats stats = theEngine().realTimeStats();
    if (stats.sweeps <= 0) return 0;
    if (largest != nullptr) *largest = stats.maxLateness;
    if (mean != nullptr) *mean = stats.sumLateness / static_cast<double>(stats.sweeps);
    return 1;
}

}  // extern "C"
