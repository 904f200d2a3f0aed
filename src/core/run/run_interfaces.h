// What the run control needs from the windows around it: the run window, the
// message pump, and the instrument windows a run opens. The Qt program
// implements these with its windows, tavo-run with recorders, tests with
// fakes. Texts are UTF-8.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace tavo {

// The simulation window: its memo, gauge, cancel button, caption and timer.
class RunWindow {
public:
    virtual ~RunWindow() = default;

    virtual void MemoAppend(const std::string& line) = 0;
    virtual void MemoClear() = 0;
    virtual void SetGaugeMin(int value) = 0;
    virtual void SetGaugeMax(int value) = 0;
    // Only values between the gauge's minimum and maximum are ever passed.
    virtual void SetGaugeProgress(int value) = 0;
    virtual void SetCancelEnabled(bool enabled) = 0;
    virtual void SetCaption(const std::string& caption) = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    // The real-time tick; the window calls RunControl::Timer1Timer on each.
    virtual void SetTimerEnabled(bool enabled) = 0;
    // The hour-glass over the window while a run is active.
    virtual void SetBusyCursor(bool busy) = 0;
    virtual void BringMainWindowToFront() = 0;
};

// Lets the window system handle what waits (clicks, knob turns, repaints)
// during a stepped run. A click on "Simulation beenden" may re-enter the run
// control from here.
class MessagePump {
public:
    virtual ~MessagePump() = default;
    virtual void ProcessMessages() = 0;
};

// The plot window of a run: curve 0 holds the times, curve k plotter k.
// Out-of-range indices are ignored by the window.
class PlotSink {
public:
    virtual ~PlotSink() = default;
    virtual void ResetCurveNames() = 0;
    virtual void SetCurveName(std::int16_t index, const std::string& name) = 0;
    virtual void AllocCurves(std::int16_t curveCount, std::int16_t pointCount) = 0;
    virtual void SetTimeAxis(double start, double end) = 0;
    virtual void SetPlotTitle(const std::string& title) = 0;
    virtual void SetPoint(std::int16_t curve, std::int16_t index, float value) = 0;
    // Drops every point from `count` on: the rows a run ended before.
    virtual void KeepPoints(std::int16_t count) = 0;
    virtual void Rescale() = 0;
    virtual void Show() = 0;
    // Closing may ask the person first; the window frees itself afterwards.
    virtual void Close() = 0;
};

class ScopeView {
public:
    virtual ~ScopeView() = default;
    virtual void SetCaption(const std::string& caption) = 0;
    virtual void SetPosition(int left, int top) = 0;
    virtual void SetSampleTime(float seconds) = 0;
    virtual void AddSample(float value) = 0;
    virtual void RefreshTrace() = 0;
    virtual void Show() = 0;
    virtual void Close() = 0;
};

class VoltView {
public:
    virtual ~VoltView() = default;
    virtual void SetRange(const std::string& name, float lower, float upper) = 0;
    virtual void SetPosition(int left, int top) = 0;
    virtual void SetValue(float value) = 0;
    virtual void Show() = 0;
    virtual void Close() = 0;
};

class PotiView {
public:
    virtual ~PotiView() = default;
    virtual void InitPoti(const std::string& title, float value, float min, float max) = 0;
    virtual void SetPosition(int left, int top) = 0;
    virtual float PotiValue() const = 0;
    // False once the person has closed (hidden) the window.
    virtual bool IsVisible() const = 0;
    virtual void Show() = 0;
    virtual void Close() = 0;
};

// Creates the instrument windows of a run. Scope, voltmeter and
// potentiometer windows belong to the run, which closes and frees them at the
// stop. The plot window outlives the run: the run keeps a shared handle and
// the window may free itself when the person closes it (the handle then
// ignores further calls).
class InstrumentFactory {
public:
    virtual ~InstrumentFactory() = default;
    virtual std::shared_ptr<PlotSink> CreatePlot() = 0;
    virtual std::unique_ptr<ScopeView> CreateScope() = 0;
    virtual std::unique_ptr<VoltView> CreateVolt() = 0;
    virtual std::unique_ptr<PotiView> CreatePoti() = 0;
};

}  // namespace tavo
