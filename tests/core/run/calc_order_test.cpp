// The calculation order: the walk's order, its progress lines and the
// diagrams it refuses.
#include "core/run/calc_order.h"

#include <gtest/gtest.h>

#include <ostream>

#include <functional>
#include <new>
#include <string>
#include <vector>

#include "core/model/block_model.h"
#include "run_fakes.h"
#include "support/numbered.h"
#include "support/recording_ui.h"

namespace tavo {
namespace {

using test::addBlock;
using test::addWire;
using test::RecordingUi;
using Lines = std::vector<std::string>;
using List = std::vector<std::int16_t>;

// Builds small diagrams block by block and wire by wire, runs CalcOrder::BuildCalcList on them and
// compares the progress lines, the calculation list and the success flag. The walk helpers gather
// these results into a Walk, which keeps its own copies and so outlives the CalcOrder it came
// from. Accepted diagrams show the two passes: first the chains that start at sources, then those
// that start at blocks with several inputs. Refused diagrams give only error lines and an empty
// list, and a failed reservation gives a message box instead. Blocks are numbered from 1 in the
// order they are added, and the wires refer to these numbers.
struct Walk {
    bool ok = false;
    Lines lines;
    List list;
    std::int16_t blockCount = 0;
};

// Takes the order and the ui from the caller, so that a test can look at EngineIndex or the
// messages afterwards. The list and the count are read even when the build fails, which lets the
// refusal tests check that no partial list is left.
Walk walk(const Diagram& d, CalcOrder& order, RecordingUi& ui) {
    Walk w;
    w.ok = order.BuildCalcList(d, ui, [&](const std::string& line) { w.lines.push_back(line); });
    w.list = order.List();
    w.blockCount = order.BlockCount();
    return w;
}

// For diagrams that must raise no message box; the CalcOrder and the ui end with the call.
Walk walk(const Diagram& d) {
    CalcOrder order;
    RecordingUi ui;
    Walk w = walk(d, order, ui);
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and does not
    // compile in a function that returns a Walk.
    EXPECT_TRUE(ui.messages.empty());
    return w;
}

// Blocks 1 (0 inputs), 2 (2), 3 (1), 4 (1), 5 (0), 6 (1), 7 (1); wires
// 1->2, 2->3, 3->4, 3->2, 5->6; block 7 hangs on nothing.
void buildWorkedExample(Diagram& d) {
    addBlock(d, 1, "Q1", 0, 1);
    addBlock(d, 12, "Summe", 2, 1);
    addBlock(d, 23, "Verzweigung", 1, 2);
    addBlock(d, 2, "Plotter", 1, 0);
    addBlock(d, 1, "Q2", 0, 1);
    addBlock(d, 2, "Plotter 2", 1, 0);
    addBlock(d, 2, "Plotter 3", 1, 0);
    addWire(d, 1, 1, 2, 1);
    addWire(d, 2, 1, 3, 1);
    addWire(d, 3, 1, 4, 1);
    // Closes the loop 2->3->2. The walk still ends, because a chain stops in front of a block with
    // several inputs, and block 2 has two.
    addWire(d, 3, 2, 2, 2);
    addWire(d, 5, 1, 6, 1);
}

TEST(CalcOrder, WorkedExampleGivesTheLinesAndTheList) {
    Diagram d;
    buildWorkedExample(d);
    CalcOrder order;
    RecordingUi ui;
    Walk w = walk(d, order, ui);

    ASSERT_TRUE(w.ok);
    // Source 1 stands alone since its wire leads to block 2, which has two inputs. Source 5 takes
    // block 6 along. The second pass starts at 2, goes on to 3 and 4, and does not enter 2 again.
    // The list is these numbers in the order they were reported: 1, 5, 6, then 2, 3, 4.
    EXPECT_EQ(w.lines, (Lines{"Verbindungsbaum zerlegen", "Quellenverfolgung ...", " ...Quelle Nr. 1",
                              " ...Quelle Nr. 5 6", "Mehrfacheingaenge - Durchgang #0", " ...Objekt Nr.  2 3 4",
                              "Berrechnungsliste wird erstellt ..."}));
    EXPECT_EQ(w.list, (List{1, 5, 6, 2, 3, 4}));
    // Block 7 has no wire, so it is counted as a block but not among those to calculate.
    EXPECT_EQ(order.CalcCount(), 6);
    EXPECT_EQ(order.BlockCount(), 7);
    // The index is the position in the list, from 0: block 4 is the sixth entry and gives 5. Since
    // BlockCount is never below the list's length, 7 cannot be mistaken for a position, and an
    // unknown number such as 99 gives it too.
    EXPECT_EQ(order.EngineIndex(1), 0);
    EXPECT_EQ(order.EngineIndex(4), 5);
    EXPECT_EQ(order.EngineIndex(7), 7) << "a block missing from the list gives BlockCount";
    EXPECT_EQ(order.EngineIndex(99), 7);
    EXPECT_TRUE(ui.messages.empty());
}

struct OrderCase {
    const char* name;
    std::function<void(Diagram&)> build;
    Lines walkLines;  // the lines between "Quellenverfolgung ..." and "Berrechnungsliste ..."
    List list;
};

// GoogleTest finds this by argument lookup, so it has to stay in the namespace of OrderCase;
// without it a failure would print the bytes of the struct.
void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }

class CalcOrderCases : public ::testing::TestWithParam<OrderCase> {};

TEST_P(CalcOrderCases, OrderAndLines) {
    const OrderCase& c = GetParam();
    Diagram d;
    c.build(d);
    Walk w = walk(d);
    ASSERT_TRUE(w.ok);
    // The frame lines are the same for each accepted diagram, so a case states only what comes
    // between them.
    Lines expected{"Verbindungsbaum zerlegen", "Quellenverfolgung ..."};
    expected.insert(expected.end(), c.walkLines.begin(), c.walkLines.end());
    expected.push_back("Berrechnungsliste wird erstellt ...");
    EXPECT_EQ(w.lines, expected);
    EXPECT_EQ(w.list, c.list);
    // Blocks left out of the list still count: the ring case has 5 blocks and a list of 2.
    EXPECT_EQ(w.blockCount, d.ObjectCount());
}

// The case name becomes part of the test name, so it has to be unique here and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Diagrams, CalcOrderCases,
    ::testing::Values(
        OrderCase{"SourceWiredToSinkShareOneLine",
                  [](Diagram& d) {
                      // The sink has a single input and joins its source's line. The heading of
                      // the second pass appears even with no block for it to start from.
                      addBlock(d, 1, "Q", 0, 1);
                      addBlock(d, 2, "P", 1, 0);
                      addWire(d, 1, 1, 2, 1);
                  },
                  {" ...Quelle Nr. 1 2", "Mehrfacheingaenge - Durchgang #0"},
                  {1, 2}},
        OrderCase{"BlockWithTwoInputsStandsOnItsOwnLineWithItsChain",
                  [](Diagram& d) {
                      // Both sources stop at block 2, so it is listed once, after 1 and 4, the
                      // blocks that feed it.
                      addBlock(d, 1, "Q1", 0, 1);
                      addBlock(d, 12, "Summe", 2, 1);
                      addBlock(d, 2, "P", 1, 0);
                      addBlock(d, 1, "Q2", 0, 1);
                      addWire(d, 1, 1, 2, 1);
                      addWire(d, 4, 1, 2, 2);
                      addWire(d, 2, 1, 3, 1);
                  },
                  {" ...Quelle Nr. 1", " ...Quelle Nr. 4", "Mehrfacheingaenge - Durchgang #0", " ...Objekt Nr.  2 3"},
                  {1, 4, 2, 3}},
        OrderCase{
            "ChainFollowsTheWiresInListOrderDepthFirst",
            // Block 2's wire to 5 was drawn before its wire to 3.
            [](Diagram& d) {
                addBlock(d, 1, "Q1", 0, 1);
                addBlock(d, 12, "Summe", 2, 2);
                addBlock(d, 16, "A", 1, 1);
                addBlock(d, 2, "B", 1, 0);
                addBlock(d, 2, "C", 1, 0);
                addBlock(d, 1, "Q2", 0, 1);
                addWire(d, 1, 1, 2, 1);
                addWire(d, 6, 1, 2, 2);
                // This wire leaves output 2 and comes first in the wire list, so 5 precedes 3;
                // going by output or block number would give 2 3 4 5.
                addWire(d, 2, 2, 5, 1);
                addWire(d, 2, 1, 3, 1);
                addWire(d, 3, 1, 4, 1);
            },
            {" ...Quelle Nr. 1", " ...Quelle Nr. 6", "Mehrfacheingaenge - Durchgang #0", " ...Objekt Nr.  2 5 3 4"},
            {1, 6, 2, 5, 3, 4}},
        OrderCase{"BlocksWithSeveralInputsKeepTheirListOrder",
                  // Block 4 feeds block 3 through block 5, yet 3 comes first.
                  [](Diagram& d) {
                      addBlock(d, 1, "Q1", 0, 1);
                      addBlock(d, 1, "Q2", 0, 1);
                      addBlock(d, 12, "M2", 2, 1);
                      addBlock(d, 12, "M1", 2, 1);
                      addBlock(d, 16, "G", 1, 1);
                      addBlock(d, 1, "Q3", 0, 1);
                      addBlock(d, 2, "P", 1, 0);
                      addWire(d, 1, 1, 4, 1);
                      addWire(d, 2, 1, 4, 2);
                      addWire(d, 4, 1, 5, 1);
                      // The chain 4, 5 ends here because block 3 has two inputs. Block 3 starts
                      // its own chain, earlier, as the second pass takes its starting blocks in
                      // block order.
                      addWire(d, 5, 1, 3, 1);
                      addWire(d, 6, 1, 3, 2);
                      addWire(d, 3, 1, 7, 1);
                  },
                  {" ...Quelle Nr. 1", " ...Quelle Nr. 2", " ...Quelle Nr. 6", "Mehrfacheingaenge - Durchgang #0",
                   " ...Objekt Nr.  3 7", " ...Objekt Nr.  4 5"},
                  {1, 2, 6, 3, 7, 4, 5}},
        OrderCase{"RingOfSingleInputBlocksNeverEntersTheList",
                  [](Diagram& d) {
                      addBlock(d, 1, "Q", 0, 1);
                      addBlock(d, 2, "P", 1, 0);
                      addBlock(d, 16, "R1", 1, 1);
                      addBlock(d, 16, "R2", 1, 1);
                      addBlock(d, 16, "R3", 1, 1);
                      addWire(d, 1, 1, 2, 1);
                      addWire(d, 3, 1, 4, 1);
                      addWire(d, 4, 1, 5, 1);
                      // Closes the ring 3->4->5->3. No source leads into it and none of its blocks
                      // has several inputs, so neither pass has a place to start.
                      addWire(d, 5, 1, 3, 1);
                  },
                  {" ...Quelle Nr. 1 2", "Mehrfacheingaenge - Durchgang #0"},
                  {1, 2}},
        OrderCase{"EmptyDiagramGivesAnEmptyList", [](Diagram&) {}, {"Mehrfacheingaenge - Durchgang #0"}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The list and the progress line have different limits: the list holds all 30000 blocks, a number
// that still fits its 16-bit entries, while the line ends at 255 characters.
TEST(CalcOrder, LongChainCutsTheLineButListsEveryBlock) {
    // Long enough that a recursive walk would need a deep stack.
    constexpr int kChain = 30000;
    Diagram d;
    addBlock(d, 1, "Q", 0, 1);
    for (int i = 2; i <= kChain; ++i) {
        addBlock(d, 16, "V", 1, 1);
        addWire(d, i - 1, 1, i, 1);
    }
    Walk w = walk(d);
    ASSERT_TRUE(w.ok);
    ASSERT_EQ(w.list.size(), static_cast<std::size_t>(kChain));
    EXPECT_EQ(w.list.front(), 1);
    EXPECT_EQ(w.list.back(), kChain);

    // A hundred numbers are enough to pass the limit: 14 characters of prefix, 18 for 1 to 9 and
    // 270 for 10 to 99 make 302 before the last one. The cut falls just after 83 and the blank
    // that follows it.
    std::string full = " ...Quelle Nr.";
    for (int i = 1; i <= 100; ++i) full += test::numbered(" ", i);
    // Four fixed lines and one source line; the source line is the third, hence index 2.
    ASSERT_EQ(w.lines.size(), 5u);
    EXPECT_EQ(w.lines[2], full.substr(0, 255));
}

// Here lines is the whole output, without the frame of an accepted diagram. A missing
// "Verbindungsbaum zerlegen" therefore shows that the check ran before the walk.
struct RefusalCase {
    const char* name;
    std::function<void(Diagram&)> build;
    Lines lines;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class CalcOrderRefusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(CalcOrderRefusals, RefusedBeforeTheWalk) {
    Diagram d;
    GetParam().build(d);
    CalcOrder order;
    RecordingUi ui;
    Walk w = walk(d, order, ui);
    EXPECT_FALSE(w.ok);
    EXPECT_EQ(w.lines, GetParam().lines);
    EXPECT_TRUE(w.list.empty());
    // Faults in the diagram are reported through the line callback, not in a message box.
    EXPECT_TRUE(ui.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(HandEditedDiagrams, CalcOrderRefusals,
                         ::testing::Values(RefusalCase{"TwoWiresIntoOneSingleInput",
                                                       [](Diagram& d) {
                                                           addBlock(d, 1, "Q1", 0, 1);
                                                           addBlock(d, 1, "Q2", 0, 1);
                                                           addBlock(d, 2, "Schreiber", 1, 0);
                                                           addWire(d, 1, 1, 3, 1);
                                                           // The second wire into the same input; the input is
                                                           // reported once, not once for each wire.
                                                           addWire(d, 2, 1, 3, 1);
                                                       },
                                                       {"Fehler: Eingang 1 von Schreiber ist mehrfach belegt."}},
                                           RefusalCase{"SecondWireOpensALoopTheWalkWouldNeverLeave",
                                                       [](Diagram& d) {
                                                           addBlock(d, 1, "Q", 0, 1);
                                                           addBlock(d, 16, "A", 1, 1);
                                                           addBlock(d, 16, "B", 1, 1);
                                                           addWire(d, 1, 1, 2, 1);
                                                           addWire(d, 2, 1, 3, 1);
                                                           // Closes the loop 2->3->2 on blocks with one input
                                                           // each, so nothing would stop a chain here as block
                                                           // 2 does in the worked example. The doubled input is
                                                           // what gets the diagram refused.
                                                           addWire(d, 3, 1, 2, 1);
                                                       },
                                                       {"Fehler: Eingang 1 von A ist mehrfach belegt."}},
                                           RefusalCase{"TwoWiresIntoOneInputOfASum",
                                                       [](Diagram& d) {
                                                           addBlock(d, 1, "Q1", 0, 2);
                                                           addBlock(d, 12, "Summe", 2, 1);
                                                           addWire(d, 1, 1, 2, 2);
                                                           // Another output of the same source still counts as
                                                           // a second wire. Input 1 of the sum stays open and
                                                           // is not reported.
                                                           addWire(d, 1, 2, 2, 2);
                                                       },
                                                       {"Fehler: Eingang 2 von Summe ist mehrfach belegt."}},
                                           RefusalCase{"WireIntoAnInputThatDoesNotExist",
                                                       [](Diagram& d) {
                                                           addBlock(d, 1, "Q1", 0, 1);
                                                           addBlock(d, 1, "Q2", 0, 1);
                                                           addBlock(d, 16, "K", 1, 1);
                                                           addWire(d, 1, 1, 3, 1);
                                                           // K has one input, so 2 is out of range; Q1 has
                                                           // none, so the next wire fails even with input 1.
                                                           // Both are reported, in the order of the wires, so
                                                           // the check does not end at the first fault.
                                                           addWire(d, 2, 1, 3, 2);
                                                           addWire(d, 3, 1, 1, 1);
                                                       },
                                                       {"Fehler: Eingang 2 von K existiert nicht.",
                                                        "Fehler: Eingang 1 von Q1 existiert nicht."}},
                                           RefusalCase{"TwoBlocksWithOneNumber",
                                                       [](Diagram& d) {
                                                           addBlock(d, 1, "Q1", 0, 1);
                                                           // Overwrites the number 2 the block was given. There
                                                           // are no wires, so the repeated number alone is
                                                           // reason to refuse.
                                                           addBlock(d, 1, "Q2", 0, 1).Number = 1;
                                                       },
                                                       {"Fehler: Die Blocknummer 1 ist mehrfach vergeben."}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Makes the reservation fail on demand, so that the error path can be tested without using up the
// memory.
class FullMemory : public CalcOrder {
protected:
    void reserveList(std::size_t) override { throw std::bad_alloc(); }
};

TEST(CalcOrder, NoRoomForTheListShowsTheMemoryError) {
    Diagram d;
    buildWorkedExample(d);
    FullMemory order;
    RecordingUi ui;
    Walk w = walk(d, order, ui);
    EXPECT_FALSE(w.ok);
    // No line at all, not even the first heading: the reservation comes before any progress is
    // reported. The exception must also be caught inside BuildCalcList, since walk does not catch
    // it.
    EXPECT_TRUE(w.lines.empty());
    EXPECT_TRUE(w.list.empty());
    // Fatal, because the lines below index the first message.
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].kind, MsgKind::Error);
    EXPECT_EQ(ui.messages[0].caption, "Fehler");
    EXPECT_EQ(ui.messages[0].text, "Speicherfehler...");
    EXPECT_EQ(ui.messages[0].buttons, MsgButtons::Ok);
}

TEST(CalcOrder, ANewBuildStartsAfresh) {
    Diagram d;
    buildWorkedExample(d);
    CalcOrder order;
    RecordingUi ui;
    // The first result is dropped; only what it leaves in order matters. If the list were not
    // cleared, the second build would give 12 entries instead of 6.
    walk(d, order, ui);
    Walk second = walk(d, order, ui);
    EXPECT_EQ(second.list, (List{1, 5, 6, 2, 3, 4}));
}

}  // namespace
}  // namespace tavo
