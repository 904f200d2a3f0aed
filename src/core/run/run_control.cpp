// Run control: start, engine set-up, value exchange, stepped and real-time
// drive, and stop of a simulation run.
#include "core/run/run_control.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>

#include "core/model/block_model.h"
#include "core/model/sim_parameters.h"
#include "core/model/subsystem.h"
#include "core/platform/number_format.h"
#include "core/platform/ui.h"
#include "core/run/engine_api.h"
#include "core/run/flatten.h"

namespace tavo {

namespace {

// StepLoop computes this many sweeps before it collects values, checks for faults and lets the
// window handle messages, so a press of the cancel button takes effect only between two such
// cycles.
constexpr int kSweepsPerCycle = 50;
constexpr int kFirstScopeLeft = 206;
constexpr int kFirstScopeTop = 105;
constexpr int kScopeOffset = 20;
constexpr int kVoltLeft = 385;
constexpr int kVoltTop = 188;
constexpr int kPotiLeft = 422;
constexpr int kPotiTop = 125;

std::string str(long long value) { return std::to_string(value); }

// Round half to even into 16 bits; values beyond the range stick to its ends.
std::int16_t roundTo16(double value) {
    // This must come before the clamp: std::clamp hands a NaN back unchanged, and a NaN cannot be
    // converted to an integer.
    if (std::isnan(value)) return 0;
    value = std::clamp(value, -32768.0, 32767.0);
    return static_cast<std::int16_t>(roundHalfEven(value));
}

// Narrows with saturation instead of wrapping. SetupEngine needs it for the point count, where
// roundTo16 may already have answered 32767 and one more is added.
std::int16_t clampTo16(std::int64_t value) {
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(value, -32768, 32767));
}

// A block that carries fewer parameters than its instrument asks for reads as 0 instead of
// reaching past the end of Params.
float paramValue(const MObject& block, std::size_t i) { return i < block.Params.size() ? block.Params[i].Value : 0.0f; }

// The last sweep j with j * step <= end. The quotient of two decimal inputs
// carries rounding noise, so a quotient within a billionth of a whole number
// counts as that number: Step 0.1 with an end of 10.3 gives sweep 103.
std::int64_t lastSweepAtOrBefore(double end, double step) {
    const double n = end / step;
    // The answer here is a sweep number no run reaches, so autostop never fires. The bound also
    // keeps the conversions to int64 below within range.
    if (std::isnan(n) || n >= 9.0e15) return std::numeric_limits<std::int64_t>::max() / 2;
    // An end before time 0 lies before sweep 0; with -1 the autostop test in StepLoop holds after
    // the first cycle.
    if (n < 0.0) return -1;
    const double whole = std::nearbyint(n);
    // The tolerance grows with the quotient, because its rounding noise does too. Otherwise the
    // fraction is cut off: an end of 1 with Step 0.3 gives 3.33, hence sweep 3 at 0.9 s.
    if (std::fabs(n - whole) <= 1e-9 * std::max(1.0, whole)) return static_cast<std::int64_t>(whole);
    return static_cast<std::int64_t>(std::floor(n));
}

}  // namespace

RunControl::RunControl(const Diagram& diagram, const SimParameters& parameters, EngineApi& engine, Ui& ui,
                       RunWindow& window, MessagePump& pump, InstrumentFactory& instruments)
    : diagram_(diagram),
      run_(&diagram),
      parameters_(parameters),
      engine_(engine),
      ui_(ui),
      window_(window),
      pump_(pump),
      instruments_(instruments) {}

RunControl::~RunControl() = default;

void RunControl::memo(const std::string& line) { window_.MemoAppend(line); }

// A value outside the range is dropped, not pulled to the nearer end, so the gauge keeps its last
// position. During the delay the computed progress is negative and the gauge stays at 0.
void RunControl::setGaugeProgress(double value) {
    // The gauge ignores what lies outside its range.
    if (!std::isfinite(value)) return;
    // The clamp comes first so that the rounded value fits an integer; its limits lie far outside
    // the gauge's range, so a clamped value still fails the test below.
    const std::int64_t v = roundHalfEven(std::clamp(value, -1.0e9, 1.0e9));
    if (v >= gaugeMin_ && v <= gaugeMax_) window_.SetGaugeProgress(static_cast<int>(v));
}

