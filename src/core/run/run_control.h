// The control of a simulation run, from the start command to the stop: it
// orders the blocks, hands them to the engine, opens the instrument windows,
// drives the run (stepped or by the real-time timer) and keeps instruments
// and engine in step. The Qt simulation window and tavo-run sit on top of it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/run/calc_order.h"
#include "core/run/run_interfaces.h"
#include "kalkul/block_codes.h"

namespace tavo {

class Diagram;
class EngineApi;
struct FlatDiagram;
class MObject;
class SimParameters;
class Ui;

inline constexpr int kMaxPlotters = 40;
inline constexpr int kMaxInstruments = 20;  // per kind: scopes, voltmeters, potentiometers

// Block type codes the run acts on (a block's RefNumber).
inline constexpr std::int16_t kPlotterType = code(BlockCode::Plotter);
inline constexpr std::int16_t kScopeType = code(BlockCode::Oszilloskop);
inline constexpr std::int16_t kVoltmeterType = code(BlockCode::Voltmeter);
inline constexpr std::int16_t kPotentiometerType = code(BlockCode::Potentiometer);

// The state of the run window. Table entry k (1-based) is element k - 1.
struct RunState {
    bool Idle = true;
    std::int16_t PlotCount = 0;
    std::array<std::int16_t, kMaxPlotters> PlotIndex{};
    std::int16_t ScopeCount = 0;
    std::array<std::int16_t, kMaxInstruments> ScopeIndex{};
    std::int16_t VoltCount = 0;
    std::array<std::int16_t, kMaxInstruments> VoltIndex{};
    std::int16_t PotiCount = 0;
    std::array<std::int16_t, kMaxInstruments> PotiIndex{};
    std::int16_t Warnings = 0;
    std::int16_t Errors = 0;
    std::int16_t BlockCount = 0;
    std::int16_t CalcCount = 0;
    double Time = 0.0;
    double Delay = 0.0;
    double Step = 0.0;
    double PlotStep = 0.0;
    bool RealTime = false;
    bool AutoStop = false;
    float SimNow = 0.0f;
    std::int16_t PlotPoints = 0;
    std::int16_t DelayPoints = 0;
    std::int16_t PlotDivider = 0;
    // 32 bits: a long real-time run records more than 32767 rows, and a
    // wrapped row number would write over the start of the curves.
    std::int32_t PlotRow = 0;
    std::int16_t SampleCounter = 0;
};

class RunControl {
public:
    // Everything is borrowed and must outlive the run control. The diagram
    // and the parameters are read at every start.
    RunControl(const Diagram& diagram, const SimParameters& parameters, EngineApi& engine, Ui& ui, RunWindow& window,
               MessagePump& pump, InstrumentFactory& instruments);
    ~RunControl();
    RunControl(const RunControl&) = delete;
    RunControl& operator=(const RunControl&) = delete;

    // The start command. A stepped run returns only when it has ended.
    void StartRun();
    // The stop command: stops and releases the engine, closes the instrument
    // windows, hands over the plot.
    void StopRun();
    // The engine set-up with the calculation list of the start in progress;
    // StartRun calls it.
    void SetupEngine();
    // One exchange of values between the engine and the instruments.
    void CollectValues();
    // The tick of a real-time run.
    void Timer1Timer();
    // The drive of a stepped run.
    void StepLoop();
    // Whether the window may close: only while no run is active.
    bool FormCloseQuery();
    void CancelButtonClick();

    const RunState& State() const { return state_; }
    // The plot window of the run in progress; empty once the stop has
    // handed it over.
    const std::shared_ptr<PlotSink>& RunPlot() const { return runPlot_; }
    // Whether the last run ended because the engine met an arithmetic fault.
    bool EndedByArithmeticError() const { return endedByArithmeticError_; }
    // That fault's text as the memo shows it, blocks named as on the
    // worksheet; empty when the last run ended otherwise.
    const std::string& FaultText() const { return faultText_; }
    // Sweeps over all blocks since the stepped run started.
    std::int64_t SweepsDone() const { return sweepsDone_; }
    // How late the engine's real-time sweeps started (largest, mean; seconds)
    // since the last start, as the engine tells it; nothing before a
    // real-time run has computed a sweep.
    std::optional<std::pair<double, double>> RealTimeLateness() const;

private:
    void memo(const std::string& line);
    void setGaugeProgress(double value);
    void closeInstruments();
    void refused(const std::string& what);
    bool instrumentsWithinLimits();
    bool timesAreUsable();
    // The steps of SetupEngine, in order; each check step answers whether
    // the set-up may go on.
    bool checkDiagram();
    bool defineBlocks();
    bool defineParametersAndWires();
    void startEngine();
    void prepareRecording();
    void drive();
    const MObject* engineBlock(int p) const;
    void defineInstrument(const MObject& block, std::int16_t index);
    bool abortOnFault();
    std::int64_t rowsComputed() const;
    std::string nonFiniteFault() const;
    std::string nameBlocks(const std::string& engineText) const;
    bool flattenSubsystems();
    std::string label(const MObject& block) const;

    const Diagram& diagram_;
    // What the run computes: the diagram itself, or its subsystems
    // flattened into flat_.
    const Diagram* run_ = nullptr;
    std::unique_ptr<FlatDiagram> flat_;
    const SimParameters& parameters_;
    EngineApi& engine_;
    Ui& ui_;
    RunWindow& window_;
    MessagePump& pump_;
    InstrumentFactory& instruments_;

    CalcOrder calc_;
    // Engine index -> block number of the run set up last, kept after the
    // calculation list is freed so the engine's texts can name blocks as
    // the worksheet does.
    std::vector<std::int16_t> engineBlocks_;
    RunState state_;
    std::shared_ptr<PlotSink> runPlot_;
    std::array<std::unique_ptr<ScopeView>, kMaxInstruments> ScopeWindow;
    std::array<std::unique_ptr<VoltView>, kMaxInstruments> VoltWindow;
    std::array<std::unique_ptr<PotiView>, kMaxInstruments> PotiWindow;

    int gaugeMin_ = 0;
    int gaugeMax_ = 100;
    // The stepped run counts its sweeps and ends after the first cycle whose
    // last sweep lies at or beyond this one (the last sweep at or before
    // Time + Delay), so the row at the end time is always recorded.
    std::int64_t sweepsDone_ = 0;
    std::int64_t lastSweepToRecord_ = 0;
    // The first plotter sample that was no number (an infinity where the
    // signal left the range of floats): nothing from its row on is recorded,
    // and the run ends as on an arithmetic fault, should the engine not have
    // reported one.
    struct NonFiniteSample {
        std::int16_t plotter = 0;  // 1-based, as in PlotIndex
        std::int32_t row = 0;
        float value = 0.0f;
    };
    std::optional<NonFiniteSample> nonFinite_;
    std::array<std::string, kMaxPlotters> plotterLabels_;
    // A real-time run is under way: the stop collects once more first.
    bool collectAtStop_ = false;
    bool endedByArithmeticError_ = false;
    std::string faultText_;
    // Counts the starts, so a stepped loop whose run was stopped and replaced
    // by a new one during the message pump leaves the new run alone.
    std::uint64_t runSerial_ = 0;
};

}  // namespace tavo
