// The printing items of the main window's "&Datei" menu as the main window
// calls them; app/print makes them (MakePrintCommands), so the printouts need
// not know the main window.
#pragma once

#include <functional>

namespace tavo {

// The printing commands, once they exist.
struct PrintCommands {
    std::function<void()> printerSetup;
    std::function<void()> printWorksheet;
    std::function<void()> printPlot;
};

}  // namespace tavo
