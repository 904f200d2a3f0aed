/*
 * Checks that a diagram with nested Teilsystem blocks runs as if it had been drawn flat. The first
 * tests group parts of a diagram or fill an inside by hand, call FlattenForRun and compare the
 * resulting blocks and wires with an expected text. The last two drive RunControl with a scripted
 * engine and compare its memo, which has to name a nested block by its path. The hand-built
 * diagrams fill an inside and arrange its ports before they draw the outer wires that end at those
 * ports.
 */
#include "core/run/flatten.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/editor/grouping.h"
#include "core/model/sim_parameters.h"
#include "core/model/subsystem.h"
#include "core/run/run_control.h"
#include "run_fakes.h"
#include "support/recording_ui.h"
#include "support/sheet_builder.h"

namespace tavo {
namespace {

using test::sheetBlock;
using test::sheetWire;
using Lines = std::vector<std::string>;

// An Eingang or Ausgang of a Teilsystem's inside, the `port`th of its kind.
void sheetPort(Diagram& in, std::int16_t number, std::int16_t type, int x, int y, int port) {
    // Seen from the inside an Eingang is a source, with no input and one output, and an Ausgang is
    // a sink, with one input and no output.
    const bool input = type == kEingangType;
    MakePortBlock(sheetBlock(in, number, type, x, y, input ? 0 : 1, input ? 1 : 0, ""), type, port);
}

// Blocks (number, type, name, parameter) and wires of a flat diagram in list
// order: what the calculation order and the engine are given.
std::string describe(const Diagram& d) {
    std::string text;
    // One line per block, then one per wire. "1 3 Q 0/1 K=1.000000" is block 1 of type 3, named Q,
    // with no input and one output. A block without parameters prints K=0.000000, so only the
    // first parameter is ever compared.
    for (const auto& b : d.ObjectList()) {
        text += std::to_string(b->Number) + " " + std::to_string(b->RefNumber) + " " + b->Name.str() + " " +
                std::to_string(b->InCount()) + "/" + std::to_string(b->OutCount()) +
                " K=" + std::to_string(b->Params.empty() ? 0.0f : b->Params[0].Value) + "\n";
    }
    for (const auto& w : d.ConnectionList()) {
        text += std::to_string(w->FromObject) + "." + std::to_string(w->FromPort) + "->" + std::to_string(w->ToObject) +
                "." + std::to_string(w->ToPort) + "\n";
    }
    return text;
}

// Two sources feed a two-input block (1 Sprung, 2 Sprung -> 3 Differenz);
// it runs through gains 4 and 5 to a branch 6 whose outputs go to plotter 7
// and to input 1 of a second difference 8, which source 9 feeds on input 2
// and which ends in plotter 10.
void loop(Diagram& d) {
    sheetBlock(d, 1, test::kSprung, 0, 0, 0, 1, "Sollwert", 1.0f);
    sheetBlock(d, 2, test::kSprung, 0, 80, 0, 1, "Störung", 0.5f);
    sheetBlock(d, 3, test::kDifferenz, 100, 0, 2, 1, "Summe");
    sheetBlock(d, 4, test::kVerstaerkung, 200, 0, 1, 1, "K1", 2.0f);
    sheetBlock(d, 5, test::kVerstaerkung, 300, 0, 1, 1, "K2", 3.0f);
    sheetBlock(d, 6, 23, 400, 0, 1, 2, "Verzweigung");
    sheetBlock(d, 7, test::kPlotter, 500, 0, 1, 0, "y");
    sheetBlock(d, 8, test::kDifferenz, 500, 80, 2, 1, "Summe 2");
    sheetBlock(d, 9, test::kSprung, 400, 120, 0, 1, "Quelle");
    sheetBlock(d, 10, test::kPlotter, 600, 80, 1, 0, "z");
    // This wire is listed before the one from output 1 of the same block on purpose: the
    // flattening test expects block 6's wires in the order 2, 1, which neither port order nor
    // block order would give.
    sheetWire(d, 6, 2, 8, 1);
    sheetWire(d, 1, 1, 3, 1);
    sheetWire(d, 2, 1, 3, 2);
    sheetWire(d, 3, 1, 4, 1);
    sheetWire(d, 4, 1, 5, 1);
    sheetWire(d, 5, 1, 6, 1);
    sheetWire(d, 6, 1, 7, 1);
    sheetWire(d, 9, 1, 8, 2);
    sheetWire(d, 8, 1, 10, 1);
}

// One call of GroupBlocks. Steps run in order on the same diagram, so a later step may use the
// number an earlier one created: in the ten-block loop the first group becomes 11 and the next 12.
struct Step {
    std::vector<std::int16_t> into;  // Teilsystem numbers from the top level down
    std::set<std::int16_t> blocks;
    const char* name;
};

// An empty path gives the top sheet itself. Each number must name a Teilsystem that already has an
// inside, because the results of FindObject and Find are dereferenced without a test.
Diagram& sheetAt(Diagram& top, const std::vector<std::int16_t>& into) {
    Diagram* sheet = &top;
    for (std::int16_t n : into) sheet = sheet->FindObject(n)->Inside.Find();
    return *sheet;
}

// A failed ASSERT_NE returns from this helper only, and the calling test goes on. The depth handed
// to GroupBlocks is the length of the path, 0 for the top level.
void group(Diagram& d, const std::vector<Step>& steps) {
    for (const Step& s : steps) {
        std::string message;
        ASSERT_NE(GroupBlocks(sheetAt(d, s.into), s.blocks, s.name, static_cast<int>(s.into.size()), message), nullptr)
            << message;
    }
}

// The names a flat diagram gives blocks of an inside.
std::string withPaths(std::string flat, const std::vector<std::pair<std::string, std::string>>& renames) {
    // Only the first match is replaced, and the blanks around a name keep it exact: " Summe 2 "
    // does not match block 3, whose line reads "Summe 2/1", but does match block 8 with "Summe 2
    // 2/1". A name that does not occur makes replace throw std::out_of_range.
    for (const auto& [from, to] : renames) flat.replace(flat.find(from), from.size(), to);
    return flat;
}

// Each case groups the same loop in another way, and flattening has to give back the numbers,
// types, ports and parameters of the ungrouped loop. Only names may differ, by the path listed in
// the case.
TEST(Flatten, GroupedDiagramsFlattenToTheFlatOne) {
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<std::pair<std::string, std::string>> renames;
    };
    // In "three deep" K1 is grouped into 11 (A), 11 with blocks 3 and 5 into 12 (B), and 12 with
    // block 6 into C, hence "C / B / A / K1". In "sources and an instrument" plotter 7 is grouped
    // too but has no rename: a plotter whose name is not taken keeps it without a path.
    const std::vector<Case> cases = {
        {"one block", {{{}, {4}, "A"}}, {{" K1 ", " A / K1 "}}},
        {"a chain with a branch",
         {{{}, {4, 5, 6}, "A"}},
         {{" K1 ", " A / K1 "}, {" K2 ", " A / K2 "}, {" Verzweigung ", " A / Verzweigung "}}},
        {"sources and an instrument",
         {{{}, {1, 2, 7}, "Q"}},
         {{" Sollwert ", " Q / Sollwert "}, {" Störung ", " Q / Störung "}}},
        {"a loop cut in two",
         {{{}, {3, 4}, "A"}, {{}, {5, 6, 8}, "B"}},
         {{" Summe ", " A / Summe "},
          {" K1 ", " A / K1 "},
          {" K2 ", " B / K2 "},
          {" Verzweigung ", " B / Verzweigung "},
          {" Summe 2 ", " B / Summe 2 "}}},
        {"three deep",
         {{{}, {4}, "A"}, {{}, {3, 11, 5}, "B"}, {{}, {12, 6}, "C"}},
         {{" Summe ", " C / B / Summe "},
          {" K1 ", " C / B / A / K1 "},
          {" K2 ", " C / B / K2 "},
          {" Verzweigung ", " C / Verzweigung "}}},
        {"grouped inside an inside",
         {{{}, {4, 5}, "A"}, {{11}, {5}, "B"}},
         {{" K1 ", " A / K1 "}, {" K2 ", " A / B / K2 "}}},
    };
    Diagram flat;
    loop(flat);
    const std::string expected = describe(flat);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Diagram d;
        loop(d);
        group(d, c.steps);
        // Stops a case whose grouping did nothing, since the comparison below would then hold for
        // the plain loop as well.
        ASSERT_TRUE(HasSubsystemBlocks(d));
        FlatDiagram result;
        std::string fault;
        ASSERT_TRUE(FlattenForRun(d, result, fault)) << fault;
        // Every wire, but the wires leaving one block keep their order, not
        // the whole list.
        const std::string got = describe(result.Flat);
        // The first "->" lies within the first wire line, so the cut leaves a stub such as "6.2"
        // behind the blocks. Going back to the last line break removes that stub and keeps whole
        // block lines.
        std::string blocks = got.substr(0, got.find("->"));
        blocks = blocks.substr(0, blocks.rfind('\n') + 1);
        const std::string want = withPaths(expected, c.renames);
        EXPECT_EQ(blocks, want.substr(0, blocks.size()));
        // A multiset and not a set, so that a wire that came out twice would show as a difference.
        std::multiset<std::string> gotWires;
        std::multiset<std::string> wantWires;
        for (const auto& w : result.Flat.ConnectionList()) {
            gotWires.insert(std::to_string(w->FromObject) + "." + std::to_string(w->FromPort) + "->" +
                            std::to_string(w->ToObject) + "." + std::to_string(w->ToPort));
        }
        for (const auto& w : flat.ConnectionList()) {
            wantWires.insert(std::to_string(w->FromObject) + "." + std::to_string(w->FromPort) + "->" +
                             std::to_string(w->ToObject) + "." + std::to_string(w->ToPort));
        }
        EXPECT_EQ(gotWires, wantWires);
        // Block 6's two wires in their order: output 2 first.
        std::vector<int> fromSix;
        for (const auto& w : result.Flat.ConnectionList()) {
            if (w->FromObject == 6) fromSix.push_back(w->FromPort);
        }
        EXPECT_EQ(fromSix, (std::vector<int>{2, 1}));
    }
}