void RunControl::StartRun() {
    if (!state_.Idle) {
        ui_.message(MsgKind::Information, "Information", "Der Simulator ist bereits aktiv!", MsgButtons::Ok);
        return;
    }
    ++runSerial_;
    endedByArithmeticError_ = false;
    faultText_.clear();
    nonFinite_.reset();
    window_.SetCancelEnabled(false);
    window_.MemoClear();
    window_.Show();
    if (!flattenSubsystems()) return;
    if (!calc_.BuildCalcList(*run_, ui_, [this](const std::string& line) { memo(line); })) return;
    SetupEngine();
    calc_.FreeCalcList();
}

// A diagram without subsystems runs as it is; one with them is flattened
// first, and what the run says names the blocks by their paths.
bool RunControl::flattenSubsystems() {
    run_ = &diagram_;
    flat_.reset();
    if (!HasSubsystemBlocks(diagram_)) return true;
    auto flat = std::make_unique<FlatDiagram>();
    std::string fault;
    if (!FlattenForRun(diagram_, *flat, fault)) {
        memo(fault);
        memo("... Abbruch.");
        window_.SetCancelEnabled(true);
        return false;
    }
    flat_ = std::move(flat);
    run_ = &flat_->Flat;
    return true;
}

std::string RunControl::label(const MObject& block) const {
    if (flat_) {
        const auto it = flat_->Labels.find(block.Number);
        if (it != flat_->Labels.end()) return it->second;
    }
    return block.Name.str() + " (Nr. " + str(block.Number) + ")";
}

// The engine names a block "Block <engine index>", followed by its type in
// parentheses when it has one; the person knows it by its name and number.
std::string RunControl::nameBlocks(const std::string& engineText) const {
    static const std::string kWord = "Block ";
    std::string out;
    std::size_t from = 0;
    for (std::size_t at = engineText.find(kWord); at != std::string::npos; at = engineText.find(kWord, at + 1)) {
        std::size_t end = at + kWord.size();
        while (end < engineText.size() && engineText[end] >= '0' && engineText[end] <= '9') ++end;
        if (end == at + kWord.size() || end - at - kWord.size() > 5) continue;
        const long index = std::stol(engineText.substr(at + kWord.size(), end - at - kWord.size()));
        if (index >= static_cast<long>(engineBlocks_.size())) continue;
        const MObject* block = run_->FindObject(engineBlocks_[static_cast<std::size_t>(index)]);
        if (!block) continue;
        if (engineText.compare(end, 2, " (") == 0) {
            const std::size_t close = engineText.find(')', end);
            if (close != std::string::npos) end = close + 1;
        }
        out += engineText.substr(from, at - from);
        out += kWord + label(*block);
        from = end;
        at = end - 1;
    }
    return out + engineText.substr(from);
}

// Call this directly after the engine call that answered 0, because EngRefusal speaks of the last
// call only.
void RunControl::refused(const std::string& what) {
    ++state_.Errors;
    const std::string reason = nameBlocks(engine_.EngRefusal());
    memo("Fehler: " + what + (reason.empty() ? std::string(".") : ": " + reason));
}

