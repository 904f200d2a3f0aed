// Ui: the one door to modal message boxes. The program implements it with
// message boxes, tavo-run prints to standard error, tests script the answers.
#pragma once

#include <string_view>

namespace tavo {

enum class MsgKind { Information, Warning, Error, Confirmation, Plain };

enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel, AbortRetryIgnore, RetryCancel };

enum class MsgAnswer { Ok, Cancel, Yes, No, Abort, Retry, Ignore };

// The answer of a box's first button: what Enter gives.
inline MsgAnswer FirstButton(MsgButtons buttons) {
    switch (buttons) {
        case MsgButtons::Ok:
        case MsgButtons::OkCancel:
            return MsgAnswer::Ok;
        case MsgButtons::YesNo:
        case MsgButtons::YesNoCancel:
            return MsgAnswer::Yes;
        case MsgButtons::AbortRetryIgnore:
            return MsgAnswer::Abort;
        case MsgButtons::RetryCancel:
            return MsgAnswer::Retry;
    }
    return MsgAnswer::Ok;
}

class Ui {
public:
    virtual ~Ui() = default;

    // Shows a modal box and returns the button the person chose. Texts are
    // UTF-8. `helpContext` 0 means no help button.
    virtual MsgAnswer message(MsgKind kind, std::string_view caption, std::string_view text,
                              MsgButtons buttons = MsgButtons::Ok, int helpContext = 0) = 0;
};

}  // namespace tavo
