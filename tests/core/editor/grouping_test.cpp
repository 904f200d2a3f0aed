#include "core/editor/grouping.h"
#include "core/editor/block_clipboard.h"
#include "core/editor/subsystem_library.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/model/block_model.h"
#include "core/model/simulation_file.h"
#include "core/model/subsystem.h"
#include "core/run/flatten.h"
#include "editor_fixture.h"
#include "support/sheet_builder.h"

namespace tavo {
namespace {

using test::sheetBlock;
using test::sheetWire;

std::string wireText(const MLogCon& w) {
    return std::to_string(w.FromObject) + "." + std::to_string(w.FromPort) + "->" + std::to_string(w.ToObject) + "." +
           std::to_string(w.ToPort);
}

std::vector<std::string> wires(const Diagram& d) {
    std::vector<std::string> list;
    for (const auto& w : d.ConnectionList()) list.push_back(wireText(*w));
    return list;
}

std::multiset<std::string> wireSet(const Diagram& d) {
    const std::vector<std::string> list = wires(d);
    return {list.begin(), list.end()};
}

std::vector<std::string> blocks(const Diagram& d) {
    std::vector<std::string> list;
    for (const auto& b : d.ObjectList()) {
        list.push_back(std::to_string(b->Number) + " " + b->Name.str() + " " + std::to_string(b->X) + "," +
                       std::to_string(b->Y));
    }
    return list;
}

// Every wire starts and ends at its ports.
bool wiresMeetTheirPorts(const Diagram& d) {
    for (const auto& w : d.ConnectionList()) {
        const MObject* a = d.FindObject(w->FromObject);
        const MObject* b = d.FindObject(w->ToObject);
        if (!a || !b || w->Segments.empty()) return false;
        const TPortRec& o = a->Outputs.at(static_cast<std::size_t>(w->FromPort - 1));
        const TPortRec& i = b->Inputs.at(static_cast<std::size_t>(w->ToPort - 1));
        if (w->Segments.front().X1 != a->X + o.DX || w->Segments.front().Y1 != a->Y + o.DY) return false;
        if (w->Segments.back().X2 != b->X + i.DX || w->Segments.back().Y2 != b->Y + i.DY) return false;
        for (const MGraCon& s : w->Segments) {
            if (!s.isHorizontal() && !s.isVertical()) return false;
        }
    }
    return true;
}

// Three sources (1 at the bottom, 2 at the top, 3 between) feed gains 4, 5
// and 6 at their heights. Gains 4 and 5 end in plotters 7 and 8; gain 6 and
// the second output of gain 5 meet in the two-input block 9, which ends in
// plotter 10.
class GroupingTest : public ::testing::Test {
protected:
    void SetUp() override { build(d); }

    static void build(Diagram& d) {
        sheetBlock(d, 1, test::kSprung, 0, 200, 0, 1, "unten");
        sheetBlock(d, 2, test::kSprung, 0, 0, 0, 1, "oben");
        sheetBlock(d, 3, test::kSprung, 0, 100, 0, 1, "mitte");
        sheetBlock(d, 4, test::kVerstaerkung, 100, 200, 1, 1, "K unten", 4.0f);
        sheetBlock(d, 5, test::kVerstaerkung, 100, 0, 1, 2, "K oben", 5.0f);
        sheetBlock(d, 6, test::kVerstaerkung, 100, 100, 1, 1, "K mitte", 6.0f);
        sheetBlock(d, 7, test::kPlotter, 300, 200, 1, 0, "y unten");
        sheetBlock(d, 8, test::kPlotter, 300, 0, 1, 0, "y oben");
        sheetBlock(d, 9, test::kDifferenz, 200, 100, 2, 1, "Summe");
        sheetBlock(d, 10, test::kPlotter, 300, 100, 1, 0, "y mitte");
        sheetWire(d, 1, 1, 4, 1);
        sheetWire(d, 2, 1, 5, 1);
        sheetWire(d, 3, 1, 6, 1);
        sheetWire(d, 4, 1, 7, 1);
        sheetWire(d, 5, 2, 9, 2);
        sheetWire(d, 5, 1, 8, 1);
        sheetWire(d, 6, 1, 9, 1);
        sheetWire(d, 9, 1, 10, 1);
    }