bool RunControl::instrumentsWithinLimits() {
    int plotters = 0;
    int scopes = 0;
    int volts = 0;
    int potis = 0;
    for (std::int16_t number : calc_.List()) {
        const MObject* block = run_->FindObject(number);
        if (!block) continue;
        switch (block->RefNumber) {
            case kPlotterType:
                ++plotters;
                break;
            case kScopeType:
                ++scopes;
                break;
            case kVoltmeterType:
                ++volts;
                break;
            case kPotentiometerType:
                ++potis;
                break;
            default:
                break;
        }
    }
    bool ok = true;
    auto check = [&](int count, int limit, const char* kind) {
        if (count <= limit) return;
        ++state_.Errors;
        memo("Fehler: Mehr als " + str(limit) + " " + kind + ".");
        ok = false;
    };
    check(plotters, kMaxPlotters, "Plotter");
    check(scopes, kMaxInstruments, "Oszilloskope");
    check(volts, kMaxInstruments, "Voltmeter");
    check(potis, kMaxInstruments, "Potentiometer");
    return ok;
}

bool RunControl::timesAreUsable() {
    // The dialog's close check keeps these sane, but a diagram file can set
    // the texts without it; a zero step would divide by zero below.
    const SimTimes& t = parameters_.Values();
    const bool usable = std::isfinite(t.Time) && std::isfinite(t.Delay) && std::isfinite(t.Step) &&
                        std::isfinite(t.PlotStep) && t.Step > 0.0 && t.PlotStep > 0.0 && t.Time >= 0.0 &&
                        IntervalFitsItsCount(t.PlotStep, t.Step);
    if (!usable) {
        ++state_.Errors;
        memo("Fehler: Ungültige Simulationsparameter.");
    }
    return usable;
}

// Resets the counts together with the windows, because CollectValues uses the counts to decide
// which slots it may dereference. PlotCount is not touched here; SetupEngine clears it right after
// the call.
void RunControl::closeInstruments() {
    for (auto& w : ScopeWindow) {
        if (w) w->Close();
        w.reset();
    }
    for (auto& w : PotiWindow) {
        if (w) w->Close();
        w.reset();
    }
    for (auto& w : VoltWindow) {
        if (w) w->Close();
        w.reset();
    }
    // A plot still held at this point belongs to a set-up that never reached StopRun, since
    // StopRun hands over or closes its plot and lets go of it.
    if (runPlot_) runPlot_->Close();
    runPlot_.reset();
    state_.ScopeCount = state_.VoltCount = state_.PotiCount = 0;
}

void RunControl::defineInstrument(const MObject& block, std::int16_t index) {
    RunState& s = state_;
    switch (block.RefNumber) {
        case kPlotterType:
            if (s.PlotCount == 0) {
                runPlot_ = instruments_.CreatePlot();
                if (runPlot_) runPlot_->ResetCurveNames();
            }
            ++s.PlotCount;
            s.PlotIndex[static_cast<std::size_t>(s.PlotCount - 1)] = index;
            if (runPlot_) runPlot_->SetCurveName(s.PlotCount, block.Name.str());
            plotterLabels_[static_cast<std::size_t>(s.PlotCount - 1)] = label(block);
            break;
        case kScopeType: {
            ++s.ScopeCount;
            const auto k = static_cast<std::size_t>(s.ScopeCount - 1);
            s.ScopeIndex[k] = index;
            auto& w = ScopeWindow[k];
            w = instruments_.CreateScope();
            w->SetCaption(block.Name.str());
            const int offset = kScopeOffset * static_cast<int>(k);
            w->SetPosition(kFirstScopeLeft + offset, kFirstScopeTop + offset);
            w->Show();
            break;
        }
        case kVoltmeterType: {
            ++s.VoltCount;
            const auto k = static_cast<std::size_t>(s.VoltCount - 1);
            s.VoltIndex[k] = index;
            auto& w = VoltWindow[k];
            w = instruments_.CreateVolt();
            w->SetRange(block.Name.str(), paramValue(block, 0), paramValue(block, 1));
            w->SetPosition(kVoltLeft, kVoltTop);
            w->Show();
            break;
        }
        case kPotentiometerType: {
            ++s.PotiCount;
            const auto k = static_cast<std::size_t>(s.PotiCount - 1);
            s.PotiIndex[k] = index;
            auto& w = PotiWindow[k];
            w = instruments_.CreatePoti();
            // Startwert, Minimum, Maximum.
            w->InitPoti(block.Name.str(), paramValue(block, 0), paramValue(block, 1), paramValue(block, 2));
            w->SetPosition(kPotiLeft, kPotiTop);
            w->Show();
            break;
        }
        default:
            break;
    }
}

