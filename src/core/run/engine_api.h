// The engine as the run control sees it: one virtual per call of the engine
// library. The program and tavo-run put KalkulEngine (kalkul_engine.h) behind
// it; tests put a scripted fake. Integers are 16-bit as in the library.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace tavo {

class EngineApi {
public:
    virtual ~EngineApi() = default;

    // Reserves `blockCount` engine indices; 1 = ready.
    virtual std::int16_t EngInit(std::int16_t blockCount) = 0;
    // Defines the block at engine index `index`; 1 = accepted.
    virtual std::int16_t EngDefineBlock(std::int16_t index, std::int16_t typeCode, std::int16_t inCount,
                                        std::int16_t outCount, std::int16_t parCount, std::int16_t engineInfo) = 0;
    // Parameter `param` (0-based) of block `index`; 1 = accepted.
    virtual std::int16_t EngSetParam(std::int16_t index, std::int16_t param, double value) = 0;
    // Output `srcOutput` of `srcIndex` to input `dstInput` of `dstIndex`, ports
    // 0-based; 1 = accepted.
    virtual std::int16_t EngConnect(std::int16_t srcIndex, std::int16_t srcOutput, std::int16_t dstIndex,
                                    std::int16_t dstInput) = 0;
    // One step of one block; indices reserved but never defined pass harmlessly.
    virtual void EngStepBlock(std::int16_t index) = 0;
    // `sweeps` sweeps, each stepping every index 0 .. blockCount - 1 in
    // ascending order. One virtual call per cycle instead of one per block;
    // the engine library computes them in one call (EngStepSweeps).
    virtual void StepSweeps(std::int16_t blockCount, int sweeps) {
        for (int sweep = 0; sweep < sweeps; ++sweep) {
            for (int i = 0; i < blockCount; ++i) EngStepBlock(static_cast<std::int16_t>(i));
        }
    }
    // The block's present value at `port` (the run always asks for 0).
    virtual float EngReadValue(std::int16_t index, std::int16_t port) = 0;
    // Drops every block.
    virtual void EngRelease() = 0;
    // Step in seconds; realTime 1 or 0.
    virtual void EngStart(double step, std::int16_t realTime) = 0;
    // 1 to run, 0 to stop; answers the state afterwards.
    virtual std::int16_t EngRun(std::int16_t run) = 0;
    // Non-zero: one waiting sample of block `index` was stored in `value`;
    // 0: none waits and `value` is left alone.
    virtual std::int16_t EngReadSample(std::int16_t index, float& value) = 0;
    // Run time in seconds.
    virtual float EngTime() = 0;
    // The driver file the engine loads (UTF-8 path).
    virtual void EngSetDriver(const std::string& path) = 0;
    // Shows the driver's configuration dialog.
    virtual void EngConfigureDriver() = 0;
    // Set once an arithmetic fault stopped the computation: the engine's text
    // naming the block, the time and the inputs. Nothing while all is well.
    virtual std::optional<std::string> EngFault() = 0;
    // Why the last call answered 0, in German; empty when it gave no reason.
    virtual std::string EngRefusal() = 0;
    // How late the real-time sweeps started against their deadlines since
    // EngStart, in seconds: largest and mean. Nothing before a real-time run
    // has computed a sweep, and nothing from an engine that does not tell.
    virtual std::optional<std::pair<double, double>> EngLateness() { return std::nullopt; }
};

}  // namespace tavo
