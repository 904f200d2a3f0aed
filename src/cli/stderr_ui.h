// The Ui of tavo-run: every box becomes one line "Caption: text" on standard
// error, answered with the box's first button, as a person pressing Enter.
#pragma once

#include <cstdio>

#include "core/platform/ui.h"

namespace tavo::cli {

class StderrUi : public Ui {
public:
    explicit StderrUi(std::FILE* out = stderr) : out_(out) {}

    MsgAnswer message(MsgKind kind, std::string_view caption, std::string_view text,
                      MsgButtons buttons = MsgButtons::Ok, int helpContext = 0) override;

private:
    std::FILE* out_;
};

}  // namespace tavo::cli