// The set-up runs as steps, each of which may end it: the check of the
// diagram, the blocks, their parameters and wires, the times; then the
// recording is prepared and the run driven.
void RunControl::SetupEngine() {
    RunState& s = state_;
    bool ok = checkDiagram();
    if (ok) ok = defineBlocks();
    if (ok) ok = defineParametersAndWires();
    if (ok) ok = timesAreUsable();

    memo(str(s.Warnings) + " Warnungen. ");
    memo(str(s.Errors) + " Fehler. ");
    if (!ok) {
        setGaugeProgress(0);
        memo("... Abbruch.");
        window_.SetCancelEnabled(true);
        return;
    }

    startEngine();
    prepareRecording();
    drive();
    window_.SetCancelEnabled(true);
}

// The counts and limits of the diagram, and an engine ready for its blocks.
bool RunControl::checkDiagram() {
    RunState& s = state_;
    s.BlockCount = calc_.BlockCount();
    s.CalcCount = calc_.CalcCount();
    memo("Speicher für " + str(s.CalcCount) + " Blöcke wird vorbereitet.");
    bool ok = true;
    s.Warnings = 0;
    s.Errors = 0;
    // Windows left open by a set-up that failed and was never stopped.
    closeInstruments();
    s.PlotCount = 0;

    if (s.CalcCount != s.BlockCount) {
        ++s.Warnings;
        memo("Warnung: Fehlende Blöcke.");
        memo("... " + str(s.CalcCount) + " statt " + str(s.BlockCount) + ".");
    }
    if (s.BlockCount == 0) {
        ++s.Errors;
        memo("Fehler: Keine Blöcke.");
        ok = false;
    } else if (s.CalcCount == 0) {
        // Without a source every block waits on another: a run would compute
        // nothing and look like one without instruments.
        ++s.Errors;
        memo("Fehler: Kein Block kann berechnet werden: jeder wartet auf einen anderen.");
        ok = false;
    }
    if (ok) ok = instrumentsWithinLimits();
    if (ok) {
        ok = engine_.EngInit(s.BlockCount) == 1;
        if (!ok) refused("Engine nicht bereit für " + str(s.BlockCount) + " Blöcke");
    }
    // The engine's blocks by index, kept for naming blocks in its messages
    // even when the set-up ends here.
    const auto& list = calc_.List();
    engineBlocks_.assign(list.begin(), list.begin() + std::min<std::ptrdiff_t>(s.CalcCount, std::ssize(list)));
    return ok;
}

// The block at engine index `p - 1` of the calculation list, or nothing.
const MObject* RunControl::engineBlock(int p) const {
    return run_->FindObject(calc_.List()[static_cast<std::size_t>(p - 1)]);
}

// Every block of the calculation list to the engine, and its instrument
// window, in calculation order.
bool RunControl::defineBlocks() {
    const RunState& s = state_;
    bool ok = true;
    for (int p = 1; p <= std::min(s.BlockCount, s.CalcCount) && ok; ++p) {
        const MObject* block = engineBlock(p);
        if (!block) continue;
        const auto index = static_cast<std::int16_t>(p - 1);
        ok = engine_.EngDefineBlock(index, block->RefNumber, block->InCount(), block->OutCount(), block->ParCount(),
                                    block->EngineInfo) == 1;
        if (!ok) refused("Block " + label(*block) + " abgelehnt");
        defineInstrument(*block, index);
    }
    return ok;
}

