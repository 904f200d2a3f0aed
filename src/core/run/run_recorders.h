// The windows of a run without a person, as tavo-run and the Python module
// have them: the memo goes line by line to whoever asked for it, the plot is
// kept as plot data, and the instruments only remember what they were told.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/plot/plot_data.h"
#include "core/run/run_interfaces.h"

namespace tavo {

class Ui;

class RecordingRunWindow : public RunWindow {
public:
    using MemoSink = std::function<void(const std::string& line)>;
    explicit RecordingRunWindow(MemoSink memo) : memo_(std::move(memo)) {}

    void MemoAppend(const std::string& line) override;
    void MemoClear() override {}
    void SetGaugeMin(int) override {}
    void SetGaugeMax(int) override {}
    void SetGaugeProgress(int) override {}
    void SetCancelEnabled(bool) override {}
    void SetCaption(const std::string&) override {}
    void Show() override {}
    void Hide() override {}
    void SetTimerEnabled(bool enabled) override { timerEnabled_ = enabled; }
    // The hour-glass goes on exactly when a run becomes active.
    void SetBusyCursor(bool busy) override;
    void BringMainWindowToFront() override {}

    bool TimerEnabled() const { return timerEnabled_; }
    bool RunBecameActive() const { return runBecameActive_; }

private:
    MemoSink memo_;
    bool timerEnabled_ = false;
    bool runBecameActive_ = false;
};

// The plot window of a run: plot data, shown or closed at the stop.
class PlotRecorder : public PlotSink {
public:
    PlotRecorder(Ui& ui, const std::string& simulationFile) : ui_(ui), data_(simulationFile) {}

    void ResetCurveNames() override { data_.ResetCurveNames(); }
    void SetCurveName(std::int16_t index, const std::string& name) override { data_.SetCurveName(index, name); }
    void AllocCurves(std::int16_t curveCount, std::int16_t pointCount) override {
        data_.AllocCurves(curveCount, pointCount, ui_);
    }
    void SetTimeAxis(double start, double end) override { data_.SetTimeAxis(start, end); }
    void SetPlotTitle(const std::string& title) override { data_.SetPlotTitle(title); }
    void SetPoint(std::int16_t curve, std::int16_t index, float value) override { data_.SetPoint(curve, index, value); }
    void KeepPoints(std::int16_t count) override { data_.KeepPoints(count); }
    void Rescale() override { data_.RescaleData(); }
    void Show() override { shown_ = true; }
    void Close() override { shown_ = false; }

    const PlotData& Data() const { return data_; }
    bool Shown() const { return shown_; }

private:
    Ui& ui_;
    PlotData data_;
    bool shown_ = false;
};

class ScopeRecorder : public ScopeView {
public:
    void SetCaption(const std::string&) override {}
    void SetPosition(int, int) override {}
    void SetSampleTime(float) override {}
    void AddSample(float) override {}
    void RefreshTrace() override {}
    void Show() override {}
    void Close() override {}
};

class VoltRecorder : public VoltView {
public:
    void SetRange(const std::string&, float, float) override {}
    void SetPosition(int, int) override {}
    void SetValue(float) override {}
    void Show() override {}
    void Close() override {}
};

// A potentiometer nobody turns: it keeps its start value.
class PotiRecorder : public PotiView {
public:
    void InitPoti(const std::string&, float value, float, float) override { value_ = value; }
    void SetPosition(int, int) override {}
    float PotiValue() const override { return value_; }
    bool IsVisible() const override { return true; }
    void Show() override {}
    void Close() override {}

private:
    float value_ = 0.0f;
};

class RecordingInstruments : public InstrumentFactory {
public:
    RecordingInstruments(Ui& ui, std::string simulationFile) : ui_(ui), simulationFile_(std::move(simulationFile)) {}

    std::shared_ptr<PlotSink> CreatePlot() override;
    std::unique_ptr<ScopeView> CreateScope() override { return std::make_unique<ScopeRecorder>(); }
    std::unique_ptr<VoltView> CreateVolt() override { return std::make_unique<VoltRecorder>(); }
    std::unique_ptr<PotiView> CreatePoti() override { return std::make_unique<PotiRecorder>(); }

    // The plot of the last run, nullptr when it had no plotter.
    const std::shared_ptr<PlotRecorder>& LastPlot() const { return lastPlot_; }

private:
    Ui& ui_;
    std::string simulationFile_;
    std::shared_ptr<PlotRecorder> lastPlot_;
};

}  // namespace tavo
