/*
 * Checks that a diagram with blocks folded inside blocks survives a trip through the simulation
 * file, and what happens when the nested part is damaged. The fixture folds a five-block chain
 * three levels deep. The tests save it, load it again and compare a text listing of each level. A
 * small reader without knowledge of subsystems then shows that such a file yields only the top
 * level and fails its consistency check. Further tests cover flat diagrams, which keep the plain
 * format, the escaping of names that look like section headers, and hand-written files with broken
 * nested sections.
 */
#include "core/model/subsystem_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "core/editor/grouping.h"
#include "core/model/block_model.h"
#include "core/model/model_reading.h"
#include "core/model/simulation_file.h"
#include "core/model/subsystem.h"
#include "core/platform/io_error.h"
#include "core/platform/text_file.h"
#include "core/platform/ui.h"
#include "core/model/sim_parameters.h"
#include "support/recording_ui.h"
#include "support/sheet_builder.h"
#include "support/temp_dir.h"

namespace tavo {
namespace {

using test::sheetBlock;
using test::sheetWire;

// The simulation file reader as it stood before subsystems, kept here to
// show what a program without them makes of a file with them: it acts on
// its five headers only and passes over every other line.
void loadWithoutSubsystems(Diagram& diagram, SimParameters& params, const std::string& file, Ui& ui) {
    diagram.ClearDiagram();
    TextReader in(file);
    while (!in.eof()) {
        std::string line = in.readLine();
        if (line == "[VERSION]") {
            line = in.readLine();
            // Files with nested blocks carry 0.995, so this branch gives exactly one message for
            // them. Reading goes on afterwards, and since line now holds the version number it
            // matches no header in the chain below.
            if (line != "0.994") {
                ui.message(MsgKind::Information, "Information",
                           "Achtung die Datei wurde nicht mit dieser TAVO Version erstellt.", MsgButtons::Ok);
            }
        }
        if (line == "[PARAMETER]") {
            SimTimes t;
            t.Time = in.readReal();
            t.Step = in.readReal();
            t.PlotStep = in.readReal();
            params.SetEchtzeit(in.readInt16() != 0);
            params.SetAutostop(in.readInt16() != 0);
            params.WriteValues(t);
        } else if (line == "[CONNECTION]") {
            ReadConnectionSection(in, diagram);
        } else if (line == "[OBJECT]") {
            ReadObjectSection(in, diagram);
        }
    }
}

// Its consistency check: every block's type from the library.
bool consistentWithoutSubsystems(const Diagram& diagram, const Library& library) {
    for (const auto& block : diagram.ObjectList()) {
        // A block type that the library does not know gives a null pointer, which must be tested
        // before the counts are compared.
        const MRefObject* type = library.FindRefObject(block->RefNumber);
        if (!type || type->ParCount() != block->ParCount() || type->EngineInfo != block->EngineInfo ||
            type->InCount() != block->InCount() || type->OutCount() != block->OutCount()) {
            return false;
        }
    }
    return true;
}

// Each type gets one parameter, the third argument of AllocArrays, because parameter counts take
// part in the consistency check along with the port counts.
void addLibraryType(Library& lib, std::int16_t number, int in, int out) {
    MRefObject* t = lib.AddRefObject(number);
    t->AllocArrays(in, out, 1);
}

// GoogleTest builds a new fixture for each test, so one test may ungroup the diagram or add a
// library type without disturbing the others.
class SubsystemFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        addLibraryType(lib, test::kSprung, 0, 1);
        addLibraryType(lib, test::kVerstaerkung, 1, 1);
        addLibraryType(lib, test::kPlotter, 1, 0);
        // Sprung -> K1 -> K2 -> K3 -> Plotter, then K1..K3 folded three deep,
        // with names that are headers of the top level.
        sheetBlock(top, 1, test::kSprung, 0, 0, 0, 1, "Quelle");
        sheetBlock(top, 2, test::kVerstaerkung, 100, 0, 1, 1, "[OBJECT]", 2.0f);
        sheetBlock(top, 3, test::kVerstaerkung, 200, 0, 1, 1, "\\[CONNECTION]", 3.0f);
        sheetBlock(top, 4, test::kVerstaerkung, 300, 0, 1, 1, "[VERSION]", 4.0f);
        sheetBlock(top, 5, test::kPlotter, 400, 0, 1, 0, "y");
        // Four wires make one chain: block 1 to 2, 2 to 3, 3 to 4 and 4 to 5, each from port 1 to
        // port 1.
        for (int i = 1; i <= 4; ++i) sheetWire(top, i, 1, i + 1, 1);
        std::string message;
        // Folding goes from the inside out. Block 4 is wrapped first, then block 3 together with
        // that wrapper, then block 2 together with the second one, which gives three levels.
        MObject* inner = GroupBlocks(top, {4}, "[PARAMETER]", 0, message);
        // A failed ASSERT ends SetUp and GoogleTest then skips the test body, so no test runs on a
        // half-folded diagram.
        ASSERT_NE(inner, nullptr) << message;
        MObject* middle = GroupBlocks(top, {3, inner->Number}, "Mitte", 0, message);
        ASSERT_NE(middle, nullptr) << message;
        MObject* outer = GroupBlocks(top, {2, middle->Number}, "Außen", 0, message);
        ASSERT_NE(outer, nullptr) << message;
        // Only the number is kept, because the same number finds the matching block in diagrams
        // that were read back from a file.
        outerNumber = outer->Number;
        params.SetText(SimParameters::Field::SimTime, "10.0");
        params.SetText(SimParameters::Field::StepTime, "0.01");
        params.SetText(SimParameters::Field::PlotStepTime, "0.1");
    }

