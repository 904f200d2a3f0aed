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
#include <vector>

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
#include "core/run/batch_run.h"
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

// Starts at argv[2], since argv[1] is the command. Whatever does not begin with "--" is
// positional, even "-x", and the caller checks how many there are. `run A.SIM --time 5 --realtime`
// gives the positional "A.SIM", the option time = "5" and realtime = true.
Arguments parse(int argc, char** argv, const std::vector<std::string>& valueOptions, bool allowRealtime) {
    Arguments a;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--", 0) != 0) {
            a.positional.push_back(arg);
            continue;
        }
        // Where the flag is not allowed, it falls through to the check below and is refused as an
        // unknown option.
        if (arg == "--realtime" && allowRealtime) {
            a.realtime = true;
            continue;
        }
        bool known = false;
        for (const std::string& o : valueOptions) known = known || arg == "--" + o;
        if (!known) throw UsageError{"unbekannte Option " + arg};
        if (i + 1 >= argc) throw UsageError{arg + " ohne Wert"};
        // The next argument is the value whatever it looks like: `--lib --plt` makes "--plt" the
        // library. A repeated option keeps its last value.
        a.options[arg.substr(2)] = argv[++i];
    }
    return a;
}

// The default stands in only for an option that was not given; one given with an empty value
// yields the empty text.
std::string option(const Arguments& a, const std::string& name, const std::string& def = "") {
    const auto it = a.options.find(name);
    return it == a.options.end() ? def : it->second;
}

std::string defaultLibrary() { return CurrentProgramDir() + "LIB/DEFAULT.OBD"; }

int commandLibrary(int argc, char** argv, Ui& ui) {
    const Arguments a = parse(argc, argv, {}, false);
    if (a.positional.size() > 1) throw UsageError{"zu viele Argumente"};
    Library lib;
    if (!LoadLibraryForRun(lib, a.positional.empty() ? defaultLibrary() : a.positional[0], ui)) return kExitFailed;
    for (const auto& t : lib.RefObjectList()) {
        std::printf("%d\t%d\t%s\t%d\t%d\t%d\n", t->Group, t->Number, t->Name.str().c_str(), t->InCount(), t->OutCount(),
                    t->ParCount());
    }
    return kExitOk;
}

// Serves both `check` and `resave`, which differ in the second file name and the final save. The
// library comes first because loading the diagram takes it. The loading is itself the check, and a
// failure returns before anything is written.
int commandCheck(int argc, char** argv, Ui& ui, bool resave) {
    const Arguments a = parse(argc, argv, {"lib"}, false);
    if (a.positional.size() != (resave ? 2u : 1u)) throw UsageError{"falsche Anzahl von Dateien"};
    Library lib;
    if (!LoadLibraryForRun(lib, option(a, "lib", defaultLibrary()), ui)) return kExitFailed;
    Diagram diagram;
    SimParameters params;
    if (!LoadDiagramForRun(diagram, params, lib, a.positional[0], ui)) return kExitFailed;
    if (resave) SaveSimulation(diagram, params, a.positional[1]);
    return kExitOk;
}

// Ctrl-C during a run presses "Simulation beenden".
volatile std::sig_atomic_t interrupted = 0;
// Does no more than set the flag, as a signal handler must; the run polls it through
// CancelRequested.
void onInterrupt(int) { interrupted = 1; }
// Lets one signal pass and restores the default action for that signal only, so SIGINT and SIGTERM
// are each let pass once.
void onInterruptDuringSave(int sig) { std::signal(sig, SIG_DFL); }

// A time given on the command line, as the dialog's text.
std::string timeOption(const Arguments& a, const char* name) {
    // Refuses what parseReal cannot read, but returns the text itself, since the times are handed
    // on as text. Empty means the option was not given.
    const std::string text = option(a, name);
    if (!text.empty() && !parseReal(text)) throw UsageError{std::string("--") + name + ": keine Zahl: " + text};
    return text;
}

