// Undo and redo: every step taken back gives the file it came from, byte for
// byte, and taken again gives the same bytes as the first time.
#include <gtest/gtest.h>

#include <functional>

#include "core/editor/block_clipboard.h"
#include "core/model/object_library.h"
#include "editor_fixture.h"

namespace tavo::test {
namespace {

// The PID example, saved once by the program so that its bytes are the ones
// the program writes, then opened as the user opens it.
class History : public WorksheetTest {
public:
    // Saving and loading once more before reading the bytes makes loadedBytes a fixed point: the
    // ASSERT_EQ proves that writing the diagram again gives the same file, so a later difference
    // can only come from an edit or its undoing.
    void SetUp() override {
        LoadObjectLibrary(library, TAVO_SOURCE_DIR "/data/LIB/DEFAULT.OBD");
        LoadSimulation(diagram, params, TAVO_SOURCE_DIR "/data/DATA/PID.SIM", ui);
        ASSERT_TRUE(DiagramIsConsistent(diagram, library));
        loaded = dir.file("pid.sim");
        SaveSimulation(diagram, params, loaded);
        LoadSimulation(diagram, params, loaded, ui);
        loadedBytes = readBytes(loaded);
        ASSERT_EQ(simBytes(), loadedBytes);
        // Loading fills the diagram directly and not through the worksheet, so the history has to
        // be told that this state is its start. Step counts and Modified are measured from here.
        sheet.ResetHistory();
        sheet.FormShow();
        // Drops what loading may have reported, because the tests take an empty message list to
        // mean that none of their own steps complained.
        ui.messages.clear();
    }

    // The worksheet's handlers by block number, in worksheet pixels.
    void select(int block) { sheet.BlockMouseDown(block, {2, 2}, MouseButton::Left); }
    // The right press picks the block up, the mouse move carries it and the left press on the
    // sheet sets it down. Until that last press the move is still open.
    void moveBlock(int block, WPoint to) {
        sheet.BlockMouseDown(block, {2, 2}, MouseButton::Right);
        sheet.FormMouseMove(to);
        sheet.FormMouseDown(to, MouseButton::Left);
    }
    // Both port points count from the block's corner, while the corners are worksheet pixels. An
    // empty corner list goes straight from one block to the other.
    void wire(int from, WPoint fromRel, std::vector<WPoint> corners, int to, WPoint toRel) {
        sheet.FormMouseDown({2000, 2000}, MouseButton::Left);  // nothing selected
        sheet.Verbinden1Click();
        sheet.BlockMouseDown(from, fromRel, MouseButton::Left);
        for (WPoint c : corners) sheet.FormMouseDown(c, MouseButton::Left);
        sheet.BlockMouseDown(to, toRel, MouseButton::Left);
    }
    // Both presses land at {2, 2}, away from the ports wire() uses: the wire is named by its two
    // blocks, the sending one first.
    void disconnect(int from, int to) {
        sheet.FormMouseDown({2000, 2000}, MouseButton::Left);
        sheet.Trennen1Click();
        sheet.BlockMouseDown(from, {2, 2}, MouseButton::Left);
        sheet.BlockMouseDown(to, {2, 2}, MouseButton::Left);
    }
    void remove(int block) {
        select(block);
        sheet.Loeschen1Click();
    }
    // Only the value is set here. The name in editor stays as the test or an earlier step left it
    // and is applied along with the value.
    void parametrise(int block, float value) {
        select(block);
        editor.value = value;
        sheet.Parametrisieren1Click(editor);
    }
    // The text stays in clipboard after the paste, so a later step can paste the same block again.
    // Without a place the worksheet chooses one itself.
    void copyAndPaste(int block, std::optional<WPoint> at) {
        select(block);
        clipboard = sheet.Copy().value_or("");
        sheet.Paste(clipboard, at);
    }

