// Writes the object library file (.OBD) of a block description: one record
// per type, one value per line, CP1252 with CR LF.
#pragma once

#include <string>
#include <vector>

#include "libgen/block_catalog.h"

namespace tavo::libgen {

// Raises IoError when the file cannot be written; an old file stays then.
void WriteObjectLibrary(const std::vector<BlockDesc>& blocks, const std::string& file);

}  // namespace tavo::libgen