    Diagram d;
};

TEST_F(GroupingTest, CrossingWiresBecomePortsTopToBottom) {
    std::string message;
    MObject* t = GroupBlocks(d, {4, 5, 6, 9}, "Regler", 0, message);
    ASSERT_NE(t, nullptr) << message;
    EXPECT_EQ(t->Number, 11);
    EXPECT_EQ(t->Name.str(), "Regler");
    EXPECT_EQ(t->X, 100);
    EXPECT_EQ(t->Y, 0);
    EXPECT_EQ(t->InCount(), 3);
    EXPECT_EQ(t->OutCount(), 3);
    // Inputs by the height of the input they reach: 5 (top), 6, 4; outputs
    // by the height of the output they leave: 5 output 1, 9, 4.
    EXPECT_EQ(wires(d), (std::vector<std::string>{"1.1->11.3", "2.1->11.1", "3.1->11.2", "11.3->7.1", "11.1->8.1",
                                                  "11.2->10.1"}));
    EXPECT_TRUE(wiresMeetTheirPorts(d));
    EXPECT_EQ(blocks(d), (std::vector<std::string>{"1 unten 0,200", "2 oben 0,0", "3 mitte 0,100", "7 y unten 300,200",
                                                   "8 y oben 300,0", "10 y mitte 300,100", "11 Regler 100,0"}));

    const Diagram& in = *t->Inside.Find();
    EXPECT_EQ(blocks(in),
              (std::vector<std::string>{"4 K unten 100,200", "5 K oben 100,0", "6 K mitte 100,100", "9 Summe 200,100",
                                        "10 Eingang 1 4,0", "11 Eingang 2 4,100", "12 Eingang 3 4,200",
                                        "13 Ausgang 1 296,0", "14 Ausgang 2 296,100", "15 Ausgang 3 296,200"}));
    // In the order of the sheet, so block 5's wires leave it as before.
    EXPECT_EQ(wires(in), (std::vector<std::string>{"12.1->4.1", "10.1->5.1", "11.1->6.1", "4.1->15.1", "5.2->9.2",
                                                   "5.1->13.1", "6.1->9.1", "9.1->14.1"}));
    EXPECT_TRUE(wiresMeetTheirPorts(in));
    for (int k = 1; k <= 3; ++k) {
        EXPECT_EQ(PortNumber(*in.FindObject(9 + k)), k);
        EXPECT_EQ(PortNumber(*in.FindObject(12 + k)), k);
    }
}

// A sink grouped with the block that feeds it lies right of the output
// that leaves; the Ausgang goes right of every grouped block, not on it.
TEST_F(GroupingTest, AnAusgangLiesRightOfEveryGroupedBlock) {
    std::string message;
    MObject* t = GroupBlocks(d, {5, 8}, "oben", 0, message);
    ASSERT_NE(t, nullptr) << message;
    const Diagram& in = *t->Inside.Find();
    const MObject* ausgang = nullptr;
    for (const auto& block : in.ObjectList()) {
        if (block->Name.str() == "Ausgang 1") ausgang = block.get();
    }
    ASSERT_NE(ausgang, nullptr);
    for (std::int16_t n : {5, 8}) EXPECT_GE(ausgang->X, in.FindObject(n)->X + 48) << "Block " << n;
    EXPECT_TRUE(wiresMeetTheirPorts(in));
}

TEST_F(GroupingTest, UngroupingGivesTheBlocksAndWiresBack) {
    struct Case {
        const char* name;
        std::set<std::int16_t> blocks;
    };
    const std::vector<Case> cases = {
        {"one block", {6}},
        {"a chain", {3, 6}},
        {"blocks with branches", {4, 5, 6, 9}},
        {"everything", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
    };
    const std::vector<std::string> before = blocks(d);
    const std::multiset<std::string> beforeWires = wireSet(d);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Diagram sheet;
        CopyDiagram(d, sheet);
        std::string message;
        MObject* t = GroupBlocks(sheet, c.blocks, "T", 0, message);
        ASSERT_NE(t, nullptr) << message;
        ASSERT_TRUE(UngroupBlock(sheet, t->Number, message)) << message;
        EXPECT_EQ(blocks(sheet), before);
        EXPECT_EQ(wireSet(sheet), beforeWires);
        EXPECT_TRUE(wiresMeetTheirPorts(sheet));
    }
}

TEST_F(GroupingTest, UngroupingAMovedCopyPlacesItAndRenumbersWhatClashes) {
    std::string message;
    MObject* t = GroupBlocks(d, {5, 6, 9}, "T", 0, message);
    ASSERT_NE(t, nullptr);
    // A second copy of the block, moved down; its inside keeps 5, 6, 9.
    auto copy = std::make_unique<MObject>(*t);
    copy->Number = 12;
    copy->Y = 400;
    for (auto& p : copy->Inputs) p.Tag = 0;
    d.InsertObject(d.ObjectList().size(), std::move(copy));
    d.Reindex();
    ASSERT_TRUE(UngroupBlock(d, 11, message)) << message;
    ASSERT_TRUE(UngroupBlock(d, 12, message)) << message;
    EXPECT_EQ(blocks(d), (std::vector<std::string>{"1 unten 0,200", "2 oben 0,0", "3 mitte 0,100", "4 K unten 100,200",
                                                   "5 K oben 100,0", "6 K mitte 100,100", "7 y unten 300,200",
                                                   "8 y oben 300,0", "9 Summe 200,100", "10 y mitte 300,100",
                                                   "13 K oben 100,400", "14 K mitte 100,500", "15 Summe 200,500"}));
    EXPECT_TRUE(wiresMeetTheirPorts(d));
    // The copy's wires inside its own blocks; its ports led nowhere.
    const std::multiset<std::string> all = wireSet(d);
    EXPECT_EQ(all.count("13.2->15.2"), 1u);
    EXPECT_EQ(all.count("14.1->15.1"), 1u);
}

TEST_F(GroupingTest, SubsystemsNestDeepAsAllowedAndNoDeeper) {
    // Block 6 folded into a new subsystem on each level, 16 deep.
    std::vector<Diagram*> sheets = {&d};
    for (int level = 0; level < kMaxSubsystemDepth; ++level) {
        std::string message;
        MObject* t = GroupBlocks(*sheets.back(), {6}, "Ebene " + std::to_string(level + 1), level, message);
        ASSERT_NE(t, nullptr) << level << message;
        sheets.push_back(t->Inside.Find());
    }
    EXPECT_EQ(SubsystemDepth(d), kMaxSubsystemDepth);
    std::string message;
    EXPECT_EQ(GroupBlocks(*sheets.back(), {6}, "zu tief", kMaxSubsystemDepth, message), nullptr);
    EXPECT_EQ(message, "Teilsysteme lassen sich höchstens 16 Ebenen tief schachteln.");
    // Folding the top level's blocks once more would push the deepest too far.
    EXPECT_EQ(GroupBlocks(d, {11}, "zu tief", 0, message), nullptr);

    FlatDiagram flat;
    std::string fault;
    ASSERT_TRUE(FlattenForRun(d, flat, fault));
    Diagram original;
    build(original);
    EXPECT_EQ(wireSet(flat.Flat), wireSet(original));
    EXPECT_EQ(flat.Labels.at(6), [] {
        std::string path;
        for (int level = 1; level <= kMaxSubsystemDepth; ++level) path += "Ebene " + std::to_string(level) + " / ";
        return path + "K mitte (Nr. 6)";
    }());
}

TEST_F(GroupingTest, RefusalsLeaveTheSheetAsItWas) {
    MObject& port = sheetBlock(d, 20, kEingangType, 0, 400, 0, 1, "");
    MakePortBlock(port, kEingangType, 1);
    struct Case {
        std::set<std::int16_t> blocks;
        int depth;
        const char* message;
    };
    const std::vector<Case> cases = {
        {{}, 0, "Es sind keine Blöcke ausgewählt."},
        {{4, 99}, 0, "Den Block Nr. 99 gibt es nicht."},
        {{4, 20}, 0, "Der Anschlussblock Eingang 1 kann nicht in ein Teilsystem übernommen werden."},
        {{4}, kMaxSubsystemDepth, "Teilsysteme lassen sich höchstens 16 Ebenen tief schachteln."},
    };
    const std::vector<std::string> before = blocks(d);
    const std::vector<std::string> beforeWires = wires(d);
    for (const Case& c : cases) {
        std::string message;
        EXPECT_EQ(GroupBlocks(d, c.blocks, "T", c.depth, message), nullptr);
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(blocks(d), before);
        EXPECT_EQ(wires(d), beforeWires);
    }
    std::string message;
    EXPECT_FALSE(UngroupBlock(d, 4, message));
    EXPECT_EQ(message, "Der Block ist kein Teilsystem.");
}

TEST(SelfContaining, ASubsystemMayNotHoldOneOfItsOwnName) {
    Diagram d;
    sheetBlock(d, 1, test::kVerstaerkung, 0, 0, 1, 1, "K");
    std::string message;
    MObject* inner = GroupBlocks(d, {1}, "PT2GLIED", 0, message);
    ASSERT_NE(inner, nullptr);
    MObject* outer = GroupBlocks(d, {inner->Number}, "Strecke", 0, message);
    ASSERT_NE(outer, nullptr);
    struct Case {
        std::vector<std::string> enclosing;
        bool refused;
        const char* message;
    };
    const std::vector<Case> cases = {
        {{}, false, ""},
        {{"PID.SIM", "Regler"}, false, ""},
        {{"STRECKE.SIM", "Strecke"}, true, "Das Teilsystem Strecke würde sich selbst enthalten."},
        {{"PID.SIM", "PT2GLIED"}, true, "Das Teilsystem PT2GLIED würde sich selbst enthalten."},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_EQ(WouldContainItself(*outer, c.enclosing, why), c.refused);
        EXPECT_EQ(why, c.message);
    }
}

}  // namespace
}  // namespace tavo