void printMemo(const std::string& line) {
    // Writing by length passes percent signs through unchanged, and the flush lets a reader on a
    // pipe follow the memo during the run.
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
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

// Loads the library, then the diagram, settles the times, runs and saves last. A usage error can
// still come after loading, because the --realtime check may need the file's own step.
int commandRun(int argc, char** argv, Ui& ui) {
    const Arguments a = parse(argc, argv, {"lib", "plt", "csv", "time", "delay", "step", "plotstep", "driver"}, true);
    if (a.positional.size() != 1) throw UsageError{"genau eine Simulationsdatei erwartet"};
    const std::string simFile = a.positional[0];

    Settings settings(CurrentProgramDir());
    settings.ReadAtStart();

    Library lib;
    if (!LoadLibraryForRun(lib, option(a, "lib", defaultLibrary()), ui)) return kExitFailed;
    Diagram diagram;
    SimParameters params;
    if (!LoadDiagramForRun(diagram, params, lib, simFile, ui)) return kExitFailed;

    const BatchTimes times{timeOption(a, "time"), timeOption(a, "delay"), timeOption(a, "step"),
                           timeOption(a, "plotstep")};
    if (a.realtime) {
        // Checked on the step that will run, the given one or the file's.
        SimParameters trial = params;
        // Set on a copy, so params stays as loaded until PrepareBatchTimes. If the file has a step
        // of 0.05 and the command line says `--step 0.001`, the 0.001 is judged.
        if (!times.Step.empty()) trial.SetText(SimParameters::Field::StepTime, times.Step);
        if (!trial.EchtzeitEnabled()) throw UsageError{"--realtime verlangt eine Abtastzeit von mindestens 0.01 s"};
    }
    if (!PrepareBatchTimes(params, times, ui)) return kExitFailed;
    if (a.realtime) params.SetEchtzeit(true);

    KalkulEngine engine;
    engine.EngSetDriver(option(a, "driver", settings.DriverName()));

    BatchDrive drive;
    drive.Memo = printMemo;
    // Clearing the flag makes one signal count as one press; otherwise every later poll would ask
    // for the cancel again.
    drive.CancelRequested = [] {
        if (!interrupted) return false;
        interrupted = 0;
        return true;
    };
    long cycle = settings.ReadVisualUpdate();
    // A stored cycle out of range is replaced, not clamped: 5 becomes 500, not 10.
    if (cycle < 10 || cycle > 10000) cycle = 500;
    drive.TickMs = cycle;
    // Installed only after loading, so until here Ctrl-C ends the program at once.
    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);
    const BatchOutcome outcome = RunBatch(diagram, params, engine, ui, simFile, drive);
    // Ctrl-C once the run has ended would lose the measurement half-way
    // into its save: the first is let pass, a second ends the program (a
    // pipe nobody reads may hold the save for ever).
    std::signal(SIGINT, onInterruptDuringSave);
    std::signal(SIGTERM, onInterruptDuringSave);
    if (!outcome.Started) return kExitFailed;

    const std::shared_ptr<PlotRecorder>& plot = outcome.Plot;
    // An empty file name counts as not given. Output asked for without a plot only brings a
    // warning; the exit code still follows the run.
    const bool haveOutput = !option(a, "plt").empty() || !option(a, "csv").empty();
    if (haveOutput && !plot) {
        ui.message(MsgKind::Warning, "Warnung", noPlotText(diagram));
    } else if (plot) {
        // Saving does not depend on how the run ended: after an arithmetic error a plot that
        // exists is still written, and only then is the exit code chosen.
        if (!option(a, "plt").empty()) SavePlot(plot->Data(), option(a, "plt"));
        if (!option(a, "csv").empty()) SavePlotCsv(plot->Data(), option(a, "csv"));
    }
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    return outcome.ArithmeticFault ? kExitArithmetic : kExitOk;
}

int dispatch(int argc, char** argv) {
    StderrUi ui;
    // Comes before the command line is looked at, so a failure here returns 1 even when the
    // command is wrong too.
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
                // Turned into the runner's own type so that the outer handler prints the text with
                // the usage. The outer try still encloses this throw, so its handlers catch it.
                throw UsageError{e.text};
            }
        }
#endif
        // In a build without TAVO_RUN_PLOT, `plot` ends here as well.
        throw UsageError{"unbekannter Befehl " + command};
    } catch (const UsageError& e) {
        std::fprintf(stderr, "tavo-run: %s\n%s%s", e.text.c_str(), kUsage, kMoreUsage);
        return kExitUsage;
    } catch (const IoError& e) {
        // A save that fails after a finished run also lands here, so the 2 takes the place of the
        // run's own exit code.
        ui.message(MsgKind::Error, "TAVO", e.what());
        return kExitUsage;
    }
}

}  // namespace
}  // namespace tavo::cli

int main(int argc, char** argv) { return tavo::cli::dispatch(argc, argv); }
