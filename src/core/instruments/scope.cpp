/*
 * Turns a stream of samples into pixel rows held in a ring and decides when a stretch of that ring
 * is ready to draw. AddSample thins the stream, stores a row and runs the trigger, which marks
 * where a sweep starts and then counts points until it is complete. The knob and bar handlers set
 * the scale, the thinning and the level that AddSample reads from the shared state. RefreshTrace
 * moves the sweep's start when running free, and SweepRows copies the rows out.
 */
#include "core/instruments/scope.h"

#include <algorithm>
#include <cmath>

#include "core/platform/number_format.h"

namespace tavo {

namespace {

constexpr int kZeroRow = kScopeDataHeight / 2;
constexpr int kRowsPerDiv = kScopeDataHeight / 10;

double powerOfTen(int q) { return std::pow(10.0, q); }

}  // namespace

float AmplitudeStep(int knob) {
    knob = std::clamp(knob, kScopeAmplKnobMin, kScopeAmplKnobMax);
    // Knob -4 gives q = -1 and r = -1, so 0.1 * 0.5 = 0.05, the reciprocal of the 20 that knob 4
    // gives.
    const int q = knob / 3;  // towards zero, so the steps mirror around 1
    const int r = knob - 3 * q;
    double step = powerOfTen(q);
    switch (r) {
        case 1:
            step *= 2.0;
            break;
        case 2:
            step *= 5.0;
            break;
        case -1:
            step *= 0.5;
            break;
        case -2:
            step *= 0.2;
            break;
        default:
            break;
    }
    return static_cast<float>(step);
}

int TimeSpan(int knob) {
    knob = std::clamp(knob, kScopeTimeKnobMin, kScopeTimeKnobMax);
    const int q = knob / 3;
    const int r = knob % 3;
    // Rounding keeps a power that comes out just under a whole number from being cut to one less.
    // Knob 7 gives q = 2 and r = 1, so 100 * 2 = 200.
    int span = static_cast<int>(roundHalfEven(powerOfTen(q)));
    if (r == 1) span *= 2;
    if (r == 2) span *= 5;
    return span;
}

int RingBack(int slot, int k) {
    // The remainder keeps the sign of slot - k, so it can be negative: 5 back from slot 2 gives
    // -3, then 198.
    int p = (slot - k) % kScopeRingSize;
    if (p < 0) p += kScopeRingSize;
    return p;
}

std::int16_t SampleRow(float value, float amplPerDiv) {
    // One rounding to single precision, as the old run-time's extended
    // arithmetic stored into a single.
    const float y = static_cast<float>(-static_cast<double>(kRowsPerDiv) * value / amplPerDiv);
    int row;
    // The limits are tested before the conversion, because converting NaN or a value beyond int is
    // undefined. At 0.5 units a division, a value of 1 gives y = -40 and so row 60.
    if (std::isnan(y) || y < -kZeroRow)
        row = -kZeroRow;
    else if (y > kZeroRow)
        row = kZeroRow;
    else
        row = static_cast<int>(roundHalfEven(y));
    return static_cast<std::int16_t>(row + kZeroRow);
}

std::string TimeReadout(int span, float sampleTime) {
    return "Time [" + formatFixed(span * static_cast<double>(sampleTime), 7, 3) + "s/Div]";
}

std::string AmpReadout(float amplPerDiv) { return "Ampl. [" + formatFixed(amplPerDiv, 7, 3) + "/Div]"; }

// Ten bar steps make one division, so position 30 reads 2.0.
std::string TrigReadout(int barPosition) { return "Trig. [" + formatFixed((50 - barPosition) / 10.0, 3, 1) + " Div]"; }

Scope::Scope() {
    s_.Trace.fill(static_cast<std::int16_t>(kZeroRow));
    MPotiChange((kScopeTimeKnobMin + kScopeTimeKnobMax) / 2, (kScopeAmplKnobMin + kScopeAmplKnobMax) / 2);
    TriggerBarChange(kScopeBarMax / 2);
}

void Scope::MPotiChange(int timeKnob, int amplKnob) {
    amplKnob_ = std::clamp(amplKnob, kScopeAmplKnobMin, kScopeAmplKnobMax);
    timeKnob_ = std::clamp(timeKnob, kScopeTimeKnobMin, kScopeTimeKnobMax);
    s_.AmplPerDiv = AmplitudeStep(amplKnob_);
    const int span = TimeSpan(timeKnob_);
    s_.TimeLabel = TimeReadout(span, s_.SampleTime);
    s_.AmpLabel = AmpReadout(s_.AmplPerDiv);
    // Ten stored points fill one horizontal division. The smallest span is 10, so this is at least
    // 1.
    s_.SamplesPerPoint = static_cast<std::int16_t>(span / 10);
}

void Scope::SetSampleTime(float seconds) {
    s_.SampleTime = seconds;
    MPotiChange(timeKnob_, amplKnob_);
}

void Scope::TriggerBarChange(int position) {
    position = std::clamp(position, 0, kScopeBarMax);
    // 200 rows over 100 bar steps make 2 rows a step. The level is kept as a row so that it
    // compares directly with the stored trace.
    const int rowsPerStep = static_cast<int>(roundHalfEven(static_cast<double>(kScopeDataHeight) / kScopeBarMax));
    s_.TrigLevel = static_cast<std::int16_t>(rowsPerStep * position);
    s_.TrigLabel = TrigReadout(position);
}

bool Scope::AddSample(float value) {
    ++s_.SampleCount;
    if (s_.SampleCount < s_.SamplesPerPoint) return false;

    const std::int16_t row = SampleRow(value, s_.AmplPerDiv);
    s_.Trace[s_.WritePos] = row;
    // Subtracting keeps the excess when the time knob has shortened the interval in mid-count: 100
    // samples at 10 a point leave 90.
    s_.SampleCount = static_cast<std::int16_t>(s_.SampleCount - s_.SamplesPerPoint);
    s_.NewData = true;

    bool sweepDone = false;
    if (s_.Triggered) {
        ++s_.PostCount;
        if (s_.PostCount > kScopeSweepPoints - 1) {
            s_.PostCount = 0;
            s_.Triggered = false;
            sweepDone = true;
        }
    } else {
        const std::int16_t prevRow = s_.Trace[RingBack(s_.WritePos, 1)];
        bool trigger = false;
        // The new row must be strictly past the level and the previous one not. With the level on
        // row 100, Positive fires on 100 then 98, but not on 98 then 96.
        switch (mode_) {
            case TriggerMode::Negative:  // falling through the level: rows grow downwards
                trigger = row > s_.TrigLevel && prevRow <= s_.TrigLevel;
                break;
            case TriggerMode::Positive:
                trigger = row < s_.TrigLevel && prevRow >= s_.TrigLevel;
                break;
            case TriggerMode::Continuous:
                trigger = true;
                break;
        }
        if (trigger) {
            s_.Triggered = true;
            // Taken before WritePos advances, so the sweep begins with the point that fired.
            s_.SweepStart = s_.WritePos;
        }
    }

    s_.WritePos = static_cast<std::int16_t>((s_.WritePos + 1) % kScopeRingSize);
    return sweepDone;
}

bool Scope::RefreshTrace() {
    if (mode_ != TriggerMode::Continuous || !s_.NewData) return false;
    // WritePos is the next slot to fill, so 101 back is the oldest point shown: 50 gives 150.
    s_.SweepStart = static_cast<std::int16_t>(RingBack(s_.WritePos, kScopeSweepPoints));
    s_.NewData = false;
    return true;
}

int Scope::FirstDrawnSlot(int delayPosition) const {
    // With the sweep at slot 10, a delay of 30 starts the drawing at slot 181.
    return RingBack(s_.SweepStart, std::clamp(delayPosition, 0, kScopeBarMax));
}

std::array<std::int16_t, kScopeSweepPoints> Scope::SweepRows(int delayPosition) const {
    std::array<std::int16_t, kScopeSweepPoints> rows{};
    int slot = FirstDrawnSlot(delayPosition);
    for (auto& row : rows) {
        row = s_.Trace[slot];
        slot = slot + 1 == kScopeRingSize ? 0 : slot + 1;
    }
    return rows;
}

}  // namespace tavo