    std::string loaded;
    std::string loadedBytes;
    ScriptedBlockEditor editor;
    std::string clipboard;
};

using Action = std::function<void(History&)>;

// The name is more than a trace label: the loop over kEachStep compares it to decide which
// preparation to run, so renaming "cut" or "wire with a corner" would skip theirs.
struct NamedAction {
    const char* name;
    // Returns nothing so that the lambdas can use ASSERT macros. A failing one leaves the lambda
    // only, and the test carries on after the call.
    Action act;
};

// The entries run on one diagram and each is left redone, so the order counts: B10 is disconnected
// from B9 and moved before it is deleted.
const NamedAction kEachStep[] = {
    {"place", [](History& h) { ASSERT_TRUE(h.sheet.FormDragDrop(12, 900, 500)); }},
    {"wire with a corner",
     [](History& h) {
         h.wire(2, {32, 24}, {{160, 180}}, 3, {0, 8});
     }},  // B2's free output
    {"disconnect", [](History& h) { h.disconnect(9, 10); }},
    {"move",
     [](History& h) {
         h.moveBlock(10, {900, 400});
     }},
    {"delete", [](History& h) { h.remove(10); }},
    {"parametrise", [](History& h) { h.parametrise(4, 2.5f); }},
    {"platz schaffen", [](History& h) { h.sheet.MoveAll1Click(); }},
    {"paste",
     [](History& h) {
         h.copyAndPaste(4, WPoint{300, 400});
     }},
    {"cut", [](History& h) { ASSERT_TRUE(h.sheet.Cut().has_value()); }},
};

TEST_F(History, EachStepUndoneGivesTheFileAndRedoneTheSameBytes) {
    for (const NamedAction& a : kEachStep) {
        SCOPED_TRACE(a.name);
        // Cut works on the selection, and selecting is not a step, so it is done ahead of the
        // measured action.
        if (std::string(a.name) == "cut") select(7);
        // This disconnect is a step of its own. It has to come before the bytes and the step count
        // are read, or the action would seem to take two steps.
        if (std::string(a.name) == "wire with a corner") disconnect(2, 3);  // frees B2's second output and B3's input
        // Moves the saved point to just before the action, so Modified has to go true, false and
        // true again with the action, Undo and Redo.
        sheet.MarkSaved();
        const std::string before = simBytes();
        const std::size_t steps = sheet.History().UndoCount();
        a.act(*this);
        // One user action is one step, however many blocks and wires it touches.
        EXPECT_EQ(sheet.History().UndoCount(), steps + 1);
        EXPECT_TRUE(sheet.Modified());
        const std::string after = simBytes();
        // Without this an action that did nothing would pass the undo and redo checks below.
        EXPECT_NE(after, before);
        sheet.Undo();
        EXPECT_EQ(simBytes(), before);
        EXPECT_FALSE(sheet.Modified());
        // Also leaves the change in place as the starting point for the next action.
        sheet.Redo();
        EXPECT_EQ(simBytes(), after);
        EXPECT_TRUE(sheet.Modified());
        // The text after << is only evaluated when the check fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(ui.messages.empty()) << ui.messages.front().text;
    }
}

TEST_F(History, NormalisingOtherWiresIsPartOfTheStep) {
    // The example has 14 blocks, so the two placed here become B15 and B16. They stay for both
    // passes, as each pass takes back only its own step.
    ASSERT_TRUE(sheet.FormDragDrop(3, 800, 400));   // B15, a source
    ASSERT_TRUE(sheet.FormDragDrop(2, 1000, 400));  // B16, a plotter
    const NamedAction steps[] = {
        {"move",
         [](History& h) {
             h.moveBlock(14, {900, 600});
         }},
        {"wire",
         [](History& h) {
             h.wire(15, {40, 16}, {}, 16, {0, 20});
         }},
    };
    for (const NamedAction& a : steps) {
        SCOPED_TRACE(a.name);
        // A diagonal, as a hand-edited file may hold: it still meets its ports.
        diagram.ConnectionList()[0]->Segments = {{72, 112, 90, 100}, {90, 100, 112, 112}};
        // The diagonal was written past the history, so it belongs to the state before the step,
        // and that state must still count as consistent.
        ASSERT_TRUE(DiagramIsConsistent(diagram, library));
        const std::string before = simBytes();
        a.act(*this);
        // The first segment ran from (72, 112) to (90, 100), so this can only hold if the action
        // straightened that wire. The Undo below must then bring the diagonal back too.
        EXPECT_TRUE(allOrthogonal(diagram));
        sheet.Undo();
        EXPECT_EQ(simBytes(), before);
    }
}

TEST_F(History, TwentyMixedStepsUndoneGiveTheLoadedFile) {
    // Later steps rely on earlier ones: they use block numbers given on the way, and wire ports
    // that an earlier disconnect freed. Inserting or moving a step can change what the following
    // ones hit.
    const std::vector<Action> steps = {
        [](History& h) { h.sheet.MoveAll1Click(); },
        [](History& h) {
            h.moveBlock(1, {1200, 800});
        },
        [](History& h) { h.sheet.FormDragDrop(12, 900, 600); },  // B15
        [](History& h) { h.sheet.FormDragDrop(3, 700, 700); },   // B16
        [](History& h) {
            // Runs from the block placed second to the one placed first, so the later cut of B15
            // hits a block with a wire on it.
            h.wire(16, {40, 16}, {{800, 640}}, 15, {0, 8});
        },
        [](History& h) { h.parametrise(4, 3.0f); },
        [](History& h) { h.disconnect(2, 3); },
        [](History& h) { h.remove(8); },
        [](History& h) {
            h.moveBlock(10, {1000, 300});
        },
        [](History& h) {
            h.copyAndPaste(4, WPoint{400, 500});
        },  // B17
        [](History& h) {
            // The text Cut returns is dropped, so clipboard still holds B4 from the step before,
            // and that is what the last step pastes.
            h.select(15);
            h.sheet.Cut();
        },
        [](History& h) { h.sheet.MoveAll1Click(); },
        [](History& h) {
            h.moveBlock(16, {300, 900});
        },
        [](History& h) { h.parametrise(9, -1.5f); },
        [](History& h) {
            // Uses the ports that the disconnect of B2 and B3 freed eight steps earlier.
            h.wire(2, {32, 24}, {}, 3, {0, 8});
        },
        [](History& h) { h.remove(14); },
        [](History& h) { h.sheet.FormDragDrop(29, 1300, 200); },
        [](History& h) {
            h.moveBlock(5, {600, 700});
        },
        [](History& h) { h.disconnect(9, 10); },
        [](History& h) { h.sheet.Paste(h.clipboard); },
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i + 1));
        steps[i](*this);
        // Also shows that no old step is lost on the way; a history holding fewer than twenty
        // would fail here.
        EXPECT_EQ(sheet.History().UndoCount(), i + 1);
    }
    EXPECT_TRUE(ui.messages.empty());
    const std::string done = simBytes();
    EXPECT_TRUE(DiagramIsConsistent(diagram, library));

