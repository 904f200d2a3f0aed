// The Ui of a program that runs with nobody there (screenshot programs,
// benchmarks): every box is answered with its first button, as a person
// pressing Enter, and echoed as "Caption: text" where an echo is asked for.
// Tests that look at the boxes use RecordingUi instead.
#pragma once

#include <cstdio>
#include <string_view>

#include "core/platform/ui.h"

namespace tavo::test {

class UnattendedUi : public Ui {
public:
    explicit UnattendedUi(std::FILE* echo = nullptr) : echo_(echo) {}

    MsgAnswer message(MsgKind, std::string_view caption, std::string_view text, MsgButtons buttons = MsgButtons::Ok,
                      int = 0) override {
        if (echo_ != nullptr) {
            std::fprintf(echo_, "%.*s: %.*s\n", static_cast<int>(caption.size()), caption.data(),
                         static_cast<int>(text.size()), text.data());
        }
        return FirstButton(buttons);
    }

private:
    std::FILE* echo_;
};

}  // namespace tavo::test