// The inside is numbered independently of the top sheet, so flattening has to renumber some blocks
// and keep others, and has to tell two plotters named "y" apart.
TEST(Flatten, ClashingNumbersAndNamesGetTheirPath) {
    Diagram d;
    sheetBlock(d, 1, test::kSprung, 0, 0, 0, 1, "Q");
    sheetBlock(d, 2, test::kPlotter, 300, 0, 1, 0, "y");
    sheetBlock(d, 3, test::kPlotter, 300, 100, 1, 0, "z");
    // A placed copy: its inside has numbers of its own, 1 and 2 like the top.
    MObject& t = sheetBlock(d, 4, kTeilsystemType, 100, 0, 0, 0, "Strecke");
    Diagram& in = t.Inside.Get();
    sheetPort(in, 5, kEingangType, 0, 0, 1);
    sheetBlock(in, 1, test::kVerstaerkung, 100, 0, 1, 2, "PT2", 7.0f);
    sheetBlock(in, 2, test::kPlotter, 200, 0, 1, 0, "y");
    sheetBlock(in, 9, test::kPlotter, 200, 50, 1, 0, "w");
    sheetWire(in, 5, 1, 1, 1);
    sheetWire(in, 1, 1, 2, 1);
    sheetPort(in, 6, kAusgangType, 300, 0, 1);
    sheetWire(in, 1, 2, 6, 1);
    // The Teilsystem was created with no inputs and no outputs. Its ports follow from the Eingang
    // and Ausgang blocks inside, so this has to come before the wires 1.1->4.1 and 4.1->3.1 are
    // drawn.
    ArrangeSubsystemPorts(t);
    d.Reindex();
    sheetWire(d, 1, 1, 4, 1);
    sheetWire(d, 4, 1, 3, 1);

    FlatDiagram result;
    std::string fault;
    ASSERT_TRUE(FlattenForRun(d, result, fault)) << fault;
    // Numbers 1 and 2 are taken at the top, so PT2 becomes 10 and the inner y becomes 11, behind
    // the 9 that w could keep. The Teilsystem 4 and the ports 5 and 6 are gone, and 1.1->4.1 with
    // the inner 5.1->1.1 has become the single wire 1.1->10.1.
    EXPECT_EQ(describe(result.Flat),
              "1 3 Q 0/1 K=1.000000\n"
              "2 2 y 1/0 K=1.000000\n"
              "3 2 z 1/0 K=1.000000\n"
              "9 2 w 1/0 K=1.000000\n"
              "10 16 Strecke / PT2 1/2 K=7.000000\n"
              "11 2 Strecke / y 1/0 K=1.000000\n"
              "1.1->10.1\n"
              "10.1->11.1\n"
              "10.2->3.1\n");
    // A label carries the whole path and the number the block has on its own sheet, not the flat
    // one: flat block 10 is shown as Nr. 1. The path is there even for w, whose name in the flat
    // diagram stays short.
    EXPECT_EQ(result.Labels.at(10), "Strecke / PT2 (Nr. 1)");
    EXPECT_EQ(result.Labels.at(9), "Strecke / w (Nr. 9)");
    EXPECT_EQ(result.Labels.at(1), "Q (Nr. 1)");
}