// Each block's parameters, then the wires from each of its outputs.
bool RunControl::defineParametersAndWires() {
    RunState& s = state_;
    bool ok = true;
    for (int p = 1; p <= std::min(s.BlockCount, s.CalcCount) && ok; ++p) {
        const MObject* block = engineBlock(p);
        if (!block) continue;
        const auto index = static_cast<std::int16_t>(p - 1);
        for (int i = 1; i <= block->ParCount() && ok; ++i) {
            const TParamRec& param = block->Params[static_cast<std::size_t>(i - 1)];
            ok = engine_.EngSetParam(index, static_cast<std::int16_t>(i - 1), static_cast<double>(param.Value)) == 1;
            if (!ok) {
                refused("Parameter " + str(i) + " (" + param.Name.str() + ") von " + block->Name.str() + " abgelehnt");
            }
        }
        for (int k = 1; k <= block->OutCount() && ok; ++k) {
            const MLogCon* wire = run_->FindConnectionFrom(block->Number, k);
            if (!wire) {
                ++s.Errors;
                memo("Fehler: unbelegte Ausgänge.");
                memo("... in " + block->Name.str());
                ok = false;
                break;
            }
            ok = engine_.EngConnect(index, static_cast<std::int16_t>(k - 1), calc_.EngineIndex(wire->ToObject),
                                    static_cast<std::int16_t>(wire->ToPort - 1)) == 1;
            if (!ok) {
                const MObject* to = run_->FindObject(wire->ToObject);
                const std::string toName = to ? to->Name.str() : "Nr. " + str(wire->ToObject);
                refused("Verbindung von " + block->Name.str() + " Ausgang " + str(k) + " nach " + toName + " Eingang " +
                        str(wire->ToPort) + " abgelehnt");
            }
        }
    }
    return ok;
}

// The times of the run taken from the parameters, and the engine started.
void RunControl::startEngine() {
    RunState& s = state_;
    const SimTimes& times = parameters_.Values();
    s.Time = times.Time;
    s.Delay = times.Delay;
    s.Step = times.Step;
    s.PlotStep = times.PlotStep;
    s.RealTime = parameters_.Echtzeit();
    s.AutoStop = parameters_.Autostop();
    window_.SetCaption(s.RealTime ? "Simulation in Echtzeit" : "Simulation");

    engine_.EngStart(s.Step, s.RealTime ? 1 : 0);
}

// The rows to record, the plot's curves and time axis, the scopes' sample
// time and the gauge.
void RunControl::prepareRecording() {
    RunState& s = state_;
    s.SimNow = 0.0f;
    s.PlotPoints = clampTo16(static_cast<std::int64_t>(roundTo16(s.Time / s.PlotStep)) + 1);
    s.DelayPoints = roundTo16(s.Delay / s.PlotStep);
    s.PlotDivider = roundTo16(s.PlotStep / s.Step);
    if (s.PlotDivider <= 0) s.PlotDivider = 1;
    s.PlotRow = 0;
    s.SampleCounter = 0;
    sweepsDone_ = 0;
    lastSweepToRecord_ = lastSweepAtOrBefore(s.Time + s.Delay, s.Step);

    if (s.PlotCount > 0 && runPlot_) {
        runPlot_->AllocCurves(static_cast<std::int16_t>(s.PlotCount + 1), s.PlotPoints);
        runPlot_->SetTimeAxis(s.Delay, s.Delay + s.Time);
        // Row i is the sample of sweep (i + DelayPoints) * PlotDivider; when
        // the intervals do not divide evenly that is not where the evenly
        // spread axis would put it, so the axis takes the true times.
        for (int i = 0; i < s.PlotPoints; ++i) {
            const std::int64_t sweep = (static_cast<std::int64_t>(i) + s.DelayPoints) * s.PlotDivider;
            runPlot_->SetPoint(0, static_cast<std::int16_t>(i),
                               static_cast<float>(static_cast<double>(sweep) * s.Step));
        }
        runPlot_->SetPlotTitle("TAVO - Messung");
    }
    for (int k = 0; k < s.ScopeCount; ++k) {
        ScopeWindow[static_cast<std::size_t>(k)]->SetSampleTime(static_cast<float>(s.Step));
    }

    gaugeMax_ = s.PlotPoints;
    window_.SetGaugeMax(gaugeMax_);
    gaugeMin_ = 0;
    window_.SetGaugeMin(gaugeMin_);
    setGaugeProgress(0);
}

