// The block types the engine computes: type codes, port and parameter counts,
// parameter names and defaults, and the checks that refuse meaningless values.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "kalkul/block_codes.h"

namespace tavo {

inline constexpr int kMaxInputs = 3;
inline constexpr int kMaxOutputs = 3;
inline constexpr int kMaxParams = 6;

struct BlockType {
    BlockCode code;
    const char* name;  // UTF-8, as the library names the type
    int inCount;
    int outCount;
    int parCount;
    std::array<const char*, kMaxParams> parNames;
    std::array<double, kMaxParams> defaults;
    int stateCount;     // continuous states the type integrates
    int discreteCount;  // values held between sweeps, and the branch a switching block is on
};

// The table entry for a type code, or nullptr for a code the engine does not know.
const BlockType* findBlockType(int code);

// Why a single parameter value is refused ("" when it is acceptable).
std::string checkParameter(const BlockType& type, int param, double value);

// Why the combination of all parameters is refused ("" when it is acceptable).
std::string checkCombination(const BlockType& type, const double* params);

}  // namespace tavo
