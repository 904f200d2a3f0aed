// The example diagrams in DATA/: each loads without a message, fits the
// default library, is wired completely and tidily, has run parameters the
// dialog accepts, shows what its name promises, and is exactly what its
// description generates.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/model/block_model.h"
#include "core/model/object_library.h"
#include "core/model/sim_parameters.h"
#include "core/model/simulation_file.h"
#include "core/run/calc_order.h"
#include "examplegen/example_diagrams.h"
#include "support/recording_ui.h"
#include "support/temp_dir.h"

namespace tavo {
namespace {

// The macro has to be a string literal, since it is joined to the rest of the path by literal
// concatenation.
const std::string kLibFile = TAVO_DATA_SOURCE_DIR "/LIB/DEFAULT.OBD";
const std::string kDataDir = TAVO_DATA_SOURCE_DIR "/DATA";

// Gives each test a freshly read library and a loader that treats a message as a failure. The
// tests then walk over the names from ExampleFileNames, so a newly described example is covered
// without a change here.
class ExampleDiagrams : public ::testing::Test {
protected:
    void SetUp() override {
        const ObjectLibraryReport report = LoadObjectLibrary(library, kLibFile);
        // A fatal failure in SetUp skips the test body, so no diagram is judged against a faulty
        // library.
        ASSERT_TRUE(ObjectLibraryIsValid(report));
    }

    // Loads `file` from DATA/; fails the test on any message box.
    void load(const std::string& file, Diagram& diagram, SimParameters& params) {
        test::RecordingUi ui;
        LoadSimulation(diagram, params, kDataDir + "/" + file, ui);
        // The streamed text is evaluated only when the expectation fails, which means there is at
        // least one message and front() is valid.
        EXPECT_TRUE(ui.messages.empty()) << file << ": " << ui.messages.front().text;
    }