    for (std::size_t i = 0; i < steps.size(); ++i) sheet.Undo();
    EXPECT_FALSE(sheet.CanUndo());
    EXPECT_EQ(simBytes(), loadedBytes);
    // MarkSaved is not called in this test: the unmodified state is the one ResetHistory set in
    // SetUp.
    EXPECT_FALSE(sheet.Modified());

    // Redoing all twenty has to rebuild the blocks with the same numbers, or the bytes would
    // differ from the first time.
    for (std::size_t i = 0; i < steps.size(); ++i) sheet.Redo();
    EXPECT_EQ(simBytes(), done);

    // A new step after undoing drops what could have been redone.
    sheet.Undo();
    sheet.Undo();
    EXPECT_EQ(sheet.History().RedoCount(), 2u);
    // Two of the twenty steps are undone at this point, so this becomes the nineteenth and takes
    // the place of both.
    sheet.MoveAll1Click();
    EXPECT_FALSE(sheet.CanRedo());
    EXPECT_EQ(sheet.RedoLabel(), "");
    EXPECT_EQ(sheet.UndoLabel(), "Platz schaffen");
    while (sheet.CanUndo()) sheet.Undo();
    // The eighteen old steps and the new one must still lead back to the file after the history
    // has branched.
    EXPECT_EQ(simBytes(), loadedBytes);
}

