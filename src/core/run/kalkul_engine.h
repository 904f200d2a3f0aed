// EngineApi over the C interface of libkalkul. Header-only on purpose:
// tavo_core never links the engine; only the programs that include this
// header (TAVO1, tavo-run) do.
#pragma once

#include <dlfcn.h>

#include <array>
#include <string>

#include "core/run/engine_api.h"
#include "core/run/engine_version.h"
#include "kalkul/kalkul.h"

// Weak, so that a library from before EngVersion still lets the program
// start and be told apart (it is 1.0.0) instead of failing in the loader.
#pragma weak EngVersion

namespace tavo {

// The version of the engine library the loader found, and its file.
inline std::int32_t LoadedEngineVersion() { return &::EngVersion != nullptr ? ::EngVersion() : 10000; }

inline std::string LoadedEngineFile() {
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&::EngInit), &info) == 0 || info.dli_fname == nullptr) return "";
    return info.dli_fname;
}

// Checked once at start: false after the message when the library has
// another major version than the kalkul.h the program was built with.
inline bool LoadedEngineFits(Ui& ui) {
    return EngineVersionFits(LoadedEngineVersion(), KALKUL_VERSION, LoadedEngineFile(), ui);
}

class KalkulEngine final : public EngineApi {
public:
    std::int16_t EngInit(std::int16_t blockCount) override { return ::EngInit(blockCount); }
    std::int16_t EngDefineBlock(std::int16_t index, std::int16_t typeCode, std::int16_t inCount, std::int16_t outCount,
                                std::int16_t parCount, std::int16_t engineInfo) override {
        return ::EngDefineBlock(index, typeCode, inCount, outCount, parCount, engineInfo);
    }
    std::int16_t EngSetParam(std::int16_t index, std::int16_t param, double value) override {
        return ::EngSetParam(index, param, value);
    }
    std::int16_t EngConnect(std::int16_t srcIndex, std::int16_t srcOutput, std::int16_t dstIndex,
                            std::int16_t dstInput) override {
        return ::EngConnect(srcIndex, srcOutput, dstIndex, dstInput);
    }
    void EngStepBlock(std::int16_t index) override { ::EngStepBlock(index); }
    // The engine computes whole sweeps in one call.
    void StepSweeps(std::int16_t /*blockCount*/, int sweeps) override { ::EngStepSweeps(sweeps); }
    float EngReadValue(std::int16_t index, std::int16_t port) override { return ::EngReadValue(index, port); }
    void EngRelease() override { ::EngRelease(); }
    void EngStart(double step, std::int16_t realTime) override { ::EngStart(step, realTime); }
    std::int16_t EngRun(std::int16_t run) override { return ::EngRun(run); }
    std::int16_t EngReadSample(std::int16_t index, float& value) override { return ::EngReadSample(index, &value); }
    float EngTime() override { return ::EngTime(); }
    void EngSetDriver(const std::string& path) override { ::EngSetDriver(path.c_str()); }
    void EngConfigureDriver() override { ::EngConfigureDriver(); }
    std::optional<std::string> EngFault() override {
        // The engine's fault text names a block, a time and a few inputs;
        // 1 KiB holds that with room to spare.
        std::array<char, 1024> text{};
        if (::EngFault(text.data(), static_cast<std::int16_t>(text.size())) == 0) return std::nullopt;
        text.back() = '\0';
        return std::string(text.data());
    }
    std::string EngRefusal() override {
        const char* reason = ::EngRefusal();
        return reason ? std::string(reason) : std::string();
    }
    std::optional<std::pair<double, double>> EngLateness() override {
        double largest = 0.0;
        double mean = 0.0;
        if (::EngLateness(&largest, &mean) == 0) return std::nullopt;
        return std::make_pair(largest, mean);
    }
};

}  // namespace tavo
