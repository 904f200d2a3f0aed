// `tavo-run plot`: a plot file as a picture (PNG of the window, PDF of the
// printed page, drawn by the plot window's own code) or as CSV.
#pragma once

#include <string>

namespace tavo {
class Ui;
}

namespace tavo::cli {

// Raised for arguments that make no command; the runner prints its usage.
struct PlotUsageError {
    std::string text;
};

inline constexpr const char* kPlotUsage =
    "  tavo-run plot EIN.PLT (--png AUS.png | --pdf AUS.pdf) [--size BxH]\n"
    "  tavo-run plot EIN.PLT --csv AUS.csv\n";

// Runs `tavo-run plot ...` (argv[1] is "plot"). Returns the exit code 0;
// bad arguments raise PlotUsageError, file errors IoError. The plot file's
// messages go through `ui`.
int RunPlotCommand(int argc, char** argv, Ui& ui);

}  // namespace tavo::cli
