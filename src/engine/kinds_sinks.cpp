// The sinks: instruments that show or record a signal, and the block that
// ends one. They have no outputs; their work comes after the sweep.
#include "engine/block_types.h"
#include "engine/engine_internal.h"
#include "engine/ops.h"

namespace tavo {

using namespace engine_detail;

namespace {

using C = BlockCode;

// Queues u once per sweep for the program to read.
void emitQueue(PlanBuilder& b) { b.after(PostKind::queue, b.u, b.extra); }

const BlockType kRows[] = {
    {.code = C::Plotter,
     .name = "Plotter",
     .group = 1,
     .inCount = 1,
     .outCount = 0,
     .parCount = 0,
     .parNames = names(),
     .defaults = defs(),
     .stateCount = 0,
     .discreteCount = 0,
     .emit = emitQueue,
     .pool = BlockPool::queue},
    {.code = C::Oszilloskop,
     .name = "Oszilloskop",
     .group = 1,
     .inCount = 1,
     .outCount = 0,
     .parCount = 0,
     .parNames = names(),
     .defaults = defs(),
     .stateCount = 0,
     .discreteCount = 0,
     .emit = emitQueue,
     .pool = BlockPool::queue},
    // Read where it stands (its input) whenever the program asks.
    {.code = C::Voltmeter,
     .name = "Voltmeter",
     .group = 1,
     .inCount = 1,
     .outCount = 0,
     .parCount = 2,
     .parNames = names("Untere Grenze", "Obere Grenze"),
     .defaults = defs(0.0, 10.0),
     .stateCount = 0,
     .discreteCount = 0,
     .live = true},
    {.code = C::Abschluss,
     .name = "Abschluss",
     .group = 1,
     .inCount = 1,
     .outCount = 0,
     .parCount = 0,
     .parNames = names(),
     .defaults = defs(),
     .stateCount = 0,
     .discreteCount = 0},
};

}  // namespace

std::span<const BlockType> sinkKinds() { return kRows; }

}  // namespace tavo
