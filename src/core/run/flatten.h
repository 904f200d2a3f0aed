// The one flat diagram a run computes: every Teilsystem block replaced by its
// inside and every port block by the wire it stands for, so the calculation
// order and the engine never meet a subsystem.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "core/model/block_model.h"

namespace tavo {

struct FlatDiagram {
    Diagram Flat;
    // Flat block number -> how the person knows the block: its path, name
    // and number on its own sheet ("Regelstrecke / PT2 (Nr. 4)").
    std::unordered_map<std::int16_t, std::string> Labels;
};

// Flattens `diagram`. A block of the top level keeps its number; a block of
// an inside keeps its own where no other block has it, else takes the next
// free one. Blocks are listed by number; the wires leaving each block keep
// their order, so the calculation order is that of the same diagram drawn
// flat. Names inside get their path ("Regler / PID"), except instruments
// whose name no other instrument of their kind has. False with `fault` (a
// memo line) when the blocks need more numbers than 16 bits hold.
bool FlattenForRun(const Diagram& diagram, FlatDiagram& result, std::string& fault);

}  // namespace tavo
