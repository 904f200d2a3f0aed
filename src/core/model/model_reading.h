// Reading steps the library and the simulation file share.
#pragma once

#include <vector>

#include "core/model/block_model.h"

namespace tavo {

class TextReader;

// Why counts read from a file cannot be a block's arrays in 16 bits
// (negative, or more than 64 KiB of records), or nullptr when they can.
const char* CountsFault(int inCount, int outCount, int parCount);

// DX, DY and Tag of every port of `ports`.
void ReadPorts(TextReader& in, std::vector<TPortRec>& ports);

// A real token stored as a 32-bit float; a value beyond the float range
// raises "Ungültige numerische Eingabe" instead of becoming infinite.
float ReadFloat(TextReader& in);

}  // namespace tavo