// Sequences in which one step builds on what an earlier one made: each is
// taken back step by step, every stop giving the bytes it had on the way
// there, and then taken again. The diagram is saved after the second step,
// so Modified is clear there and only there.
struct Sequence {
    const char* name;
    std::vector<Action> steps;
};

// Each sequence starts from the freshly loaded example, so the first block it places or pastes is
// B15. It needs at least two steps, as the test saves after the second, and each action must
// change the bytes and record exactly one step.
const Sequence kSequences[] = {
    {"wires between moved blocks",
     {
         [](History& h) { ASSERT_TRUE(h.sheet.FormDragDrop(16, 900, 500)); },   // B15, a gain
         [](History& h) { ASSERT_TRUE(h.sheet.FormDragDrop(42, 1100, 600)); },  // B16, a PT1
         [](History& h) {
             h.wire(15, {48, 16}, {{1000, 520}}, 16, {0, 16});
         },
         [](History& h) {
             h.moveBlock(15, {700, 700});
         },
         [](History& h) {
             h.moveBlock(16, {1200, 300});
         },
         [](History& h) {
             // A second wire, back from B16 to B15, closes a loop, so both moves that follow shift
             // one end of each wire.
             h.wire(16, {48, 16}, {{1300, 320}, {1300, 800}}, 15, {0, 16});
         },
         [](History& h) {
             h.moveBlock(15, {1000, 900});
         },
         [](History& h) {
             h.moveBlock(16, {600, 400});
         },
     }},
    {"delete blocks with several wires",
     {
         [](History& h) { h.remove(10); },  // one wire in, three out
         [](History& h) { h.remove(3); },   // two in (one of them gone already), one out
         [](History& h) { h.remove(6); },
         [](History& h) { h.remove(1); },
     }},
    {"platz schaffen after wires",
     {
         [](History& h) { h.disconnect(10, 14); },
         [](History& h) {
             // Joins the same two blocks again by a route with its own corner, which the following
             // steps shift and the last one removes.
             h.wire(10, {32, 24}, {{760, 200}}, 14, {0, 24});
         },
         [](History& h) { h.sheet.MoveAll1Click(); },
         [](History& h) {
             h.moveBlock(14, {1000, 500});
         },
         [](History& h) { h.sheet.MoveAll1Click(); },
         [](History& h) { h.disconnect(10, 14); },
     }},
    {"paste, then wire and move the copy",
     {
         [](History& h) {
             h.copyAndPaste(4, WPoint{300, 400});
         },  // B15
         [](History& h) { h.disconnect(3, 4); },
         [](History& h) {
             // B3 now feeds the copy instead of B4, so moving and removing B15 involves a wire and
             // not just a bare block.
             h.wire(3, {48, 16}, {{260, 300}}, 15, {0, 16});
         },
         [](History& h) {
             h.moveBlock(15, {500, 500});
         },
         [](History& h) { h.sheet.Paste(h.clipboard); },  // B16 beside the original
         [](History& h) { h.remove(15); },
     }},
    {"parametrise, then move and delete the block",
     {
         [](History& h) { h.parametrise(4, 2.5f); },
         [](History& h) {
             // The value is the 2.5 the step before already set, so the change in bytes the test
             // demands has to come from the name.
             h.editor.name = "Regler 2";
             h.parametrise(4, 2.5f);
         },
         [](History& h) { h.parametrise(9, -0.125f); },
         [](History& h) {
             h.moveBlock(4, {280, 300});
         },
         [](History& h) { h.remove(4); },
     }},
    {"a block wired to itself",
     {
         [](History& h) { ASSERT_TRUE(h.sheet.FormDragDrop(16, 900, 500)); },  // B15
         [](History& h) {
             // The corners at x 960 and 880 lead round the block from its output back to its own
             // input. Moving it shifts both ends of one wire, and deleting it must remove that
             // wire once.
             h.wire(15, {48, 16}, {{960, 450}, {880, 450}}, 15, {0, 16});
         },
         [](History& h) {
             h.moveBlock(15, {700, 600});
         },
         [](History& h) { h.sheet.MoveAll1Click(); },
         [](History& h) { h.remove(15); },
     }},
};