namespace tavo {
namespace {

class WorksheetGrouping : public test::WorksheetTest {
protected:
    // Sprung 1 -> Summierer 3 <- Sprung 2, Summierer -> Plotter 4, all dropped.
    void build() {
        drop(1, 16, 16);
        drop(1, 16, 96);
        drop(3, 96, 48);
        drop(2, 176, 48);
        test::sheetWire(diagram, 1, 1, 3, 1);
        test::sheetWire(diagram, 2, 1, 3, 2);
        test::sheetWire(diagram, 3, 1, 4, 1);
    }
};

TEST_F(WorksheetGrouping, GroupingIsOneStepAndUndoGivesTheFileBackByteForByte) {
    build();
    const std::string before = simBytes();
    sheet.AddToSelection(2);
    sheet.AddToSelection(3);
    ASSERT_TRUE(sheet.GroupSelection());
    EXPECT_EQ(sheet.UndoLabel(), "Teilsystem bilden");
    EXPECT_EQ(diagram.ObjectCount(), 3);
    const std::string grouped = simBytes();
    EXPECT_NE(grouped, before);
    ASSERT_EQ(sheet.SelectedBlock(), std::optional<std::int16_t>(5));

    sheet.Undo();
    EXPECT_EQ(simBytes(), before);
    sheet.Redo();
    EXPECT_EQ(simBytes(), grouped);

    sheet.SelectBlock(5);
    ASSERT_TRUE(sheet.UngroupSelection());
    EXPECT_EQ(sheet.UndoLabel(), "Teilsystem auflösen");
    EXPECT_EQ(diagram.ObjectCount(), 4);
    sheet.Undo();
    EXPECT_EQ(simBytes(), grouped);
}

TEST_F(WorksheetGrouping, ARefusalIsToldAndLeavesNoStep) {
    build();
    MakePortBlock(test::sheetBlock(diagram, 9, kEingangType, 300, 300, 0, 1, ""), kEingangType, 1);
    const std::string before = simBytes();
    const std::string lastStep = sheet.UndoLabel();
    sheet.AddToSelection(9);
    EXPECT_FALSE(sheet.GroupSelection());
    EXPECT_EQ(ui.texts(),
              std::vector<std::string>{"Der Anschlussblock Eingang 1 kann nicht in ein Teilsystem übernommen werden."});
    EXPECT_EQ(sheet.UndoLabel(), lastStep);
    EXPECT_EQ(simBytes(), before);
    // Ungrouping asks for a Teilsystem.
    sheet.SelectBlock(3);
    EXPECT_FALSE(sheet.UngroupSelection());
}

}  // namespace
}  // namespace tavo

