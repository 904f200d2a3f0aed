// The clipboard form of a block: its lines as the simulation file writes
// them ("[OBJECT]", number, type, position, name, counts, ports,
// parameters), CR LF ended, UTF-8. The view puts the text on the system
// clipboard under its private MIME type and as plain text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/model/block_model.h"

namespace tavo {

std::string BlockToClipboardText(const MObject& block);

// The block written by BlockToClipboardText (line ends CR LF or LF; blanks
// around numbers allowed). Nothing when the text is not such a block: no
// "[OBJECT]" line, a number that is not one or does not fit 16 bits, counts
// no block can have, a parameter value beyond the float range, or missing
// lines.
std::optional<MObject> BlockFromClipboardText(std::string_view text);

}  // namespace tavo
