// Folding blocks into a Teilsystem block and putting a Teilsystem's inside
// back on its sheet, on a plain set of block numbers.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace tavo {

class Diagram;
class Library;
class MObject;

// Replaces the blocks `numbers` of `sheet` by one Teilsystem block named
// `name`, placed at the top-left corner of the blocks. Wires between them
// move inside; every wire that crosses the border becomes a wire to an
// input (output) of the new block and, inside, from an "Eingang n" (to an
// "Ausgang n"), numbered top to bottom by the inside end of the wire. The
// blocks keep their numbers inside. `sheetDepth` is how deep `sheet` itself
// lies (0 for the top level). Returns the new block, or nullptr and
// `message` (German) when refused; the sheet is then unchanged.
MObject* GroupBlocks(Diagram& sheet, const std::set<std::int16_t>& numbers, const std::string& name, int sheetDepth,
                     std::string& message);

// Puts the inside of Teilsystem block `number` back on `sheet` where the
// block lay: its blocks (with their numbers where free, else new ones), its
// wires, and each wire through a port joined into one. Returns false with
// `message` when refused; the sheet is then unchanged.
bool UngroupBlock(Diagram& sheet, std::int16_t number, std::string& message);

// After the inside of Teilsystem block `number` of `sheet` changed: its port
// blocks are numbered 1..n again (in the order of their numbers), the block
// gets their ports, and each wire of the sheet follows its port to the new
// number; a wire whose port went away is removed. Returns how the removed
// wires were attached ("Eingang 3 von Regler"), in the order of the sheet.
std::vector<std::string> RefreshSubsystemPorts(Diagram& sheet, std::int16_t number);

// Whether putting `candidate` (a Teilsystem block) onto a sheet that lies in
// the subsystems named `enclosing` (from the top level down, the top level's
// file name first) would make a subsystem hold itself: the candidate, or a
// subsystem inside it, has the name of one that encloses it. The message
// names it.
bool WouldContainItself(const MObject& candidate, const std::vector<std::string>& enclosing, std::string& message);

// Whether the Teilsystem blocks among `blocks`, pasted onto a sheet at
// `sheetDepth` within the subsystems `enclosing`, may go there: insides
// consistent with `library`, nesting no deeper than allowed, none holding
// itself. False with `message` (German) naming the first that may not.
bool PastedSubsystemsFit(const std::vector<MObject>& blocks, const Library& library, int sheetDepth,
                         const std::vector<std::string>& enclosing, std::string& message);

}  // namespace tavo