namespace tavo {
namespace {

TEST_F(GroupingTest, PortsFollowTheInsideAndAWireToAPortThatWentAwayIsRemoved) {
    std::string message;
    MObject* t = GroupBlocks(d, {4, 5, 6, 9}, "Regler", 0, message);
    ASSERT_NE(t, nullptr);
    Diagram& in = *t->Inside.Find();
    // Eingang 2 (block 11, feeding K mitte) is deleted inside.
    in.DeleteConnectionsOf(11);
    in.DeleteObject(in.FindObject(11));
    in.Reindex();
    EXPECT_EQ(RefreshSubsystemPorts(d, 11), std::vector<std::string>{"Eingang 2 von Regler"});
    const MObject& block = *d.FindObject(11);
    EXPECT_EQ(block.InCount(), 2);
    EXPECT_EQ(block.OutCount(), 3);
    // The wire to the old input 3 now reaches input 2, on its port.
    EXPECT_EQ(wires(d), (std::vector<std::string>{"1.1->11.2", "2.1->11.1", "11.3->7.1", "11.1->8.1", "11.2->10.1"}));
    EXPECT_TRUE(wiresMeetTheirPorts(d));
    EXPECT_EQ(in.FindObject(12)->Name.str(), "Eingang 2");
    EXPECT_EQ(PortNumber(*in.FindObject(12)), 2);
    std::vector<int> numbers;
    for (const MObject* p : PortBlocks(in, kEingangType)) numbers.push_back(PortNumber(*p));
    EXPECT_EQ(numbers, (std::vector<int>{1, 2}));
    // Nothing more to do the second time.
    EXPECT_TRUE(RefreshSubsystemPorts(d, 11).empty());
}

}  // namespace
}  // namespace tavo

