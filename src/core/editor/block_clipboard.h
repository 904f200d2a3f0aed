// The clipboard form of blocks and wires: their sections as the simulation
// file writes them ("[OBJECT]": number, type, position, name, counts, ports,
// parameters; "[CONNECTION]": number, ends, segments), CR LF ended, UTF-8.
// A group is whole simulation file text, so a text editor shows it and the
// program opens it. The view puts the text on the system clipboard under
// its private MIME type and as plain text.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/block_model.h"

namespace tavo {

std::string BlockToClipboardText(const MObject& block);

// The block written by BlockToClipboardText (line ends CR LF or LF; blanks
// around numbers allowed). Nothing when the text is not such a block: no
// "[OBJECT]" line, a number that is not one or does not fit 16 bits, counts
// no block can have, a parameter value beyond the float range, or missing
// lines.
std::optional<MObject> BlockFromClipboardText(std::string_view text);

// Blocks and the wires between them, as copied.
struct ClipboardGroup {
    std::vector<MObject> Blocks;
    std::vector<MLogCon> Wires;
};

// "[VERSION]", "[SETTINGS]", then every wire and every block in the order
// given, then the insides of the Teilsystem blocks among them: what the
// simulation file holds for a diagram of just these.
std::string GroupToClipboardText(const std::vector<const MObject*>& blocks, const std::vector<const MLogCon*>& wires);

// Every "[OBJECT]" and "[CONNECTION]" section of `text`, other lines
// skipped (a whole simulation file reads too; a single block's text is a
// group of one), and the insides' sections into the Teilsystem blocks read.
// Nothing when there is no block, or when a section is cut short or holds
// what BlockFromClipboardText refuses, a negative segment count or more
// segments than a wire can have, or when an inside's section leads to no
// Teilsystem of the group, repeats an inside or stands before any.
std::optional<ClipboardGroup> GroupFromClipboardText(std::string_view text);

}  // namespace tavo
