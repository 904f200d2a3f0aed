/*
 * Joins caption and text into one buffer for a single flushed write, then answers from the button
 * set alone, ignoring kind and help context.
 */
#include "cli/stderr_ui.h"

#include <string>

namespace tavo::cli {

MsgAnswer StderrUi::message(MsgKind, std::string_view caption, std::string_view text, MsgButtons buttons, int) {
    std::string line(caption);
    line += ": ";
    line += text;
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), out_);
    std::fflush(out_);
    return FirstButton(buttons);
}

}  // namespace tavo::cli
