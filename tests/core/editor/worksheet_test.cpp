// The worksheet's editing steps replayed as the user makes them: events in,
// mode, model and messages out.
#include <gtest/gtest.h>

#include "core/model/simulation_file.h"
#include "editor_fixture.h"

namespace tavo::test {
namespace {

// Drives a Worksheet with tables of clicks, moves, menu commands and keys. play() feeds the rows
// in order and checks the edit mode and the message list after each one. Many tests start from
// dropFour() followed by wireThree(), which need an empty sheet and that order, because the
// expected block numbers, wire numbers and coordinates are fixed. An edit can span several play()
// calls, so a test can stop halfway to inspect cursor, overlay or model before finishing it. The
// final result is compared as the text from describe(). AtZoom repeats the same steps zoomed and
// scrolled against a plain second sheet.
enum class Ev { Down, RightDown, Move, Verbinden, Trennen, Verschieben, Loeschen, Platz, Escape, Delete };

// One user action: `x`, `y` in worksheet pixels (the fixture converts them to
// view pixels at the present zoom); then the mode and the message expected.
struct Step {
    Ev ev;
    // Rows for menu commands and keys carry 0, 0 here; play() passes the coordinates on just for
    // Down, RightDown and Move.
    int x;
    int y;
    EditState mode;
    // Compared as the whole text. play() builds a std::string from it, so it must not be null.
    const char* message;  // "" for none
};

class Sequences : public WorksheetTest {
protected:
    // A failed ASSERT in here leaves play() but not the calling test: the remaining rows are
    // dropped and the test carries on with its own checks.
    void play(const std::vector<Step>& steps) {
        for (std::size_t i = 0; i < steps.size(); ++i) {
            const Step& s = steps[i];
            SCOPED_TRACE("step " + std::to_string(i));
            // Counted before the event, so that messages from earlier rows do not matter and only
            // the growth is checked.
            const std::size_t before = ui.messages.size();
            switch (s.ev) {
                case Ev::Down:
                    down(s.x, s.y);
                    break;
                case Ev::RightDown:
                    down(s.x, s.y, MouseButton::Right);
                    break;
                case Ev::Move:
                    move(s.x, s.y);
                    break;
                case Ev::Verbinden:
                    sheet.Verbinden1Click();
                    break;
                case Ev::Trennen:
                    sheet.Trennen1Click();
                    break;
                case Ev::Verschieben:
                    sheet.Verschieben1Click();
                    break;
                case Ev::Loeschen:
                    sheet.Loeschen1Click();
                    break;
                case Ev::Platz:
                    sheet.MoveAll1Click();
                    break;
                case Ev::Escape:
                    sheet.KeyDown(EditorKey::Escape);
                    break;
                case Ev::Delete:
                    sheet.KeyDown(EditorKey::Delete);
                    break;
            }
            EXPECT_EQ(sheet.EditMode(), s.mode);
            const std::string expected = s.message;
            if (expected.empty()) {
                EXPECT_EQ(ui.messages.size(), before);
            } else {
                // Stops before back() is called on a list that may be empty. The exact count also
                // catches an event that reports twice.
                ASSERT_EQ(ui.messages.size(), before + 1);
                EXPECT_EQ(ui.messages.back().text, expected);
            }
        }
    }

    // Sprung B1 at (16,16), Summierer B2 at (200,96), Plotter B3 at (400,96),
    // Sprung B4 at (16,200).
    void dropFour() {
        // The order of the drops gives the block numbers: the third drop has type 2 and becomes
        // B3. At 32 by 32 pixels, B2 covers x 200 to 232 and y 96 to 128, and the tests' click
        // points depend on that.
        drop(1, 16, 16);
        drop(3, 200, 96);
        drop(2, 400, 96);
        drop(1, 16, 200);
    }

