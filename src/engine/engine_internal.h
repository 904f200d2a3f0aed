// What the engine's files share inside: its constants and a few helpers.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/block_types.h"

namespace tavo::engine_detail {

// The loops over all states or a whole batch run once per stage; where the
// processor has wider vectors, the loader picks a build of them that uses
// them. The build for the widest vectors also fuses multiplies with adds;
// loops whose results must be those of the op-by-op code (and so the same
// on every processor and wherever a block's values lie) use the exact form,
// which never fuses.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define TAVO_WIDE_LOOP __attribute__((target_clones("avx512f", "avx2", "default")))
#define TAVO_WIDE_EXACT __attribute__((target_clones("avx512f", "avx2", "default"), optimize("fp-contract=off")))
#else
#define TAVO_WIDE_LOOP
#define TAVO_WIDE_EXACT
#endif

inline constexpr double kPi = 3.14159265358979323846;
// Substeps keep h*|lambda| of the fastest block at or below this.
inline constexpr double kStiffnessLimit = 0.5;
// Positions (in sweeps) closer than this to a whole sweep count as that sweep.
inline constexpr double kSnap = 1e-9;
// Parameters arrive as 32-bit floats: an instant within this relative
// distance of a sweep was typed on that sweep (one unit in the last place).
inline constexpr double kParameterRounding = 1.0 / 8388608.0;

// Whether an evaluation at t sees what happens at the instant e: from the
// right (side > 0) the instant itself counts, from the left it does not.
inline bool reached(double t, int side, double e) { return t > e || (t == e && side > 0); }

// 1 for a value that no 32-bit float holds: beyond the largest float, an
// infinity or a NaN. The program records and shows every signal as a float,
// so such a value is an overflow even where a double still holds it. The
// magnitude's bits order like the magnitudes (NaNs above the infinities);
// plain integer arithmetic, so loops over many values vectorise.
inline constexpr uint64_t kLargestFloatBits = 0x47EFFFFFE0000000ULL;  // 3.40282347e38 as a double
inline uint64_t outOfRange(double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    return (bits & 0x7FFFFFFFFFFFFFFFULL) > kLargestFloatBits ? 1 : 0;
}

inline bool inRange(double d) { return outOfRange(d) == 0; }

// An instant that lies on a sweep within the rounding of the parameter it
// comes from is that sweep's time, bit for bit, so the sweep sees it from the
// right and the interval before it from the left, whatever the step.
inline double onGrid(double instant, double step) {
    const double k = std::nearbyint(instant / step);
    const double sweep = k * step;
    return std::fabs(instant - sweep) <= std::fabs(instant) * kParameterRounding ? sweep : instant;
}

// The parameter names and defaults of a row.
constexpr std::array<const char*, kMaxParams> names(const char* a = nullptr, const char* b = nullptr,
                                                    const char* c = nullptr, const char* d = nullptr,
                                                    const char* e = nullptr, const char* f = nullptr) {
    return {a, b, c, d, e, f};
}

constexpr std::array<double, kMaxParams> defs(double a = 0, double b = 0, double c = 0, double d = 0, double e = 0,
                                              double f = 0) {
    return {a, b, c, d, e, f};
}

// A number as the engine's texts show it.
std::string number(double d);

}  // namespace tavo::engine_detail