// A real-time run is handed to the engine and the timer; a stepped run is
// stepped here until it ends.
void RunControl::drive() {
    RunState& s = state_;
    if (s.RealTime) {
        if (engine_.EngRun(1) != 1) {
            // Why, when the engine says (a driver that cannot be used, ...).
            const std::string reason = engine_.EngRefusal();
            if (!reason.empty()) memo(reason);
            memo("Fehler in der Echtzeit Engine.");
            memo("... Abbruch.");
            ++s.Errors;
            engine_.EngRelease();
        } else {
            memo("Echtzeit-Simulation laeuft ...");
            window_.BringMainWindowToFront();
            s.Idle = false;
            collectAtStop_ = true;
            window_.SetTimerEnabled(true);
            window_.SetBusyCursor(true);
        }
    } else {
        memo("Simulation laeuft ...");
        s.Idle = false;
        window_.SetBusyCursor(true);
        window_.SetCancelEnabled(true);
        window_.BringMainWindowToFront();
        StepLoop();
    }
}

// Empties the engine's sample queues, refreshes the instruments and passes potentiometer settings
// back. Both drives call it before they update SimNow, so the gauge shows the time of the previous
// call.
void RunControl::CollectValues() {
    RunState& s = state_;
    if (s.PlotCount > 0) {
        bool lastGot = false;
        do {
            lastGot = false;
            // One sample per plotter and round keeps the curves on the same row. The last plotter
            // sets the pace: when it has no sample waiting, the draining ends, and only its
            // samples move PlotRow and SampleCounter on.
            for (int k = 1; k <= s.PlotCount; ++k) {
                float value = 0.0f;
                const bool got = engine_.EngReadSample(s.PlotIndex[static_cast<std::size_t>(k - 1)], value) != 0;
                // With PlotDivider 10 the first sample finds the counter at 0 and becomes row 0.
                // The counter is then reset and raised to 1, so the next hit comes at 10: sweeps
                // 0, 10, 20 are kept.
                if (got && s.SampleCounter % s.PlotDivider == 0) {
                    // PlotRow counts from the start of the run, delay included. With DelayPoints
                    // 20, row 19 gives -1 and is dropped, and row 20 becomes point 0.
                    const std::int64_t point = static_cast<std::int64_t>(s.PlotRow) - s.DelayPoints;
                    // Only the first such value is kept, since it marks where the usable data end
                    // and is the one nonFiniteFault reports.
                    if (!std::isfinite(value) && !nonFinite_) {
                        nonFinite_ = NonFiniteSample{static_cast<std::int16_t>(k), s.PlotRow, value};
                    }
                    // Rows of the delay and beyond the end fall away, and so
                    // does everything from a value that is no number on.
                    if (runPlot_ && point >= 0 && point < s.PlotPoints && !nonFinite_) {
                        runPlot_->SetPoint(static_cast<std::int16_t>(k), static_cast<std::int16_t>(point), value);
                    }
                    if (k == s.PlotCount) {
                        // Sticks at the largest value so that a run without autostop cannot
                        // overflow it; rows that far out are past the plot's end anyway.
                        if (s.PlotRow < std::numeric_limits<std::int32_t>::max()) ++s.PlotRow;
                        s.SampleCounter = 0;
                    }
                }
                if (k == s.PlotCount) lastGot = got;
            }
            if (lastGot) ++s.SampleCounter;
        } while (lastGot);
    }

    if (s.ScopeCount > 0) {
        bool lastGot = false;
        do {
            lastGot = false;
            for (int k = 1; k <= s.ScopeCount; ++k) {
                float value = 0.0f;
                const auto e = static_cast<std::size_t>(k - 1);
                const bool got = engine_.EngReadSample(s.ScopeIndex[e], value) != 0;
                if (got) ScopeWindow[e]->AddSample(value);
                if (k == s.ScopeCount) lastGot = got;
            }
        } while (lastGot);
        // The traces are redrawn once after the queues are empty, not for each sample.
        for (int k = 0; k < s.ScopeCount; ++k) ScopeWindow[static_cast<std::size_t>(k)]->RefreshTrace();
    }

    for (int k = 0; k < s.VoltCount; ++k) {
        const auto e = static_cast<std::size_t>(k);
        VoltWindow[e]->SetValue(engine_.EngReadValue(s.VoltIndex[e], 0));
    }

    for (int k = 0; k < s.PotiCount; ++k) {
        const auto e = static_cast<std::size_t>(k);
        if (PotiWindow[e]->IsVisible()) {
            // Parameter 0 is the block's start value, so moving the control overwrites it in the
            // engine for the sweeps that follow. A hidden window leaves the last value in force.
            engine_.EngSetParam(s.PotiIndex[e], 0, static_cast<double>(PotiWindow[e]->PotiValue()));
        }
    }

    if (s.SimNow == 0.0f) {
        setGaugeProgress(0);
    } else if (s.Time + s.Delay > s.SimNow) {
        // With gaugeMax_ 101, Delay 2 and Time 10, a SimNow of 7 gives 50.5, shown as 50 because
        // halves go to even. A Time of 0 yields an infinite value, which setGaugeProgress drops.
        setGaugeProgress(gaugeMax_ * (static_cast<double>(s.SimNow) - s.Delay) / s.Time);
    } else {
        setGaugeProgress(gaugeMax_);
    }
}