    // B1 to B2's first input with two corners, B4 to B2's second input
    // without corners, B2 to the plotter.
    void wireThree() {
        // A click on a block picks a port, not the clicked point: (40,28) starts the first wire at
        // B1's output (48,32). The corner click (120,36) is levelled to (120,32), and (124,100)
        // becomes (120,104), straight below it and on the grid. All coordinates are multiples of
        // 4, so they stay whole in view pixels at 25 % zoom too.
        play({
            {Ev::Verbinden, 0, 0, EditState::esWireStart, ""},
            {Ev::Down, 40, 28, EditState::esWireEnd, ""},
            {Ev::Move, 120, 36, EditState::esWireEnd, ""},
            {Ev::Down, 120, 36, EditState::esWireEnd, ""},
            {Ev::Down, 124, 100, EditState::esWireEnd, ""},
            {Ev::Down, 204, 104, EditState::esIdle, ""},
            {Ev::Verbinden, 0, 0, EditState::esWireStart, ""},
            {Ev::Down, 40, 216, EditState::esWireEnd, ""},
            {Ev::Down, 204, 120, EditState::esIdle, ""},
            {Ev::Verbinden, 0, 0, EditState::esWireStart, ""},
            {Ev::Down, 228, 112, EditState::esWireEnd, ""},
            {Ev::Down, 404, 112, EditState::esIdle, ""},
        });
    }

