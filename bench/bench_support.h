// What the run benchmarks put around the run control: the recorders that
// tavo-run has, a pump with nothing to pump, and diagram building steps.
#pragma once

#include <memory>
#include <string>

#include "core/model/block_model.h"
#include "core/model/sim_parameters.h"
#include "core/platform/ui.h"
#include "core/run/kalkul_engine.h"
#include "core/run/run_control.h"
#include "core/run/run_interfaces.h"
#include "core/run/run_recorders.h"
#include "support/unattended_ui.h"

namespace tavo::bench {

class NoPump : public MessagePump {
public:
    // No events are handled here, so nothing from outside can reach the run through the pump while
    // it is being timed.
    void ProcessMessages() override {}
};

// The caller gets a reference into the library and sets Params through it; `par` decides how many
// there are. Being inline, the function can be included by several benchmark sources.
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
    // The ends use the port offsets that addType() sets. For a type with other offsets the wire
    // would still join the right ports by number, but its drawn line would miss them.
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
    RecordingRunWindow window{nullptr};
    NoPump pump;
    RecordingInstruments instruments{ui, ""};
    KalkulEngine engine;
    std::unique_ptr<RunControl> control;
};

}  // namespace tavo::bench
