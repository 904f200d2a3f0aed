// TXPlotSink: forwards while the window lives.
#include "app/plot/plot_sink.h"

#include "app/plot/txplot.h"

namespace tavo {

// Each call goes on to the plot window through a QPointer, which Qt clears when the window is
// destroyed; from then on the same calls do nothing and report nothing. The sink does not own the
// window.
TXPlotSink::TXPlotSink(TXPlot* plot) : plot_(plot) {}

void TXPlotSink::ResetCurveNames() {
    if (plot_) plot_->ResetCurveNames();
}

void TXPlotSink::SetCurveName(std::int16_t index, const std::string& name) {
    if (plot_) plot_->SetCurveName(index, name);
}

void TXPlotSink::AllocCurves(std::int16_t curveCount, std::int16_t pointCount) {
    if (plot_) plot_->AllocCurves(curveCount, pointCount);
}

void TXPlotSink::SetTimeAxis(double start, double end) {
    if (plot_) plot_->SetTimeAxis(start, end);
}

void TXPlotSink::SetPlotTitle(const std::string& title) {
    if (plot_) plot_->SetPlotTitle(title);
}

void TXPlotSink::SetPoint(std::int16_t curve, std::int16_t index, float value) {
    if (plot_) plot_->SetPoint(curve, index, value);
}

void TXPlotSink::KeepPoints(std::int16_t count) {
    if (plot_) plot_->KeepPoints(count);
}

void TXPlotSink::Rescale() {
    if (plot_) plot_->Rescale();
}

// Showing alone need not bring an already open window to the front, so it is also raised and asked
// to take the focus.
void TXPlotSink::Show() {
    if (plot_) {
        plot_->show();
        plot_->raise();
        plot_->activateWindow();
    }
}

void TXPlotSink::Close() {
    if (plot_) plot_->close();
}

}  // namespace tavo
