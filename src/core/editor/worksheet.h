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
// - Forward mouse presses, moves and releases in view pixels (the widget's
//   own coordinates) to MouseDown / MouseMove / MouseUp; the core finds the
//   block or port under the pointer itself and tells a click (the popup
//   opens on the release) from a drag (a rubber band on the empty sheet, a
//   move of the selection, a wire from an output). BlockMouseDown /
//   FormMouseDown are the press handlers of the worksheet's gestures as
//   they were, in worksheet pixels. A drop from the palette goes to
//   FormDragDrop, the keys to KeyDown, menu items to the handlers named
//   after them.
// - After each call: TakeFeedback() says what to repaint (worksheet
//   rectangles, or everything) and whether to open LineMenu at the pointer;
//   Cursor() is the pointer to show; Overlay() the rubber band and focus
//   frames, selection frames and port mark to draw over the wires;
//   HiddenBlocks() the blocks not to draw (they are being moved);
//   StatusHint() the line for the status bar. LineMenuPopup() gives the
//   popup's enabled items.
// - Every message goes through the Ui given here, with the program's texts.
// - File New / Open: FormHide() before the diagram is replaced, then
//   ResetHistory() and FormShow(). After a save: MarkSaved().
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/editor/block_selection.h"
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

// The arrow keys move the selection by one grid step.
enum class EditorKey { Delete, Escape, Left, Right, Up, Down };

// Shift or Ctrl held with a click adds a block to the selection or takes it
// out; with a rubber band, the blocks in the band are added.
struct MouseModifiers {
    bool Shift = false;
    bool Ctrl = false;
    bool Any() const { return Shift || Ctrl; }
};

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
    std::optional<RubberBand> Rubber;    // drawn in the editing look, may be diagonal
    std::optional<WRect> MoveFrame;      // the focus frame of the block the pointer moves
    std::vector<WRect> MoveFrames;       // the frames of every block being moved
    std::vector<WRect> SelectionFrames;  // the rectangles of the selected blocks shown
    std::optional<WRect> Band;           // the selection band being drawn
    std::optional<WPoint> PortMark;      // the free port under the pointer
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
    // Back to esIdle with nothing selected and no wire in progress (a step
    // still in progress is left first, as Escape leaves it).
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
    // View pixels; the core decides whether the point is on a block or a
    // port. A left press while idle is taken as a click when the button is
    // released within kDragPixels of where it went down, otherwise as a
    // drag.
    static constexpr int kDragPixels = 4;
    void MouseDown(int viewX, int viewY, MouseButton button, MouseModifiers mods = {});
    void MouseMove(int viewX, int viewY);
    void MouseUp(int viewX, int viewY, MouseButton button);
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
    // Delete removes the selection as "Löschen" does; Escape leaves the
    // present mode (a wire in progress is discarded, moving blocks go back
    // where they were) and, when idle, clears the selection; the arrow keys
    // move the selection one grid step.
    void KeyDown(EditorKey key);

    // --- selection ---
    // The selected blocks: what Delete, the arrow keys, copy, cut and
    // duplicate act on. SelectedBlock() is the one of them last clicked.
    const BlockSelection& Selection() const { return selection_; }
    void SelectBlock(std::int16_t number);
    void AddToSelection(std::int16_t number);
    void RemoveFromSelection(std::int16_t number);
    void ClearSelection();
    void SelectAll();
    // Selects the blocks lying wholly inside `r` (worksheet pixels), added
    // to the selection when `add`.
    void SelectInRect(const WRect& r, bool add = false);
    // The wires whose both ends are selected blocks, in ConnectionList order.
    std::vector<const MLogCon*> SelectedWires() const;

    // --- group operations, each one undo step ---
    // Moves the selected blocks by (dx, dy): wires between them move along,
    // the ends of wires to other blocks follow and are made orthogonal
    // ("Verschieben"). Refused when a coordinate would leave 16 bits.
    bool MoveSelection(int dx, int dy);
    // The selected blocks and every wire at them ("Löschen").
    bool DeleteSelection();
    // A copy of the selection beside it, not through the clipboard
    // ("Duplizieren"). `sheetDepth` and `enclosing` as for Paste.
    bool DuplicateSelection(int sheetDepth = 0, const std::vector<std::string>& enclosing = {});
    // "Teilsystem bilden": the selected blocks become one Teilsystem block;
    // "Teilsystem auflösen": the selected Teilsystem's inside comes back onto
    // the sheet. One undo step each; a refusal is told through the Ui.
    // `sheetDepth` is how deep this sheet lies (0 for the top level) and
    // `enclosing` the subsystems it lies in, from the top: the new block is
    // named "Teilsystem", or "Teilsystem n" where an enclosing one has that
    // name, and a selection holding a subsystem of an enclosing one's name
    // is refused.
    bool GroupSelection(int sheetDepth = 0, const std::vector<std::string>& enclosing = {});
    bool UngroupSelection();
    // The inside of Teilsystem block `number` was edited in a window of its
    // own: the block takes the ports of its inside, a wire to a port that went
    // away is removed and named through the Ui, and the sheet counts as
    // changed.
    void SubsystemChanged(std::int16_t number);
    // A subsystem file dropped from the palette at (viewX, viewY): a copy of
    // its diagram as a new Teilsystem block, one undo step. Refused, with a
    // message, when it cannot be read or would hold itself: `enclosing` names
    // this sheet's file and the subsystems it lies in.
    bool PlaceSubsystem(const std::string& file, int viewX, int viewY, int sheetDepth,
                        const std::vector<std::string>& enclosing);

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
    // The clipboard text of the selected blocks and the wires between them
    // (simulation file text); nothing without a selection.
    std::optional<std::string> Copy() const;
    // Copy, then delete the selection (refused during a run as "Löschen" is).
    std::optional<std::string> Cut();
    // Places a copy of the blocks and wires in `text` with new free numbers,
    // the wires between them kept: the group's top-left corner one grid step
    // below and right of the pointer (view pixels) when given, or of the
    // original; the same text pasted again at the same place goes one grid
    // step further each time. Every type must be in the library with the
    // block's counts, otherwise a message and nothing placed. A wire whose
    // ends are not among the blocks, or do not meet their ports, is left
    // out. The pasted blocks become the selection. Returns whether placed.
    // A Teilsystem comes with its inside; refused when that would nest
    // deeper than allowed below this sheet's `sheetDepth`, or when it would
    // hold one of the `enclosing` subsystems (this sheet's, from the top).
    bool Paste(std::string_view text, std::optional<WPoint> pointerView = std::nullopt, int sheetDepth = 0,
               const std::vector<std::string>& enclosing = {});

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
    // The block the pointer moves (esMove), and every block being moved.
    std::optional<std::int16_t> HiddenBlock() const;
    std::vector<std::int16_t> HiddenBlocks() const;
    // One line for the main window's status line: what the present mode
    // expects next.
    std::string StatusHint() const;
    // Whether a left-button drag (band, move, wire) is in progress.
    bool Dragging() const { return press_.dragging; }
    EditorFeedback TakeFeedback();

