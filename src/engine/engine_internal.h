// What the engine's files share inside: the kinds of the flat op lists and
// how they are classed, and a few helpers.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

namespace tavo::engine_detail {

enum Kind : uint8_t {
    kLinear,  // y = c0*v[in0] + c1*v[in1] + c2*v[in2]
    kConst,
    kPoti,
    kStep,
    kRamp,
    kSine,
    kSquare,
    kTriangle,
    kPulse,
    kTime,
    kNoise,
    kAnalogIn,
    kDigitalIn,
    kCounterIn,
    kProd,
    kDiv,
    kAbs,
    kSign,
    kSqr,
    kSqrt,
    kMin,
    kMax,
    kBranch2,
    kBranch3,
    kDeadTime,
    kLimiter,
    kRelay,
    kDeadZone,
    kSampleHold,
    kSwitch,
    kHeld  // y = a value kept from the previous sweep
};

// Ops whose output changes only at sweeps: between sweeps their slot keeps
// the sweep's value, so the stage evaluations leave them out.
inline bool sweepOnly(uint8_t kind) {
    switch (kind) {
        case kConst:
        case kPoti:
        case kNoise:
        case kAnalogIn:
        case kDigitalIn:
        case kCounterIn:
        case kHeld:
            return true;
        default:
            return false;
    }
}

// Ops that choose between branches by their inputs. Between sweeps each keeps
// the branch it had at the start of a step (its mode) and reports how far its
// input is from leaving it, so the step can be cut where the input crosses.
inline bool switching(uint8_t kind) {
    switch (kind) {
        case kLimiter:
        case kDeadZone:
        case kAbs:
        case kSign:
        case kMin:
        case kMax:
        case kSwitch:
        case kRelay:
            return true;
        default:
            return false;
    }
}

// Ops whose output jumps or kinks at instants fixed by their parameters; the
// integration splits an interval at each such instant inside it.
inline bool hasEdges(uint8_t kind) {
    switch (kind) {
        case kStep:
        case kRamp:
        case kPulse:
        case kSquare:
        case kTriangle:
        case kSampleHold:
            return true;
        default:
            return false;
    }
}

// Ops whose output depends on the time alone.
inline bool timeSource(uint8_t kind) {
    switch (kind) {
        case kStep:
        case kRamp:
        case kSine:
        case kSquare:
        case kTriangle:
        case kPulse:
        case kTime:
            return true;
        default:
            return false;
    }
}

// Time sources without jumps: at a sweep they show what the stage just before
// computed for the same time.
inline bool smoothSource(uint8_t kind) { return kind == kRamp || kind == kSine || kind == kTriangle || kind == kTime; }

inline int outputsOf(uint8_t kind) { return kind == kBranch2 ? 2 : (kind == kBranch3 ? 3 : 1); }

enum PostKind : uint8_t { pQueue, pStore, pRing, pAnalogOut, pDigitalOut };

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

// A number as the engine's texts show it.
std::string number(double d);

}  // namespace tavo::engine_detail