namespace tavo {
namespace {

class SubsystemFiles : public test::WorksheetTest {
protected:
    // SUMME2.SIM: Eingang 1 and 2 into a Summierer, its sum to Ausgang 1.
    std::string writeFile() {
        Diagram d;
        MakePortBlock(test::sheetBlock(d, 1, kEingangType, 0, 0, 0, 1, ""), kEingangType, 1);
        MakePortBlock(test::sheetBlock(d, 2, kEingangType, 0, 48, 0, 1, ""), kEingangType, 2);
        MObject* sum = PlaceBlock(d, *library.FindRefObject(3), 96, 16);
        MakePortBlock(test::sheetBlock(d, 4, kAusgangType, 192, 16, 1, 0, ""), kAusgangType, 1);
        test::sheetWire(d, 1, 1, sum->Number, 1);
        test::sheetWire(d, 2, 1, sum->Number, 2);
        test::sheetWire(d, sum->Number, 1, 4, 1);
        const std::string file = dir.file("SUMME2.SIM");
        SaveSimulation(d, params, file);
        return file;
    }
};

TEST_F(SubsystemFiles, APlacedFileIsACopyAndOneStep) {
    const std::string file = writeFile();
    EXPECT_EQ(::tavo::SubsystemFiles(dir.path().string()), std::vector<std::string>{file});
    drop(1, 16, 16);
    const std::string before = simBytes();
    const WPoint at = view(200, 100);
    ASSERT_TRUE(sheet.PlaceSubsystem(file, at.x, at.y, 0, {"PID"}));
    EXPECT_EQ(sheet.UndoLabel(), "Platzieren");
    const MObject& t = *diagram.ObjectList().back();
    EXPECT_TRUE(IsSubsystem(t));
    EXPECT_EQ(t.Name.str(), "SUMME2");
    EXPECT_EQ(t.InCount(), 2);
    EXPECT_EQ(t.OutCount(), 1);
    EXPECT_EQ(t.Number, 2);
    // A later change of the file leaves the placed copy alone.
    test::writeBytes(file, "garbage");
    EXPECT_EQ(diagram.ObjectList().back()->Inside.Find()->ObjectCount(), 4);
    sheet.Undo();
    EXPECT_EQ(simBytes(), before);
}

TEST_F(SubsystemFiles, AFileThatCannotBePlacedIsRefusedWithItsReason) {
    const std::string file = writeFile();
    struct Case {
        std::string file;
        std::vector<std::string> enclosing;
        std::string message;
    };
    const std::string broken = dir.file("KAPUTT.SIM");
    test::writeBytes(broken, "[OBJECT]\r\n1\r\n99\r\n0\r\n0\r\nX\r\n0\r\n0\r\n0\r\n0\r\n");
    const std::vector<Case> cases = {
        {file, {"SUMME2"}, "Das Teilsystem SUMME2 würde sich selbst enthalten."},
        {file, {"PID", "SUMME2"}, "Das Teilsystem SUMME2 würde sich selbst enthalten."},
        {broken, {}, "Die Datei ist fehlerhaft und kann nicht verwendet werden."},
        {dir.file("FEHLT.SIM"), {}, "Datei nicht gefunden: " + dir.file("FEHLT.SIM")},
    };
    for (const Case& c : cases) {
        ui.messages.clear();
        EXPECT_FALSE(sheet.PlaceSubsystem(c.file, 10, 10, 0, c.enclosing));
        EXPECT_EQ(ui.texts(), std::vector<std::string>{c.message});
        EXPECT_EQ(diagram.ObjectCount(), 0);
    }
}

}  // namespace
}  // namespace tavo