TEST(Flatten, PortsJoinWiresAndAPortNothingContinuesFromEndsThem) {
    // Q -> T.in1 -> Eingang 1 -> Ausgang 1 -> T.out1 -> P; T.in2 from R
    // reaches an Eingang 2 without a wire, Ausgang 2 has no wire outside.
    Diagram d;
    sheetBlock(d, 1, test::kSprung, 0, 0, 0, 1, "Q");
    sheetBlock(d, 2, test::kSprung, 0, 50, 0, 1, "R");
    MObject& t = sheetBlock(d, 3, kTeilsystemType, 100, 0, 0, 0, "T");
    sheetBlock(d, 4, test::kPlotter, 300, 0, 1, 0, "P");
    Diagram& in = t.Inside.Get();
    sheetPort(in, 1, kEingangType, 0, 0, 1);
    sheetPort(in, 2, kEingangType, 0, 50, 2);
    sheetPort(in, 3, kAusgangType, 200, 0, 1);
    sheetPort(in, 4, kAusgangType, 200, 50, 2);
    sheetBlock(in, 5, test::kSprung, 100, 50, 0, 1, "S");
    sheetWire(in, 1, 1, 3, 1);
    sheetWire(in, 5, 1, 4, 1);
    ArrangeSubsystemPorts(t);
    d.Reindex();
    sheetWire(d, 1, 1, 3, 1);
    sheetWire(d, 2, 1, 3, 2);
    sheetWire(d, 3, 1, 4, 1);

    FlatDiagram result;
    std::string fault;
    ASSERT_TRUE(FlattenForRun(d, result, fault)) << fault;
    // Of the five wires one is left: Q reaches P straight through both ports. R's wire ends at
    // Eingang 2 and S's wire at Ausgang 2, and neither goes on from there, so both are dropped
    // while the blocks R and S stay.
    EXPECT_EQ(describe(result.Flat),
              "1 3 Q 0/1 K=1.000000\n"
              "2 3 R 0/1 K=1.000000\n"
              "4 2 P 1/0 K=1.000000\n"
              "5 3 T / S 0/1 K=1.000000\n"
              "1.1->4.1\n");
}