// Counts plot points without the delay. At PlotRow 70 and DelayPoints 20 that is 50; a value that
// is no number in row 65 cuts it to 45, so the bad row itself is left out.
std::int64_t RunControl::rowsComputed() const {
    const RunState& s = state_;
    const std::int64_t rows = nonFinite_ ? nonFinite_->row : s.PlotRow;
    return std::clamp<std::int64_t>(rows - s.DelayPoints, 0, s.PlotPoints);
}

// Needs nonFinite_ to be set. The row includes the delay, so the time comes straight from it: row
// 45 with PlotDivider 10 and Step 0.01 is 4.5 s.
std::string RunControl::nonFiniteFault() const {
    const RunState& s = state_;
    const double t = static_cast<double>(nonFinite_->row) * s.PlotDivider * s.Step;
    char when[32];
    std::snprintf(when, sizeof when, "%g", t);
    return "Rechenfehler am Plotter " + plotterLabels_[static_cast<std::size_t>(nonFinite_->plotter - 1)] +
           " bei t = " + when + " s: " + (std::isnan(nonFinite_->value) ? "ungültige Rechenoperation." : "Überlauf.");
}

bool RunControl::abortOnFault() {
    std::optional<std::string> fault = engine_.EngFault();
    // A value no file can hold as a number must not pass for data.
    if (!fault && nonFinite_) fault = nonFiniteFault();
    if (!fault) return false;
    // The engine names the block, the time and the inputs itself.
    faultText_ = nameBlocks(*fault);
    memo(faultText_);
    endedByArithmeticError_ = true;
    state_.Idle = true;
    StopRun();
    ui_.message(MsgKind::Error, "Fehler", "Abbruch durch Rechenfehler.", MsgButtons::Ok);
    return true;
}

void RunControl::Timer1Timer() {
    RunState& s = state_;
    // A tick that arrives after the stop, or during a stepped run, has
    // nothing to drive.
    if (s.Idle || !s.RealTime) return;
    CollectValues();
    s.SimNow = engine_.EngTime();
    if (abortOnFault()) return;
    // The comparison is strict: a tick exactly at the end time lets the run go on.
    if (s.AutoStop && s.Time + s.Delay < s.SimNow) s.Idle = true;
    if (s.Idle) StopRun();
}