    Library lib;
    Diagram top;
    SimParameters params;
    // Must stay declared before file, whose initializer calls it; members are initialized in order
    // of declaration.
    test::TempDir dir;
    std::string file = dir.file("NESTED.SIM");
    std::int16_t outerNumber = 0;
};

// Every level's blocks and wires, as the file would list them.
std::string describe(const Diagram& d, const std::string& indent = "") {
    // Blocks come first, then wires, and an inside follows its block with two more spaces of
    // indent. The first block of the fixture gives "1", its type number, then "Quelle 0,0 0/1";
    // the first wire gives "1.1->2.1". List order counts in a comparison, while parameter values
    // and port positions do not appear and need checks of their own.
    std::string text;
    for (const auto& b : d.ObjectList()) {
        text += indent + std::to_string(b->Number) + " " + std::to_string(b->RefNumber) + " " + b->Name.str() + " " +
                std::to_string(b->X) + "," + std::to_string(b->Y) + " " + std::to_string(b->InCount()) + "/" +
                std::to_string(b->OutCount()) + "\n";
        if (const Diagram* inside = b->Inside.Find()) text += describe(*inside, indent + "  ");
    }
    for (const auto& w : d.ConnectionList()) {
        text += indent + std::to_string(w->FromObject) + "." + std::to_string(w->FromPort) + "->" +
                std::to_string(w->ToObject) + "." + std::to_string(w->ToPort) + "\n";
    }
    return text;
}

TEST_F(SubsystemFileTest, NestedInsidesSurviveWriteAndRead) {
    // Makes sure that the fixture really nested its blocks; three groups side by side would have a
    // depth of 1.
    ASSERT_EQ(SubsystemDepth(top), 3);
    SaveSimulation(top, params, file);
    const std::string bytes = test::readBytes(file);
    // The 19 characters are 9 for the header, 2 for the line end, 5 for the version, 2 for the
    // line end and 1 for the bracket that opens the next section.
    EXPECT_EQ(bytes.substr(0, 19), "[VERSION]\r\n0.995\r\n[");

    Diagram back;
    SimParameters backParams;
    test::RecordingUi ui;
    LoadSimulation(back, backParams, file, ui);
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(ui.messages.empty()) << ui.texts().front();
    EXPECT_EQ(describe(back), describe(top));
    EXPECT_TRUE(DiagramIsConsistent(back, lib));
    // Header names inside come back as they were.
    const Diagram& outer = *back.FindObject(outerNumber)->Inside.Find();
    EXPECT_EQ(outer.FindObject(2)->Name.str(), "[OBJECT]");

    // What was read is written again byte for byte (wires are numbered anew
    // and the times take the dialog's form on the first load, as without
    // subsystems).
    const std::string again = dir.file("AGAIN.SIM");
    SaveSimulation(back, backParams, again);
    Diagram third;
    LoadSimulation(third, backParams, again, ui);
    const std::string last = dir.file("LAST.SIM");
    SaveSimulation(third, backParams, last);
    EXPECT_EQ(test::readBytes(last), test::readBytes(again));
}

