// What the run benchmarks put around the run control: windows, a pump and
// instruments that do nothing but keep the plot, and diagram building steps.
#pragma once

#include <memory>
#include <string>

#include "core/model/block_model.h"
#include "core/model/sim_parameters.h"
#include "core/platform/ui.h"
#include "core/plot/plot_data.h"
#include "core/run/kalkul_engine.h"
#include "core/run/run_control.h"
#include "core/run/run_interfaces.h"
#include "support/unattended_ui.h"

namespace tavo::bench {

class SilentWindow : public RunWindow {
public:
    void MemoAppend(const std::string&) override {}
    void MemoClear() override {}
    void SetGaugeMin(int) override {}
    void SetGaugeMax(int) override {}
    void SetGaugeProgress(int) override {}
    void SetCancelEnabled(bool) override {}
    void SetCaption(const std::string&) override {}
    void Show() override {}
    void Hide() override {}
    void SetTimerEnabled(bool) override {}
    void SetBusyCursor(bool) override {}
    void BringMainWindowToFront() override {}
};

class NoPump : public MessagePump {
public:
    void ProcessMessages() override {}
};

class Plot : public PlotSink {
public:
    explicit Plot(Ui& ui) : ui_(ui) {}
    void ResetCurveNames() override { data.ResetCurveNames(); }
    void SetCurveName(std::int16_t i, const std::string& n) override { data.SetCurveName(i, n); }
    void AllocCurves(std::int16_t c, std::int16_t p) override { data.AllocCurves(c, p, ui_); }
    void SetTimeAxis(double a, double b) override { data.SetTimeAxis(a, b); }
    void SetPlotTitle(const std::string& t) override { data.SetPlotTitle(t); }
    void SetPoint(std::int16_t c, std::int16_t i, float v) override { data.SetPoint(c, i, v); }
    void KeepPoints(std::int16_t count) override { data.KeepPoints(count); }
    void Rescale() override { data.RescaleData(); }
    void Show() override {}
    void Close() override {}
    PlotData data;

private:
    Ui& ui_;
};

class Instruments : public InstrumentFactory {
public:
    explicit Instruments(Ui& ui) : ui_(ui) {}
    std::shared_ptr<PlotSink> CreatePlot() override {
        plot = std::make_shared<Plot>(ui_);
        return plot;
    }
    std::unique_ptr<ScopeView> CreateScope() override { return nullptr; }
    std::unique_ptr<VoltView> CreateVolt() override { return nullptr; }
    std::unique_ptr<PotiView> CreatePoti() override { return nullptr; }
    std::shared_ptr<Plot> plot;

private:
    Ui& ui_;
};

inline MRefObject& addType(Library& lib, int number, int in, int out, int par) {
    MRefObject& t = *lib.NewRefObject();
    t.Number = static_cast<std::int16_t>(number);
    t.AllocArrays(in, out, par);
    for (auto& p : t.Inputs) p = {0, 16, 0};
    for (auto& p : t.Outputs) p = {48, 16, 0};
    return t;
}

inline void wire(Diagram& d, const MObject& a, const MObject& b) {
    MLogCon& w = *d.NewConnection();
    w.FromObject = a.Number;
    w.FromPort = 1;
    w.ToObject = b.Number;
    w.ToPort = 1;
    w.AddSegment({static_cast<std::int16_t>(a.X + 48), static_cast<std::int16_t>(a.Y + 16),
                  static_cast<std::int16_t>(b.X), static_cast<std::int16_t>(b.Y + 16)});
}

// A stepped run of `diagram` on the engine library, with windows and
// instruments that do nothing but keep the plot.
struct SteppedRun {
    SteppedRun(const Diagram& diagram, const char* time, const char* step, const char* plotStep) {
        params.SetText(SimParameters::Field::SimTime, time);
        params.SetText(SimParameters::Field::StepTime, step);
        params.SetText(SimParameters::Field::PlotStepTime, plotStep);
        control = std::make_unique<RunControl>(diagram, params, engine, ui, window, pump, instruments);
    }
    SimParameters params;
    test::UnattendedUi ui;
    SilentWindow window;
    NoPump pump;
    Instruments instruments{ui};
    KalkulEngine engine;
    std::unique_ptr<RunControl> control;
};

}  // namespace tavo::bench
