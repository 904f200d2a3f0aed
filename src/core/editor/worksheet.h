// The worksheet's editing core: the state machine behind TForm3 (placing,
// wiring, disconnecting, moving, deleting, parametrising blocks, "Platz
// schaffen", the close question), with undo and redo, copy and paste, zoom
// and the refusals while a run is active. Qt-free; the window is a view.
//
// How a view drives it:
// - Build one Worksheet over the program's Diagram, Library and Ui. Enter the
//   picture size of every type in Sizes() (and the fallback box size), the
//   grid with SetGridSize, and keep View() up to date with the scroll bars
//   and the zoom.
// - Forward mouse presses and moves in view pixels (the widget's own
//   coordinates) to MouseDown / MouseMove; the core finds the block under
//   the pointer itself (a view with one child widget per block may call
//   BlockMouseDown / FormMouseDown directly, in worksheet pixels). A drop
//   from the palette goes to FormDragDrop, the keys Delete and Escape to
//   KeyDown, menu items to the handlers named after them.
// - After each call: TakeFeedback() says what to repaint (worksheet
//   rectangles, or everything) and whether to open LineMenu at the pointer;
//   Cursor() is the pointer to show; Overlay() the rubber band and focus
//   frame to draw over the wires; HiddenBlock() the block not to draw (it is
//   being moved). LineMenuPopup() gives the popup's enabled items.
// - Every message goes through the Ui given here, with the program's texts.
// - File New / Open: FormHide() before the diagram is replaced, then
//   ResetHistory() and FormShow(). After a save: MarkSaved().
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/editor/edit_history.h"
#include "core/editor/geometry.h"
#include "core/editor/hit_test.h"

namespace tavo {

class Diagram;
class Library;
class MObject;
class MLogCon;
class Ui;

enum class EditState : std::uint8_t { esIdle, esWireStart, esWireEnd, esDisconnect, esMove };

enum class MouseButton { Left, Right, Middle };

enum class EditorKey { Delete, Escape };

// The pointer shapes: the seven tool cursors of the worksheet, the default
// arrow and the four-headed sizing arrow of a move.
enum class EditorCursor { Arrow, Kolben, Schere, Messer, KolbenA, KolbenE, MesserA, MesserE, SizeAll };

// A diagonal last segment (x1, y1)-(x2, y2) of a finished wire becomes
// (x1, y1)-(x1, y2) and (x1, y2)-(x2, y2): a vertical leg, then a horizontal
// leg into the input. A straight last segment is left alone.
void SplitLastSegment(MLogCon& wire);

// The parameter dialog as the worksheet sees it: shown modally for `block`,
// writing into it on OK (ApplyParameterTexts).
class BlockEditor {
public:
    virtual ~BlockEditor() = default;
    virtual void EditBlock(MObject& block) = 0;
};

struct LineMenuState {
    bool Verbinden = false;
    bool Trennen = false;
    bool Verschieben = false;
    bool Loeschen = false;
    bool Parametrisieren = false;
};

// What a view has to do after an event.
struct EditorFeedback {
    bool RepaintAll = false;
    std::vector<WRect> Repaint;  // worksheet pixels; convert with View().ToView
    bool OpenLineMenu = false;   // open the popup at the pointer's screen position
};

struct RubberBand {
    WPoint From;
    WPoint To;
};

struct EditorOverlay {
    std::optional<RubberBand> Rubber;  // drawn in the editing look, may be diagonal
    std::optional<WRect> MoveFrame;    // the focus frame of a block being moved
};

class Worksheet {
public:
    // Everything is borrowed and must outlive the worksheet.
    Worksheet(Diagram& diagram, const Library& library, Ui& ui);

    // --- settings and view ---
    void SetGridSize(int gridSize) { gridSize_ = gridSize; }
    // The grid snapping works with (at least 1).
    int GridSize() const { return EffectiveGrid(gridSize_); }
    // A worksheet point on the grid.
    WPoint SnapToGrid(WPoint p) const { return tavo::SnapToGrid(p, GridSize()); }
    BlockSizes& Sizes() { return sizes_; }
    const BlockSizes& Sizes() const { return sizes_; }
    ViewTransform& View() { return view_; }
    const ViewTransform& View() const { return view_; }
    // The scrollable extent in worksheet pixels.
    WSize ScrollRange() const;

    // --- window life ---
    // Back to esIdle with nothing selected and no wire in progress.
    void FormShow();
    // Leaves any mode first (as Escape), so no half-made wire stays in the
    // diagram and a moving block goes back to its place.
    void FormHide();
    // "Schließen ohne zu sichern ?" (warning, Yes/No) when Modified and the
    // diagram has blocks; true when the window may close.
    bool FormCloseQuery();
    // The window closes: the diagram is cleared and the history with it.
    void FormClose();