namespace tavo {
namespace {

// The library's subsystem types, as DEFAULT.OBD lists them.
void addSubsystemTypes(Library& library) {
    MRefObject* in = library.AddRefObject(kEingangType);
    in->Name = "Eingang";
    in->AllocArrays(0, 1, 1);
    in->Outputs[0] = {48, 16, 0};
    in->Params[0] = {1.0f, "Nummer"};
    MRefObject* out = library.AddRefObject(kAusgangType);
    out->Name = "Ausgang";
    out->AllocArrays(1, 0, 1);
    out->Inputs[0] = {0, 16, 0};
    out->Params[0] = {1.0f, "Nummer"};
    MRefObject* t = library.AddRefObject(kTeilsystemType);
    t->Name = "Teilsystem";
    t->AllocArrays(0, 0, 0);
}

class PlacingSubsystemKinds : public test::WorksheetTest {
protected:
    void SetUp() override {
        test::WorksheetTest::SetUp();
        addSubsystemTypes(library);
    }
};

// From the palette a port takes the next number of its kind and a Teilsystem
// comes with its mark and an empty inside, so the sheet stays one the file
// check passes and a Teilsystem can be filled from there.
TEST_F(PlacingSubsystemKinds, PortsAreNumberedOnAndATeilsystemIsMarked) {
    drop(kEingangType, 16, 16);
    drop(kEingangType, 16, 80);
    drop(kAusgangType, 200, 16);
    drop(kTeilsystemType, 100, 150);
    std::vector<std::string> names;
    for (const auto& b : diagram.ObjectList()) names.push_back(b->Name.str());
    EXPECT_EQ(names, (std::vector<std::string>{"Eingang 1", "Eingang 2", "Ausgang 1", "Teilsystem"}));
    EXPECT_EQ(PortNumber(*diagram.ObjectList()[1]), 2);
    const MObject& t = *diagram.ObjectList()[3];
    EXPECT_EQ(t.EngineInfo, kTeilsystemMark);
    ASSERT_NE(t.Inside.Find(), nullptr);
    EXPECT_EQ(t.Inside.Find()->ObjectCount(), 0);
    EXPECT_EQ(DiagramInconsistency(diagram, library), "");
    sheet.Undo();
    EXPECT_EQ(diagram.ObjectCount(), 3);
}

// A port block fits the library's row where the library has one, and its
// fixed form where it has none (libraries from before the port types); a
// Teilsystem fits by its mark whatever its ports.
TEST(BlockFitsType, PortsByTheLibraryOrTheirFixedFormTeilsystemsByTheirMark) {
    Library withTypes;
    addSubsystemTypes(withTypes);
    Library without;
    Library otherForm;
    otherForm.AddRefObject(kEingangType)->AllocArrays(0, 2, 1);
    MObject port;
    MakePortBlock(port, kEingangType, 3);
    MObject empty;
    ArrangeSubsystemPorts(empty);
    MObject unmarked = empty;
    unmarked.EngineInfo = 0;
    MObject wrongPort = port;
    wrongPort.AllocArrays(0, 1, 2);
    struct Case {
        const MObject* block;
        const Library* library;
        bool fits;
    };
    const Case cases[] = {
        {&port, &withTypes, true},     {&port, &without, true},         {&port, &otherForm, false},
        {&wrongPort, &without, false}, {&wrongPort, &withTypes, false}, {&empty, &withTypes, true},
        {&empty, &without, true},      {&unmarked, &withTypes, false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(BlockFitsType(*cases[i].block, *cases[i].library), cases[i].fits) << "case " << i;
    }
}

}  // namespace
}  // namespace tavo

namespace tavo {
namespace {

// Sprung 1, Sprung 2 -> Summierer 3 -> Plotter 4, with 2 and 3 folded into
// Teilsystem 5.
class CopyingSubsystems : public WorksheetGrouping {
protected:
    void SetUp() override {
        WorksheetGrouping::SetUp();
        build();
        sheet.AddToSelection(2);
        sheet.AddToSelection(3);
        ASSERT_TRUE(sheet.GroupSelection());
        sheet.SelectBlock(5);
    }

