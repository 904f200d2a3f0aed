#include "core/run/batch_run.h"

#include <chrono>
#include <thread>

#include "core/model/block_model.h"
#include "core/model/object_library.h"
#include "core/model/sim_parameters.h"
#include "core/model/simulation_file.h"
#include "core/platform/ui.h"
#include "core/run/run_control.h"

namespace tavo {

namespace {

// The message pump of a batch run: the cancel check stands in for a click on
// "Simulation beenden".
class CancelPump : public MessagePump {
public:
    explicit CancelPump(const std::function<bool()>& cancelRequested) : cancelRequested_(cancelRequested) {}

    void ProcessMessages() override {
        // An empty cancelRequested_ means the run cannot be cancelled this way.
        if (!control_ || !cancelRequested_ || !cancelRequested_()) return;
        // Asked after the callback: a request that finds the run already idle does not mark it as
        // cancelled.
        if (control_->State().Idle) return;
        cancelled_ = true;
        control_->CancelButtonClick();
    }

    void Attach(RunControl& control) { control_ = &control; }
    bool Cancelled() const { return cancelled_; }

private:
    // Held by reference, so the function must outlive the pump; in RunBatch it belongs to the
    // caller's drive.
    const std::function<bool()>& cancelRequested_;
    RunControl* control_ = nullptr;
    bool cancelled_ = false;
};

void setIfGiven(SimParameters& params, SimParameters::Field field, const std::string& text) {
    if (!text.empty()) params.SetText(field, text);
}

}  // namespace

bool LoadLibraryForRun(Library& library, const std::string& file, Ui& ui, std::string* reason) {
    const ObjectLibraryReport report = LoadObjectLibrary(library, file);
    if (reason) {
        reason->clear();
        for (const std::string& fault : report.faults) *reason += (reason->empty() ? "" : "\n") + fault;
    }
    return CheckObjectLibrary(library, report, LibraryCheckContext::StartUp, ui);
}

bool LoadDiagramForRun(Diagram& diagram, SimParameters& params, const Library& library, const std::string& file, Ui& ui,
                       std::string* reason) {
    LoadSimulation(diagram, params, file, ui);
    const std::string why = DiagramInconsistency(diagram, library);
    // Written on success too, so an old reason is replaced by an empty one.
    if (reason) *reason = why;
    if (why.empty()) return true;
    ui.message(MsgKind::Error, "Fehler", "Die Datei ist fehlerhaft und kann nicht verwendet werden.");
    diagram.ClearDiagram();
    return false;
}

bool PrepareBatchTimes(SimParameters& params, const BatchTimes& times, Ui& ui) {
    using Field = SimParameters::Field;
    setIfGiven(params, Field::SimTime, times.Time);
    setIfGiven(params, Field::DelayTime, times.Delay);
    setIfGiven(params, Field::StepTime, times.Step);
    setIfGiven(params, Field::PlotStepTime, times.PlotStep);
    params.SetAutostop(true);
    // The dialog's keys cannot type a minus; a delay below 0 would label
    // the rows from t = 0 on with the times before it.
    if (!(params.Values().Delay >= 0.0)) {
        // The negated comparison also brings a delay that is not a number here.
        ui.message(MsgKind::Information, "Information", "Die Verzögerung darf nicht negativ sein!", MsgButtons::Ok,
                   kSimParameterHelpContext);
        return false;
    }
    // A refusal that leaves this text unchanged is final; a changed text means the dialog
    // shortened the time, and the second query accepts or refuses that value.
    const std::string typedTime = params.Text(Field::SimTime);
    if (params.FormCloseQuery(ui)) return true;
    return params.Text(Field::SimTime) != typedTime && params.FormCloseQuery(ui);
}

BatchOutcome RunBatch(const Diagram& diagram, const SimParameters& params, EngineApi& engine, Ui& ui,
                      const std::string& simulationFile, const BatchDrive& drive) {
    RecordingRunWindow window(drive.Memo);
    CancelPump pump(drive.CancelRequested);
    RecordingInstruments instruments(ui, simulationFile);
    RunControl control(diagram, params, engine, ui, window, pump, instruments);
    // The control needs the pump in its constructor, so the link back comes second. It must
    // precede StartRun, or cancel requests during a stepped run would be ignored.
    pump.Attach(control);

    control.StartRun();
    if (window.TimerEnabled()) {
        while (!control.State().Idle) {
            std::this_thread::sleep_for(std::chrono::milliseconds(drive.TickMs));
            pump.ProcessMessages();
            // The pump may just have ended the run, so the state is asked again before the tick.
            if (!control.State().Idle) control.Timer1Timer();
        }
    }
    BatchOutcome outcome;
    outcome.Started = window.RunBecameActive();
    if (!outcome.Started) {
        // The set-up failed; its windows close as "Simulation beenden" does.
        control.CancelButtonClick();
        return outcome;
    }
    outcome.Cancelled = pump.Cancelled();
    outcome.ArithmeticFault = control.EndedByArithmeticError();
    outcome.FaultText = control.FaultText();
    const std::shared_ptr<PlotRecorder>& plot = instruments.LastPlot();
    // The shared pointer keeps the plot alive after the local instruments are gone.
    if (plot && plot->Shown()) outcome.Plot = plot;
    return outcome;
}

}  // namespace tavo