TEST_F(SubsystemFileTest, AReaderWithoutSubsystemsSeesOnlyTheTopLevelAndRefusesIt) {
    SaveSimulation(top, params, file);
    Diagram old;
    SimParameters oldParams;
    test::RecordingUi ui;
    // Inside names such as "[OBJECT]" would make this reader start on a section that is not there
    // if they stood unescaped on a line of their own.
    loadWithoutSubsystems(old, oldParams, file, ui);
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"Achtung die Datei wurde nicht mit dieser TAVO Version erstellt."});

    // The top level as it is, the Teilsystem block with its ports, and no
    // block or wire of an inside.
    std::string topOnly;
    // The listing is built by hand because describe(top) would go down into the folded block, and
    // the expected text must stop at the top level.
    for (const auto& b : top.ObjectList()) {
        topOnly += std::to_string(b->Number) + " " + std::to_string(b->RefNumber) + " " + b->Name.str() + " " +
                   std::to_string(b->X) + "," + std::to_string(b->Y) + " " + std::to_string(b->InCount()) + "/" +
                   std::to_string(b->OutCount()) + "\n";
    }
    for (const auto& w : top.ConnectionList()) {
        topOnly += std::to_string(w->FromObject) + "." + std::to_string(w->FromPort) + "->" +
                   std::to_string(w->ToObject) + "." + std::to_string(w->ToPort) + "\n";
    }
    EXPECT_EQ(describe(old), topOnly);
    const MObject& t = *old.FindObject(outerNumber);
    // Port positions are not part of the listing, so one coordinate of an input and one of an
    // output are compared here.
    EXPECT_EQ(t.Inputs[0].DY, top.FindObject(outerNumber)->Inputs[0].DY);
    EXPECT_EQ(t.Outputs[0].DX, top.FindObject(outerNumber)->Outputs[0].DX);

    // Its check refuses the file, even with a library that had the type.
    EXPECT_FALSE(consistentWithoutSubsystems(old, lib));
    // With one input and one output this type has the ports of the folded block. For that block
    // the refusal must now come from the parameter count or EngineInfo, no longer from an unknown
    // type.
    MRefObject* teil = lib.AddRefObject(kTeilsystemType);
    teil->AllocArrays(1, 1, 0);
    EXPECT_FALSE(consistentWithoutSubsystems(old, lib));
}

TEST_F(SubsystemFileTest, ADiagramWithoutSubsystemsIsWrittenAsBefore) {
    // Each pass dissolves the outermost subsystem, which brings the next one up to the top level,
    // so three passes flatten the three levels.
    for (int level = 0; level < 3; ++level) {
        const auto& list = top.ObjectList();
        const auto t = std::find_if(list.begin(), list.end(), [](const auto& b) { return IsSubsystem(*b); });
        ASSERT_NE(t, list.end());
        std::string message;
        ASSERT_TRUE(UngroupBlock(top, (*t)->Number, message)) << message;
    }
    ASSERT_FALSE(HasSubsystemBlocks(top));
    SaveSimulation(top, params, file);
    const std::string bytes = test::readBytes(file);
    EXPECT_EQ(bytes.substr(0, 18), "[VERSION]\r\n0.994\r\n");
    // The three nested section headers all begin with these four characters, so one search covers
    // them.
    EXPECT_EQ(bytes.find("[SUB"), std::string::npos);
}

TEST(SubsystemNames, EscapingIsExactlyReversedAndHidesEveryHeader) {
    // Besides real headers the list holds names that already begin with a backslash. If "[OBJECT]"
    // is written with a backslash in front, the name "\[OBJECT]" must come out differently, or the
    // two could not be told apart on reading.
    const std::vector<std::string> names = {
        "",   "Regler", "[OBJECT]",   "\\[OBJECT]",  "\\\\[VERSION]", "[OBJECT] ",     " [CONNECTION]",
        "\\", "\\x",    "[SETTINGS]", "[PARAMETER]", "[SUBOBJECT]",   "[CONNECTION]\\"};
    const std::set<std::string> headers = {"[VERSION]", "[SETTINGS]", "[PARAMETER]", "[CONNECTION]", "[OBJECT]"};
    for (const std::string& name : names) {
        const std::string line = EscapeInsideName(name);
        EXPECT_EQ(UnescapeInsideName(line), name) << name;
        EXPECT_EQ(headers.count(line), 0u) << name;
    }
    EXPECT_EQ(EscapeInsideName("Regler"), "Regler");
}

// The struct does not own its texts. The strings behind sections must outlive the table, which is
// why the test keeps each composed one in a local variable.
struct DamagedCase {
    const char* name;
    const char* sections;  // appended after a top level with Teilsystem block 2 (no inside)
    bool readable;         // false: the reader raises IoError
    // Looked at only when readable is true; a case that raises IoError never reaches the
    // consistency check.
    bool consistent;
};

