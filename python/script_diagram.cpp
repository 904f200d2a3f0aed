/*
 * Loads, inspects, changes, saves and runs a block diagram for scripts, with failures reported as
 * Refusal exceptions carrying German text. References by number, name or path are resolved in
 * locate and paramIndex, which reading and changing a parameter share. A change goes through
 * Prepare, Try and Apply in this order: it is resolved and range-checked, tried on the engine, and
 * then written, so a refused value does not reach the diagram. Try and Run both use the one engine
 * of the process and take turns through the same mutex. Run works on a copy of the time settings
 * and hands back plot, memo and messages as plain data.
 */
#include "script_diagram.h"

#include <dlfcn.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <mutex>
#include <sstream>

#include "core/model/simulation_file.h"
#include "core/model/subsystem.h"
#include "core/platform/io_error.h"
#include "core/platform/ui.h"
#include "core/run/batch_run.h"
#include "core/run/kalkul_engine.h"

namespace tavo::python {

namespace {

constexpr const char* kFaultyFile = "Die Datei ist fehlerhaft und kann nicht verwendet werden.";
constexpr const char* kFaultyLibrary = "Die Objekt Bibliothek ist fehlerhaft und kann nicht verwendet werden.";

// The engine behind kalkul.h is one per process, so its users take turns:
// a run, or a parameter trial, holds this for as long as it uses it.
std::timed_mutex& engineTurn() {
    // A timed mutex, so that a waiting run can look up from time to time to see whether it was
    // cancelled. It is not recursive: code that holds the turn must not call Try or Run on the
    // same thread.
    static std::timed_mutex turn;
    return turn;
}

// How often a run that waits for its turn asks whether it is still wanted.
constexpr auto kTurnWait = std::chrono::milliseconds(50);

// Every box of a run or a load as "Caption: text", answered as a person
// pressing Enter would.
class CollectingUi : public Ui {
public:
    MsgAnswer message(MsgKind, std::string_view caption, std::string_view text, MsgButtons buttons, int) override {
        lines.push_back(std::string(caption) + ": " + std::string(text));
        texts.emplace_back(text);
        return FirstButton(buttons);
    }
    // With captions, for the messages of a run's output.
    std::vector<std::string> lines;
    // Without captions, for the warnings of a load and the reason when the run's times are
    // refused.
    std::vector<std::string> texts;
};

std::unique_ptr<Diagram> copyOf(const Diagram& diagram) {
    auto copy = std::make_unique<Diagram>();
    CopyDiagram(diagram, *copy);
    return copy;
}

// Gives for example "PT2 (Nr. 4)"; names may repeat on a sheet, so the number is added to tell
// blocks apart.
std::string label(const MObject& block) { return block.Name.str() + " (Nr. " + std::to_string(block.Number) + ")"; }

// The engine calls the one block of a trial "Block 0", with its type in
// parentheses; the person knows it by its name and number.
std::string nameTrialBlock(const std::string& engineText, const std::string& blockLabel) {
    const std::string word = "Block 0";
    const std::size_t at = engineText.find(word);
    if (at == std::string::npos) return engineText;
    std::size_t end = at + word.size();
    // A further digit means that the text speaks of another index, so it is left as it is.
    if (end < engineText.size() && engineText[end] >= '0' && engineText[end] <= '9') return engineText;
    // With the label "Teiler (Nr. 4)", the text "Block 0 (Division): x" becomes "Block Teiler (Nr.
    // 4): x": the type in parentheses is dropped with the index. At the end of the text, compare
    // sees an empty rest and simply finds no match.
    if (engineText.compare(end, 2, " (") == 0) {
        const std::size_t close = engineText.find(')', end);
        if (close != std::string::npos) end = close + 1;
    }
    return engineText.substr(0, at) + "Block " + blockLabel + engineText.substr(end);
}

// The index is 0-based and shown 1-based, as scripts count parameters. The text ends in a blank
// because the caller appends the reason.
std::string refusedText(const MObject& block, const std::string& blockLabel, std::size_t index) {
    return "Parameter " + std::to_string(index + 1) + " (" + block.Params[index].Name.str() + ") von " + blockLabel +
           " abgelehnt: ";
}

// Shortest text that reads back as the same double, whatever the locale.
std::string timeText(double value) {
    // The shortest form of a double takes at most 24 characters, so the buffer suffices and the
    // result needs no error check. to_chars writes no terminating zero, hence the string is built
    // from the end pointer.
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, res.ptr);
}

// A temporary folder of its own for a file the readers and writers need on
// disk; removed with everything in it.
class ScratchFolder {
public:
    ScratchFolder() {
        // mkdtemp replaces the six X in place and creates the folder under that unique name, so
        // the pattern must be a writable string, and it holds the real path afterwards.
        std::string pattern = (std::filesystem::temp_directory_path() / "tavo-py.XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw Refusal("Kein temporärer Ordner: " + pattern);
        path_ = pattern;
    }
    ~ScratchFolder() {
        // The error code variant reports failure without throwing, which matters in a destructor
        // that may run while a Refusal is already under way.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    // A copy would remove the same folder a second time, possibly while the other still uses it.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

std::string readWhole(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The name a parameter is known by without its unit: "Td [s]" -> "Td".
std::string withoutUnit(const std::string& name) {
    const std::size_t bracket = name.find(" [");
    // The closing bracket is required too, so a name such as "a [b" stays whole. back() is reached
    // only when " [" was found, so the name is not empty there.
    if (bracket == std::string::npos || name.back() != ']') return name;
    return name.substr(0, bracket);
}

}  // namespace

std::string ProgramFolder() {
    Dl_info info{};
    // Asks the dynamic linker which loaded file contains EngInit; that file's folder is the
    // program folder, wherever the script itself was started.
    if (::dladdr(reinterpret_cast<void*>(&::EngInit), &info) == 0 || !info.dli_fname) return "./";
    std::error_code ec;
    // Resolves symbolic links, so a linked library leads to the folder of the real file. All
    // results end in a slash, so a file name can be appended directly.
    const std::filesystem::path lib = std::filesystem::canonical(info.dli_fname, ec);
    if (ec) return "./";
    return lib.parent_path().string() + "/";
}

ScriptDiagram::ScriptDiagram() : diagram_(std::make_unique<Diagram>()) {}
ScriptDiagram::~ScriptDiagram() = default;

// The blocks are copied deeply, so a change to one diagram leaves the other alone; the snapshot
// that a Python run computes from relies on this.
ScriptDiagram::ScriptDiagram(const ScriptDiagram& other)
    : diagram_(copyOf(*other.diagram_)), params_(other.params_), path_(other.path_), typeNames_(other.typeNames_) {}

ScriptDiagram& ScriptDiagram::operator=(const ScriptDiagram& other) {
    // The copy is finished before anything here changes, so a copy that throws leaves this object
    // as it was. The temporary must be taken by a move assignment; without one this line would
    // call itself.
    if (this != &other) *this = ScriptDiagram(other);
    return *this;
}

ScriptDiagram ScriptDiagram::Load(const std::string& simFile, const std::string& libraryFile,
                                  std::vector<std::string>& warnings) {
    CollectingUi ui;
    Library library;
    std::string reason;
    try {
        // Loading can fail in two ways, by returning false with a reason or by throwing IoError;
        // both become a Refusal naming the file. The library comes first because loading the
        // diagram needs it.
        if (!LoadLibraryForRun(library, libraryFile, ui, &reason)) {
            throw Refusal(std::string(kFaultyLibrary) + " " + libraryFile + ": " + reason);
        }
    } catch (const IoError& e) {
        throw Refusal(std::string(kFaultyLibrary) + " " + libraryFile + ": " + e.what());
    }
    ScriptDiagram d;
    try {
        if (!LoadDiagramForRun(*d.diagram_, d.params_, library, simFile, ui, &reason)) {
            throw Refusal(std::string(kFaultyFile) + " " + simFile + ": " + reason);
        }
    } catch (const IoError& e) {
        throw Refusal(std::string(kFaultyFile) + " " + simFile + ": " + e.what());
    }
    // Assigned after both loads succeeded, so it holds the boxes of the library and of the diagram
    // together.
    warnings = ui.texts;
    d.path_ = simFile;
    // The type names are copied because the library goes away at the end of this function. emplace
    // keeps the first name if a number occurs twice.
    for (const auto& type : library.RefObjectList()) d.typeNames_.emplace(type->Number, type->Name.str());
    return d;
}

ScriptDiagram ScriptDiagram::FromText(const std::string& simText, const std::string& path,
                                      const std::map<int, std::string>& typeNames) {
    // The reader works on a file, so the text takes a detour over the disk. The folder goes away
    // on return as well as on a throw.
    ScratchFolder folder;
    const std::string file = folder.file("diagram.SIM");
    {
        // The inner scope closes the stream, and so flushes it, before the file is read.
        std::ofstream out(file, std::ios::binary);
        out << simText;
        if (!out) throw Refusal("Kann nicht nach " + file + " schreiben");
    }
    ScriptDiagram d;
    CollectingUi ui;
    try {
        LoadSimulation(*d.diagram_, d.params_, file, ui);
    } catch (const IoError& e) {
        // Names the path the caller gave, as the scratch file would mean nothing to the person.
        throw Refusal(std::string(kFaultyFile) + " " + path + ": " + e.what());
    }
    d.path_ = path;
    d.typeNames_ = typeNames;
    return d;
}

BlockListing ScriptDiagram::listing(const MObject& block) const {
    BlockListing b;
    b.Number = block.Number;
    const auto type = typeNames_.find(block.RefNumber);
    // A library type's name wins; the built-in names serve the subsystem kinds, and for other
    // unknown types the name stays empty.
    if (type != typeNames_.end()) {
        b.TypeName = type->second;
    } else if (IsSubsystem(block)) {
        // The subsystem types are no library types.
        b.TypeName = "Teilsystem";
    } else if (IsPortBlock(block)) {
        b.TypeName = block.RefNumber == kEingangType ? "Eingang" : "Ausgang";
    }
    b.Name = block.Name.str();
    // The stored 32-bit float is widened as it is, so a parameter set to 0.1 is listed as
    // 0.10000000149011612.
    for (const TParamRec& p : block.Params) b.Params.emplace_back(p.Name.str(), static_cast<double>(p.Value));
    return b;
}

BlockListing ScriptDiagram::Block(const BlockRef& ref) const { return listing(*locate(ref).Block); }

// Lists the outer sheet; blocks inside a subsystem are not included and are reached through Block
// with a path.
std::vector<BlockListing> ScriptDiagram::Blocks() const {
    std::vector<BlockListing> list;
    for (const auto& block : diagram_->ObjectList()) list.push_back(listing(*block));
    return list;
}

std::vector<WireListing> ScriptDiagram::Wires() const {
    std::vector<WireListing> list;
    for (const auto& wire : diagram_->ConnectionList()) {
        list.push_back({wire->FromObject, wire->FromPort, wire->ToObject, wire->ToPort});
    }
    return list;
}

namespace {

// The one block of `sheet` with this name; nullptr when there is none.
const MObject* blockNamed(const Diagram& sheet, const std::string& name) {
    const MObject* found = nullptr;
    for (const auto& block : sheet.ObjectList()) {
        if (block->Name.str() != name) continue;
        // The search goes on after the first match to notice a second one: an ambiguous name is
        // refused instead of silently meaning the first block.
        if (found) {
            throw Refusal("Mehrere Blöcke heißen \"" + name + "\" (Nr. " + std::to_string(found->Number) + " und Nr. " +
                          std::to_string(block->Number) + "): bitte die Nummer angeben.");
        }
        found = block.get();
    }
    return found;
}

}  // namespace

ScriptDiagram::Located ScriptDiagram::locate(const BlockRef& ref) const {
    // Numbers are looked up on the outer sheet; a block inside a subsystem needs its path.
    if (const int* number = std::get_if<int>(&ref)) {
        const MObject* block = diagram_->FindObject(*number);
        if (!block) throw Refusal("Das Diagramm hat keinen Block Nr. " + std::to_string(*number) + ".");
        return {block, {}, label(*block)};
    }
    if (const auto* beyond = std::get_if<NumberBeyondInt>(&ref)) {
        throw Refusal("Das Diagramm hat keinen Block Nr. " + beyond->Text + ".");
    }
    const std::string& name = std::get<std::string>(ref);
    // The whole text is tried as a name first, so an outer block that is itself called "A / B"
    // wins over block B inside subsystem A.
    if (const MObject* block = blockNamed(*diagram_, name)) return {block, {}, label(*block)};
    // "Regelstrecke / PT2": a block inside a subsystem, by the path the
    // run's memo names it by.
    static const std::string kSeparator = " / ";
    Located at{nullptr, {}, ""};
    const Diagram* sheet = diagram_.get();
    std::size_t from = 0;
    std::string walked;
    // For "Regelstrecke / PT2" the separator is found at 12, the first 12 characters name the
    // subsystem, and from moves to 15, where "PT2" begins. The last piece has no separator after
    // it and is looked up behind the loop.
    while (name.find(kSeparator, from) != std::string::npos && sheet) {
        const std::size_t to = name.find(kSeparator, from);
        const MObject* subsystem = blockNamed(*sheet, name.substr(from, to - from));
        // Stopping here leaves from at the start of this piece, so the whole rest is tried as one
        // name on the sheet reached so far. A block called "B / C" inside A is thus found as "A /
        // B / C".
        if (!subsystem || !IsSubsystem(*subsystem)) break;
        // Apply follows these numbers down to the same sheet later.
        at.Path.push_back(subsystem->Number);
        walked += subsystem->Name.str() + kSeparator;
        sheet = subsystem->Inside.Find();
        from = to + kSeparator.size();
    }
    // With from still 0 no subsystem was entered, and the outer sheet has already been searched
    // for the full text.
    if (sheet && from > 0) at.Block = blockNamed(*sheet, name.substr(from));
    if (!at.Block) throw Refusal("Das Diagramm hat keinen Block \"" + name + "\".");
    at.Label = walked + label(*at.Block);
    return at;
}

std::size_t ScriptDiagram::paramIndex(const MObject& block, const std::string& blockLabel, const ParamRef& ref) {
    if (const int* number = std::get_if<int>(&ref)) {
        // Scripts count parameters from 1, the list from 0: number 1 gives index 0, and 0 or a
        // negative number is refused.
        if (*number < 1 || *number > block.ParCount()) {
            throw Refusal("Block " + blockLabel + " hat keinen Parameter " + std::to_string(*number) + ".");
        }
        return static_cast<std::size_t>(*number - 1);
    }
    if (const auto* beyond = std::get_if<NumberBeyondInt>(&ref)) {
        throw Refusal("Block " + blockLabel + " hat keinen Parameter " + beyond->Text + ".");
    }
    const std::string& name = std::get<std::string>(ref);
    // Exact names go first over the whole list, so a parameter called just "Td" wins over an
    // earlier "Td [s]". The second pass compares without units and takes the first match.
    for (std::size_t i = 0; i < block.Params.size(); ++i) {
        if (block.Params[i].Name.str() == name) return i;
    }
    for (std::size_t i = 0; i < block.Params.size(); ++i) {
        if (withoutUnit(block.Params[i].Name.str()) == name) return i;
    }
    std::string known;
    for (const TParamRec& p : block.Params) known += (known.empty() ? "" : ", ") + p.Name.str();
    throw Refusal("Block " + blockLabel + " hat keinen Parameter \"" + name + "\"" +
                  (known.empty() ? std::string(" (er hat keine).") : " (er hat: " + known + ")."));
}

double ScriptDiagram::Get(const BlockRef& blockRef, const ParamRef& paramRef) const {
    const Located at = locate(blockRef);
    return static_cast<double>(at.Block->Params[paramIndex(*at.Block, at.Label, paramRef)].Value);
}

ScriptDiagram::ParamChange ScriptDiagram::Prepare(const BlockRef& blockRef, const ParamRef& paramRef,
                                                  double value) const {
    const Located at = locate(blockRef);
    const MObject& block = *at.Block;
    const std::size_t index = paramIndex(block, at.Label, paramRef);
    // The parameter dialog's limit: the model holds 32-bit floats.
    if (std::isfinite(value) && std::fabs(value) > static_cast<double>(std::numeric_limits<float>::max())) {
        throw Refusal(refusedText(block, at.Label, index) + "Der Wertebereich wurde überschritten!");
    }
    // Narrowed here so that the trial and the diagram see the same float. Infinity and NaN are not
    // held by the range check and go on to the engine's trial.
    return ParamChange{block, at.Path, at.Label, index, static_cast<float>(value)};
}

void ScriptDiagram::Try(const ParamChange& change) {
    const MObject& block = change.Block;
    std::string refusal;
    {
        // Waits for as long as another thread computes; unlike Run, this wait cannot be cancelled.
        std::lock_guard<std::timed_mutex> turn(engineTurn());
        KalkulEngine engine;
        if (engine.EngInit(1) != 1) {
            refusal = engine.EngRefusal();
        } else if (engine.EngDefineBlock(0, block.RefNumber, block.InCount(), block.OutCount(), block.ParCount(),
                                         block.EngineInfo) != 1) {
            refusal = engine.EngRefusal();
        } else {
            // Sets up the block with its present parameters and the new value in its place, so the
            // engine judges the value together with the others. The first refusal ends the loop.
            for (std::size_t i = 0; i < block.Params.size() && refusal.empty(); ++i) {
                const float v = i == change.Index ? change.Value : block.Params[i].Value;
                if (engine.EngSetParam(0, static_cast<std::int16_t>(i), static_cast<double>(v)) != 1) {
                    // Read at once, because the engine's text is valid just until the next engine
                    // call, and EngRelease follows.
                    refusal = engine.EngRefusal();
                    // An empty text would count as accepted below.
                    if (refusal.empty()) refusal = "die Engine nimmt den Wert nicht an.";
                }
            }
        }
        engine.EngRelease();
    }
    if (!refusal.empty()) {
        throw Refusal(refusedText(block, change.Label, change.Index) + nameTrialBlock(refusal, change.Label));
    }
}

void ScriptDiagram::Apply(const ParamChange& change) {
    Diagram* sheet = diagram_.get();
    // The block is looked up again by its numbers, since other threads may have changed the
    // diagram while the trial ran without the interpreter lock. A missing subsystem turns sheet to
    // null, which carries through to the refusal.
    for (std::int16_t number : change.Path) {
        MObject* subsystem = sheet ? sheet->FindObject(number) : nullptr;
        sheet = subsystem ? subsystem->Inside.Find() : nullptr;
    }
    MObject* block = sheet ? sheet->FindObject(change.Block.Number) : nullptr;
    if (!block || change.Index >= block->Params.size()) {
        throw Refusal("Das Diagramm hat keinen Block " + change.Label + ".");
    }
    block->Params[change.Index].Value = change.Value;
}

void ScriptDiagram::Save(const std::string& file) {
    try {
        SaveSimulation(*diagram_, params_, file);
    } catch (const IoError& e) {
        throw Refusal(file + ": " + e.what());
    }
    // Reached after a successful save, so a failed one keeps the old path.
    path_ = file;
}

std::string ScriptDiagram::SaveText() const {
    ScratchFolder folder;
    const std::string file = folder.file("diagram.SIM");
    try {
        SaveSimulation(*diagram_, params_, file);
    } catch (const IoError& e) {
        throw Refusal(file + ": " + e.what());
    }
    // The text is read before the scratch folder's destructor removes the file. The diagram's own
    // path is left alone, unlike in Save.
    return readWhole(file);
}

RunOutput ScriptDiagram::Run(const RunRequest& request, const CancelCheck& cancel) const {
    RunOutput out;
    CollectingUi ui;
    // The requested times and the stepped mode go into this copy, so the diagram keeps its own
    // settings for the next run or save.
    SimParameters params = params_;
    // tavo-run refuses these as its options; the dialog's texts would not
    // take them and the run would go on with the file's value instead.
    for (const auto& [name, value] : {std::pair{"time", request.Time}, std::pair{"step", request.Step},
                                      std::pair{"plotstep", request.PlotStep}, std::pair{"delay", request.Delay}}) {
        if (value && !std::isfinite(*value)) throw Refusal(std::string(name) + ": keine Zahl: " + timeText(*value));
    }
    BatchTimes times;
    // The times go on as texts that read back as the same double; a time that was not requested is
    // left unset in times.
    if (request.Time) times.Time = timeText(*request.Time);
    if (request.Delay) times.Delay = timeText(*request.Delay);
    if (request.Step) times.Step = timeText(*request.Step);
    if (request.PlotStep) times.PlotStep = timeText(*request.PlotStep);

    std::unique_lock<std::timed_mutex> turn(engineTurn(), std::defer_lock);
    // Tries for 50 ms at a time and asks between tries. Passing false to the check tells it that
    // nothing is computing yet; a run cancelled here returns without times or curves.
    while (!turn.try_lock_for(kTurnWait)) {
        // Cancelled (or Ctrl-C) while another thread's run held the engine.
        if (cancel && cancel(false)) {
            out.Cancelled = true;
            return out;
        }
    }
    if (!PrepareBatchTimes(params, times, ui)) {
        std::string text;
        for (const std::string& t : ui.texts) text += (text.empty() ? "" : " ") + t;
        throw Refusal(text);
    }
    // Scripts run stepped: the real-time drive belongs to the program.
    params.SetEchtzeit(false);

    // Declared after the lock and so destroyed before it: the next user gets its turn once this
    // engine object is gone.
    KalkulEngine engine;
    BatchDrive drive;
    drive.Memo = [&out](const std::string& line) { out.Memo.push_back(line); };
    // True marks the run as computing. Both callbacks capture by reference, which holds because
    // drive does not outlive this function.
    drive.CancelRequested = [&cancel] { return cancel && cancel(true); };
    const BatchOutcome outcome = RunBatch(*diagram_, params, engine, ui, path_, drive);
    out.Messages = ui.lines;
    if (!outcome.Started) {
        std::string text;
        for (const std::string& line : out.Memo) {
            // rfind with position 0 tests whether the line starts with "Fehler". Those lines form
            // the refusal; if there are none, the whole memo does, so the person still gets a
            // reason.
            if (line.rfind("Fehler", 0) == 0) text += (text.empty() ? "" : "\n") + line;
        }
        if (text.empty()) {
            for (const std::string& line : out.Memo) text += (text.empty() ? "" : "\n") + line;
        }
        throw Refusal("Die Simulation wurde nicht gestartet:\n" + text);
    }
    out.Cancelled = outcome.Cancelled;
    out.Fault = outcome.FaultText;
    if (outcome.Plot) {
        const PlotData& data = outcome.Plot->Data();
        const int points = data.PointCount();
        for (int k = 0; k < data.CurveCount(); ++k) {
            const std::vector<float>& curve = data.curve(k);
            // Takes no more than the plot's point count and no more than the curve holds: with 100
            // points and 120 stored values, the first 100 are copied.
            std::vector<float> values(curve.begin(),
                                      curve.begin() + std::min<std::ptrdiff_t>(points, std::ssize(curve)));
            // Curve 0 is the time axis. The others add name and values together, so both lists
            // keep the same order and length.
            if (k == 0) {
                out.Times = std::move(values);
            } else {
                out.CurveNames.push_back(data.curveName(k));
                out.Curves.push_back(std::move(values));
            }
        }
    }
    return out;
}

}  // namespace tavo::python