    const MObject& last() const { return *diagram.ObjectList().back(); }
    static std::string insideOf(const MObject& t) { return test::describe(*t.Inside.Find()); }
};

// A copied Teilsystem carries its inside: pasted here, duplicated, pasted
// into another worksheet and cut and pasted back, each copy has the same
// inside as a copy of its own and the same ports.
TEST_F(CopyingSubsystems, CopyCutPasteAndDuplicateCarryTheInside) {
    const std::string inside = insideOf(*diagram.FindObject(5));
    const std::optional<std::string> text = sheet.Copy();
    ASSERT_TRUE(text);
    EXPECT_NE(text->find("[SUBSYSTEM]"), std::string::npos);

    ASSERT_TRUE(sheet.Paste(*text));
    const MObject& pasted = last();
    ASSERT_TRUE(IsSubsystem(pasted));
    EXPECT_EQ(insideOf(pasted), inside);
    EXPECT_EQ(pasted.InCount(), diagram.FindObject(5)->InCount());
    EXPECT_EQ(pasted.OutCount(), diagram.FindObject(5)->OutCount());
    EXPECT_NE(pasted.Inside.Find(), diagram.FindObject(5)->Inside.Find());

    sheet.SelectBlock(5);
    ASSERT_TRUE(sheet.DuplicateSelection());
    EXPECT_EQ(insideOf(last()), inside);
    EXPECT_EQ(DiagramInconsistency(diagram, library), "");

    Diagram other;
    test::RecordingUi otherUi;
    Worksheet otherSheet{other, library, otherUi};
    ASSERT_TRUE(otherSheet.Paste(*text));
    EXPECT_EQ(insideOf(*other.ObjectList().back()), inside);
    EXPECT_TRUE(otherUi.texts().empty());

    sheet.SelectBlock(5);
    const std::optional<std::string> cut = sheet.Cut();
    ASSERT_TRUE(cut);
    EXPECT_EQ(diagram.FindObject(5), nullptr);
    ASSERT_TRUE(sheet.Paste(*cut));
    EXPECT_EQ(insideOf(last()), inside);
    EXPECT_TRUE(ui.texts().empty());
}

// Pasted into a sheet within a subsystem of its own name, or where its
// insides would nest too deep, a copy is refused with the reason and
// nothing is placed.
TEST_F(CopyingSubsystems, APasteThatWouldHoldItselfOrNestTooDeepIsRefused) {
    const std::optional<std::string> text = sheet.Copy();
    ASSERT_TRUE(text);
    const std::size_t blocks = diagram.ObjectList().size();
    EXPECT_FALSE(sheet.Paste(*text, std::nullopt, 1, {"PID", "Teilsystem"}));
    EXPECT_FALSE(sheet.Paste(*text, std::nullopt, kMaxSubsystemDepth, {"PID"}));
    EXPECT_FALSE(sheet.DuplicateSelection(1, {"PID", "Teilsystem"}));
    EXPECT_EQ(diagram.ObjectList().size(), blocks);
    EXPECT_EQ(ui.texts(), (std::vector<std::string>{"Das Teilsystem Teilsystem würde sich selbst enthalten.",
                                                    "Teilsysteme lassen sich höchstens 16 Ebenen tief schachteln.",
                                                    "Das Teilsystem Teilsystem würde sich selbst enthalten."}));
    // Below a subsystem of another name it goes in.
    EXPECT_TRUE(sheet.Paste(*text, std::nullopt, 1, {"PID", "Regler"}));
}

// Clipboard texts whose insides do not hang together are no group at all.
TEST(ClipboardInsides, SectionsThatLeadNowhereAreRefused) {
    Diagram d;
    test::sheetBlock(d, 1, 1, 0, 0, 0, 1, "Quelle");
    test::sheetBlock(d, 2, 2, 100, 0, 1, 0, "Senke");
    std::string message;
    MObject* t = GroupBlocks(d, {2}, "T", 0, message);
    ASSERT_NE(t, nullptr) << message;
    const std::string good = GroupToClipboardText({t}, {});
    ASSERT_TRUE(GroupFromClipboardText(good));
    const auto replaced = [&good](const std::string& from, const std::string& to) {
        std::string s = good;
        s.replace(s.find(from), from.size(), to);
        return s;
    };
    const std::string number = "\r\n" + std::to_string(t->Number) + "\r\n";
    const std::string cases[] = {
        // The path names a block the group does not have.
        replaced("[SUBSYSTEM]\r\n1" + number, "[SUBSYSTEM]\r\n1\r\n999\r\n"),
        // A path deeper than a subsystem may nest.
        replaced("[SUBSYSTEM]\r\n1\r\n", "[SUBSYSTEM]\r\n17\r\n"),
        // An inside's block before any inside.
        replaced("[SUBSYSTEM]", "[SUBOBJECT]"),
        // The same inside twice.
        good + good.substr(good.find("[SUBSYSTEM]")),
        // A block of the top level after an inside.
        good + good.substr(good.find("[OBJECT]"), good.find("[SUBSYSTEM]") - good.find("[OBJECT]")),
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_FALSE(GroupFromClipboardText(cases[i])) << "case " << i;
}

}  // namespace
}  // namespace tavo

namespace tavo {
namespace {

// Grouping on a sheet inside subsystems: the new block's name stays clear
// of theirs, and a selection holding a subsystem named like one of them is
// refused, as it would come to hold itself.
TEST_F(WorksheetGrouping, GroupingInsideAnInsideKeepsClearOfTheEnclosingNames) {
    build();
    sheet.AddToSelection(2);
    ASSERT_TRUE(sheet.GroupSelection(2, {"PID", "Teilsystem", "Teilsystem 2"}));
    const std::int16_t first = *sheet.SelectedBlock();
    EXPECT_EQ(diagram.FindObject(first)->Name.str(), "Teilsystem 3");

    diagram.FindObject(first)->Name = "Regler";
    sheet.SelectBlock(first);
    sheet.AddToSelection(3);
    const std::string before = simBytes();
    EXPECT_FALSE(sheet.GroupSelection(1, {"PID", "Regler"}));
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"Das Teilsystem Regler würde sich selbst enthalten."});
    EXPECT_EQ(simBytes(), before);
}

}  // namespace
}  // namespace tavo
