// Several blocks at once: selecting them (click, Shift/Ctrl, band, all),
// moving, deleting, copying and pasting them with their wires, and wires
// drawn by dragging from an output. Event sequences replayed on the PID
// example; every step undone gives the file back byte for byte.
#include <gtest/gtest.h>

#include <functional>

#include "core/editor/block_clipboard.h"
#include "core/model/object_library.h"
#include "editor_fixture.h"

namespace tavo::test {
namespace {

// PID.SIM's blocks, all drawn 49 x 33 here as the library's pictures are:
// B1 (24,96) B2 (112,96) B3 (184,112) B4 (272,112) B5 (360,112) B6 (448,112)
// B7 (520,128) B8 (432,184) B9 PT2 (608,128) B10 (696,120) B11 plotter
// (184,24) B12 plotter (520,24) B13 plotter (776,24) B14 voltmeter
// (776,120); outputs at (48,16), inputs at (0,16) or (0,8)/(0,24).
class Groups : public WorksheetTest {
public:
    void SetUp() override {
        LoadObjectLibrary(library, TAVO_SOURCE_DIR "/data/LIB/DEFAULT.OBD");
        const std::string file = dir.file("pid.sim");
        LoadSimulation(diagram, params, TAVO_SOURCE_DIR "/data/DATA/PID.SIM", ui);
        SaveSimulation(diagram, params, file);
        LoadSimulation(diagram, params, file, ui);
        ASSERT_TRUE(DiagramIsConsistent(diagram, library));
        sheet.Sizes().SetFallbackSize({49, 33});
        sheet.ResetHistory();
        sheet.FormShow();
        loadedBytes = simBytes();
        ui.messages.clear();
    }

    void drag(WPoint from, WPoint to, MouseModifiers mods = {}) {
        press(from.x, from.y, mods);
        move((from.x + to.x) / 2, (from.y + to.y) / 2);
        move(to.x, to.y);
        release(to.x, to.y);
    }
    std::vector<std::int16_t> selected() const { return sheet.Selection().Numbers(); }
    WPoint at(int block) const { return {diagram.FindObject(block)->X, diagram.FindObject(block)->Y}; }
    // The selection of the walkthrough: the Störaddition, the PT2 and the
    // plotter above them, by a band.
    void bandSevenNineTwelve() { drag({510, 15}, {660, 165}); }

