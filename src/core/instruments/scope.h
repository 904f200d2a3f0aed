// The oscilloscope's arithmetic, free of pixels: the ring of stored points,
// thinning, the three trigger modes, the knob steps and the readout texts.
// The window (TMScope) forwards its controls here and draws what this decides.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace tavo {

enum class TriggerMode { Positive, Negative, Continuous };

// The screen: 300 x 200 pixels, ten divisions each way, 20 rows a division,
// 3 pixels a stored point, zero on row 100.
inline constexpr int kScopeDataWidth = 300;
inline constexpr int kScopeDataHeight = 200;
inline constexpr int kScopeRingSize = 201;
inline constexpr int kScopeSweepPoints = 101;
inline constexpr int kScopeBarMax = 100;
inline constexpr int kScopeTimeKnobMin = 3;
inline constexpr int kScopeTimeKnobMax = 12;
inline constexpr int kScopeAmplKnobMin = -9;
inline constexpr int kScopeAmplKnobMax = 9;

// Signal units per vertical division for an amplitude knob value (-9 to 9):
// 0.001, 0.002, 0.005, ... 1, 2, 5, ... 1000.
float AmplitudeStep(int knob);

// Engine samples per horizontal division for a time knob value (3 to 12):
// 10, 20, 50, ... 10000.
int TimeSpan(int knob);

// Going back k slots in the ring from slot p.
int RingBack(int slot, int k);

// Pixel row of a sample: ten divisions of 20 rows around row 100, larger
// values higher; beyond five divisions the edge rows 0 and 200. NaN has no
// place on the screen and is shown on the top edge, like a value too large.
std::int16_t SampleRow(float value, float amplPerDiv);

// The readouts below the screen.
std::string TimeReadout(int span, float sampleTime);  // "Time [ 10.000s/Div]"
std::string AmpReadout(float amplPerDiv);             // "Ampl. [  1.000/Div]"
std::string TrigReadout(int barPosition);             // "Trig. [0.0 Div]"

// Everything the scope keeps between two calls, under the names the run and
// its tests speak of.
struct ScopeState {
    std::array<std::int16_t, kScopeRingSize> Trace{};  // pixel rows, 0 on top
    std::int16_t WritePos = 0;                         // slot of the next point
    std::int16_t SampleCount = 0;                      // samples since the last point
    std::int16_t SamplesPerPoint = 1;
    float AmplPerDiv = 1.0f;
    float SampleTime = 0.05f;  // seconds between two engine samples
    bool NewData = false;      // a point came since the last free-running redraw
    std::int16_t TrigLevel = 0;
    bool Triggered = false;  // a sweep is being completed
    std::int16_t PostCount = 0;
    std::int16_t SweepStart = 0;
    std::string TimeLabel;
    std::string AmpLabel;
    std::string TrigLabel;
};

class Scope {
public:
    // As a new window starts: empty ring on the zero line, knobs in the
    // middle (time 7, amplitude 0), trigger level on zero, free running.
    Scope();

    const ScopeState& State() const { return s_; }

    // Either knob changed: the steps and readouts follow the given values,
    // clamped to the knobs' ranges. The knobs are then set to TimeKnob() and
    // AmplKnob(), so a turned pointer snaps to its whole step.
    void MPotiChange(int timeKnob, int amplKnob);
    int TimeKnob() const { return timeKnob_; }
    int AmplKnob() const { return amplKnob_; }

    // The run's step; the time readout follows at once.
    void SetSampleTime(float seconds);

    // Trigger level bar, 0 (top, +5 divisions) to 100 (bottom, -5).
    void TriggerBarChange(int position);

    void SetTriggerMode(TriggerMode mode) { mode_ = mode; }
    TriggerMode Mode() const { return mode_; }

    // One engine sample. True when it completed a triggered sweep, which the
    // window then draws.
    bool AddSample(float value);

    // True when the free-running screen has new points to show; the sweep
    // then is the newest 101 points.
    bool RefreshTrace();

    // The slot the drawn sweep starts at, `delayPosition` points (the
    // pre-trigger bar) before the sweep's first point.
    int FirstDrawnSlot(int delayPosition) const;
    // The 101 rows of the sweep to draw, left to right.
    std::array<std::int16_t, kScopeSweepPoints> SweepRows(int delayPosition) const;

private:
    ScopeState s_;
    int timeKnob_ = 7;
    int amplKnob_ = 0;
    TriggerMode mode_ = TriggerMode::Continuous;
};

}  // namespace tavo