private:
    // A left press waiting to become a click or a drag.
    enum class PressKind : std::uint8_t { None, Block, Port, Sheet, Wire };
    struct Press {
        PressKind kind = PressKind::None;
        WPoint at;                   // worksheet pixels
        WPoint view;                 // view pixels, for the drag threshold
        WPoint grab;                 // pointer minus the pressed block's top-left corner
        std::int16_t block = 0;      // the block the press selected
        std::int16_t portBlock = 0;  // the block whose free output was pressed
        std::int16_t port = 0;
        bool add = false;  // a band with Shift or Ctrl
        bool dragging = false;
        WPoint now;  // worksheet pixels, the pointer during the drag
        WRect band;  // the selection band drawn last
    };
    struct PortNear {
        const MObject* block = nullptr;
        std::int16_t port = 0;
        WPoint at;
    };
    struct MovingBlock {
        std::int16_t number = 0;
        WPoint start;
    };

    MObject* selectedObject();
    const MObject* selectedObject() const;
    // esIdle, nothing selected, nothing in progress; the diagram untouched.
    void startOver();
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
    void dropGroup(WPoint anchorAt);
    // The paths of the wires `wires` from `base`, the blocks of `moved`
    // (standing at their places in the model) shifted by `delta`: a wire
    // between two of them moves along, a wire end at one of them follows
    // its port.
    void placeWires(const std::vector<std::vector<MGraCon>>& base, const std::vector<std::size_t>& wires,
                    const BlockSelection& moved, WPoint delta);
    std::vector<std::size_t> wiresTouching(const BlockSelection& blocks) const;
    // Whether every block and wire point of the group stays within 16 bits
    // when shifted by `delta`.
    // `paths` are the wires' paths the shift starts from.
    bool fitsInt16(const BlockSelection& blocks, const std::vector<std::size_t>& wires,
                   const std::vector<std::vector<MGraCon>>& paths, WPoint delta) const;
    // `delta` limited so that the group (its blocks and the wires between
    // them, at `paths`) goes no further left or up than the sheet's edge,
    // where the scroll bars still reach it.
    WPoint keepOnSheet(const BlockSelection& blocks, const std::vector<std::size_t>& wires,
                       const std::vector<std::vector<MGraCon>>& paths, WPoint delta) const;
    void leaveMode();
    bool deleteSelected(const char* label);
    bool pasteGroup(std::string_view text, std::optional<WPoint> pointerView, const char* label, int sheetDepth,
                    const std::vector<std::string>& enclosing);
    // What the group operations act on: the selection, or the block last
    // clicked when nothing else is selected.
    BlockSelection targets() const;
    void repaintSelection();
    void setSelection(BlockSelection s);
    PortNear freePortNear(WPoint p, bool output) const;
    int portTolerance() const;
    const MObject* blockAtShown(WPoint p) const;
    void pressIdle(WPoint p, WPoint v, MouseModifiers mods);
    void beginDrag();
    void dragTo(WPoint p);
    void releaseDrag(WPoint p);
    void hoverAt(WPoint p);
    void markPort(std::optional<WPoint> mark);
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
    BlockSelection selection_;
    Press press_;
    std::optional<WPoint> portMark_;
    // The last paste's text and place, and how often it was pasted there.
    std::string lastPasteKey_;
    int pasteRepeat_ = 0;

    // The move in progress: where the block under the pointer started and
    // where its frame is, the blocks moved with it, the wires at them, and
    // the paths before their ends were stretched.
    WPoint moveStart_;
    WPoint moveAt_;
    std::vector<MovingBlock> moving_;
    BlockSelection movingSet_;
    std::vector<std::size_t> moveWires_;
    std::vector<std::vector<MGraCon>> movePaths_;
};

}  // namespace tavo