TEST_F(History, SequencesUndoneStepByStepGiveEveryStopBack) {
    for (const Sequence& seq : kSequences) {
        SCOPED_TRACE(seq.name);
        // Loading goes past the history, so the reset has to follow it; otherwise steps of the
        // previous sequence would be undone on a fresh diagram.
        LoadSimulation(diagram, params, loaded, ui);
        sheet.ResetHistory();
        // Sets the name anew for each sequence, since a step in one of them changes it and the
        // editor is shared.
        editor.name = "geändert";
        // stops[n] holds the bytes after n steps, with stops[0] the loaded file, so there is one
        // stop more than there are steps.
        std::vector<std::string> stops{simBytes()};
        for (std::size_t i = 0; i < seq.steps.size(); ++i) {
            SCOPED_TRACE("step " + std::to_string(i + 1));
            seq.steps[i](*this);
            // An assertion, since an action with no step or with two would put every later stop
            // out of line with the history.
            ASSERT_EQ(sheet.History().UndoCount(), i + 1);
            EXPECT_TRUE(DiagramIsConsistent(diagram, library));
            EXPECT_TRUE(allOrthogonal(diagram));
            stops.push_back(simBytes());
            EXPECT_NE(stops.back(), stops[i]);
            // i counts from 0, so the saved state is stops[2]; the checks for n != 2 below refer
            // to it.
            if (i == 1) sheet.MarkSaved();
            EXPECT_EQ(sheet.Modified(), i != 1);
        }
        EXPECT_TRUE(ui.messages.empty()) << ui.messages.front().text;
        // The decrement sits in the condition because n is unsigned and must still reach 0. With
        // eight steps there are nine stops: n starts at 8, the first pass compares with stops[7]
        // and the last with stops[0].
        for (std::size_t n = stops.size() - 1; n-- > 0;) {
            SCOPED_TRACE("undone to " + std::to_string(n));
            sheet.Undo();
            EXPECT_EQ(simBytes(), stops[n]);
            EXPECT_TRUE(DiagramIsConsistent(diagram, library));
            EXPECT_EQ(sheet.Modified(), n != 2);
        }
        EXPECT_FALSE(sheet.CanUndo());
        for (std::size_t n = 1; n < stops.size(); ++n) {
            SCOPED_TRACE("redone to " + std::to_string(n));
            sheet.Redo();
            EXPECT_EQ(simBytes(), stops[n]);
            EXPECT_EQ(sheet.Modified(), n != 2);
        }
        EXPECT_FALSE(sheet.CanRedo());
    }
}

