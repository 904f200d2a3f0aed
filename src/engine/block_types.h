// The one description of every block kind the engine computes: code, name,
// ports, parameters and defaults, states, feedthrough, the checks that refuse
// meaningless values, and how it is evaluated and integrated. The rows live
// in the family files (kinds_*.cpp) beside their evaluation; everything else
// in the engine, and the library generator, derives from them.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "kalkul/block_codes.h"

namespace tavo {

namespace engine_detail {
struct PlanBuilder;
struct StartValues;
}  // namespace engine_detail

inline constexpr int kMaxInputs = 3;
inline constexpr int kMaxOutputs = 3;
inline constexpr int kMaxParams = 6;

// Which of the engine's pools a kind takes an entry of.
enum class BlockPool : uint8_t { none, ring, noise, queue };

struct BlockType {
    BlockCode code;
    const char* name;  // UTF-8, as the library names the type
    int group;         // the palette's group: 0 Quellen, 1 Senken, 2 Arithmetik, 3 Standard, 4 I/O
    int inCount;
    int outCount;
    int parCount;
    std::array<const char*, kMaxParams> parNames;
    std::array<double, kMaxParams> defaults;
    int stateCount;     // continuous states the type integrates
    int discreteCount;  // values held between sweeps, and the branch a switching block is on
    // Why one finite value of a parameter is refused; nullptr when it is acceptable.
    const char* (*refuseParameter)(int param, double value) = nullptr;
    // Why the combination of all parameters is refused; nullptr when it is acceptable.
    const char* (*refuseCombination)(const double* p) = nullptr;
    // Whether the output follows the input within a sweep with these
    // parameters; without the function every kind with outputs does.
    bool (*feedthrough)(const double* p, double step) = nullptr;
    // Whether output 0 is the kind's first state (an Integrator, a lag).
    bool (*outputIsState)(const double* p) = nullptr;
    // Adds the block's ops to the plan: the outputs of a kind with outputs in
    // evaluation order, the work after the sweep of one without.
    void (*emit)(engine_detail::PlanBuilder& b) = nullptr;
    // The largest magnitude (1/s) of the eigenvalues of its states, which
    // sets the integration's substeps.
    double (*fastest)(const double* p) = nullptr;
    // Initial states and held values other than 0.
    void (*initialise)(engine_detail::StartValues& s) = nullptr;
    BlockPool pool = BlockPool::none;
    // Its parameters are read where they stand at every sweep, without a new plan.
    bool live = false;
    // Every output is its input: the plan reads the input's place instead,
    // so the kind has no op at all.
    bool passesInput = false;
    // A subsystem kind: described here for the library, but the run
    // replaces it by what it stands for before the engine sees a diagram,
    // so the engine neither finds nor computes it.
    bool flattenedAway = false;
};

// The families' rows, each in palette order.
std::span<const BlockType> sourceKinds();
std::span<const BlockType> sinkKinds();
std::span<const BlockType> mathKinds();
std::span<const BlockType> dynamicKinds();
std::span<const BlockType> switchingKinds();
std::span<const BlockType> ioKinds();
std::span<const BlockType> subsystemKinds();

// Every kind the engine computes, in palette order, and the row of a type
// code (nullptr for a code the engine does not compute).
std::span<const BlockType* const> allBlockTypes();
const BlockType* findBlockType(int code);

// Every described kind, the subsystem kinds included, in palette order, and
// the row of a code among them: what the library offers.
std::span<const BlockType* const> describedBlockTypes();
const BlockType* findDescribedBlockType(int code);

// Why a single parameter value is refused ("" when it is acceptable).
std::string checkParameter(const BlockType& type, int param, double value);

// Why the combination of all parameters is refused ("" when it is acceptable).
std::string checkCombination(const BlockType& type, const double* params);

}  // namespace tavo