    std::string loadedBytes;
};

using Numbers = std::vector<std::int16_t>;

TEST_F(Groups, SelectingByClickModifiersBandAllAndEscape) {
    const struct {
        const char* name;
        std::function<void(Groups&)> act;
        Numbers expected;
        bool popup;
    } cases[] = {
        {"a click selects the block and opens the popup", [](Groups& g) { g.down(120, 100); }, {2}, true},
        {"Shift+click adds",
         [](Groups& g) {
             g.down(190, 120, MouseButton::Left, {true, false});
         },
         {2, 3},
         false},
        {"Ctrl+click adds",
         [](Groups& g) {
             g.down(280, 120, MouseButton::Left, {false, true});
         },
         {2, 3, 4},
         false},
        {"Ctrl+click on a selected block takes it out",
         [](Groups& g) {
             g.down(120, 100, MouseButton::Left, {false, true});
         },
         {3, 4},
         false},
        {"a click on a selected block keeps the selection for its popup",
         [](Groups& g) { g.down(190, 120); },
         {3, 4},
         true},
        {"a press moved by no more than a few pixels is a click",
         [](Groups& g) {
             g.press(190, 120);
             g.move(192, 123);
             g.release(192, 123);
         },
         {3, 4},
         true},
        {"a band selects the blocks wholly inside it",
         [](Groups& g) {
             g.drag({100, 80}, {330, 150});
         },
         {2, 3, 4},
         false},
        {"a band with Shift adds",
         [](Groups& g) {
             g.drag({500, 15}, {580, 60}, {true, false});
         },
         {2, 3, 4, 12},
         false},
        {"Ctrl+A selects all",
         [](Groups& g) { g.sheet.SelectAll(); },
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14},
         false},
        {"Escape clears", [](Groups& g) { g.sheet.KeyDown(EditorKey::Escape); }, {}, false},
        {"a click on the empty sheet clears and opens the popup",
         [](Groups& g) {
             g.sheet.SelectAll();
             g.down(300, 300);
         },
         {},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sheet.TakeFeedback();
        c.act(*this);
        EXPECT_EQ(selected(), c.expected);
        EXPECT_EQ(sheet.TakeFeedback().OpenLineMenu, c.popup);
        EXPECT_EQ(sheet.EditMode(), EditState::esIdle);
    }
    // The popup opens on the release, not on the press.
    press(120, 100);
    EXPECT_FALSE(sheet.TakeFeedback().OpenLineMenu);
    release(120, 100);
    EXPECT_TRUE(sheet.TakeFeedback().OpenLineMenu);
    // Selecting changes nothing the file holds and is no undo step.
    EXPECT_EQ(simBytes(), loadedBytes);
    EXPECT_FALSE(sheet.CanUndo());
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(Groups, TheSelectionIsShownAndNamedInTheStatusLine) {
    bandSevenNineTwelve();
    EXPECT_EQ(selected(), (Numbers{7, 9, 12}));
    const EditorOverlay o = sheet.Overlay();
    ASSERT_EQ(o.SelectionFrames.size(), 3u);
    EXPECT_EQ(o.SelectionFrames[1], (WRect{608, 128, 657, 161}));
    EXPECT_EQ(sheet.StatusHint(), "3 Blöcke ausgewählt: ziehen, Pfeiltasten, Entf");
    // Only the wire between two selected blocks belongs to the selection.
    ASSERT_EQ(sheet.SelectedWires().size(), 1u);
    EXPECT_EQ(sheet.SelectedWires()[0]->FromObject, 7);
    EXPECT_EQ(sheet.SelectedWires()[0]->ToObject, 9);
    // While the band is drawn it shows, and the hint says what it does.
    press(100, 80);
    move(200, 200);
    ASSERT_TRUE(sheet.Overlay().Band.has_value());
    EXPECT_EQ(*sheet.Overlay().Band, (WRect{100, 80, 201, 201}));
    EXPECT_EQ(sheet.StatusHint(), "Rahmen aufziehen: Blöcke darin auswählen");
    sheet.KeyDown(EditorKey::Escape);
    EXPECT_FALSE(sheet.Overlay().Band.has_value());
    EXPECT_EQ(selected(), (Numbers{7, 9, 12}));  // Escape ended the band, not the selection
}

// Each group step on the selection {2, 3, 4}, undone and redone: the file
// before and after, byte for byte.
TEST_F(Groups, EachGroupStepIsOneUndoStepGivingTheFileBack) {
    const struct {
        const char* name;
        std::function<void(Groups&)> act;
        const char* label;
    } steps[] = {
        {"drag a selected block",
         [](Groups& g) {
             g.drag({190, 120}, {270, 280});
         },
         "Verschieben"},
        {"arrow key", [](Groups& g) { g.sheet.KeyDown(EditorKey::Right); }, "Verschieben"},
        {"arrow key up", [](Groups& g) { g.sheet.KeyDown(EditorKey::Up); }, "Verschieben"},
        {"right button and a click",
         [](Groups& g) {
             g.down(190, 120, MouseButton::Right);
             g.move(250, 300);
             g.down(250, 300);
         },
         "Verschieben"},
        {"Delete", [](Groups& g) { g.sheet.KeyDown(EditorKey::Delete); }, "Löschen"},
        {"popup Löschen",
         [](Groups& g) {
             g.down(190, 120);
             g.sheet.Loeschen1Click();
         },
         "Löschen"},
        {"cut", [](Groups& g) { ASSERT_TRUE(g.sheet.Cut().has_value()); }, "Ausschneiden"},
        {"duplicate", [](Groups& g) { ASSERT_TRUE(g.sheet.DuplicateSelection()); }, "Duplizieren"},
        {"paste at the pointer",
         [](Groups& g) {
             ASSERT_TRUE(g.sheet.Paste(g.sheet.Copy().value(), WPoint{400, 400}));
         },
         "Einfügen"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        sheet.ClearSelection();
        drag({100, 80}, {330, 150});
        ASSERT_EQ(selected(), (Numbers{2, 3, 4}));
        const std::string before = simBytes();
        const std::size_t count = sheet.History().UndoCount();
        s.act(*this);
        EXPECT_EQ(sheet.History().UndoCount(), count + 1);
        EXPECT_EQ(sheet.UndoLabel(), s.label);
        EXPECT_TRUE(allOrthogonal(diagram));
        EXPECT_TRUE(DiagramIsConsistent(diagram, library));
        const std::string after = simBytes();
        EXPECT_NE(after, before);
        sheet.Undo();
        EXPECT_EQ(simBytes(), before);
        EXPECT_EQ(sheet.RedoLabel(), s.label);
        sheet.Redo();
        EXPECT_EQ(simBytes(), after);
        sheet.Undo();
        EXPECT_TRUE(ui.messages.empty()) << ui.messages.front().text;
    }
    EXPECT_EQ(simBytes(), loadedBytes);
}

// A drag released left of or above the sheet (the pointer over another
// window) and the arrow keys at the edge: the group stops at the sheet's
// edge, where the scroll bars still reach it, instead of landing at
// negative places nobody can scroll to. The group's inner wires count: the
// feedback wire of B10 to B3 runs left of B3 at x = 160.
TEST_F(Groups, AGroupStopsAtTheSheetsLeftAndTopEdge) {
    const struct {
        const char* name;
        std::function<void(Groups&)> act;
        WPoint b1;  // where B1 ends up
        std::size_t steps;
    } cases[] = {
        {"drag B1 far up and left",
         [](Groups& t) {
             t.sheet.SelectBlock(1);
             t.drag({40, 110}, {-300, -200});
         },
         {0, 0},
         1},
        {"drag B1 left only",
         [](Groups& t) {
             t.sheet.SelectBlock(1);
             t.drag({40, 110}, {-300, 110});
         },
         {0, 96},
         1},
        {"arrow left at the edge",
         [](Groups& t) {
             t.sheet.SelectBlock(1);
             t.drag({40, 110}, {-300, 110});
             t.sheet.KeyDown(EditorKey::Left);
         },
         {0, 96},
         1},
        {"the whole diagram up: B11 at y 24 leads",
         [](Groups& t) {
             t.sheet.SelectAll();
             t.drag({40, 110}, {40, 0});
         },
         {24, 72},
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        c.act(*this);
        EXPECT_EQ(sheet.EditMode(), EditState::esIdle);
        EXPECT_EQ(at(1), c.b1);
        EXPECT_EQ(sheet.History().UndoCount(), c.steps);
        for (const auto& b : diagram.ObjectList()) {
            EXPECT_GE(b->X, 0);
            EXPECT_GE(b->Y, 0);
        }
        for (const auto& w : diagram.ConnectionList()) {
            for (const MGraCon& g : w->Segments) {
                EXPECT_GE(std::min(g.X1, g.X2), 0);
                EXPECT_GE(std::min(g.Y1, g.Y2), 0);
            }
        }
        EXPECT_TRUE(allOrthogonal(diagram));
        while (sheet.CanUndo()) sheet.Undo();
        EXPECT_EQ(simBytes(), loadedBytes);
    }
    // A block a file placed left of the sheet is not pushed further out,
    // and still moves right.
    SetUp();
    diagram.FindObject(1)->X = -40;
    diagram.NormalizeWires();
    sheet.SelectBlock(1);
    drag({-30, 110}, {-200, 110});
    EXPECT_EQ(at(1).x, -40);
    drag({-30, 110}, {50, 110});
    EXPECT_EQ(at(1).x, 40);
}

TEST_F(Groups, AMovedGroupTakesItsInnerWiresAlongAndItsOuterEndsFollow) {
    drag({100, 80}, {330, 150});
    // The pointer grips B3 at (6,8): the group moves by (80,160) snapped.
    press(190, 120);
    move(230, 200);
    EXPECT_EQ(sheet.EditMode(), EditState::esMove);
    EXPECT_EQ(sheet.HiddenBlocks(), (Numbers{2, 3, 4}));
    EXPECT_EQ(sheet.Overlay().MoveFrames.size(), 3u);
    EXPECT_EQ(sheet.StatusHint(), "Loslassen setzt die Blöcke ab; Esc bricht ab");
    move(270, 280);
    release(270, 280);
    EXPECT_EQ(sheet.EditMode(), EditState::esIdle);
    EXPECT_EQ(at(2), (WPoint{192, 256}));
    EXPECT_EQ(at(3), (WPoint{264, 272}));
    EXPECT_EQ(at(4), (WPoint{352, 272}));
    EXPECT_EQ(at(1), (WPoint{24, 96}));  // not selected: stays
    // B2.2 to B3.1 keeps its shape, moved along; B1 to B2 and B4 to B5 end
    // at the moved ports, orthogonal.
    const MLogCon& inner = *diagram.FindConnectionFrom(2, 2);
    ASSERT_EQ(inner.Segments.size(), 1u);
    EXPECT_EQ((WPoint{inner.Segments[0].X1, inner.Segments[0].Y1}), (WPoint{224, 280}));
    EXPECT_EQ((WPoint{inner.Segments[0].X2, inner.Segments[0].Y2}), (WPoint{264, 280}));
    const MLogCon& in = *diagram.FindConnectionTo(2, 1);
    EXPECT_EQ((WPoint{in.Segments.back().X2, in.Segments.back().Y2}), (WPoint{192, 272}));
    EXPECT_TRUE(allOrthogonal(diagram));
    EXPECT_TRUE(DiagramIsConsistent(diagram, library));
    EXPECT_EQ(selected(), (Numbers{2, 3, 4}));  // the selection stays with the moved blocks

    // Escape during a drag puts everything back; the release then does nothing.
    const std::string moved = simBytes();
    press(200, 280);
    move(400, 400);
    sheet.KeyDown(EditorKey::Escape);
    release(400, 400);
    EXPECT_EQ(simBytes(), moved);
    EXPECT_EQ(sheet.History().UndoCount(), 1u);
}

TEST_F(Groups, DeletingAGroupTakesEveryWireAtItAndNoOther) {
    drag({100, 80}, {330, 150});
    sheet.KeyDown(EditorKey::Delete);
    EXPECT_EQ(diagram.ObjectCount(), 11);
    for (int n : {2, 3, 4}) EXPECT_EQ(diagram.FindObject(n), nullptr);
    // Of 14 wires, those at B2, B3 or B4 go: 1>2, 2>3, 2>11, 3>4, 4>5, 10>3.
    EXPECT_EQ(diagram.ConnectionList().size(), 8u);
    for (const auto& w : diagram.ConnectionList()) {
        for (int n : {2, 3, 4}) {
            EXPECT_NE(w->FromObject, n);
            EXPECT_NE(w->ToObject, n);
        }
    }
    EXPECT_TRUE(sheet.Selection().Empty());
    sheet.Undo();
    EXPECT_EQ(simBytes(), loadedBytes);
}

TEST_F(Groups, CopyAndPasteAGroupWithItsWires) {
    bandSevenNineTwelve();
    const std::string text = sheet.Copy().value();
    // Simulation file text of three blocks and the one wire between them.
    const std::optional<ClipboardGroup> copied = GroupFromClipboardText(text);
    ASSERT_TRUE(copied.has_value());
    EXPECT_EQ(copied->Blocks.size(), 3u);
    ASSERT_EQ(copied->Wires.size(), 1u);
    EXPECT_EQ(text.rfind("[VERSION]\r\n0.994\r\n[SETTINGS]\r\n[CONNECTION]\r\n", 0), 0u);

    // At the pointer: the group's top-left corner one grid step past it,
    // snapped; new numbers after the last; the wire renumbered with them.
    sheet.View().SetScroll(0, 0);
    ASSERT_TRUE(sheet.Paste(text, WPoint{203, 301}));
    EXPECT_EQ(diagram.ObjectCount(), 17);
    EXPECT_EQ(selected(), (Numbers{15, 16, 17}));
    EXPECT_EQ(at(15), (WPoint{208, 416}));  // B7 (520,128) -> top-left (520,24) to (208,312)
    EXPECT_EQ(at(16), (WPoint{296, 416}));
    EXPECT_EQ(at(17), (WPoint{208, 312}));
    const MLogCon& pasted = *diagram.ConnectionList().back();
    EXPECT_EQ(pasted.Number, 14);
    EXPECT_EQ(pasted.FromObject, 15);
    EXPECT_EQ(pasted.ToObject, 16);
    EXPECT_EQ((WPoint{pasted.Segments.front().X1, pasted.Segments.front().Y1}), (WPoint{256, 432}));
    EXPECT_EQ((WPoint{pasted.Segments.back().X2, pasted.Segments.back().Y2}), (WPoint{296, 432}));
    EXPECT_TRUE(DiagramIsConsistent(diagram, library));
    const std::string once = simBytes();

    // A second paste at the same place goes one grid step further.
    ASSERT_TRUE(sheet.Paste(text, WPoint{203, 301}));
    EXPECT_EQ(at(18), (WPoint{216, 424}));
    EXPECT_EQ(diagram.ConnectionList().back()->FromObject, 18);
    EXPECT_TRUE(DiagramIsConsistent(diagram, library));
    sheet.Undo();
    EXPECT_EQ(simBytes(), once);
    sheet.Undo();
    EXPECT_EQ(simBytes(), loadedBytes);

    // Without a pointer, beside the original.
    ASSERT_TRUE(sheet.Paste(text));
    EXPECT_EQ(at(15), (WPoint{528, 136}));
    sheet.Undo();
    EXPECT_EQ(simBytes(), loadedBytes);
}

TEST_F(Groups, TheClipboardTextIsASimulationFileAndReadsBack) {
    bandSevenNineTwelve();
    const std::string text = sheet.Copy().value();
    // Opened as a file, it is a diagram of those three blocks and their wire.
    const std::string file = dir.file("clip.sim");
    writeBytes(file, text);
    Diagram opened;
    SimParameters p;
    RecordingUi quiet;
    LoadSimulation(opened, p, file, quiet);
    EXPECT_TRUE(quiet.messages.empty());
    EXPECT_EQ(opened.ObjectCount(), 3);
    EXPECT_EQ(opened.ConnectionList().size(), 1u);
    EXPECT_TRUE(DiagramIsConsistent(opened, library));

    // Pasted back as a text editor gives it (LF line ends), into another
    // worksheet: the same blocks.
    std::string lf;
    for (char c : text) {
        if (c != '\r') lf += c;
    }
    Diagram other;
    Worksheet otherSheet{other, library, ui};
    ASSERT_TRUE(otherSheet.Paste(lf));
    EXPECT_EQ(other.ObjectCount(), 3);
    EXPECT_EQ(other.ConnectionList().size(), 1u);
    EXPECT_TRUE(DiagramIsConsistent(other, library));
    EXPECT_EQ(other.FindObject(2)->Name, "Regelstrecke");

    // A whole simulation file pastes as its blocks and wires.
    Diagram third;
    Worksheet thirdSheet{third, library, ui};
    ASSERT_TRUE(thirdSheet.Paste(readBytes(TAVO_SOURCE_DIR "/data/DATA/PID.SIM")));
    EXPECT_EQ(third.ObjectCount(), 14);
    EXPECT_EQ(third.ConnectionList().size(), 14u);
    EXPECT_TRUE(DiagramIsConsistent(third, library));
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(Groups, PastedWiresThatDoNotMeetTheirBlocksAreLeftOut) {
    bandSevenNineTwelve();
    std::optional<ClipboardGroup> g = GroupFromClipboardText(sheet.Copy().value());
    ASSERT_TRUE(g.has_value());
    MLogCon astray = g->Wires[0];
    astray.Segments.front().X1 += 1;  // a pixel off its port
    MLogCon dangling = g->Wires[0];
    dangling.ToObject = 99;  // to a block that is not in the text
    std::vector<const MObject*> blocks;
    for (const MObject& b : g->Blocks) blocks.push_back(&b);
    ASSERT_TRUE(sheet.Paste(GroupToClipboardText(blocks, {&astray, &dangling})));
    EXPECT_EQ(diagram.ObjectCount(), 17);
    EXPECT_EQ(diagram.ConnectionList().size(), 14u);
    EXPECT_TRUE(DiagramIsConsistent(diagram, library));
}

TEST_F(Groups, PastingWhereTheGroupWouldLeaveTheSheetIsRefused) {
    bandSevenNineTwelve();
    const std::string text = sheet.Copy().value();
    sheet.View().SetScroll(32000, 32000);
    EXPECT_FALSE(sheet.Paste(text, WPoint{700, 700}));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text,
              "Die Blöcke aus der Zwischenablage lägen dort außerhalb der Arbeitsfläche; sie wurden nicht eingefügt.");
    EXPECT_EQ(simBytes(), loadedBytes);
    EXPECT_FALSE(sheet.CanUndo());
}

// Wires drawn by dragging from an output: B9's copy-free output is taken,
// so a PT2 and a plotter are placed first (B15 at (800,400), B16 at
// (1000,480)).
class WireDrag : public Groups {
public:
    void SetUp() override {
        Groups::SetUp();
        ASSERT_TRUE(sheet.FormDragDrop(43, 800, 400));
        ASSERT_TRUE(sheet.FormDragDrop(2, 1000, 480));
        sheet.ResetHistory();
        placed = simBytes();
    }
    std::string placed;
};

TEST_F(WireDrag, FinishedAbandonedOrOntoAFullInput) {
    const struct {
        const char* name;
        std::function<void(WireDrag&)> act;
        const char* wire;     // "" for none
        const char* message;  // "" for none
    } cases[] = {
        {"released over a free input",
         [](WireDrag& w) {
             w.press(847, 415);
             w.move(900, 440);
             w.move(1010, 500);
             EXPECT_EQ(w.sheet.Overlay().Rubber->To, (WPoint{1000, 504}));
             EXPECT_EQ(w.sheet.Overlay().PortMark, (WPoint{1000, 504}));
             w.release(1010, 500);
         },
         "W14 15.1>16.1 848,416-848,504 848,504-1000,504\n", ""},
        {"released just beside the input's port",
         [](WireDrag& w) {
             w.press(848, 416);
             w.move(997, 506);
             w.release(997, 506);
         },
         "W14 15.1>16.1 848,416-848,504 848,504-1000,504\n", ""},
        {"a right click during the drag adds a corner",
         [](WireDrag& w) {
             w.press(848, 416);
             w.move(920, 420);
             w.down(920, 420, MouseButton::Right);
             w.move(1010, 500);
             w.release(1010, 500);
         },
         "W14 15.1>16.1 848,416-920,416 920,416-920,504 920,504-1000,504\n", ""},
        {"Verbinden, then a drag from the source",
         [](WireDrag& w) {
             w.sheet.Verbinden1Click();
             w.press(820, 410);
             w.move(900, 450);
             w.move(1010, 500);
             w.release(1010, 500);
         },
         "W14 15.1>16.1 848,416-848,504 848,504-1000,504\n", ""},
        {"released on the empty sheet",
         [](WireDrag& w) {
             w.press(848, 416);
             w.move(900, 700);
             w.release(900, 700);
         },
         "", ""},
        {"released over a plotter that is fed already",
         [](WireDrag& w) {
             w.press(848, 416);
             w.move(800, 100);
             w.move(790, 40);
             w.release(790, 40);
         },
         "", "Dieses Objekt besitzt keinen freien Eingang!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui.messages.clear();
        c.act(*this);
        EXPECT_EQ(sheet.EditMode(), EditState::esIdle);
        EXPECT_EQ(sheet.CurrentWire(), nullptr);
        EXPECT_FALSE(sheet.Dragging());
        const std::string d = describe(diagram);
        const std::string wires = d.substr(d.find("W14") == std::string::npos ? d.size() : d.find("W14"));
        EXPECT_EQ(wires, c.wire);
        EXPECT_EQ(ui.messages.empty() ? std::string() : ui.messages.back().text, c.message);
        EXPECT_TRUE(DiagramIsConsistent(diagram, library));
        if (*c.wire) {
            EXPECT_EQ(sheet.UndoLabel(), "Verbinden");
            sheet.Undo();
        } else {
            EXPECT_FALSE(sheet.CanUndo());
        }
        EXPECT_EQ(simBytes(), placed);
    }
}

TEST_F(WireDrag, APortUnderANeighboursPictureIsStillItsBlocks) {
    // A plotter placed so that its picture covers the PT2's output.
    ASSERT_TRUE(sheet.FormDragDrop(2, 848, 400));  // B17
    const std::string before = simBytes();
    press(848, 416);
    move(900, 460);
    move(1010, 500);
    release(1010, 500);
    ASSERT_EQ(diagram.ConnectionList().size(), 15u);
    const MLogCon& w = *diagram.ConnectionList().back();
    EXPECT_EQ(w.FromObject, 15);
    EXPECT_EQ(w.ToObject, 16);
    EXPECT_TRUE(DiagramIsConsistent(diagram, library));
    sheet.Undo();
    EXPECT_EQ(simBytes(), before);
}

TEST_F(Groups, AGroupMoveThatWouldLeaveSixteenBitsStaysWhereItWas) {
    // Arrow keys at the edge: B4's output at 32760 would leave 16 bits one
    // grid step to the right; refused, nothing changed.
    diagram.FindObject(4)->X = 32712;
    diagram.ConnectionList()[3]->Segments.back().X2 = 32712;   // 3>4 ends at B4's input
    diagram.ConnectionList()[4]->Segments.front().X1 = 32760;  // 4>5 leaves its output
    const std::string before = simBytes();
    sheet.SelectBlock(4);
    sheet.KeyDown(EditorKey::Right);
    EXPECT_EQ(simBytes(), before);
    EXPECT_FALSE(sheet.CanUndo());
}

TEST_F(WireDrag, APortUnderThePointerIsMarkedAndAClickOnItIsAClick) {
    move(846, 418);
    EXPECT_EQ(sheet.Overlay().PortMark, (WPoint{848, 416}));
    EXPECT_EQ(sheet.Cursor(), EditorCursor::Kolben);
    EXPECT_EQ(sheet.StatusHint(), "Ausgang auf einen freien Eingang ziehen");
    move(820, 410);  // the block, not its port
    EXPECT_FALSE(sheet.Overlay().PortMark.has_value());
    EXPECT_EQ(sheet.Cursor(), EditorCursor::Arrow);
    move(656, 144);  // B9's output is wired: not marked
    EXPECT_FALSE(sheet.Overlay().PortMark.has_value());
    sheet.TakeFeedback();
    down(848, 416);
    EXPECT_TRUE(sheet.TakeFeedback().OpenLineMenu);
    EXPECT_EQ(selected(), (Numbers{15}));
    // After "Verbinden" the free output is marked, and once the wire is
    // drawn by clicks, the free input the band runs to.
    down(300, 600);
    sheet.Verbinden1Click();
    move(846, 418);
    EXPECT_EQ(sheet.Overlay().PortMark, (WPoint{848, 416}));
    EXPECT_EQ(sheet.Cursor(), EditorCursor::KolbenA);
    down(846, 418);
    move(1010, 500);
    EXPECT_EQ(sheet.Overlay().PortMark, (WPoint{1000, 504}));
    sheet.KeyDown(EditorKey::Escape);
    EXPECT_FALSE(sheet.Overlay().PortMark.has_value());
    EXPECT_EQ(simBytes(), placed);
}

TEST_F(WireDrag, EachModeHasItsHint) {
    sheet.Verbinden1Click();
    EXPECT_EQ(sheet.StatusHint(), "Ausgang anklicken oder ziehen; Esc bricht ab");
    down(848, 416);
    EXPECT_EQ(sheet.StatusHint(), "Eckpunkt oder freien Eingang anklicken");
    sheet.KeyDown(EditorKey::Escape);
    press(848, 416);
    move(900, 440);
    EXPECT_EQ(sheet.StatusHint(), "Über einem freien Eingang loslassen");
    sheet.KeyDown(EditorKey::Escape);
    release(900, 440);
    sheet.Trennen1Click();
    EXPECT_EQ(sheet.StatusHint(), "Quellblock der Verbindung anklicken");
    sheet.KeyDown(EditorKey::Escape);
    EXPECT_EQ(simBytes(), placed);
}

TEST(ZoomPlace, KeepingAPointAndFittingTheDiagram) {
    // The point under the view's centre (200,150) stays there at the new zoom.
    const struct {
        WPoint w;
        int zoom;
        WPoint scroll;
    } keep[] = {
        {{400, 300}, 200, {600, 450}},
        {{400, 300}, 50, {0, 0}},  // would be negative
        {{1000, 600}, 400, {3800, 2250}},
        {{1000, 600}, 25, {50, 0}},
    };
    for (const auto& k : keep) {
        EXPECT_EQ(ScrollKeeping(k.w, 200, 150, k.zoom), k.scroll);
        ViewTransform v;
        v.SetZoomPercent(k.zoom);
        v.SetScroll(k.scroll.x, k.scroll.y);
        if (k.scroll.x > 0 && k.scroll.y > 0) {
            EXPECT_EQ(v.ToView(k.w), (WPoint{200, 150}));
        }
    }
    // Step by step from the view: 100 -> 125 -> 150 keeps view point
    // (150, 110) within a view pixel of worksheet point (150, 110), whose
    // exact scroll at 150 % is (75, 55).
    WPoint s = ScrollAfterZoom({0, 0}, 150, 110, 100, 125);
    s = ScrollAfterZoom(s, 150, 110, 125, 150);
    EXPECT_EQ(s, (WPoint{76, 56}));
    EXPECT_EQ(ScrollAfterZoom({600, 450}, 200, 150, 200, 400), (WPoint{1400, 1050}));
    EXPECT_EQ(ScrollAfterZoom({600, 450}, 200, 150, 200, 25), (WPoint{0, 0}));  // never below 0
    EXPECT_EQ(FitZoomPercent({0, 0, 800, 200}, {400, 300}, 0), 50);
    EXPECT_EQ(FitZoomPercent({100, 100, 180, 140}, {400, 300}, 20), 333);
    EXPECT_EQ(FitZoomPercent({0, 0, 20, 20}, {400, 300}, 0), 400);     // at most 400 %
    EXPECT_EQ(FitZoomPercent({0, 0, 8000, 8000}, {400, 300}, 0), 25);  // at least 25 %
    EXPECT_EQ(FitZoomPercent({}, {400, 300}, 10), 100);
}

}  // namespace
}  // namespace tavo::test