// The saved point lies one step into the history, so Modified must be true on both sides of it.
TEST_F(History, SavedStateFollowsUndoAndIsLostWhenItsStepsAreDropped) {
    sheet.MoveAll1Click();
    sheet.MarkSaved();
    sheet.MoveAll1Click();
    EXPECT_TRUE(sheet.Modified());
    sheet.Undo();
    EXPECT_FALSE(sheet.Modified());
    sheet.Undo();
    EXPECT_TRUE(sheet.Modified());  // before the save
    moveBlock(1, {900, 900});       // the saved point can no longer be reached
    // Leads back to the loaded file, which stopped being the saved state at MarkSaved. With no
    // step left that reaches the saved one, Modified has to stay true.
    sheet.Undo();
    EXPECT_TRUE(sheet.Modified());
    // File New / Open: nothing to undo, nothing modified.
    sheet.ResetHistory();
    EXPECT_FALSE(sheet.CanUndo());
    EXPECT_FALSE(sheet.Modified());
}

TEST_F(History, UndoWaitsUntilTheWorksheetIsIdle) {
    sheet.MoveAll1Click();
    // Starts a wire and leaves it open. The step already recorded must not be undoable while the
    // worksheet waits for the next press.
    sheet.Verbinden1Click();
    EXPECT_FALSE(sheet.CanUndo());
    sheet.Undo();
    // B1 still stands where Platz schaffen put it, so the call to Undo had no effect.
    EXPECT_EQ(diagram.FindObject(1)->X, 124);
    // Escape ends the wiring without touching the history, so the earlier step can be undone
    // again.
    sheet.KeyDown(EditorKey::Escape);
    EXPECT_TRUE(sheet.CanUndo());
}

TEST_F(History, PlatzSchaffenDuringAMoveIsUndoneInOrder) {
    // The gestures of moveBlock are spelled out here so that Platz schaffen falls between picking
    // B14 up and setting it down.
    sheet.BlockMouseDown(14, {2, 2}, MouseButton::Right);
    sheet.FormMouseMove({900, 400});
    sheet.MoveAll1Click();
    sheet.FormMouseDown({1000, 500}, MouseButton::Left);
    // The block ends where the last press was; the shift made meanwhile is not added to it.
    EXPECT_EQ(diagram.FindObject(14)->X, 1000);
    EXPECT_TRUE(DiagramIsConsistent(diagram, library));
    // Platz schaffen and the move are two steps, though one happened inside the other, and two
    // calls must restore the file exactly.
    sheet.Undo();
    sheet.Undo();
    EXPECT_EQ(simBytes(), loadedBytes);
}

TEST_F(History, CopyAndPasteBetweenTwoWorksheets) {
    Diagram other;
    Worksheet otherSheet{other, library, ui};
    select(4);
    // Only this text passes between the two worksheets, so it has to carry everything the copy
    // needs.
    const std::string text = sheet.Copy().value();
    ASSERT_TRUE(otherSheet.Paste(text));
    ASSERT_TRUE(otherSheet.Paste(text, WPoint{100, 50}));
    const MObject& original = *diagram.FindObject(4);
    ASSERT_EQ(other.ObjectCount(), 2);
    const MObject& first = *other.ObjectList()[0];
    const MObject& second = *other.ObjectList()[1];
    // Numbers are given by the receiving diagram, which was empty, and not taken from the
    // original's 4.
    EXPECT_EQ(first.Number, 1);
    EXPECT_EQ(second.Number, 2);
    // With no place given the copy lies 8 pixels right of and below the original's coordinates,
    // even in another diagram.
    EXPECT_EQ(first.X, original.X + 8);
    EXPECT_EQ(first.Y, original.Y + 8);
    // The place asked for was (100, 50). The copy does not land exactly there but on multiples of
    // 8.
    EXPECT_EQ(second.X, 112);
    EXPECT_EQ(second.Y, 56);
    EXPECT_EQ(first.Name, original.Name);
    // Apart from number and place the copy is the original: type, name, ports, parameters.
    MObject same = first;
    // With number and place set back, one comparison of texts covers everything else the text
    // holds, without listing the fields here.
    same.Number = original.Number;
    same.X = original.X;
    same.Y = original.Y;
    EXPECT_EQ(GroupToClipboardText({&same}, {}), text);
    EXPECT_TRUE(DiagramIsConsistent(other, library));
    EXPECT_TRUE(otherSheet.Modified());
    // Within one diagram the copy gets the next free number.
    ASSERT_TRUE(sheet.Paste(text));
    // The example's blocks are numbered up to 14. The new one comes last in the list and is
    // selected at once.
    EXPECT_EQ(diagram.ObjectList().back()->Number, 15);
    EXPECT_EQ(sheet.SelectedBlock(), std::optional<std::int16_t>(15));
}