    const std::string fourBlocks = "B1 t1 16,16\nB2 t3 200,96\nB3 t2 400,96\nB4 t1 16,200\n";
    // "1.1>2.1" is output 1 of block 1 to input 1 of block 2, followed by the segments. B2's
    // inputs lie 8 and 24 below its top, hence y 104 and 120.
    const std::string threeWires =
        "W0 1.1>2.1 48,32-120,32 120,32-120,104 120,104-200,104\n"
        "W1 4.1>2.2 48,216-48,120 48,120-200,120\n"
        "W2 2.1>3.1 232,112-400,112\n";
};

TEST_F(Sequences, DropThreeBlocksAndWireWithCorners) {
    drop(1, 16, 16);
    drop(3, 203, 99);  // snapped to the grid of 8
    drop(2, 400, 96);
    EXPECT_EQ(describe(diagram), "B1 t1 16,16\nB2 t3 200,96\nB3 t2 400,96\n");
    EXPECT_EQ(diagram.FindObject(2)->Name, "Summierer");
    EXPECT_EQ(diagram.FindObject(2)->Inputs[1].DY, 24);
    EXPECT_TRUE(sheet.Modified());

    // Split into several play() calls so that the rubber line can be inspected while the wire is
    // still open.
    play({
        {Ev::Verbinden, 0, 0, EditState::esWireStart, ""},
        {Ev::Down, 40, 28, EditState::esWireEnd, ""},
        {Ev::Move, 117, 40, EditState::esWireEnd, ""},
    });
    EXPECT_EQ(sheet.Cursor(), EditorCursor::KolbenE);
    ASSERT_TRUE(sheet.Overlay().Rubber.has_value());
    EXPECT_EQ(sheet.Overlay().Rubber->From, (WPoint{48, 32}));
    // The pointer at (117,40) gives x 120, the nearest multiple of 8, while y stays at the
    // output's 32 because the leg runs mainly sideways.
    EXPECT_EQ(sheet.Overlay().Rubber->To, (WPoint{120, 32}));
    play({
        {Ev::Down, 120, 36, EditState::esWireEnd, ""},
        {Ev::RightDown, 220, 104, EditState::esWireEnd, ""},  // right clicks leave the wire alone
        {Ev::Down, 124, 100, EditState::esWireEnd, ""},
        {Ev::Move, 204, 104, EditState::esWireEnd, ""},  // over the destination: straight to its input
    });
    EXPECT_EQ(sheet.Overlay().Rubber->To, (WPoint{200, 104}));
    play({{Ev::Down, 204, 104, EditState::esIdle, ""}});
    EXPECT_EQ(describe(diagram),
              "B1 t1 16,16\nB2 t3 200,96\nB3 t2 400,96\n"
              "W0 1.1>2.1 48,32-120,32 120,32-120,104 120,104-200,104\n");
    EXPECT_EQ(sheet.Cursor(), EditorCursor::Arrow);
    EXPECT_TRUE(DiagramIsConsistent(diagram, library));
}

// Without corners the straight line from (48,216) to (200,120) would be diagonal. It is stored as
// a vertical leg to (48,120) and a horizontal one into the input.
TEST_F(Sequences, WiresWithoutCornersLeaveVerticallyAndEnterHorizontally) {
    dropFour();
    wireThree();
    EXPECT_EQ(describe(diagram), fourBlocks + threeWires);
    EXPECT_TRUE(DiagramIsConsistent(diagram, library));
}

TEST_F(Sequences, NoFreePortsGiveTheirMessagesAndLeaveNothingBehind) {
    dropFour();
    wireThree();
    // The two refusals come at different moments. With nothing selected, Verbinden waits for a
    // source click and that click fails; with the plotter selected, Verbinden takes it as the
    // source and fails at once.
    play({
        // B4's output is taken; the plotter's only input too.
        {Ev::Verbinden, 0, 0, EditState::esWireStart, ""},
        {Ev::Down, 40, 216, EditState::esIdle, "Dieses Objekt besitzt keinen freien Ausgang!"},
        {Ev::Down, 404, 112, EditState::esIdle, ""},  // the popup click selects the plotter
        {Ev::Verbinden, 0, 0, EditState::esIdle, "Dieses Objekt besitzt keinen freien Ausgang!"},
    });
    EXPECT_EQ(ui.messages.back().caption, "Verbindungsfehler");
    drop(1, 16, 400);  // B5, free output
    // Taken after B5 is placed but before its wire is begun, so the comparison below shows that
    // the refused wire and its corner at (300,420) are gone.
    const std::string wired = describe(diagram);
    play({
        {Ev::Verbinden, 0, 0, EditState::esWireStart, ""},
        {Ev::Down, 40, 416, EditState::esWireEnd, ""},
        {Ev::Down, 300, 420, EditState::esWireEnd, ""},
        {Ev::Down, 404, 112, EditState::esIdle, "Dieses Objekt besitzt keinen freien Eingang!"},
    });
    EXPECT_EQ(describe(diagram), wired);
    EXPECT_EQ(sheet.SelectedBlock(), std::optional<std::int16_t>(5));  // the source stays chosen
}

TEST_F(Sequences, DisconnectBySourceThenDestination) {
    dropFour();
    wireThree();
    // The order of the two clicks is the wire's direction. B2 then B1 matches no wire, and the
    // command still ends in esIdle, silently and without touching W0.
    play({
        {Ev::Trennen, 0, 0, EditState::esDisconnect, ""},
        {Ev::Down, 210, 100, EditState::esDisconnect, ""},  // B2 first: no wire from B2 to B1
        {Ev::Down, 20, 20, EditState::esIdle, ""},
    });
    EXPECT_EQ(describe(diagram), fourBlocks + threeWires);
    play({
        {Ev::Trennen, 0, 0, EditState::esDisconnect, ""},
    });
    // The mode is esDisconnect for both clicks, so the cursor is what tells them apart: MesserA
    // while the source is awaited, MesserE for the destination.
    EXPECT_EQ(sheet.Cursor(), EditorCursor::MesserA);
    play({{Ev::Down, 20, 20, EditState::esDisconnect, ""}});
    EXPECT_EQ(sheet.Cursor(), EditorCursor::MesserE);
    play({{Ev::Down, 210, 100, EditState::esIdle, ""}});
    // The remaining wires keep their numbers; W1 and W2 do not move up when W0 goes.
    EXPECT_EQ(describe(diagram), fourBlocks +
                                     "W1 4.1>2.2 48,216-48,120 48,120-200,120\n"
                                     "W2 2.1>3.1 232,112-400,112\n");
    play({
        {Ev::Trennen, 0, 0, EditState::esDisconnect, ""},
        {Ev::Down, 300, 300, EditState::esIdle, ""},  // the empty worksheet cancels
    });
}

TEST_F(Sequences, MoveStretchesWireEndsAndDropsThemOrthogonal) {
    dropFour();
    wireThree();
    play({
        {Ev::RightDown, 210, 100, EditState::esMove, ""},
        {Ev::Move, 263, 203, EditState::esMove, ""},
    });
    EXPECT_EQ(sheet.Cursor(), EditorCursor::SizeAll);
    EXPECT_EQ(sheet.HiddenBlock(), std::optional<std::int16_t>(2));
    ASSERT_TRUE(sheet.Overlay().MoveFrame.has_value());
    // The frame's upper left corner goes to the snapped pointer, without keeping the offset at
    // which the block was grabbed: (263,203) gives (264,200), and 32 pixels more give the other
    // corner.
    EXPECT_EQ(*sheet.Overlay().MoveFrame, (WRect{264, 200, 296, 232}));
    // The wire ends follow the frame; the block itself stays until the drop.
    EXPECT_EQ(diagram.FindObject(2)->X, 200);
    // W0 enters B2 on its left edge, now 264, and W2 leaves on its right edge, 264 + 32 = 296. The
    // list indexes match the wire numbers here because nothing has been deleted.
    EXPECT_EQ(diagram.ConnectionList()[0]->Segments.back().X2, 264);
    EXPECT_EQ(diagram.ConnectionList()[2]->Segments.front().X1, 296);
    // A move over another block leaves the frame where it is.
    play({{Ev::Move, 20, 20, EditState::esMove, ""}});
    EXPECT_EQ(*sheet.Overlay().MoveFrame, (WRect{264, 200, 296, 232}));
    play({{Ev::Down, 263, 203, EditState::esIdle, ""}});
    EXPECT_EQ(diagram.FindObject(2)->X, 264);
    EXPECT_EQ(diagram.FindObject(2)->Y, 200);
    // During the drag W0's last leg runs diagonally from (120,104) to (264,208), so the drop has
    // to straighten it.
    EXPECT_TRUE(allOrthogonal(diagram));
    EXPECT_TRUE(DiagramIsConsistent(diagram, library));
    EXPECT_FALSE(sheet.Overlay().MoveFrame.has_value());
    EXPECT_FALSE(sheet.HiddenBlock().has_value());
}

TEST_F(Sequences, EscapeLeavesEveryModeWithoutAChange) {
    dropFour();
    wireThree();
    // The drag stretches wire ends in the model itself, so Escape must put them back; the snapshot
    // covers wires as well as blocks.
    const std::string before = describe(diagram);
    play({
        {Ev::RightDown, 210, 100, EditState::esMove, ""},
        {Ev::Move, 300, 300, EditState::esMove, ""},
        {Ev::Escape, 0, 0, EditState::esIdle, ""},
        {Ev::Verbinden, 0, 0, EditState::esWireStart, ""},
        {Ev::Escape, 0, 0, EditState::esIdle, ""},
        {Ev::Trennen, 0, 0, EditState::esDisconnect, ""},
        {Ev::Escape, 0, 0, EditState::esIdle, ""},
    });
    EXPECT_EQ(describe(diagram), before);
    // The outputs of B1, B2 and B4 are all in use, so an open wire needs a new block as its
    // source.
    drop(1, 16, 400);
    const std::string withB5 = describe(diagram);
    play({
        {Ev::Verbinden, 0, 0, EditState::esWireStart, ""},
        {Ev::Down, 40, 416, EditState::esWireEnd, ""},
        {Ev::Down, 300, 420, EditState::esWireEnd, ""},
        {Ev::Escape, 0, 0, EditState::esIdle, ""},
    });
    EXPECT_EQ(describe(diagram), withB5);
    EXPECT_EQ(sheet.Cursor(), EditorCursor::Arrow);
}

TEST_F(Sequences, DeleteTakesTheBlocksWiresAndNoOthers) {
    dropFour();
    wireThree();
    drop(3, 200, 304);  // B5, fed by nothing yet
    play({
        {Ev::Trennen, 0, 0, EditState::esDisconnect, ""},
        {Ev::Down, 20, 20, EditState::esDisconnect, ""},
        {Ev::Down, 210, 100, EditState::esIdle, ""},
        {Ev::Verbinden, 0, 0, EditState::esWireStart, ""},
        {Ev::Down, 40, 28, EditState::esWireEnd, ""},
        {Ev::Down, 204, 312, EditState::esIdle, ""},  // B1 to B5
        {Ev::Down, 210, 100, EditState::esIdle, ""},  // select B2
        {Ev::Loeschen, 0, 0, EditState::esIdle, ""},
    });
    // B2 takes W1, which enters it, and W2, which leaves it. The wire from B1 to B5 is W3 although
    // W0 had been freed: numbers are not reused.
    EXPECT_EQ(describe(diagram),
              "B1 t1 16,16\nB3 t2 400,96\nB4 t1 16,200\nB5 t3 200,304\n"
              "W3 1.1>5.1 48,32-48,312 48,312-200,312\n");
    // The Delete key does what the menu does.
    play({
        {Ev::Down, 404, 100, EditState::esIdle, ""},
        {Ev::Delete, 0, 0, EditState::esIdle, ""},
    });
    EXPECT_EQ(diagram.FindObject(3), nullptr);
    // The plotter's own wire already went with B2, so this second delete leaves W3 alone.
    EXPECT_EQ(diagram.ConnectionList().size(), 1u);
}

TEST_F(Sequences, PlatzSchaffenTwiceMovesEverythingTwoHundred) {
    dropFour();
    wireThree();
    sheet.MoveAll1Click();
    sheet.MoveAll1Click();
    // Each call adds 100 to x and y of blocks and wire corners alike, so B1 goes from 16,16 to
    // 216,216. The shift is not rounded to the grid: after one call B1 is at 116,116.
    EXPECT_EQ(describe(diagram),
              "B1 t1 216,216\nB2 t3 400,296\nB3 t2 600,296\nB4 t1 216,400\n"
              "W0 1.1>2.1 248,232-320,232 320,232-320,304 320,304-400,304\n"
              "W1 4.1>2.2 248,416-248,320 248,320-400,320\n"
              "W2 2.1>3.1 432,312-600,312\n");
    EXPECT_TRUE(DiagramIsConsistent(diagram, library));
}

TEST_F(Sequences, PlatzSchaffenShiftsAWireInProgress) {
    dropFour();
    play({
        {Ev::Verbinden, 0, 0, EditState::esWireStart, ""},
        {Ev::Down, 40, 28, EditState::esWireEnd, ""},
        {Ev::Down, 120, 36, EditState::esWireEnd, ""},
        {Ev::Platz, 0, 0, EditState::esWireEnd, ""},
        {Ev::Down, 304, 204, EditState::esIdle, ""},  // B2 now at (300,196)
    });
    // The text is cut at the first 'W', which skips the block lines. Start and corner moved by 100
    // to (148,132) and (220,132), and the last leg to B2's input at (300,204) is split at
    // (220,204).
    EXPECT_EQ(describe(diagram).substr(describe(diagram).find('W')),
              "W0 1.1>2.1 148,132-220,132 220,132-220,204 220,204-300,204\n");
    EXPECT_TRUE(DiagramIsConsistent(diagram, library));
}

TEST_F(Sequences, ThePopupAndItsItems) {
    EXPECT_FALSE(sheet.LineMenuPopup().Verbinden);
    dropFour();
    // Discards the feedback left by the drops, so that the flag read next can only come from the
    // click.
    sheet.TakeFeedback();
    down(300, 300);
    EXPECT_TRUE(sheet.TakeFeedback().OpenLineMenu);
    LineMenuState m = sheet.LineMenuPopup();
    EXPECT_TRUE(m.Verbinden);
    EXPECT_FALSE(m.Trennen);
    EXPECT_FALSE(m.Verschieben || m.Loeschen || m.Parametrisieren);
    down(20, 20);
    EXPECT_TRUE(sheet.TakeFeedback().OpenLineMenu);
    m = sheet.LineMenuPopup();
    EXPECT_TRUE(m.Verschieben && m.Loeschen && m.Parametrisieren);
    // Clears the selection. wireThree() expects Verbinden to wait for a source click, which it
    // does not do while a block is selected.
    down(300, 300);
    wireThree();
    EXPECT_TRUE(sheet.LineMenuPopup().Trennen);
}

TEST_F(Sequences, ParametrisingWritesThroughTheDialog) {
    dropFour();
    down(20, 20);
    ScriptedBlockEditor editor;
    sheet.Parametrisieren1Click(editor);
    EXPECT_EQ(editor.opened, 1);
    EXPECT_EQ(diagram.FindObject(1)->Name, "geändert");
    EXPECT_EQ(diagram.FindObject(1)->Params[0].Value, 42.0f);
    // Nothing selected: the dialog does not open.
    down(300, 300);
    sheet.Parametrisieren1Click(editor);
    // Still 1: the count is cumulative, so a second opening would show as 2.
    EXPECT_EQ(editor.opened, 1);
}

TEST_F(Sequences, ModifiedByEveryPressAndTheCloseQuestion) {
    EXPECT_TRUE(sheet.FormCloseQuery());  // empty and unchanged
    dropFour();
    sheet.MarkSaved();
    EXPECT_FALSE(sheet.Modified());
    EXPECT_TRUE(sheet.FormCloseQuery());
    // Neither close query so far has asked anything; the question appears only when there are
    // unsaved changes.
    EXPECT_TRUE(ui.messages.empty());
    down(300, 300, MouseButton::Middle);  // changes nothing, still counts
    EXPECT_TRUE(sheet.Modified());
    // Used up in order, one for each query: No keeps the sheet open, Yes lets it close.
    ui.answers = {MsgAnswer::No, MsgAnswer::Yes};
    EXPECT_FALSE(sheet.FormCloseQuery());
    EXPECT_TRUE(sheet.FormCloseQuery());
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.messages[0].text, "Schließen ohne zu sichern ?");
    EXPECT_EQ(ui.messages[0].kind, MsgKind::Warning);
    EXPECT_EQ(ui.messages[0].buttons, MsgButtons::YesNo);
    sheet.FormClose();
    EXPECT_EQ(diagram.ObjectCount(), 0);
    EXPECT_FALSE(sheet.CanUndo());
}

TEST_F(Sequences, RepaintCoversOnlyWhatTheMoveChanged) {
    dropFour();
    wireThree();
    down(210, 100, MouseButton::Right);
    // Drops what the right click asked for, so that the next feedback holds the move's repaints
    // alone.
    sheet.TakeFeedback();
    move(264, 200);
    const EditorFeedback f = sheet.TakeFeedback();
    EXPECT_FALSE(f.RepaintAll);
    // The default rectangle must add nothing to the union: one reaching to the origin would take
    // in (20,20) and fail the check. The stretched segments run from x 48 to x 400, so both
    // excluded points lie just beyond them.
    WRect all;
    for (const WRect& r : f.Repaint) all = all.united(r);
    // The old and new frames and the three stretched segments, nothing at B1 or the plotter.
    EXPECT_TRUE(all.contains({264, 200}));
    EXPECT_TRUE(all.contains({210, 100}));
    EXPECT_FALSE(all.contains({20, 20}));
    EXPECT_FALSE(all.contains({410, 100}));
}

TEST_F(Sequences, RefusedWhileARunIsActive) {
    dropFour();
    wireThree();
    sheet.SetRunActive(true);
    const std::string before = describe(diagram);
    // Trennen is refused when chosen, not at the first click, so the mode never becomes
    // esDisconnect.
    play({
        {Ev::Down, 210, 100, EditState::esIdle, ""},
        {Ev::Loeschen, 0, 0, EditState::esIdle, "Während die Simulation läuft, kann kein Block gelöscht werden."},
        {Ev::Trennen, 0, 0, EditState::esIdle, "Während die Simulation läuft, kann keine Verbindung getrennt werden."},
        {Ev::Down, 404, 100, EditState::esIdle, ""},
    });
    ScriptedBlockEditor editor;
    sheet.Parametrisieren1Click(editor);  // the plotter: an instrument
    EXPECT_EQ(editor.opened, 0);
    EXPECT_EQ(ui.messages.back().text,
              "Während die Simulation läuft, können die Parameter eines Messgeräts nicht geändert werden.");
    EXPECT_EQ(describe(diagram), before);
    // Other blocks can still be parametrised, moved and placed.
    down(20, 20);
    sheet.Parametrisieren1Click(editor);
    EXPECT_EQ(editor.opened, 1);
    sheet.MoveAll1Click();
    EXPECT_EQ(diagram.FindObject(1)->X, 116);
    // Undoing the placing of a block would take it out: refused too.
    sheet.SetRunActive(false);
    sheet.Undo();
    sheet.Undo();
    EXPECT_EQ(diagram.FindObject(1)->X, 16);
    // A refused undo must leave its step on the stack, so that it can still be undone once the run
    // has ended.
    const std::size_t undoable = sheet.History().UndoCount();
    sheet.SetRunActive(true);
    sheet.Undo();
    EXPECT_EQ(ui.messages.back().text,
              "Während die Simulation läuft, kann dieser Schritt nicht rückgängig gemacht werden.");
    EXPECT_EQ(sheet.History().UndoCount(), undoable);
    // Redoing a delete would take the block out again: refused; redoing a
    // move is not.
    sheet.SetRunActive(false);
    // Selecting, deleting and undoing happen with the run off, which leaves the delete as the next
    // step to redo.
    down(20, 200);
    sheet.Loeschen1Click();
    sheet.Undo();
    sheet.SetRunActive(true);
    sheet.Redo();
    EXPECT_EQ(ui.messages.back().text,
              "Während die Simulation läuft, kann dieser Schritt nicht wiederhergestellt werden.");
    EXPECT_NE(diagram.FindObject(4), nullptr);
    sheet.SetRunActive(false);
    // This new move has to displace the delete still waiting to be redone, since the redo below is
    // expected to bring B4 to y 400.
    down(20, 200, MouseButton::Right);
    down(300, 400);
    sheet.Undo();
    sheet.SetRunActive(true);
    const std::size_t messages = ui.messages.size();
    sheet.Redo();
    EXPECT_EQ(diagram.FindObject(4)->Y, 400);
    EXPECT_EQ(ui.messages.size(), messages);
}

TEST_F(Sequences, TheGridComesFromTheSettingsAndIsAtLeastOne) {
    // With a grid of 16, 13 rounds to 16 and 27 to 32. Settings below 1 count as 1, which leaves
    // the point as it is.
    const struct {
        int setting, grid;
        WPoint dropped;
    } cases[] = {{16, 16, {16, 32}}, {1, 1, {13, 27}}, {0, 1, {13, 27}}, {-5, 1, {13, 27}}};
    for (const auto& c : cases) {
        SCOPED_TRACE("grid setting " + std::to_string(c.setting));
        sheet.SetGridSize(c.setting);
        EXPECT_EQ(sheet.GridSize(), c.grid);
        drop(1, 13, 27);
        // The blocks pile up on one sheet, three of them on the same spot, so the newest is read
        // from the end of the list.
        const MObject& b = *diagram.ObjectList().back();
        EXPECT_EQ((WPoint{b.X, b.Y}), c.dropped);
    }
}

TEST_F(Sequences, DropsSnapTheClientPointThenAddTheScroll) {
    sheet.View().SetScroll(5, 3);
    drop(1, 16, 16);  // view (11, 13) snaps to (8, 16)
    // The snapped (8,16) plus the scroll (5,3) gives (13,19), so a block dropped on a scrolled
    // sheet can lie off the worksheet's own grid.
    EXPECT_EQ(describe(diagram), "B1 t1 13,19\n");
}

TEST_F(Sequences, DropsOfUnknownTypesAndMissingLibraryTypes) {
    EXPECT_FALSE(sheet.FormDragDrop(77, 10, 10));
    EXPECT_EQ(diagram.ObjectCount(), 0);
    EXPECT_FALSE(sheet.Modified());
    // A block whose type the library lacks is hit as a fallback box and can be moved.
    MObject* stray = diagram.NewObject();
    stray->RefNumber = 77;
    stray->X = 100;
    stray->Y = 100;
    sheet.Sizes().SetFallbackSize({40, 20});
    // Inside the 40 by 20 fallback box, which spans (100,100) to (140,120), but outside one only
    // 32 wide, so the hit shows that the fallback size is used.
    down(135, 115, MouseButton::Right);
    EXPECT_EQ(sheet.EditMode(), EditState::esMove);
    down(200, 200);
    EXPECT_EQ(stray->X, 200);
}

// The new corner takes the start's x and the end's y: (10,0)-(30,20) is split at (10,20). An
// earlier diagonal leg, a leg of zero length and an empty wire stay unchanged.
TEST(SplitLastSegment, OnlyADiagonalLastLegIsSplit) {
    const struct {
        std::vector<MGraCon> in, out;
    } cases[] = {
        {{{0, 0, 10, 0}, {10, 0, 30, 20}}, {{0, 0, 10, 0}, {10, 0, 10, 20}, {10, 20, 30, 20}}},
        {{{10, 0, 30, -20}}, {{10, 0, 10, -20}, {10, -20, 30, -20}}},
        {{{0, 0, 10, 5}, {10, 5, 10, 30}}, {{0, 0, 10, 5}, {10, 5, 10, 30}}},
        {{{5, 5, 5, 5}}, {{5, 5, 5, 5}}},
        {{}, {}},
    };
    for (const auto& c : cases) {
        MLogCon wire;
        wire.Segments = c.in;
        SplitLastSegment(wire);
        // Ends the test on a wrong count, before the loop could index past the end of the shorter
        // list.
        ASSERT_EQ(wire.Segments.size(), c.out.size());
        for (std::size_t i = 0; i < c.out.size(); ++i) {
            const MGraCon& g = wire.Segments[i];
            const MGraCon& e = c.out[i];
            EXPECT_TRUE(g.X1 == e.X1 && g.Y1 == e.Y1 && g.X2 == e.X2 && g.Y2 == e.Y2) << "segment " << i;
        }
    }
}

// Sequences is already a gtest fixture, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class AtZoom : public Sequences, public ::testing::WithParamInterface<int> {};

TEST_P(AtZoom, ModelCoordinatesAreThoseOfOneHundredPercent) {
    sheet.View().SetZoomPercent(GetParam());
    // Dropped before scrolling, because a drop snaps in view coordinates and would otherwise land
    // elsewhere than on the reference sheet.
    dropFour();
    // Scrolled as far as the zoom allows a whole worksheet pixel: wiring and
    // moving work in worksheet pixels whatever the scroll position.
    sheet.View().SetScroll(GetParam() / 5, GetParam() / 10);
    wireThree();
    // Grabs at 212 where the move test uses 210, because 210 is not a whole view pixel at 25 %.
    play({
        {Ev::RightDown, 212, 100, EditState::esMove, ""},
        {Ev::Move, 264, 200, EditState::esMove, ""},
        {Ev::Down, 264, 200, EditState::esIdle, ""},
    });
    Diagram reference;
    RecordingUi refUi;
    Worksheet refSheet{reference, library, refUi};
    // The reference sheet is built without the fixture, so it needs its block sizes set here; with
    // others, ports and hits would differ.
    for (int t : {1, 2, 3}) refSheet.Sizes().SetTypeSize(t, {32, 32});
    // The same steps at 100 % without scrolling.
    for (auto [t, x, y] : {std::tuple{1, 16, 16}, {3, 200, 96}, {2, 400, 96}, {1, 16, 200}}) {
        ASSERT_TRUE(refSheet.FormDragDrop(t, x, y));
    }
    // A negative x stands for choosing Verbinden. wireThree()'s pointer move is left out, as the
    // corners come from the presses alone.
    for (auto [x, y] : {std::pair{-1, 0},
                        {40, 28},
                        {120, 36},
                        {124, 100},
                        {204, 104},
                        {-1, 0},
                        {40, 216},
                        {204, 120},
                        {-1, 0},
                        {228, 112},
                        {404, 112}}) {
        if (x < 0) {
            refSheet.Verbinden1Click();
        } else {
            refSheet.MouseDown(x, y, MouseButton::Left);
        }
    }
    refSheet.MouseDown(212, 100, MouseButton::Right);
    refSheet.MouseMove(264, 200);
    refSheet.MouseDown(264, 200, MouseButton::Left);
    EXPECT_EQ(describe(diagram), describe(reference));
    EXPECT_TRUE(DiagramIsConsistent(diagram, library));
}

// gtest allows only letters, digits and underscores in these names, hence "Percent25" and not
// "25%".
INSTANTIATE_TEST_SUITE_P(Zooms, AtZoom, ::testing::Values(25, 100, 400),
                         [](const auto& info) { return "Percent" + std::to_string(info.param); });

}  // namespace
}  // namespace tavo::test
