// A Ui for tests: records every box and answers from a script (or with the
// first button of the box when the script is empty).
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "core/platform/ui.h"

namespace tavo::test {

struct RecordedMessage {
    MsgKind kind;
    std::string caption;
    std::string text;
    MsgButtons buttons;
    int helpContext;
};

class RecordingUi : public Ui {
public:
    MsgAnswer message(MsgKind kind, std::string_view caption, std::string_view text,
                      MsgButtons buttons = MsgButtons::Ok, int helpContext = 0) override {
        messages.push_back({kind, std::string(caption), std::string(text), buttons, helpContext});
        if (!answers.empty()) {
            MsgAnswer a = answers.front();
            answers.pop_front();
            return a;
        }
        return FirstButton(buttons);
    }

    std::vector<std::string> texts() const {
        std::vector<std::string> t;
        for (const auto& m : messages) t.push_back(m.text);
        return t;
    }

    std::deque<MsgAnswer> answers;
    std::vector<RecordedMessage> messages;
};

}  // namespace tavo::test
