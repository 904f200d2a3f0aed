/*
 * Passes memo lines on with an immediate flush, sets the active flag without ever clearing it, and
 * remembers just the newest plot recorder.
 */
#include "cli/recorders.h"

namespace tavo::cli {

void PrintingRunWindow::MemoAppend(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), out_);
    std::fputc('\n', out_);
    std::fflush(out_);
}

void PrintingRunWindow::SetBusyCursor(bool busy) {
    if (busy) runBecameActive_ = true;
}

std::shared_ptr<PlotSink> RecordingInstruments::CreatePlot() {
    lastPlot_ = std::make_shared<PlotRecorder>(ui_, simulationFile_);
    return lastPlot_;
}

}  // namespace tavo::cli