// The run of a diagram with subsystems: the memo of the flat diagram, and
// every message naming a block by its path.
class SubsystemRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Short times with the automatic end switched on: StartRun returns only when the stepped
        // run is over, so the memo is complete when memoOf reads it.
        params.SetText(SimParameters::Field::SimTime, "1.0");
        params.SetText(SimParameters::Field::DelayTime, "0.0");
        params.SetText(SimParameters::Field::StepTime, "0.1");
        params.SetText(SimParameters::Field::PlotStepTime, "0.1");
        params.SetAutostop(true);
    }

    // Each call builds its own engine, window and log, so two memos can be compared without lines
    // of an earlier run. The parameters, the message recorder and the scripted answers below are
    // shared by the calls of one test.
    Lines memoOf(const Diagram& d) {
        test::EventLog log;
        test::FakeEngine engine{log};
        test::RecordingWindow window{log};
        test::FakePump pump;
        test::RecordingFactory factory{log};
        engine.faultAfterSweeps = faultAfter;
        engine.faultText = faultText;
        engine.defineAnswer = defineAnswer;
        engine.refusal = refusal;
        RunControl run{d, params, engine, ui, window, pump, factory};
        run.StartRun();
        return window.memo;
    }

    SimParameters params;
    test::RecordingUi ui;
    // Set by a test before it calls memoOf, which copies these four into the new engine. Left as
    // they are they script neither a fault nor a refusal.
    std::optional<std::int64_t> faultAfter;
    std::string faultText;
    std::function<std::int16_t(std::int16_t)> defineAnswer;
    std::string refusal;
};

