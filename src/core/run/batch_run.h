// A run with nobody in front of it, as tavo-run and the Python module make
// one: the diagram loaded and checked as the program checks it, the times a
// caller overrides, the end at Time + Delay, and the drive to the end with a
// cancel check between cycles that stands for "Simulation beenden".
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/run/run_recorders.h"

namespace tavo {

class Diagram;
class EngineApi;
class Library;
class SimParameters;
class Ui;

// Loads and checks a library as the program does at start-up: false after
// its error box, with the library emptied. `reason`, when given, receives
// what the reader found wrong, one line per record. IoError passes through.
bool LoadLibraryForRun(Library& library, const std::string& file, Ui& ui, std::string* reason = nullptr);

// Loads a diagram and checks it against the library: false after the
// program's box "Die Datei ist fehlerhaft und kann nicht verwendet werden.",
// with the diagram emptied. `reason`, when given, receives what the check
// found. IoError passes through.
bool LoadDiagramForRun(Diagram& diagram, SimParameters& params, const Library& library, const std::string& file, Ui& ui,
                       std::string* reason = nullptr);

// Times given as the parameter dialog's texts; an empty text keeps the
// file's value.
struct BatchTimes {
    std::string Time;
    std::string Delay;
    std::string Step;
    std::string PlotStep;
};

// Sets the given times and the automatic end (nobody is there to press
// "Simulation beenden"), then applies the dialog's close rules as a person
// pressing OK would: a measuring time the dialog shortens is taken by
// pressing OK once more. False after the dialog's message when the times
// cannot be run, and after "Die Verzögerung darf nicht negativ sein!" for a
// delay below 0, which the dialog's keys cannot type.
bool PrepareBatchTimes(SimParameters& params, const BatchTimes& times, Ui& ui);

struct BatchOutcome {
    // The set-up passed and the run became active.
    bool Started = false;
    // Ended by the cancel check before Time + Delay.
    bool Cancelled = false;
    bool ArithmeticFault = false;
    // The fault's text as the memo shows it.
    std::string FaultText;
    // The run's plot, nullptr when the diagram has no plotter that was
    // computed.
    std::shared_ptr<PlotRecorder> Plot;
};

struct BatchDrive {
    // Receives each memo line as the run writes it.
    RecordingRunWindow::MemoSink Memo;
    // Asked between cycles; true ends the run as "Simulation beenden" does.
    std::function<bool()> CancelRequested;
    // Milliseconds between the ticks of a real-time run.
    long TickMs = 500;
};

// Starts the run and drives it to its end: a stepped run within the start,
// a real-time one by its timer. A set-up that fails closes its windows as
// "Simulation beenden" does.
BatchOutcome RunBatch(const Diagram& diagram, const SimParameters& params, EngineApi& engine, Ui& ui,
                      const std::string& simulationFile, const BatchDrive& drive);

}  // namespace tavo