// Damage is caught at two levels: sections that cannot be placed make LoadSimulation raise
// IoError, while an inside that reads well but does not fit its block is left for
// DiagramIsConsistent to reject.
TEST(SubsystemFileDamage, ADamagedSectionIsRefusedAndNothingIsReadAsTheTopLevel) {
    // Top level: Sprung 1 -> Teilsystem 2 (one input, one output) -> Plotter 3.
    const std::string head =
        "[VERSION]\r\n0.995\r\n[SETTINGS]\r\n[PARAMETER]\r\n1.0\r\n0.01\r\n0.1\r\n0\r\n1\r\n"
        "[OBJECT]\r\n1\r\n3\r\n0\r\n0\r\nQ\r\n0\r\n1\r\n1\r\n0\r\n48\r\n16\r\n0\r\n1.0\r\nK\r\n"
        "[OBJECT]\r\n2\r\n72\r\n100\r\n0\r\nT\r\n1\r\n1\r\n0\r\n1\r\n0\r\n16\r\n0\r\n64\r\n16\r\n0\r\n"
        "[OBJECT]\r\n3\r\n2\r\n200\r\n0\r\nP\r\n1\r\n0\r\n1\r\n0\r\n0\r\n16\r\n0\r\n1.0\r\nK\r\n";
    // Builds the section of one port block. Type 70 has no input and one output, because it feeds
    // the inside; any other type gets one input and no output. The port number n goes into the
    // name and into the parameter, so port(1, 70, 1) is block 1, "Eingang 1", with the value 1.0.
    auto port = [](int number, int type, int n) {
        const bool in = type == 70;
        return "[SUBOBJECT]\r\n" + std::to_string(number) + "\r\n" + std::to_string(type) + "\r\n0\r\n0\r\n" +
               (in ? "Eingang " : "Ausgang ") + std::to_string(n) +
               (in ? "\r\n0\r\n1\r\n1\r\n0\r\n48\r\n16\r\n0\r\n" : "\r\n1\r\n0\r\n1\r\n0\r\n0\r\n16\r\n0\r\n") +
               std::to_string(n) + ".0\r\nNummer\r\n";
    };
    const std::string through = "[SUBCONNECTION]\r\n0\r\n1\r\n1\r\n2\r\n1\r\n1\r\n48\r\n16\r\n0\r\n16\r\n";
    // A path is its depth followed by one block number per level, so this one leads to the inside
    // of top-level block 2.
    const std::string path = "[SUBSYSTEM]\r\n1\r\n2\r\n";
    const std::string sound = path + port(1, 70, 1) + port(2, 71, 1) + through;
    const std::vector<DamagedCase> cases = {
        {"a sound inside", sound.c_str(), true, true},
        {"no inside for a block with ports", "", true, false},
        {"a section before any subsystem", "[SUBOBJECT]\r\n1\r\n", false, false},
        {"a path to no block", "[SUBSYSTEM]\r\n1\r\n9\r\n", false, false},
        {"a path to a block that is no Teilsystem", "[SUBSYSTEM]\r\n1\r\n1\r\n", false, false},
        {"a path of depth 0", "[SUBSYSTEM]\r\n0\r\n", false, false},
        {"a path deeper than allowed", "[SUBSYSTEM]\r\n17\r\n2\r\n", false, false},
        {"a path through an inside not read yet", "[SUBSYSTEM]\r\n2\r\n2\r\n5\r\n", false, false},
    };
    const std::string twice = sound + path;
    // The block has a single input, so a port numbered 2 has nothing to belong to, although the
    // section itself is well formed.
    const std::string misnumbered = path + port(1, 70, 2) + port(2, 71, 1) + through;
    std::vector<DamagedCase> all = cases;
    all.push_back({"the same inside twice", twice.c_str(), false, false});
    all.push_back({"an input port numbered 2", misnumbered.c_str(), true, false});
    test::TempDir dir;
    // The library knows neither the Teilsystem type nor the two port types, yet the sound case
    // must pass, so DiagramIsConsistent has to judge those without it.
    Library lib;
    addLibraryType(lib, test::kSprung, 0, 1);
    addLibraryType(lib, test::kPlotter, 1, 0);
    for (const DamagedCase& c : all) {
        SCOPED_TRACE(c.name);
        const std::string text = head + c.sections;
        const std::string file = dir.file("DAMAGED.SIM");
        test::writeBytes(file, text);
        Diagram d;
        SimParameters params;
        test::RecordingUi ui;
        if (!c.readable) {
            EXPECT_THROW(LoadSimulation(d, params, file, ui), IoError);
            // The three top-level blocks stand before the damaged section, yet none of them may
            // remain in the diagram after the failure.
            EXPECT_EQ(d.ObjectCount(), 0);
            continue;
        }
        ASSERT_NO_THROW(LoadSimulation(d, params, file, ui));
        // Only the top level is counted; the port blocks of the sound inside belong to a diagram
        // of their own.
        EXPECT_EQ(d.ObjectCount(), 3);
        EXPECT_EQ(DiagramIsConsistent(d, lib), c.consistent);
    }
}

}  // namespace
}  // namespace tavo
