// A diagram as a script holds it: loaded and checked as the program loads
// it, listed, changed one parameter at a time under the engine's own checks,
// saved, and run stepped through the run control that tavo-run uses.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/model/block_model.h"
#include "core/model/sim_parameters.h"

namespace tavo::python {

// A refusal with the program's German text: a file that cannot be used, a
// value the engine does not take, a run whose set-up failed.
class Refusal : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct BlockListing {
    int Number = 0;
    std::string TypeName;
    std::string Name;
    std::vector<std::pair<std::string, double>> Params;
};

struct WireListing {
    int FromBlock = 0;
    int FromPort = 0;
    int ToBlock = 0;
    int ToPort = 0;
};

// A block named by its number or its name (a block inside a subsystem by
// its path, "Regler / PID-Regler"); a parameter by its 1-based number or
// its name.
// A number no block or parameter can have (beyond int), kept as its text so
// that the refusal names the number the caller gave.
struct NumberBeyondInt {
    std::string Text;
};
using BlockRef = std::variant<int, std::string, NumberBeyondInt>;
using ParamRef = std::variant<int, std::string, NumberBeyondInt>;

// Times of one run in seconds; what is not given comes from the file.
struct RunRequest {
    std::optional<double> Time;
    std::optional<double> Step;
    std::optional<double> PlotStep;
    std::optional<double> Delay;
};

struct RunOutput {
    std::vector<std::string> CurveNames;  // plotter 1, 2, ...
    std::vector<float> Times;
    std::vector<std::vector<float>> Curves;
    std::vector<std::string> Memo;
    std::vector<std::string> Messages;  // "Caption: text" of each box
    std::string Fault;                  // empty unless an arithmetic fault ended the run
    bool Cancelled = false;
};

// Asked between cycles of a run (computing) and while it waits for its turn
// at the engine; true ends it as "Simulation beenden" does.
using CancelCheck = std::function<bool(bool computing)>;

class ScriptDiagram {
public:
    // Reads `simFile` and checks it against the library `libraryFile`.
    // Refusal with "Die Datei ist fehlerhaft und kann nicht verwendet
    // werden." and the reason; `warnings` receives the information boxes.
    static ScriptDiagram Load(const std::string& simFile, const std::string& libraryFile,
                              std::vector<std::string>& warnings);
    // A diagram from the text SaveText gave, without a library at hand: what
    // a worker of a study rebuilds.
    static ScriptDiagram FromText(const std::string& simText, const std::string& path,
                                  const std::map<int, std::string>& typeNames);

    ScriptDiagram(const ScriptDiagram& other);
    ScriptDiagram& operator=(const ScriptDiagram& other);
    ScriptDiagram(ScriptDiagram&&) = default;
    ScriptDiagram& operator=(ScriptDiagram&&) = default;
    ~ScriptDiagram();

    // The blocks of the top level, and one block by number, name or path.
    std::vector<BlockListing> Blocks() const;
    BlockListing Block(const BlockRef& block) const;
    std::vector<WireListing> Wires() const;
    // Time, step, measuring interval and delay as the file gives them.
    SimTimes Times() const { return params_.Values(); }
    const std::string& Path() const { return path_; }
    const std::map<int, std::string>& TypeNames() const { return typeNames_; }

    // The number of the block `block` names (within its subsystem, for a
    // path "Regler / PID-Regler").
    int Number(const BlockRef& block) const { return locate(block).Block->Number; }
    double Get(const BlockRef& block, const ParamRef& param) const;

    // A parameter change in three steps, so that only the trial, which may
    // wait for a run of another thread to end, runs without the caller's
    // lock: Prepare finds block and parameter, Try lets the engine take the
    // block's parameters with the new value, Apply stores it. A refusal
    // names block, parameter and reason and leaves the value as it was.
    struct ParamChange {
        MObject Block;
        std::vector<std::int16_t> Path;  // the Teilsystem blocks down to it
        std::string Label;
        std::size_t Index = 0;
        float Value = 0.0f;
    };
    ParamChange Prepare(const BlockRef& block, const ParamRef& param, double value) const;
    static void Try(const ParamChange& change);
    void Apply(const ParamChange& change);
    void Set(const BlockRef& block, const ParamRef& param, double value) {
        const ParamChange change = Prepare(block, param, value);
        Try(change);
        Apply(change);
    }

    // Writes the .SIM as the program does; it becomes the diagram's path.
    void Save(const std::string& file);
    // The .SIM text as Save writes it.
    std::string SaveText() const;

    // Runs stepped to Time + Delay (or until `cancel` answers true), one run
    // of the process at a time; `cancel` is asked while the run waits for
    // its turn, too (a run cancelled then has no rows). Refusal when the
    // times or the set-up are refused.
    RunOutput Run(const RunRequest& request, const CancelCheck& cancel) const;

private:
    ScriptDiagram();
    // A block by number or name on the top level, or by its path through
    // the subsystems, as the run's memo names it ("Regler / PID-Regler").
    struct Located {
        const MObject* Block = nullptr;
        std::vector<std::int16_t> Path;
        std::string Label;  // "Regler / PID-Regler (Nr. 2)"
    };
    Located locate(const BlockRef& ref) const;
    BlockListing listing(const MObject& block) const;
    static std::size_t paramIndex(const MObject& block, const std::string& blockLabel, const ParamRef& ref);

    std::unique_ptr<Diagram> diagram_;
    SimParameters params_;
    std::string path_;
    std::map<int, std::string> typeNames_;
};

// The program folder the module's engine library lies in (with "/").
std::string ProgramFolder();

}  // namespace tavo::python