void RunControl::StepLoop() {
    RunState& s = state_;
    // ProcessMessages can bring a cancel followed by a new start. Idle would then describe the
    // newer run, so the loop compares this number to find out whether the run is still its own.
    const std::uint64_t serial = runSerial_;
    s.SimNow = 0.0f;
    sweepsDone_ = 0;
    while (!s.Idle && serial == runSerial_) {
        engine_.StepSweeps(s.BlockCount, kSweepsPerCycle);
        sweepsDone_ += kSweepsPerCycle;
        CollectValues();
        // Worked out from the sweep count instead of adding up Step, so rounding errors do not
        // pile up over a long run.
        s.SimNow = static_cast<float>(static_cast<double>(sweepsDone_) * s.Step);
        if (abortOnFault()) return;
        pump_.ProcessMessages();
        if (serial != runSerial_) return;
        // Sweeps count from 0, so the last one computed is sweepsDone_ - 1. With a last sweep of
        // 1200, the check after 1200 sweeps sees 1199 and goes on; after 1250 it stops, and the
        // surplus rows were dropped by CollectValues.
        if (!s.Idle && s.AutoStop && sweepsDone_ - 1 >= lastSweepToRecord_) {
            s.Idle = true;
            StopRun();
        }
    }
}

void RunControl::StopRun() {
    RunState& s = state_;
    // A real-time run may have queued rows since the last tick.
    if (collectAtStop_) CollectValues();
    collectAtStop_ = false;
    // The rows a real-time run still held may bring a value that is no
    // number; the run then ends as on a fault like any other.
    const bool lateFault = nonFinite_ && !endedByArithmeticError_;
    if (lateFault) {
        faultText_ = nonFiniteFault();
        memo(faultText_);
        endedByArithmeticError_ = true;
    }
    if (engine_.EngRun(0) != 0) {
        memo("Fehler in der Echtzeit Engine.");
        memo("... die Simmulation kann nicht gestoppt werden.");
    } else {
        memo("Simulation beendet !");
    }
    engine_.EngRelease();
    memo("Speicher freigeben.");

    if (s.PlotCount > 0 && runPlot_) {
        // A run that ended early (a fault, the cancel button) computed only
        // some rows; the others must not pass for data.
        const std::int64_t computed = rowsComputed();
        if (computed < s.PlotPoints) runPlot_->KeepPoints(static_cast<std::int16_t>(computed));
        if (s.Errors == 0) {
            runPlot_->Rescale();
            runPlot_->Show();
        } else {
            runPlot_->Close();
        }
        // The plot now belongs to the person; a second stop leaves it alone.
        runPlot_.reset();
    }
    memo("Scopes schliessen.");
    for (auto& w : ScopeWindow) {
        if (w) w->Close();
        w.reset();
    }
    s.ScopeCount = 0;
    memo("Potentiometer schliessen.");
    for (auto& w : PotiWindow) {
        if (w) w->Close();
        w.reset();
    }
    s.PotiCount = 0;
    memo("Voltmeter schliessen.");
    for (auto& w : VoltWindow) {
        if (w) w->Close();
        w.reset();
    }
    s.VoltCount = 0;

    window_.SetTimerEnabled(false);
    s.Idle = true;
    window_.SetCancelEnabled(false);
    window_.SetBusyCursor(false);
    window_.Hide();
    if (lateFault) ui_.message(MsgKind::Error, "Fehler", "Abbruch durch Rechenfehler.", MsgButtons::Ok);
}

// Refuses to close while a run is active, so that the run always ends through StopRun.
bool RunControl::FormCloseQuery() {
    if (state_.Idle) return true;
    ui_.message(MsgKind::Information, "Information", "Eine Simulation kann nur mit dem Abbruch-Button beendet werden.",
                MsgButtons::Ok);
    return false;
}

// During a stepped run the click arrives inside ProcessMessages; StopRun sets Idle, and StepLoop
// leaves when it gets control back.
void RunControl::CancelButtonClick() { StopRun(); }

std::optional<std::pair<double, double>> RunControl::RealTimeLateness() const { return engine_.EngLateness(); }

}  // namespace tavo
