// The check at program start that the engine library the loader found
// speaks the interface the program was built for.
#pragma once

#include <cstdint>
#include <string>

namespace tavo {

class Ui;

// A version as EngVersion gives it (major * 10000 + minor * 100 + patch) as
// "major.minor.patch".
std::string EngineVersionText(std::int32_t version);

// Whether the library's version has the program's major version; false
// after an error message that names the library file (where known), both
// versions and that the program ends.
bool EngineVersionFits(std::int32_t library, std::int32_t program, const std::string& libraryFile, Ui& ui);

}  // namespace tavo
