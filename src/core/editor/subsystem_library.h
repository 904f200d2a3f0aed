// The subsystems a palette offers: the .SIM files of a folder, each placed
// as a Teilsystem block holding a copy of the file's diagram.
#pragma once

#include <string>
#include <vector>

namespace tavo {

class Library;
class MObject;

// The .SIM files of `folder` (any case of the ending), sorted by name; none
// when the folder cannot be read.
std::vector<std::string> SubsystemFiles(const std::string& folder);

// The name a subsystem file gives its block: the file name without ending.
std::string SubsystemName(const std::string& file);

// Makes `block` a Teilsystem block named after `file` whose inside is a copy
// of the file's diagram, placed on a sheet `sheetDepth` deep. False with
// `message` (German) when the file cannot be read, does not fit `library`,
// or nests too deep; the block is then unchanged.
bool LoadSubsystemFile(const std::string& file, const Library& library, int sheetDepth, MObject& block,
                       std::string& message);

}  // namespace tavo
