// The subsystem kinds: the port blocks of an inside and the Teilsystem block.
// The library offers them from here like every other kind, but the run
// replaces a Teilsystem by its inside and a port block by a straight wire
// before the engine sees the diagram, so the engine never computes them.
#include "engine/block_types.h"
#include "engine/engine_internal.h"

namespace tavo {

using namespace engine_detail;

namespace {

using C = BlockCode;

// The palette's tab of subsystems follows the five of the computed kinds.
constexpr int kSubsystemGroup = 5;

// A port's number is a whole number from 1 on; the inside numbers its ports
// 1 to n without gaps, which the file's check sees as a whole.
const char* refusePortNumber(int, double v) {
    if (v < 1.0 || v > 32767.0 || v != static_cast<double>(static_cast<int>(v)))
        return "muss eine ganze Zahl ab 1 sein";
    return nullptr;
}

// A Teilsystem's ports are those of its inside; the library's row is the
// empty one a user places and then fills.
const BlockType kRows[] = {
    {.code = C::Eingang,
     .name = "Eingang",
     .group = kSubsystemGroup,
     .inCount = 0,
     .outCount = 1,
     .parCount = 1,
     .parNames = names("Nummer"),
     .defaults = defs(1.0),
     .stateCount = 0,
     .discreteCount = 0,
     .refuseParameter = refusePortNumber,
     .flattenedAway = true},
    {.code = C::Ausgang,
     .name = "Ausgang",
     .group = kSubsystemGroup,
     .inCount = 1,
     .outCount = 0,
     .parCount = 1,
     .parNames = names("Nummer"),
     .defaults = defs(1.0),
     .stateCount = 0,
     .discreteCount = 0,
     .refuseParameter = refusePortNumber,
     .flattenedAway = true},
    {.code = C::Teilsystem,
     .name = "Teilsystem",
     .group = kSubsystemGroup,
     .inCount = 0,
     .outCount = 0,
     .parCount = 0,
     .parNames = names(),
     .defaults = defs(),
     .stateCount = 0,
     .discreteCount = 0,
     .flattenedAway = true},
};

}  // namespace

std::span<const BlockType> subsystemKinds() { return kRows; }

}  // namespace tavo