    Library library;
};

TEST_F(ExampleDiagrams, DataHoldsExactlyTheDescribedFiles) {
    std::set<std::string> shipped;
    for (const auto& entry : std::filesystem::directory_iterator(kDataDir)) {
        shipped.insert(entry.path().filename().string());
    }
    const std::vector<std::string> names = examples::ExampleFileNames();
    // Comparing whole sets catches both a described file that is missing and a stray entry in
    // DATA/, subfolders included.
    EXPECT_EQ(shipped, std::set<std::string>(names.begin(), names.end()));
    for (const char* required : {"PT1.SIM", "PID.SIM", "ZWEIPKT.SIM", "OSZILL.SIM"}) {
        EXPECT_TRUE(shipped.count(required)) << required;
    }
}

TEST_F(ExampleDiagrams, FitTheLibraryAndAreWiredCompletely) {
    for (const std::string& file : examples::ExampleFileNames()) {
        SCOPED_TRACE(file);
        Diagram diagram;
        SimParameters params;
        load(file, diagram, params);
        // With no blocks the loops below would check nothing and pass.
        ASSERT_GT(diagram.ObjectCount(), 0);
        EXPECT_TRUE(DiagramIsConsistent(diagram, library));

        // Every output feeds exactly one wire and every input takes exactly
        // one: the run refuses open outputs.
        std::map<std::pair<int, int>, int> fromUses, toUses;
        // Counts the wires at each port, keyed by block number and port number. Ports count from
        // 1, as the loops below do.
        for (const auto& w : diagram.ConnectionList()) {
            ++fromUses[{w->FromObject, w->FromPort}];
            ++toUses[{w->ToObject, w->ToPort}];
        }
        for (const auto& b : diagram.ObjectList()) {
            for (int k = 1; k <= b->OutCount(); ++k) {
                // A port without a wire has no entry, so operator[] creates one with 0 and the
                // check fails; a port used twice gives 2. The extra parentheses keep the macro
                // from splitting its arguments at the comma inside the braces.
                EXPECT_EQ((fromUses[{b->Number, k}]), 1) << b->Name.str() << " output " << k;
            }
            for (int k = 1; k <= b->InCount(); ++k) {
                EXPECT_EQ((toUses[{b->Number, k}]), 1) << b->Name.str() << " input " << k;
            }
        }
    }
}

TEST_F(ExampleDiagrams, AreLaidOutOnTheGridWithOrthogonalConnectedWires) {
    for (const std::string& file : examples::ExampleFileNames()) {
        SCOPED_TRACE(file);
        Diagram diagram;
        SimParameters params;
        load(file, diagram, params);
        for (const auto& b : diagram.ObjectList()) {
            EXPECT_EQ(b->X % 8, 0) << b->Name.str();
            EXPECT_EQ(b->Y % 8, 0) << b->Name.str();
            EXPECT_GE(b->X, 0);
            EXPECT_GE(b->Y, 0);
        }
        for (const auto& w : diagram.ConnectionList()) {
            for (std::size_t i = 0; i < w->Segments.size(); ++i) {
                const MGraCon& s = w->Segments[i];
                // Exactly one of the two must hold, so a slanted segment fails, as does one that
                // counts as both.
                EXPECT_TRUE(s.isHorizontal() != s.isVertical()) << "wire " << w->Number << " segment " << i;
                EXPECT_GE(std::min(s.X1, s.X2), 0);
                EXPECT_GE(std::min(s.Y1, s.Y2), 0);
                // Each segment must start where the one before ended and turn the corner. From
                // (8,16) to (40,16) the next may run to (40,48); running on to (64,16) would be
                // one straight line cut in two.
                if (i > 0) {
                    const MGraCon& p = w->Segments[i - 1];
                    EXPECT_TRUE(p.X2 == s.X1 && p.Y2 == s.Y1) << "wire " << w->Number << " breaks at " << i;
                    EXPECT_NE(p.isHorizontal(), s.isHorizontal()) << "wire " << w->Number << " not merged at " << i;
                }
            }
        }
        // The worksheet would change nothing.
        std::vector<std::vector<MGraCon>> before;
        // The segments are copied first because NormalizeWires works on the diagram itself.
        for (const auto& w : diagram.ConnectionList()) before.push_back(w->Segments);
        diagram.NormalizeWires();
        for (std::size_t i = 0; i < before.size(); ++i) {
            const auto& after = diagram.ConnectionList()[i]->Segments;
            // The sizes must agree before the loop uses one index for both lists.
            ASSERT_EQ(after.size(), before[i].size());
            for (std::size_t k = 0; k < after.size(); ++k) {
                EXPECT_TRUE(after[k].X1 == before[i][k].X1 && after[k].Y1 == before[i][k].Y1 &&
                            after[k].X2 == before[i][k].X2 && after[k].Y2 == before[i][k].Y2);
            }
        }
    }
}

// The calculation order enters a loop only at a block with several inputs;
// a block left out would not be computed at all.
TEST_F(ExampleDiagrams, EveryBlockEntersTheCalculationOrder) {
    for (const std::string& file : examples::ExampleFileNames()) {
        SCOPED_TRACE(file);
        Diagram diagram;
        SimParameters params;
        load(file, diagram, params);
        CalcOrder order;
        test::RecordingUi ui;
        // The empty lambda takes the texts the builder reports, which do not matter here.
        ASSERT_TRUE(order.BuildCalcList(diagram, ui, [](const std::string&) {}));
        // The number of ordered blocks is held against the diagram's own count as well as the
        // builder's, so a block the builder never took in is noticed too.
        EXPECT_EQ(order.CalcCount(), diagram.ObjectCount());
        EXPECT_EQ(order.CalcCount(), order.BlockCount());
    }
}

TEST_F(ExampleDiagrams, RunParametersPassTheDialogRules) {
    for (const std::string& file : examples::ExampleFileNames()) {
        SCOPED_TRACE(file);
        Diagram diagram;
        SimParameters params;
        load(file, diagram, params);
        const SimTimes& v = params.Values();
        EXPECT_GE(v.Time, 10.0);
        EXPECT_GE(v.Step, 0.01) << "so the run can also be made in real time";
        test::RecordingUi ui;
        // Puts the loaded values through the same check as closing the dialog, which must accept
        // them without a message.
        EXPECT_TRUE(params.FormCloseQuery(ui));
        EXPECT_TRUE(ui.messages.empty());
        EXPECT_FALSE(params.Echtzeit());
        EXPECT_TRUE(params.Autostop());
    }
}

// The block types each example must hold to show what its name promises.
TEST_F(ExampleDiagrams, HoldTheBlocksTheirNamesPromise) {
    // The numbers are block types of the library, for example 3 Sprung, 42 PT1, 2 Plotter, 40
    // Integrator and 16 Verstärkung. A multiset is used because OSZILL.SIM needs two integrators.
    const std::map<std::string, std::multiset<int>> required = {
        {"PT1.SIM", {3, 42, 2}},
        {"PID.SIM", {3, 13, 45, 47, 43, 2, 29, 30, 31}},
        {"ZWEIPKT.SIM", {48, 46, 42, 2}},
        {"OSZILL.SIM", {40, 40, 16, 2}},
    };
    for (const auto& [file, types] : required) {
        SCOPED_TRACE(file);
        Diagram diagram;
        SimParameters params;
        load(file, diagram, params);
        std::multiset<int> present;
        for (const auto& b : diagram.ObjectList()) present.insert(b->RefNumber);
        // The set visits each type once, while the multiset supplies how many are needed. Type 40
        // in OSZILL.SIM therefore asks for at least 2; further blocks are allowed.
        for (int t : std::set<int>(types.begin(), types.end())) {
            EXPECT_GE(present.count(t), types.count(t)) << "type " << t;
        }
    }
}

TEST_F(ExampleDiagrams, PT1ResponseRunsFromTheStepThroughThePT1IntoAPlotter) {
    Diagram diagram;
    SimParameters params;
    load("PT1.SIM", diagram, params);
    // Follow the signal from the step, through branches, to the sinks.
    const auto typeOf = [&](int number) { return diagram.FindObject(number)->RefNumber; };
    std::set<int> reached;
    // Work list of the walk. The flag travels with the signal, so a plotter wired straight to the
    // step does not count. For step, PT1, plotter the entries are (step, false), then (PT1, true),
    // and the wire to the plotter is then met with the flag set.
    std::vector<std::pair<int, bool>> todo;  // block, passed the PT1
    for (const auto& b : diagram.ObjectList()) {
        if (b->RefNumber == 3) todo.emplace_back(b->Number, false);
    }
    bool plotterAfterPT1 = false;
    while (!todo.empty()) {
        // Copied out by value, because pop_back destroys the entry.
        const auto [block, afterLag] = todo.back();
        todo.pop_back();
        for (const auto& w : diagram.ConnectionList()) {
            if (w->FromObject != block) continue;
            const bool lag = afterLag || typeOf(w->ToObject) == 42;
            // Judged for each wire before the target is looked up in reached, so a plotter seen
            // earlier is still tested.
            if (typeOf(w->ToObject) == 2 && lag) plotterAfterPT1 = true;
            // A block is queued only the first time it is reached, which ends the walk even if the
            // diagram contains a loop.
            if (reached.insert(w->ToObject).second) todo.emplace_back(w->ToObject, lag);
        }
    }
    EXPECT_TRUE(plotterAfterPT1);
}

TEST_F(ExampleDiagrams, OscillatorLoopHasANegativeGainAndAStartValue) {
    Diagram diagram;
    SimParameters params;
    load("OSZILL.SIM", diagram, params);
    int negativeGains = 0, startedIntegrators = 0;
    for (const auto& b : diagram.ObjectList()) {
        // Params[0] of a Verstärkung is its factor K, and Params[1] of an Integrator its
        // Anfangswert. One negative factor turns the feedback of the two integrators into an
        // oscillation; a second in the same loop would cancel the sign. With all start values at
        // zero the loop would stay at rest.
        if (b->RefNumber == 16 && b->Params[0].Value < 0.0f) ++negativeGains;
        if (b->RefNumber == 40 && b->Params[1].Value != 0.0f) ++startedIntegrators;
    }
    EXPECT_EQ(negativeGains, 1);
    EXPECT_EQ(startedIntegrators, 1);
}

TEST_F(ExampleDiagrams, AreWhatTheirDescriptionsGenerate) {
    test::TempDir dir;
    examples::WriteExamples(library, dir.path().string());
    for (const std::string& file : examples::ExampleFileNames()) {
        const std::string shipped = test::readBytes(kDataDir + "/" + file);
        // An unreadable or empty example should be reported as such, not as stale.
        ASSERT_FALSE(shipped.empty()) << file;
        // Comparing inside EXPECT_TRUE keeps the contents of both files out of the failure
        // message.
        EXPECT_TRUE(test::readBytes(dir.file(file)) == shipped)
            << file << " is stale: rebuild it with the regenerate_examples target";
    }
}

// Opened and saved unchanged, an example keeps its bytes: the program writes
// what it reads in its own form, so a user's first save changes nothing.
TEST_F(ExampleDiagrams, SaveUnchangedToTheirOwnBytes) {
    test::TempDir dir;
    for (const std::string& file : examples::ExampleFileNames()) {
        Diagram diagram;
        SimParameters params;
        load(file, diagram, params);
        // Nothing happens between loading and saving, so any difference comes from the reader or
        // the writer, such as a number formatted differently or a field lost on the way.
        SaveSimulation(diagram, params, dir.file(file));
        EXPECT_TRUE(test::readBytes(dir.file(file)) == test::readBytes(kDataDir + "/" + file)) << file;
    }
}

}  // namespace
}  // namespace tavo
