// The run's handle on a plot window. The window frees itself when the person
// closes it; the run may still hold the handle then, and every later call
// falls on nothing.
#pragma once

#include <QPointer>

#include "core/run/run_interfaces.h"

namespace tavo {

class TXPlot;

class TXPlotSink : public PlotSink {
public:
    explicit TXPlotSink(TXPlot* plot);

    void ResetCurveNames() override;
    void SetCurveName(std::int16_t index, const std::string& name) override;
    void AllocCurves(std::int16_t curveCount, std::int16_t pointCount) override;
    void SetTimeAxis(double start, double end) override;
    void SetPlotTitle(const std::string& title) override;
    void SetPoint(std::int16_t curve, std::int16_t index, float value) override;
    void KeepPoints(std::int16_t count) override;
    void Rescale() override;
    void Show() override;
    // Asks the person first (the window's close question).
    void Close() override;

    // The window, nullptr once it has freed itself.
    TXPlot* Plot() const { return plot_.data(); }

private:
    QPointer<TXPlot> plot_;
};

}  // namespace tavo
