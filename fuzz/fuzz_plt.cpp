// The plot file reader into a fresh measurement, as File Open prepares it.
#include <cstdint>
#include <string>

#include "core/platform/io_error.h"
#include "core/plot/plot_data.h"
#include "core/plot/plot_file.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string file = tavo::fuzz::writeScratch("INPUT.PLT", data, size);
    tavo::fuzz::EnterUi ui;
    tavo::PlotData plot;
    plot.ResetCurveNames();
    try {
        tavo::LoadPlot(plot, file, ui);
    } catch (const tavo::IoError&) {}
    return 0;
}