    // --- mouse and keys ---
    // View pixels; the core decides whether the point is on a block.
    void MouseDown(int viewX, int viewY, MouseButton button);
    void MouseMove(int viewX, int viewY);
    // The handlers of the worksheet surface and of a block, in worksheet
    // pixels (`p` absolute, `rel` relative to the block's top-left corner).
    // A block is named by its Number, as its picture control knows it.
    void FormMouseDown(WPoint p, MouseButton button);
    void FormMouseMove(WPoint p);
    void BlockMouseDown(int blockNumber, WPoint rel, MouseButton button);
    void BlockMouseMove(int blockNumber, WPoint rel);
    // A palette item of type `typeNumber` dropped at view position (x, y).
    // Returns whether a block was placed (nothing for a type missing from
    // the library).
    bool FormDragDrop(int typeNumber, int viewX, int viewY);
    // Delete removes the selected block as "Löschen" does; Escape leaves the
    // present mode: a wire in progress is discarded, a moving block goes back
    // where it was.
    void KeyDown(EditorKey key);

    // --- menu commands ---
    void Verbinden1Click();
    void Trennen1Click();
    void Verschieben1Click();
    void Loeschen1Click();
    void Parametrisieren1Click(BlockEditor& editor);
    void MoveAll1Click();  // "&Platz schaffen"
    LineMenuState LineMenuPopup() const;

    // --- undo and redo ("&Rückgängig", "&Wiederherstellen") ---
    // Only while idle; refused with a message during a run when the step
    // would take out a block or wire or change an instrument's parameters.
    bool CanUndo() const;
    bool CanRedo() const;
    void Undo();
    void Redo();
    // The label of the step Undo (Redo) would take back, "" when none.
    std::string UndoLabel() const;
    std::string RedoLabel() const;
    // File New / Open: no steps, nothing selected, esIdle, not Modified.
    void ResetHistory();
    // The present diagram was saved: not Modified, and undoing back to here
    // clears Modified again.
    void MarkSaved();
    const EditHistory& History() const { return history_; }

    // --- clipboard ---
    bool CanCopy() const;
    // The selected block's clipboard text; nothing without a selection.
    std::optional<std::string> Copy() const;
    // Copy, then delete the block (refused during a run as "Löschen" is).
    std::optional<std::string> Cut();
    // Places a copy of the block in `text` with the next free number, one
    // grid step below and right of the pointer (view pixels) when given, or
    // of the original. The type must be in the library with the block's
    // counts, otherwise a message and nothing placed. Returns whether placed.
    bool Paste(std::string_view text, std::optional<WPoint> pointerView = std::nullopt);

    // --- a run ---
    // While set, deleting, disconnecting and parametrising an instrument
    // block (plotter, oscilloscope, voltmeter, potentiometer) are refused.
    void SetRunActive(bool active) { runActive_ = active; }
    bool RunActive() const { return runActive_; }

    // --- state for drawing ---
    EditState EditMode() const { return mode_; }
    // Number of the block chosen by the last click, if any.
    std::optional<std::int16_t> SelectedBlock() const { return selected_; }
    // The wire being drawn (already in ConnectionList; its last segment,
    // CurrentSegment, is the one the next corner ends); nullptr outside
    // esWireEnd. Draw it in the editing look, without an arrowhead.
    const MLogCon* CurrentWire() const { return currentWire_; }
    bool Modified() const { return modified_; }
    bool RubberShown() const { return rubberShown_; }
    WPoint RubberEnd() const { return rubberEnd_; }
    const WRect& MoveRect() const { return moveRect_; }
    EditorCursor Cursor() const { return cursor_; }
    EditorOverlay Overlay() const;
    std::optional<std::int16_t> HiddenBlock() const;
    EditorFeedback TakeFeedback();

private:
    MObject* selectedObject();
    const MObject* selectedObject() const;
    void dropBlock(WPoint p);
    void addCorner(WPoint p);
    void rubberTo(WPoint target, bool shown);
    void startWire(MObject* block, std::int16_t number, WPoint rel);
    void finishWire(MObject* block, std::int16_t number, WPoint rel);
    void discardWire();
    void disconnectClick(std::int16_t number);
    void startMove();
    void trackMove(WPoint at);
    void cancelMove();
    void stretchWireEnds(const MObject& block, WPoint at);
    void leaveMode();
    bool deleteSelected(const char* label);
    void takeStep(bool undoing);
    void record(EditStep step);
    bool refusedDuringRun(const char* text);
    void repaint(const WRect& r);
    void repaintAll() { feedback_.RepaintAll = true; }
    WRect frameOf(const MObject& block, WPoint at) const;

    Diagram& diagram_;
    const Library& library_;
    Ui& ui_;
    BlockSizes sizes_;
    ViewTransform view_;
    EditHistory history_;
    int gridSize_ = 8;

    EditState mode_ = EditState::esIdle;
    std::optional<std::int16_t> selected_;
    MLogCon* currentWire_ = nullptr;
    WRect moveRect_;
    bool modified_ = false;
    bool rubberShown_ = false;
    WPoint rubberEnd_;
    EditorCursor cursor_ = EditorCursor::Arrow;
    bool runActive_ = false;
    EditorFeedback feedback_;

    // The move in progress: where the block started, where its frame is, and
    // the paths before its wire ends were stretched.
    WPoint moveStart_;
    WPoint moveAt_;
    std::vector<std::vector<MGraCon>> movePaths_;
};

}  // namespace tavo