TEST_F(History, PastingWhatDoesNotFitTheLibraryIsRefused) {
    select(4);
    std::string text = sheet.Copy().value();
    MObject changed = *BlockFromClipboardText(text);
    // First a type number the library must refuse, then a type whose array sizes do not match,
    // then text that is no block at all.
    changed.RefNumber = 99;
    EXPECT_FALSE(sheet.Paste(BlockToClipboardText(changed)));
    changed.RefNumber = 45;
    changed.AllocArrays(2, 1, 4);
    EXPECT_FALSE(sheet.Paste(BlockToClipboardText(changed)));
    EXPECT_FALSE(sheet.Paste("just some text"));
    // An assertion, because the checks below index the list: one message for each refused paste,
    // in order.
    ASSERT_EQ(ui.messages.size(), 3u);
    EXPECT_EQ(ui.messages[0].text, "Der Block aus der Zwischenablage passt nicht zur geladenen Objekt Bibliothek.");
    EXPECT_EQ(ui.messages[2].text, "Die Zwischenablage enthält keinen Block.");
    // A refused paste must leave the diagram as it was, not half changed.
    EXPECT_EQ(diagram.ObjectCount(), 14);
    EXPECT_FALSE(sheet.CanRedo());
}

TEST(EditStep, TellsWhichBlocksParametersItChangesAtTheirMoment) {
    Diagram d;
    // Gives list index 0 type 1 and index 1 type 2. The changes below name their block by this
    // index, not by its number.
    for (int type : {1, 2}) d.NewObject()->RefNumber = static_cast<std::int16_t>(type);
    MObject scope;
    scope.RefNumber = 29;
    const EditStep plain{"Parametrisieren", {BlockParameters{1, "a", "b", {}, {}}}};
    // Puts the scope in at index 0 and then sets the parameters at index 0, which by then means
    // the scope and no longer the type 1 block.
    const EditStep placedThenSet{"", {BlockPresence{0, scope, true}, BlockParameters{0, "a", "b", {}, {}}}};
    const std::vector<std::int16_t> plotter{2}, scopeType{29}, step{1};
    // The last argument says whether the step is already done in d. Here it is not, and index 1 is
    // the plotter of type 2.
    EXPECT_TRUE(plain.ChangesParametersOf(d, plotter, false));
    EXPECT_FALSE(plain.ChangesParametersOf(d, step, false));
    // The scope is not in d yet, so the answer has to take the insertion earlier in the same step
    // into account; looking up index 0 in d would give type 1.
    EXPECT_TRUE(placedThenSet.ChangesParametersOf(d, scopeType, false));
    EXPECT_FALSE(placedThenSet.ChangesParametersOf(d, step, false));
    placedThenSet.Do(d);
    EXPECT_EQ(d.ObjectList()[0]->RefNumber, 29);
    // Now d already contains the scope, and the same question is asked looking back from the state
    // after the step.
    EXPECT_TRUE(placedThenSet.ChangesParametersOf(d, scopeType, true));
    EXPECT_FALSE(placedThenSet.ChangesParametersOf(d, plotter, true));
    // Undoing a step that places a block removes it, while doing the step does not.
    EXPECT_TRUE(placedThenSet.Removes(true));
    EXPECT_FALSE(placedThenSet.Removes(false));
}

}  // namespace
}  // namespace tavo::test
