// Diagrams no editing step would make (hand-edited files, another library):
// every step still works or is refused, nothing crashes, and undoing every
// step gives the damaged diagram back exactly as it was.
#include <gtest/gtest.h>

#include <functional>

#include "editor_fixture.h"

namespace tavo::test {
namespace {

class Damaged : public WorksheetTest {
public:
    // The four blocks and three wires of the editing sequences, made by hand.
    void SetUp() override {
        // The base fixture must be ready first, because build() uses its diagram and library.
        WorksheetTest::SetUp();
        build();
    }

    void build() {
        // Starting from an empty diagram lets a test call build() again for each damage. The
        // damages and wires below refer to the blocks by the numbers 1 to 4, in the order of
        // placing.
        diagram.ClearDiagram();
        for (auto [t, x, y] : {std::tuple{1, 16, 16}, {3, 200, 96}, {2, 400, 96}, {1, 16, 200}}) {
            PlaceBlock(diagram, *library.FindRefObject(t), static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
        }
        // The segments are in absolute pixels, each starting where the one before ends. The first
        // wire leaves block 1 at (48, 32), which is 32 and 16 from its corner, and arrives at
        // (200, 104), 8 below the corner of block 2.
        auto wire = [&](int from, int to, int port, std::vector<MGraCon> segs) {
            MLogCon* w = diagram.NewConnection();
            w->FromObject = static_cast<std::int16_t>(from);
            w->FromPort = 1;
            w->ToObject = static_cast<std::int16_t>(to);
            w->ToPort = static_cast<std::int16_t>(port);
            w->Segments = std::move(segs);
        };
        wire(1, 2, 1, {{48, 32, 120, 32}, {120, 32, 120, 104}, {120, 104, 200, 104}});
        wire(4, 2, 2, {{48, 216, 48, 120}, {48, 120, 200, 120}});
        wire(2, 3, 1, {{232, 112, 400, 112}});
        // Shows that the diagram is sound to begin with, so whatever goes wrong later stems from
        // the damage applied.
        ASSERT_TRUE(DiagramIsConsistent(diagram, library));
    }

    // Where a block is, in view pixels, plus an offset into it.
    void press(int number, int dx, int dy, MouseButton b = MouseButton::Left) {
        const MObject* block = diagram.FindObject(number);
        // Numbers without a block are skipped, which tryEverything relies on when it counts past
        // the last block or a damage has renumbered one.
        if (!block) return;
        sheet.MouseDown(block->X + dx, block->Y + dy, b);
    }

    // Every kind of step on every block, as a user would try them.
    void tryEverything() {
        // Taken once before the loop: pasting adds blocks, and a count read anew in each round
        // would keep moving the end away.
        const int count = diagram.ObjectCount();
        for (int n = 1; n <= count + 1; ++n) {
            press(n, 4, 4, MouseButton::Right);  // move it
            sheet.MouseMove(600 + n * 40, 300);
            sheet.MouseDown(600 + n * 40, 300, MouseButton::Left);
            // Escape and the click far out come after the steps so that one that was refused or
            // left half done does not carry over into the next.
            sheet.KeyDown(EditorKey::Escape);
            sheet.MouseDown(2000, 2000, MouseButton::Left);
            sheet.Verbinden1Click();  // wire it to the next block
            press(n, 30, 16);
            sheet.MouseDown(700, 500, MouseButton::Left);
            // The next block, wrapping round at the end: with four blocks, block 4 is wired to
            // block 1.
            press(n % count + 1, 0, 8);
            sheet.KeyDown(EditorKey::Escape);
            sheet.MouseDown(2000, 2000, MouseButton::Left);
            sheet.Trennen1Click();  // disconnect it from the one before
            press(n > 1 ? n - 1 : count, 2, 2);
            press(n, 2, 2);
            sheet.KeyDown(EditorKey::Escape);
            press(n, 2, 2);  // parametrise
            ScriptedBlockEditor editor;
            sheet.Parametrisieren1Click(editor);
            press(n, 2, 2);  // copy and paste
            // Copy may return nothing for a damaged block; then there is nothing to paste and the
            // round goes on.
            if (auto text = sheet.Copy()) sheet.Paste(*text, WPoint{900, 900});
            sheet.MoveAll1Click();
        }
        // Deleting comes last because the steps above need this block: in the undamaged diagram
        // all three wires end or begin at it.
        press(2, 2, 2);
        sheet.KeyDown(EditorKey::Delete);
    }
};

struct Damage {
    const char* name;
    // The fixture is handed over so that a damage can reach the diagram directly, past the editor
    // and its history.
    std::function<void(Damaged&)> apply;
};

const Damage kDamages[] = {
    {"blocks at the edge of the 16-bit range",
     [](Damaged& d) {
         // The highest value that 16 bits can hold, so adding a port offset or the width of the
         // block already leaves the range.
         d.diagram.FindObject(3)->X = 32767;
         d.diagram.FindObject(3)->Y = 32760;
         d.diagram.FindObject(4)->X = -32768;
     }},
    {"wires to ports and blocks that do not exist",
     [](Damaged& d) {
         d.diagram.ConnectionList()[2]->FromPort = 7;
         d.diagram.ConnectionList()[1]->ToObject = 99;
         d.diagram.ConnectionList()[0]->ToPort = -3;
     }},
    {"zero-length segments and a wire without any",
     [](Damaged& d) {
         auto& segs = d.diagram.ConnectionList()[0]->Segments;
         // The extra segment starts and ends at the corner (120, 32), so the chain of the wire
         // stays connected although this part has no length.
         segs.insert(segs.begin() + 1, MGraCon{120, 32, 120, 32});
         d.diagram.ConnectionList()[1]->Segments.clear();
         d.diagram.ConnectionList()[2]->Segments = {{232, 112, 232, 112}};
     }},
    {"overlapping blocks",
     [](Damaged& d) {
         d.diagram.FindObject(2)->X = 20;
         d.diagram.FindObject(2)->Y = 20;
         d.diagram.FindObject(3)->X = 24;
         d.diagram.FindObject(3)->Y = 24;
     }},
    {"a type missing from the library", [](Damaged& d) { d.diagram.FindObject(2)->RefNumber = 77; }},
    {"two blocks with one number", [](Damaged& d) { d.diagram.FindObject(4)->Number = 2; }},
};

TEST_F(Damaged, EveryStepWorksOrIsRefusedAndUndoGivesTheDiagramBack) {
    for (const Damage& damage : kDamages) {
        SCOPED_TRACE(damage.name);
        build();
        damage.apply(*this);
        // The damage was done behind the editor's back. Clearing the history makes the damaged
        // diagram the point at which undoing has to stop.
        sheet.ResetHistory();
        const std::string damaged = simBytes();
        tryEverything();
        // Guards against an empty success: if nearly every step were refused, the comparisons
        // below would prove little.
        EXPECT_GT(sheet.History().UndoCount(), 5u);
        const std::string edited = simBytes();
        EXPECT_NE(edited, damaged);
        while (sheet.CanUndo()) sheet.Undo();
        EXPECT_EQ(simBytes(), damaged);
        while (sheet.CanRedo()) sheet.Redo();
        EXPECT_EQ(simBytes(), edited);
        while (sheet.CanUndo()) sheet.Undo();
        // Undoing a second time shows that the redo has left the history itself intact, not just
        // the diagram.
        EXPECT_EQ(simBytes(), damaged);
    }
}

TEST_F(Damaged, LookingAtADiagramChangesNothingInIt) {
    kDamages[1].apply(*this);
    const std::string before = simBytes();
    sheet.FormShow();
    for (int y = 0; y < 300; y += 7) {
        // A grid of 7 pixels passes over blocks, ports and wires, including those wires whose ends
        // do not exist.
        for (int x = 0; x < 500; x += 7) sheet.MouseMove(x, y);
    }
    sheet.MouseDown(300, 300, MouseButton::Left);  // the popup, then nothing chosen
    sheet.MouseDown(20, 20, MouseButton::Middle);
    sheet.KeyDown(EditorKey::Escape);
    sheet.FormHide();
    EXPECT_EQ(simBytes(), before);
    EXPECT_FALSE(sheet.CanUndo());
}

TEST_F(Damaged, PlatzSchaffenAtTheEdgeIsRefusedWithAMessage) {
    // Only 67 pixels are left up to 32767. The step has to be refused as a whole, with no block
    // moved and nothing to undo.
    diagram.FindObject(3)->X = 32700;
    const std::string before = simBytes();
    sheet.MoveAll1Click();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text,
              "Es ist kein Platz mehr: ein Block oder eine Verbindung läge außerhalb der Arbeitsfläche.");
    EXPECT_EQ(simBytes(), before);
    EXPECT_FALSE(sheet.CanUndo());
}

TEST_F(Damaged, TenThousandBlocks) {
    diagram.ClearDiagram();
    const MRefObject& type = *library.FindRefObject(3);
    for (int i = 0; i < 10000; ++i) {
        // A grid of 100 by 100 blocks, 40 pixels apart. The last one, i = 9999, lands at (3960,
        // 3960), which the click at 3965 below hits.
        PlaceBlock(diagram, type, static_cast<std::int16_t>((i % 100) * 40), static_cast<std::int16_t>((i / 100) * 40));
    }
    sheet.ResetHistory();
    const std::string before = simBytes();
    EXPECT_TRUE(sheet.FormDragDrop(1, 4100, 100));
    EXPECT_EQ(diagram.ObjectList().back()->Number, 10001);
    sheet.MouseDown(3965, 3965, MouseButton::Right);  // block 10000, bottom right
    EXPECT_EQ(sheet.HiddenBlock(), std::optional<std::int16_t>(10000));
    sheet.MouseDown(4200, 4200, MouseButton::Left);
    EXPECT_EQ(diagram.FindObject(10000)->X, 4200);
    // The range ends at the moved block: 4200 plus its width or height of 32, and a margin of 50.
    EXPECT_EQ(sheet.ScrollRange(), (WSize{4232 + 50, 4232 + 50}));
    // The two steps are taken back in reverse order, first the move and then the newly placed
    // block.
    sheet.Undo();
    sheet.Undo();
    EXPECT_EQ(simBytes(), before);
}

TEST_F(Damaged, NoNumberLeftForABlockOrAWire) {
    // The highest 16-bit number is now in use, so no higher one can be given out although far
    // fewer blocks exist.
    diagram.ObjectList().back()->Number = 32767;
    EXPECT_FALSE(sheet.FormDragDrop(1, 500, 500));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "Es können keine weiteren Blöcke angelegt werden.");
    diagram.ConnectionList().back()->Number = 32767;
    sheet.Verbinden1Click();
    press(1, 30, 16);
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.messages[1].text, "Es können keine weiteren Verbindungen angelegt werden.");
    // The refused click must also end the wiring mode, or the next click would still be taken as
    // part of a wire.
    EXPECT_EQ(sheet.EditMode(), EditState::esIdle);
    EXPECT_EQ(diagram.ConnectionList().size(), 3u);
}

}  // namespace
}  // namespace tavo::test
