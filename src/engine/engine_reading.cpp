// What the program reads from a run: values, samples, the time, the fault
// and the real-time statistics.
#include "engine/engine.h"

#include "engine/engine_internal.h"

namespace tavo {

using namespace engine_detail;

// Gives the program a view of a run without changing anything but the sample queues. The methods
// take mutex_, which the real-time loop holds for a whole sweep, so a caller there sees the state
// between two sweeps. Values come from v_ through the locations the plan gave each block.
double Engine::readValue(int index, int port) {
    std::lock_guard<PiMutex> lock(mutex_);
    if (!started_ || !validIndex(index) || blocks_[index].type == nullptr || port < 0) return 0;
    const Block& b = blocks_[index];
    // A block without outputs reports what arrives at its inputs, so port counts inputs here.
    if (b.type->outCount == 0) return port < b.type->inCount ? v_[b.inLoc[port]] : 0.0;
    if (port >= b.type->outCount) return 0;
    // With alias set, every port reads the one location outLoc.
    return v_[b.outLoc + (b.alias ? 0 : port)];
}

bool Engine::readSample(int index, float& value) {
    // Only a real-time thread fills the queues behind the caller's back; a
    // stepped run fills them in the caller's own calls (as EngStepBlock
    // computes without a lock), and a lock per sample is what a run with
    // many plotters would otherwise spend its time on.
    std::unique_lock<PiMutex> lock(mutex_, std::defer_lock);
    if (isRunning()) lock.lock();
    if (!started_ || !validIndex(index) || blocks_[index].type == nullptr) return false;
    const Block& b = blocks_[index];
    if (b.type->pool != BlockPool::queue) return false;
    return queues_[b.extra].pop(value);
}

double Engine::time() {
    std::lock_guard<PiMutex> lock(mutex_);
    return lastTime_;
}

bool Engine::fault(std::string* text) {
    std::lock_guard<PiMutex> lock(mutex_);
    if (text != nullptr) *text = fault_.set ? fault_.text : std::string();
    return fault_.set;
}

bool Engine::lateness(double& largest, double& mean) {
    std::lock_guard<PiMutex> lock(mutex_);
    // Before the first sweep there is no mean; both results stay untouched.
    if (stats_.sweeps <= 0) return false;
    largest = stats_.maxLateness;
    mean = stats_.sumLateness / static_cast<double>(stats_.sweeps);
    return true;
}

RealTimeStats Engine::realTimeStats() {
    std::lock_guard<PiMutex> lock(mutex_);
    return stats_;
}

}  // namespace tavo
