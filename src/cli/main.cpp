// tavo-run: loads, checks, runs and converts diagrams without windows, and
// draws plot files where the plot window's drawing is built in. Memo
// lines go to standard output, message boxes to standard error as
// "Caption: text". Exit codes: 0 ended normally, 1 set-up, parameter or
// consistency check failed, 2 bad usage or an I/O error, 3 the run ended
// with an arithmetic error.
#include <csignal>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "cli/recorders.h"
#include "cli/stderr_ui.h"
#ifdef TAVO_RUN_PLOT
#include "cli/plot_command.h"
#endif
#include "core/model/block_model.h"
#include "core/model/object_library.h"
#include "core/model/sim_parameters.h"
#include "core/model/simulation_file.h"
#include "core/platform/io_error.h"
#include "core/platform/number_format.h"
#include "core/plot/plot_csv.h"
#include "core/plot/plot_file.h"
#include "core/run/kalkul_engine.h"
#include "core/run/run_control.h"
#include "core/settings/settings.h"

namespace tavo::cli {
namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitArithmetic = 3;

const char* const kUsage =
    "Aufruf:\n"
    "  tavo-run run DATEI.SIM [--lib DATEI.OBD] [--plt AUS.PLT] [--csv AUS.csv] [--time S]\n"
    "               [--delay S] [--step S] [--plotstep S] [--realtime] [--driver DATEI]\n"
    "      (endet stets nach Simulationsdauer + Verzögerung, auch ohne \"Automatisches Beenden\")\n"
    "  tavo-run check DATEI.SIM [--lib DATEI.OBD]\n"
    "  tavo-run resave EIN.SIM AUS.SIM [--lib DATEI.OBD]\n"
    "  tavo-run library [DATEI.OBD]\n";
#ifdef TAVO_RUN_PLOT
const char* const kMoreUsage = kPlotUsage;
#else
const char* const kMoreUsage = "";
#endif

struct UsageError {
    std::string text;
};

// Positional arguments and --name value options; the flags take no value.
struct Arguments {
    std::vector<std::string> positional;
    std::map<std::string, std::string> options;
    bool realtime = false;
};

Arguments parse(int argc, char** argv, const std::vector<std::string>& valueOptions, bool allowRealtime) {
    Arguments a;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--", 0) != 0) {
            a.positional.push_back(arg);
            continue;
        }
        if (arg == "--realtime" && allowRealtime) {
            a.realtime = true;
            continue;
        }
        bool known = false;
        for (const std::string& o : valueOptions) known = known || arg == "--" + o;
        if (!known) throw UsageError{"unbekannte Option " + arg};
        if (i + 1 >= argc) throw UsageError{arg + " ohne Wert"};
        a.options[arg.substr(2)] = argv[++i];
    }
    return a;
}

std::string option(const Arguments& a, const std::string& name, const std::string& def = "") {
    const auto it = a.options.find(name);
    return it == a.options.end() ? def : it->second;
}

std::string defaultLibrary() { return CurrentProgramDir() + "LIB/DEFAULT.OBD"; }

// Loads and checks the library; false after a message.
bool loadLibrary(Library& lib, const std::string& file, Ui& ui) {
    const ObjectLibraryReport report = LoadObjectLibrary(lib, file);
    return CheckObjectLibrary(lib, report, LibraryCheckContext::StartUp, ui);
}

// Loads the diagram and checks it against the library; false after the
// message, with the diagram emptied as the program does.
bool loadDiagram(Diagram& diagram, SimParameters& params, const Library& lib, const std::string& file, Ui& ui) {
    LoadSimulation(diagram, params, file, ui);
    if (DiagramIsConsistent(diagram, lib)) return true;
    ui.message(MsgKind::Error, "Fehler", "Die Datei ist fehlerhaft und kann nicht verwendet werden.");
    diagram.ClearDiagram();
    return false;
}

int commandLibrary(int argc, char** argv, Ui& ui) {
    const Arguments a = parse(argc, argv, {}, false);
    if (a.positional.size() > 1) throw UsageError{"zu viele Argumente"};
    Library lib;
    if (!loadLibrary(lib, a.positional.empty() ? defaultLibrary() : a.positional[0], ui)) return kExitFailed;
    for (const auto& t : lib.RefObjectList()) {
        std::printf("%d\t%d\t%s\t%d\t%d\t%d\n", t->Group, t->Number, t->Name.str().c_str(), t->InCount(), t->OutCount(),
                    t->ParCount());
    }
    return kExitOk;
}

int commandCheck(int argc, char** argv, Ui& ui, bool resave) {
    const Arguments a = parse(argc, argv, {"lib"}, false);
    if (a.positional.size() != (resave ? 2u : 1u)) throw UsageError{"falsche Anzahl von Dateien"};
    Library lib;
    if (!loadLibrary(lib, option(a, "lib", defaultLibrary()), ui)) return kExitFailed;
    Diagram diagram;
    SimParameters params;
    if (!loadDiagram(diagram, params, lib, a.positional[0], ui)) return kExitFailed;
    if (resave) SaveSimulation(diagram, params, a.positional[1]);
    return kExitOk;
}

// Ctrl-C during a run presses "Simulation beenden".
volatile std::sig_atomic_t interrupted = 0;
void onInterrupt(int) { interrupted = 1; }
void onInterruptDuringSave(int sig) { std::signal(sig, SIG_DFL); }

class InterruptPump : public MessagePump {
public:
    void ProcessMessages() override {
        if (interrupted && control) {
            interrupted = 0;
            control->CancelButtonClick();
        }
    }
    RunControl* control = nullptr;
};

