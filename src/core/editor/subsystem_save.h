// Saving the inside of a Teilsystem block as a diagram file of its own, the
// kind of file the palette's tab "Teilsysteme" places again.
#pragma once

#include <string>

namespace tavo {

class MObject;

// Writes the inside of `block` (its port blocks and every subsystem nested
// in it) to `file` as any diagram is written; a block without an inside
// gives an empty diagram. Raises IoError as the diagram writer does, and
// leaves an existing `file` as it was then.
void SaveSubsystemFile(const MObject& block, const std::string& file);

// Makes `folder` and the folders above it where missing; false when that
// cannot be done.
bool MakeSubsystemFolder(const std::string& folder);

}  // namespace tavo
