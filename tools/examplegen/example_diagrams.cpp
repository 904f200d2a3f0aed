#include "examplegen/example_diagrams.h"

#include <map>
#include <stdexcept>
#include <utility>

#include "core/model/block_model.h"
#include "core/model/sim_parameters.h"
#include "core/model/simulation_file.h"

namespace tavo::examples {

namespace {

// Type numbers of the default library used here.
constexpr int kKonstante = 1, kSprung = 3, kPotentiometer = 31, kPlotter = 2, kOszilloskop = 29, kVoltmeter = 30;
constexpr int kSumme = 12, kDifferenz = 13, kVerstaerkung = 16, kVerzweigung = 23, kVerzweigung3 = 24;
constexpr int kIntegrator = 40, kPT1 = 42, kPT2 = 43, kPID = 45, kTotzeit = 46, kBegrenzer = 47, kZweipunkt = 48;

struct BlockPlan {
    std::string key;  // how the wires name the block
    int type;
    int x;  // top-left corner, on the 8-pixel grid
    int y;
    std::string name;                            // hint, window caption and curve name; empty: the type's name
    std::vector<std::pair<int, double>> params;  // parameter number (from 1) and value; others keep the default
};

struct WirePlan {
    std::string from;
    int fromPort;
    std::string to;
    int toPort;
    // The corners after leaving the output, as alternating x, y, x, ...
    // coordinates; after the last one the wire goes to the input's row and
    // along it into the input. Empty: straight, or one bend halfway across.
    std::vector<int> corners;
};

struct ExamplePlan {
    std::string file;
    std::string time;
    std::string step;
    std::string plotStep;
    std::vector<BlockPlan> blocks;
    std::vector<WirePlan> wires;
};

// Sprung -> PT1 -> Plotter, with the step itself plotted beside the response.
ExamplePlan pt1Example() {
    return {"PT1.SIM",
            "12.0",
            "0.01",
            "0.05",
            {
                {"step", kSprung, 32, 48, "Sprung", {{1, 1.0}, {2, 0.0}, {3, 1.0}}},
                {"branch", kVerzweigung, 128, 48, "", {}},
                {"lag", kPT1, 208, 40, "PT1", {{1, 1.0}, {2, 2.0}}},
                {"plotY", kPlotter, 304, 32, "Sprungantwort", {}},
                {"plotU", kPlotter, 304, 104, "Sprung", {}},
            },
            {
                {"step", 1, "branch", 1, {}},
                {"branch", 1, "lag", 1, {}},
                {"lag", 1, "plotY", 1, {}},
                {"branch", 2, "plotU", 1, {184}},
            }};
}

// A PID controller on a PT2 plant: setpoint step, limited actuating signal,
// a disturbance from the potentiometer added at the plant input.
ExamplePlan pidExample() {
    return {"PID.SIM",
            "15.0",
            "0.01",
            "0.05",
            {
                {"setpoint", kSprung, 24, 96, "Sollwert", {{1, 1.0}, {2, 0.0}, {3, 1.0}}},
                {"wBranch", kVerzweigung, 112, 96, "", {}},
                {"error", kDifferenz, 184, 112, "Regelabweichung", {}},
                {"pid", kPID, 272, 112, "PID-Regler", {{1, 2.0}, {2, 1.5}, {3, 0.4}, {4, 0.05}}},
                {"limit", kBegrenzer, 360, 112, "Stellbegrenzung", {{1, -3.0}, {2, 3.0}}},
                {"uBranch", kVerzweigung, 448, 112, "", {}},
                {"disturb", kSumme, 520, 128, "Störaddition", {{1, 1.0}, {2, 1.0}}},
                {"poti", kPotentiometer, 432, 184, "Störgröße", {{1, 0.0}, {2, -0.5}, {3, 0.5}}},
                {"plant", kPT2, 608, 128, "Regelstrecke", {{1, 1.0}, {2, 1.0}, {3, 0.5}}},
                {"yBranch", kVerzweigung3, 696, 120, "", {}},
                {"plotW", kPlotter, 184, 24, "Sollwert", {}},
                {"scopeU", kOszilloskop, 520, 24, "Stellgröße", {}},
                {"plotY", kPlotter, 776, 24, "Regelgröße", {}},
                {"meter", kVoltmeter, 776, 120, "Regelgröße", {{1, 0.0}, {2, 2.0}}},
            },
            {
                {"setpoint", 1, "wBranch", 1, {}},
                {"wBranch", 2, "error", 1, {}},
                {"wBranch", 1, "plotW", 1, {160, 48}},
                {"error", 1, "pid", 1, {}},
                {"pid", 1, "limit", 1, {}},
                {"limit", 1, "uBranch", 1, {}},
                {"uBranch", 2, "disturb", 1, {}},
                {"uBranch", 1, "scopeU", 1, {496, 48}},
                {"poti", 1, "disturb", 2, {496}},
                {"disturb", 1, "plant", 1, {}},
                {"plant", 1, "yBranch", 1, {}},
                {"yBranch", 1, "plotY", 1, {752, 48}},
                {"yBranch", 2, "meter", 1, {}},
                {"yBranch", 3, "error", 2, {744, 264, 168}},
            }};
}

// Two-point control of a room temperature: relay with hysteresis, heater
// dead time, the room a PT1 above the ambient temperature.
ExamplePlan twoPointExample() {
    return {"ZWEIPKT.SIM",
            "150.0",
            "0.05",
            "0.25",
            {
                {"setpoint", kKonstante, 24, 80, "Sollwert", {{1, 60.0}}},
                {"wBranch", kVerzweigung, 112, 80, "", {}},
                {"error", kDifferenz, 184, 96, "Regelabweichung", {}},
                {"relay", kZweipunkt, 272, 96, "Zweipunktregler", {{1, 1.0}, {2, -1.0}, {3, 1.0}, {4, 0.0}}},
                {"hBranch", kVerzweigung, 360, 96, "", {}},
                {"delay", kTotzeit, 432, 104, "Totzeit", {{1, 3.0}}},
                {"room", kPT1, 520, 104, "Raum", {{1, 80.0}, {2, 40.0}}},
                {"ambientSum", kSumme, 608, 112, "Summe", {{1, 1.0}, {2, 1.0}}},
                {"ambient", kKonstante, 520, 160, "Umgebung", {{1, 20.0}}},
                {"yBranch", kVerzweigung, 696, 112, "", {}},
                {"plotW", kPlotter, 184, 16, "Sollwert", {}},
                {"scopeH", kOszilloskop, 432, 16, "Heizung", {}},
                {"plotY", kPlotter, 776, 16, "Temperatur", {}},
            },
            {
                {"setpoint", 1, "wBranch", 1, {}},
                {"wBranch", 2, "error", 1, {}},
                {"wBranch", 1, "plotW", 1, {160, 40}},
                {"error", 1, "relay", 1, {}},
                {"relay", 1, "hBranch", 1, {}},
                {"hBranch", 2, "delay", 1, {}},
                {"hBranch", 1, "scopeH", 1, {408, 40}},
                {"delay", 1, "room", 1, {}},
                {"room", 1, "ambientSum", 1, {}},
                {"ambient", 1, "ambientSum", 2, {584}},
                {"ambientSum", 1, "yBranch", 1, {}},
                {"yBranch", 1, "plotY", 1, {752, 40}},
                {"yBranch", 2, "error", 2, {744, 224, 168}},
            }};
}

// x'' = F - w^2 x with w = 2/s: two integrators in a loop closed by a gain
// of -4; the position starts at 1, so it swings with a period of pi seconds.
// The loop passes a sum with the force F: the calculation order enters a
// loop only at a block with several inputs.
ExamplePlan oscillatorExample() {
    return {"OSZILL.SIM",
            "20.0",
            "0.01",
            "0.05",
            {
                {"force", kKonstante, 40, 24, "Kraft", {{1, 0.0}}},
                {"gain", kVerstaerkung, 40, 64, "Rückführung", {{1, -4.0}}},
                {"sum", kSumme, 128, 56, "Kräftesumme", {{1, 1.0}, {2, 1.0}}},
                {"intV", kIntegrator, 216, 56, "Integrator v", {{1, 1.0}, {2, 0.0}}},
                {"vBranch", kVerzweigung, 304, 56, "", {}},
                {"intX", kIntegrator, 376, 48, "Integrator x", {{1, 1.0}, {2, 1.0}}},
                {"xBranch", kVerzweigung3, 464, 40, "", {}},
                {"plotX", kPlotter, 544, 24, "Auslenkung x", {}},
                {"scopeX", kOszilloskop, 544, 88, "Auslenkung x", {}},
                {"plotV", kPlotter, 376, 112, "Geschwindigkeit v", {}},
            },
            {
                {"force", 1, "sum", 1, {104}},
                {"gain", 1, "sum", 2, {}},
                {"sum", 1, "intV", 1, {}},
                {"intV", 1, "vBranch", 1, {}},
                {"vBranch", 1, "intX", 1, {}},
                {"vBranch", 2, "plotV", 1, {352}},
                {"intX", 1, "xBranch", 1, {}},
                {"xBranch", 1, "plotX", 1, {}},
                {"xBranch", 2, "scopeX", 1, {520}},
                {"xBranch", 3, "gain", 1, {504, 200, 16}},
            }};
}

std::vector<ExamplePlan> allExamples() { return {pt1Example(), pidExample(), twoPointExample(), oscillatorExample()}; }

[[noreturn]] void fail(const ExamplePlan& plan, const std::string& what) {
    throw std::runtime_error(plan.file + ": " + what);
}

void requireGrid(const ExamplePlan& plan, int v, const std::string& what) {
    if (v % 8 != 0) fail(plan, what + " is off the 8-pixel grid");
}

// The wire's path from `start` through the corners to `end`, one segment per
// straight run; every segment is horizontal or vertical.
std::vector<MGraCon> route(const ExamplePlan& plan, const WirePlan& w, int x0, int y0, int x1, int y1) {
    std::vector<int> corners = w.corners;
    if (corners.empty() && y0 != y1) corners.push_back(((x0 + x1) / 2) / 8 * 8);
    std::vector<std::pair<int, int>> points{{x0, y0}};
    for (std::size_t i = 0; i < corners.size(); ++i) {
        requireGrid(plan, corners[i], "a corner of the wire from " + w.from);
        const auto [px, py] = points.back();
        points.emplace_back(i % 2 == 0 ? corners[i] : px, i % 2 == 0 ? py : corners[i]);
    }
    points.emplace_back(points.back().first, y1);
    points.emplace_back(x1, y1);
    std::vector<MGraCon> segments;
    for (std::size_t i = 1; i < points.size(); ++i) {
        if (points[i] == points[i - 1]) continue;
        MGraCon s;
        s.X1 = static_cast<std::int16_t>(points[i - 1].first);
        s.Y1 = static_cast<std::int16_t>(points[i - 1].second);
        s.X2 = static_cast<std::int16_t>(points[i].first);
        s.Y2 = static_cast<std::int16_t>(points[i].second);
        segments.push_back(s);
    }
    if (segments.empty()) fail(plan, "wire from " + w.from + " has no length");
    return segments;
}

const ExamplePlan& findPlan(const std::vector<ExamplePlan>& plans, const std::string& fileName) {
    for (const ExamplePlan& s : plans) {
        if (s.file == fileName) return s;
    }
    throw std::runtime_error("no example named " + fileName);
}

void build(const ExamplePlan& plan, const Library& library, Diagram& diagram, SimParameters& params) {
    std::map<std::string, MObject*> blocks;
    for (const BlockPlan& b : plan.blocks) {
        const MRefObject* type = library.FindRefObject(b.type);
        if (!type) fail(plan, "the library has no type " + std::to_string(b.type));
        requireGrid(plan, b.x, b.key + " x");
        requireGrid(plan, b.y, b.key + " y");
        MObject* block = PlaceBlock(diagram, *type, static_cast<std::int16_t>(b.x), static_cast<std::int16_t>(b.y));
        if (!block) fail(plan, "no block number left");
        if (!b.name.empty()) block->Name = b.name;
        for (const auto& [index, value] : b.params) {
            if (index < 1 || index > block->ParCount())
                fail(plan, b.key + " has no parameter " + std::to_string(index));
            block->Params[static_cast<std::size_t>(index - 1)].Value = static_cast<float>(value);
        }
        if (!blocks.emplace(b.key, block).second) fail(plan, "two blocks named " + b.key);
    }

    const auto blockOf = [&](const std::string& key) {
        const auto it = blocks.find(key);
        if (it == blocks.end()) fail(plan, "no block named " + key);
        return it->second;
    };
    for (const WirePlan& w : plan.wires) {
        const MObject* from = blockOf(w.from);
        const MObject* to = blockOf(w.to);
        if (w.fromPort < 1 || w.fromPort > from->OutCount())
            fail(plan, w.from + " has no output " + std::to_string(w.fromPort));
        if (w.toPort < 1 || w.toPort > to->InCount()) fail(plan, w.to + " has no input " + std::to_string(w.toPort));
        // An output feeds one wire and an input takes one.
        if (diagram.FindConnectionFrom(from->Number, w.fromPort)) fail(plan, "output used twice at " + w.from);
        if (diagram.FindConnectionTo(to->Number, w.toPort)) fail(plan, "input used twice at " + w.to);
        const TPortRec& out = from->Outputs[static_cast<std::size_t>(w.fromPort - 1)];
        const TPortRec& in = to->Inputs[static_cast<std::size_t>(w.toPort - 1)];
        MLogCon* wire = diagram.NewConnection();
        if (!wire) fail(plan, "no wire number left");
        wire->FromObject = from->Number;
        wire->FromPort = static_cast<std::int16_t>(w.fromPort);
        wire->ToObject = to->Number;
        wire->ToPort = static_cast<std::int16_t>(w.toPort);
        for (const MGraCon& s : route(plan, w, from->X + out.DX, from->Y + out.DY, to->X + in.DX, to->Y + in.DY)) {
            wire->AddSegment(s);
        }
    }
    // What the worksheet does after every wire: collinear runs become one.
    diagram.NormalizeWires();

    // The run refuses an open output, and an open input would read nothing.
    for (const auto& block : diagram.ObjectList()) {
        for (int k = 1; k <= block->OutCount(); ++k) {
            if (!diagram.FindConnectionFrom(block->Number, k)) fail(plan, "open output at " + block->Name.str());
        }
        for (int k = 1; k <= block->InCount(); ++k) {
            if (!diagram.FindConnectionTo(block->Number, k)) fail(plan, "open input at " + block->Name.str());
        }
    }

    params.SetText(SimParameters::Field::SimTime, plan.time);
    params.SetText(SimParameters::Field::DelayTime, "0.0");
    params.SetText(SimParameters::Field::StepTime, plan.step);
    params.SetText(SimParameters::Field::PlotStepTime, plan.plotStep);
    // The texts in the form the program itself gives them when it loads a
    // file, so an example opened and saved unchanged keeps its bytes.
    params.WriteValues(params.Values());
    params.SetEchtzeit(false);
    params.SetAutostop(true);
}

}  // namespace

std::vector<std::string> ExampleFileNames() {
    std::vector<std::string> names;
    for (const ExamplePlan& s : allExamples()) names.push_back(s.file);
    return names;
}

void BuildExample(const std::string& fileName, const Library& library, Diagram& diagram, SimParameters& params) {
    const std::vector<ExamplePlan> plans = allExamples();
    build(findPlan(plans, fileName), library, diagram, params);
}

void WriteExamples(const Library& library, const std::string& folder) {
    for (const ExamplePlan& plan : allExamples()) {
        Diagram diagram;
        SimParameters params;
        build(plan, library, diagram, params);
        SaveSimulation(diagram, params, folder + "/" + plan.file);
    }
}

}  // namespace tavo::examples
