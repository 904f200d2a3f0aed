// The program's Ui: modal message boxes with German buttons. The one place
// that shows a QMessageBox.
#pragma once

#include <functional>

#include "core/platform/ui.h"

class QWidget;

namespace tavo {

class MessageBoxUi : public Ui {
public:
    MsgAnswer message(MsgKind kind, std::string_view caption, std::string_view text,
                      MsgButtons buttons = MsgButtons::Ok, int helpContext = 0) override;

    // Shows the help page of a context; boxes with a help context get a
    // "Hilfe" button once this is set.
    void SetHelp(std::function<void(int)> help) { help_ = std::move(help); }

private:
    std::function<void(int)> help_;
};

}  // namespace tavo
