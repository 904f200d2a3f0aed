/*
 * Passes memo lines on, latches that a run became active and keeps the newest plot readable after
 * the run.
 */
#include "core/run/run_recorders.h"

namespace tavo {

void RecordingRunWindow::MemoAppend(const std::string& line) {
    if (memo_) memo_(line);
}

void RecordingRunWindow::SetBusyCursor(bool busy) {
    if (busy) runBecameActive_ = true;
}

std::shared_ptr<PlotSink> RecordingInstruments::CreatePlot() {
    lastPlot_ = std::make_shared<PlotRecorder>(ui_, simulationFile_);
    return lastPlot_;
}

}  // namespace tavo