TEST_F(SubsystemRunTest, TheMemoIsThatOfTheFlatDiagram) {
    Diagram flat;
    loop(flat);
    Diagram grouped;
    loop(grouped);
    group(grouped, {{{}, {3, 4}, "A"}, {{}, {5, 6, 8}, "B"}});
    const Lines flatMemo = memoOf(flat);
    // Rules out that the two memos are equal only because both runs broke off at once.
    ASSERT_GT(flatMemo.size(), 8u);
    EXPECT_EQ(memoOf(grouped), flatMemo);
}

TEST_F(SubsystemRunTest, FaultsAndRefusalsNameTheBlockByItsPath) {
    Diagram d;
    loop(d);
    group(d, {{{}, {4, 5}, "Regelstrecke"}});
    // K2 (number 5) is engine index 4: 1, 3, 2... as the walk lists them.
    faultAfter = 1;
    FlatDiagram flat;
    std::string fault;
    // The engine speaks of blocks by index, so the test needs the index the run will hand to K2.
    // It flattens the diagram and builds the calculation list itself, and asks for block 5.
    ASSERT_TRUE(FlattenForRun(d, flat, fault));
    CalcOrder order;
    ASSERT_TRUE(order.BuildCalcList(flat.Flat, ui, nullptr));
    const int index = order.EngineIndex(5);
    // The memo has to replace "Block <index> (Verstärkung)" by the path and the number 5 and leave
    // the rest of the sentence alone.
    faultText = "Rechenfehler in Block " + std::to_string(index) + " (Verstärkung) bei t = 0 s: Überlauf.";
    const Lines faulted = memoOf(d);
    EXPECT_NE(std::find(faulted.begin(), faulted.end(),
                        "Rechenfehler in Block Regelstrecke / K2 (Nr. 5) bei t = 0 s: Überlauf."),
              faulted.end());

    faultAfter.reset();
    // An answer of 0 refuses the block, here K2 alone. As no reason is set, the expected line ends
    // with "abgelehnt." and has no colon.
    defineAnswer = [index](std::int16_t i) -> std::int16_t { return i == index ? 0 : 1; };
    const Lines refused = memoOf(d);
    EXPECT_NE(std::find(refused.begin(), refused.end(), "Fehler: Block Regelstrecke / K2 (Nr. 5) abgelehnt."),
              refused.end());
}

}  // namespace
}  // namespace tavo