void setTime(SimParameters& params, SimParameters::Field field, const Arguments& a, const char* name) {
    const std::string text = option(a, name);
    if (text.empty()) return;
    if (!parseReal(text)) throw UsageError{std::string("--") + name + ": keine Zahl: " + text};
    params.SetText(field, text);
}

// Why a run has nothing to save: a plotter the calculation order did not
// reach (the memo's "Fehlende Blöcke") is there but was never computed.
std::string noPlotText(const Diagram& diagram) {
    int plotters = 0;
    for (const auto& block : diagram.ObjectList()) {
        if (block->RefNumber == kPlotterType) ++plotters;
    }
    if (plotters == 0) return "Keine Messdaten: das Diagramm hat keinen Plotter.";
    if (plotters == 1)
        return "Keine Messdaten: der Plotter wurde nicht berechnet (er ist mit keiner Quelle verbunden).";
    return "Keine Messdaten: die Plotter wurden nicht berechnet (sie sind mit keiner Quelle verbunden).";
}

int commandRun(int argc, char** argv, Ui& ui) {
    const Arguments a = parse(argc, argv, {"lib", "plt", "csv", "time", "delay", "step", "plotstep", "driver"}, true);
    if (a.positional.size() != 1) throw UsageError{"genau eine Simulationsdatei erwartet"};
    const std::string simFile = a.positional[0];

    Settings settings(CurrentProgramDir());
    settings.ReadAtStart();

    Library lib;
    if (!loadLibrary(lib, option(a, "lib", defaultLibrary()), ui)) return kExitFailed;
    Diagram diagram;
    SimParameters params;
    if (!loadDiagram(diagram, params, lib, simFile, ui)) return kExitFailed;

    using Field = SimParameters::Field;
    setTime(params, Field::SimTime, a, "time");
    setTime(params, Field::DelayTime, a, "delay");
    setTime(params, Field::StepTime, a, "step");
    setTime(params, Field::PlotStepTime, a, "plotstep");
    // Nobody is there to press "Simulation beenden": a batch run always ends
    // at Time + Delay.
    params.SetAutostop(true);
    if (a.realtime) {
        if (!params.EchtzeitEnabled()) throw UsageError{"--realtime verlangt eine Abtastzeit von mindestens 0.01 s"};
        params.SetEchtzeit(true);
    }
    // The rules of the parameter dialog: a shortened measuring time is taken
    // as the person would take it, by pressing OK once more.
    const std::string typedTime = params.Text(Field::SimTime);
    if (!params.FormCloseQuery(ui)) {
        if (params.Text(Field::SimTime) == typedTime || !params.FormCloseQuery(ui)) return kExitFailed;
    }

    KalkulEngine engine;
    engine.EngSetDriver(option(a, "driver", settings.DriverName()));

    PrintingRunWindow window;
    InterruptPump pump;
    RecordingInstruments instruments(ui, simFile);
    RunControl control(diagram, params, engine, ui, window, pump, instruments);
    pump.control = &control;
    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);

    control.StartRun();
    if (window.TimerEnabled()) {
        long cycle = settings.ReadVisualUpdate();
        if (cycle < 10 || cycle > 10000) cycle = 500;
        while (!control.State().Idle) {
            std::this_thread::sleep_for(std::chrono::milliseconds(cycle));
            pump.ProcessMessages();
            if (!control.State().Idle) control.Timer1Timer();
        }
    }
    // Ctrl-C once the run has ended would lose the measurement half-way
    // into its save: the first is let pass, a second ends the program (a
    // pipe nobody reads may hold the save for ever).
    std::signal(SIGINT, onInterruptDuringSave);
    std::signal(SIGTERM, onInterruptDuringSave);
    if (!window.RunBecameActive()) {
        // The set-up failed; its windows close as "Simulation beenden" does.
        control.CancelButtonClick();
        return kExitFailed;
    }

    const std::shared_ptr<PlotRecorder>& plot = instruments.LastPlot();
    const bool haveOutput = !option(a, "plt").empty() || !option(a, "csv").empty();
    if (haveOutput && !(plot && plot->Shown())) {
        ui.message(MsgKind::Warning, "Warnung", noPlotText(diagram));
    } else if (plot) {
        if (!option(a, "plt").empty()) SavePlot(plot->Data(), option(a, "plt"));
        if (!option(a, "csv").empty()) SavePlotCsv(plot->Data(), option(a, "csv"));
    }
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    return control.EndedByArithmeticError() ? kExitArithmetic : kExitOk;
}

int dispatch(int argc, char** argv) {
    StderrUi ui;
    if (!LoadedEngineFits(ui)) return kExitFailed;
    try {
        if (argc < 2) throw UsageError{"kein Befehl"};
        const std::string command = argv[1];
        if (command == "run") return commandRun(argc, argv, ui);
        if (command == "check") return commandCheck(argc, argv, ui, false);
        if (command == "resave") return commandCheck(argc, argv, ui, true);
        if (command == "library") return commandLibrary(argc, argv, ui);
#ifdef TAVO_RUN_PLOT
        if (command == "plot") {
            try {
                return RunPlotCommand(argc, argv, ui);
            } catch (const PlotUsageError& e) {
                throw UsageError{e.text};
            }
        }
#endif
        throw UsageError{"unbekannter Befehl " + command};
    } catch (const UsageError& e) {
        std::fprintf(stderr, "tavo-run: %s\n%s%s", e.text.c_str(), kUsage, kMoreUsage);
        return kExitUsage;
    } catch (const IoError& e) {
        ui.message(MsgKind::Error, "TAVO", e.what());
        return kExitUsage;
    }
}

}  // namespace
}  // namespace tavo::cli

int main(int argc, char** argv) { return tavo::cli::dispatch(argc, argv); }
