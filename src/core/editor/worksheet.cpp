/*
 * Turns mouse, key and menu input into edits of the diagram, steered by mode_: idle, the two
 * wiring stages, disconnecting and moving. Mouse events are converted to worksheet pixels and go
 * to a block handler or a background handler, depending on what lies under the pointer. A finished
 * edit is handed to record() as one EditStep, which undo and redo later apply by list index, so
 * indexes must be taken at the right moment. Unfinished work, a half-drawn wire or stretched wire
 * ends, already stands in the diagram, and leaveMode() takes it back. Repaint requests gather in
 * feedback_ until TakeFeedback() fetches them.
 */
#include "core/editor/worksheet.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "core/editor/block_clipboard.h"
#include "core/model/block_model.h"
#include "core/platform/ui.h"

namespace tavo {

namespace {

constexpr const char* kConnectCaption = "Verbindungsfehler";
constexpr const char* kNoFreeOutput = "Dieses Objekt besitzt keinen freien Ausgang!";
constexpr const char* kNoFreeInput = "Dieses Objekt besitzt keinen freien Eingang!";
constexpr const char* kNoWireNumber = "Es können keine weiteren Verbindungen angelegt werden.";
constexpr const char* kNoBlockNumber = "Es können keine weiteren Blöcke angelegt werden.";
constexpr const char* kCloseQuestion = "Schließen ohne zu sichern ?";
constexpr const char* kNoRoom =
    "Es ist kein Platz mehr: ein Block oder eine Verbindung läge außerhalb der Arbeitsfläche.";
constexpr const char* kRunDelete = "Während die Simulation läuft, kann kein Block gelöscht werden.";
constexpr const char* kRunDisconnect = "Während die Simulation läuft, kann keine Verbindung getrennt werden.";
constexpr const char* kRunParameters =
    "Während die Simulation läuft, können die Parameter eines Messgeräts nicht geändert werden.";
constexpr const char* kRunUndo = "Während die Simulation läuft, kann dieser Schritt nicht rückgängig gemacht werden.";
constexpr const char* kRunRedo = "Während die Simulation läuft, kann dieser Schritt nicht wiederhergestellt werden.";
constexpr const char* kNotABlock = "Die Zwischenablage enthält keinen Block.";
constexpr const char* kBlockDoesNotFit =
    "Der Block aus der Zwischenablage passt nicht zur geladenen Objekt Bibliothek.";

// The blocks the run control keeps windows and values for: plotter,
// oscilloscope, voltmeter, potentiometer.
const std::vector<std::int16_t> kInstrumentTypes = {2, 29, 30, 31};

// Corner squares reach 2 pixels past a segment's ends, the arrowhead 5.
constexpr int kSegmentMargin = 6;

bool isInstrument(std::int16_t type) {
    return std::find(kInstrumentTypes.begin(), kInstrumentTypes.end(), type) != kInstrumentTypes.end();
}

WPoint segmentStart(const MGraCon& s) { return {s.X1, s.Y1}; }

// The corner of a wire drawn by hand: the longer leg decides; equal legs give
// a vertical segment.
WPoint cornerFor(WPoint start, WPoint p) {
    // Widened to 64 bits so the difference cannot overflow. From (10,10), a pointer at (50,20)
    // gives the corner (50,10); at (50,50) the legs are equal and it gives (10,50).
    if (std::abs(static_cast<long long>(p.x) - start.x) > std::abs(static_cast<long long>(p.y) - start.y)) {
        return {p.x, start.y};
    }
    return {start.x, p.y};
}

void setStart(MGraCon& s, WPoint p) {
    s.X1 = ClampToInt16(p.x);
    s.Y1 = ClampToInt16(p.y);
}

void setEnd(MGraCon& s, WPoint p) {
    s.X2 = ClampToInt16(p.x);
    s.Y2 = ClampToInt16(p.y);
}

// Compares addresses, not contents. An element that is not in the list gives list.size(), which is
// no valid index, so callers look it up while the element is still there.
template <typename T>
std::size_t indexOf(const std::vector<std::unique_ptr<T>>& list, const T* element) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].get() == element) return i;
    }
    return list.size();
}

// Values are compared by their bits: a NaN equals itself and so counts as unchanged, while 0.0 and
// -0.0 differ. Lists of different length are unequal.
bool sameParameters(const std::vector<TParamRec>& a, const std::vector<TParamRec>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const TParamRec& p, const TParamRec& q) {
        return std::bit_cast<std::uint32_t>(p.Value) == std::bit_cast<std::uint32_t>(q.Value) && p.Name == q.Name;
    });
}

}  // namespace

// Makes an oblique last segment into a vertical one followed by a horizontal one: (10,10)-(50,30)
// becomes (10,10)-(10,30) and (10,30)-(50,30). Straight segments stay as they are.
void SplitLastSegment(MLogCon& wire) {
    if (wire.Segments.empty()) return;
    MGraCon& last = wire.Segments.back();
    if (last.X1 == last.X2 || last.Y1 == last.Y2) return;
    // Built before last.X2 is overwritten, since it needs the old end. After AddSegment the
    // reference `last` may no longer be valid.
    const MGraCon tail{last.X1, last.Y2, last.X2, last.Y2};
    last.X2 = last.X1;
    wire.AddSegment(tail);
}

Worksheet::Worksheet(Diagram& diagram, const Library& library, Ui& ui)
    : diagram_(diagram), library_(library), ui_(ui) {}

WSize Worksheet::ScrollRange() const { return tavo::ScrollRange(diagram_, sizes_); }

// The selection is kept as a number and looked up at each use, so no pointer goes stale when a
// block is deleted or undone. Callers must expect nullptr.
MObject* Worksheet::selectedObject() { return selected_ ? diagram_.FindObject(*selected_) : nullptr; }

const MObject* Worksheet::selectedObject() const { return selected_ ? diagram_.FindObject(*selected_) : nullptr; }

void Worksheet::repaint(const WRect& r) {
    if (!r.isEmpty()) feedback_.Repaint.push_back(r);
}

// Hands over what has gathered and leaves an empty record, so no request is delivered twice.
EditorFeedback Worksheet::TakeFeedback() { return std::exchange(feedback_, EditorFeedback{}); }

void Worksheet::record(EditStep step) {
    history_.Push(std::move(step));
    modified_ = true;
}

// True means the caller must stop; the user has then already been told why. Without an active run
// it has no effect.
bool Worksheet::refusedDuringRun(const char* text) {
    if (!runActive_) return false;
    ui_.message(MsgKind::Information, "Information", text, MsgButtons::Ok);
    return true;
}

// Takes the place as an argument, because during a move the block's own X and Y still hold the old
// position.
WRect Worksheet::frameOf(const MObject& block, WPoint at) const {
    const WSize s = sizes_.SizeOf(block);
    return {at.x, at.y, at.x + s.width, at.y + s.height};
}

// --- window life ---

void Worksheet::FormShow() {
    // Resets the editing state without touching the diagram: a wire begun earlier is forgotten,
    // not deleted. leaveMode() is the one that takes unfinished work back.
    mode_ = EditState::esIdle;
    selected_.reset();
    currentWire_ = nullptr;
    rubberShown_ = false;
    moveRect_ = {};
    movePaths_.clear();
    cursor_ = EditorCursor::Arrow;
    repaintAll();
}

void Worksheet::FormHide() { leaveMode(); }

bool Worksheet::FormCloseQuery() {
    // A diagram without blocks closes without a question, even when it was changed. Otherwise any
    // answer but Yes keeps the window open.
    if (modified_ && diagram_.ObjectCount() > 0) {
        return ui_.message(MsgKind::Warning, "Warnung", kCloseQuestion, MsgButtons::YesNo) == MsgAnswer::Yes;
    }
    return true;
}

void Worksheet::FormClose() {
    // Must come before ClearDiagram: it may delete the unfinished wire or restore paths, and needs
    // the wires still in place for that.
    leaveMode();
    diagram_.ClearDiagram();
    ResetHistory();
}

// --- mouse ---

void Worksheet::MouseDown(int viewX, int viewY, MouseButton button) {
    const WPoint p = view_.ToWorksheet(viewX, viewY);
    // While a block is moved, its stored rectangle still lies at the old place. Skipping it lets a
    // click there reach the block beneath or the worksheet.
    const MObject* hidden = mode_ == EditState::esMove ? selectedObject() : nullptr;
    // Block handlers get the point relative to the block's corner, the same origin the port
    // offsets use.
    if (const MObject* block = BlockAt(diagram_, sizes_, p, hidden)) {
        BlockMouseDown(block->Number, {p.x - block->X, p.y - block->Y}, button);
    } else {
        FormMouseDown(p, button);
    }
}

void Worksheet::MouseMove(int viewX, int viewY) {
    const WPoint p = view_.ToWorksheet(viewX, viewY);
    const MObject* hidden = mode_ == EditState::esMove ? selectedObject() : nullptr;
    if (const MObject* block = BlockAt(diagram_, sizes_, p, hidden)) {
        BlockMouseMove(block->Number, {p.x - block->X, p.y - block->Y});
    } else {
        FormMouseMove(p);
    }
}

void Worksheet::FormMouseDown(WPoint p, MouseButton button) {
    modified_ = true;
    if (button != MouseButton::Left) return;
    switch (mode_) {
        case EditState::esMove:
            if (selected_) dropBlock(p);
            break;
        case EditState::esWireEnd:
            if (selected_) addCorner(p);
            break;
        case EditState::esIdle:
            selected_.reset();
            feedback_.OpenLineMenu = true;
            break;
        case EditState::esWireStart:
        case EditState::esDisconnect:
            mode_ = EditState::esIdle;
            cursor_ = EditorCursor::Arrow;
            break;
    }
}

void Worksheet::FormMouseMove(WPoint p) {
    if (mode_ == EditState::esWireEnd && currentWire_ && !currentWire_->Segments.empty()) {
        const WPoint start = segmentStart(currentWire_->Segments.back());
        // The longer leg is chosen from the raw pointer position, and only the resulting corner is
        // snapped.
        rubberTo(SnapToGrid(cornerFor(start, p)), true);
    } else if (mode_ == EditState::esMove && selected_) {
        trackMove(SnapToGrid(p));
    }
}

void Worksheet::BlockMouseDown(int blockNumber, WPoint rel, MouseButton button) {
    modified_ = true;
    MObject* block = diagram_.FindObject(blockNumber);
    const auto number = static_cast<std::int16_t>(blockNumber);
    if (button == MouseButton::Left) {
        switch (mode_) {
            case EditState::esWireStart:
                startWire(block, number, rel);
                break;
            case EditState::esWireEnd:
                finishWire(block, number, rel);
                break;
            case EditState::esDisconnect:
                disconnectClick(number);
                break;
            // A click on another block does not drop the moving one here; the move just goes on.
            case EditState::esMove:
                // The moving block's picture stands at the frame.
                if (selected_ == number) dropBlock({moveAt_.x + rel.x, moveAt_.y + rel.y});
                break;
            case EditState::esIdle:
                selected_ = number;
                feedback_.OpenLineMenu = true;
                break;
        }
    }
    // A right click on a block while idle selects it and starts the move at once, without the
    // menu. The selection has to be set first, as Verschieben1Click does nothing without one.
    if (button == MouseButton::Right && mode_ == EditState::esIdle) {
        selected_ = number;
        Verschieben1Click();
    }
}

void Worksheet::BlockMouseMove(int blockNumber, WPoint rel) {
    if (mode_ == EditState::esWireEnd && selected_ && currentWire_ && !currentWire_->Segments.empty()) {
        const MObject* block = diagram_.FindObject(blockNumber);
        const PortHit hit = block ? block->NearestFreeInput(diagram_, rel.x, rel.y) : PortHit{};
        // With no free input the rubber line disappears; the old end is passed merely to fill the
        // argument, as rubberTo ignores the target when hiding.
        if (hit.Port == 0) {
            rubberTo(rubberEnd_, false);
        } else {
            rubberTo({block->X + hit.DX, block->Y + hit.DY}, true);
        }
    } else if (mode_ == EditState::esMove && selected_ == blockNumber) {
        // rel counts from the moving frame, so moveAt_ turns it into worksheet pixels: a frame at
        // (80,40) and rel (5,3) give (85,43), which a grid of 8 snaps to (88,40).
        trackMove(SnapToGrid({moveAt_.x + rel.x, moveAt_.y + rel.y}));
    }
}

// Needs a current wire with at least one segment; both callers check this. The old line's area is
// requested before rubberEnd_ is overwritten, or its pixels would stay behind.
void Worksheet::rubberTo(WPoint target, bool shown) {
    const WPoint start = segmentStart(currentWire_->Segments.back());
    if (rubberShown_) repaint(LineBounds(start, rubberEnd_, kSegmentMargin));
    rubberShown_ = shown;
    if (shown) {
        rubberEnd_ = target;
        repaint(LineBounds(start, target, kSegmentMargin));
    }
}

// --- wiring ---

void Worksheet::startWire(MObject* block, std::int16_t number, WPoint rel) {
    // The connection is created before a port is looked for, so running out of wire numbers is
    // reported first. Without a free output it must be deleted again, or an empty wire would
    // remain in the diagram.
    MLogCon* wire = diagram_.NewConnection();
    if (!wire) {
        ui_.message(MsgKind::Plain, kConnectCaption, kNoWireNumber, MsgButtons::Ok);
        cursor_ = EditorCursor::Arrow;
        mode_ = EditState::esIdle;
        return;
    }
    const PortHit hit = block ? block->NearestFreeOutput(diagram_, rel.x, rel.y) : PortHit{};
    if (hit.Port == 0) {
        ui_.message(MsgKind::Plain, kConnectCaption, kNoFreeOutput, MsgButtons::Ok);
        diagram_.DeleteConnection(wire);
        cursor_ = EditorCursor::Arrow;
        mode_ = EditState::esIdle;
        return;
    }
    currentWire_ = wire;
    selected_ = number;
    wire->FromObject = number;
    wire->FromPort = hit.Port;
    // The first segment starts as a point at the port; a segment that ran to
    // the origin until its first corner would be drawn so by any repaint.
    MGraCon first;
    setStart(first, {block->X + hit.DX, block->Y + hit.DY});
    first.X2 = first.X1;
    first.Y2 = first.Y1;
    wire->AddSegment(first);
    rubberShown_ = false;
    cursor_ = EditorCursor::KolbenE;
    mode_ = EditState::esWireEnd;
    repaint(LineBounds(segmentStart(first), segmentStart(first), kSegmentMargin));
}

// Ends the open segment at the corner and starts a new one there with no length. The last segment
// is therefore the open one, from which rubberTo, finishWire and the next corner go on.
void Worksheet::addCorner(WPoint p) {
    if (!currentWire_ || currentWire_->Segments.empty()) return;
    MGraCon& segment = currentWire_->Segments.back();
    const WPoint start = segmentStart(segment);
    const WPoint corner = SnapToGrid(cornerFor(start, p));
    if (rubberShown_) repaint(LineBounds(start, rubberEnd_, kSegmentMargin));
    rubberShown_ = false;
    setEnd(segment, corner);
    repaint(LineBounds(start, corner, kSegmentMargin));
    MGraCon next;
    setStart(next, corner);
    setEnd(next, corner);
    // Comes last because adding to the list may move its elements, which would leave `segment`
    // dangling.
    currentWire_->AddSegment(next);
}

void Worksheet::finishWire(MObject* block, std::int16_t number, WPoint rel) {
    // Without a begun wire there is nothing to finish; discardWire copes with a null currentWire_,
    // and the mode still ends below.
    if (!currentWire_ || currentWire_->Segments.empty()) {
        discardWire();
    } else {
        const PortHit hit = block ? block->NearestFreeInput(diagram_, rel.x, rel.y) : PortHit{};
        if (hit.Port == 0) {
            ui_.message(MsgKind::Plain, kConnectCaption, kNoFreeInput, MsgButtons::Ok);
            discardWire();
        } else {
            MLogCon* wire = currentWire_;
            wire->ToObject = number;
            wire->ToPort = hit.Port;
            setEnd(wire->Segments.back(), {block->X + hit.DX, block->Y + hit.DY});
            selected_.reset();
            // The port seldom lies exactly in line with the last corner, so the closing segment
            // may be oblique and is split into two straight ones.
            SplitLastSegment(*wire);
            // Taken before NormalizeWires, which may change other wires as well. Those changes
            // belong to the same step, so that one undo reverts them together with the new wire.
            const auto before = AllPaths(diagram_);
            diagram_.NormalizeWires();
            const std::size_t index = indexOf(diagram_.ConnectionList(), static_cast<const MLogCon*>(wire));
            EditStep step{"Verbinden", {WirePresence{index, *wire, true}}};
            for (DiagramChange& c : PathChanges(before, diagram_)) {
                // The new wire's own path is left out, because WirePresence already carries the
                // finished wire.
                if (std::get<WirePath>(c).Index != index) step.Changes.push_back(std::move(c));
            }
            record(std::move(step));
            // The wire now belongs to the finished diagram; a pointer left here would let a later
            // discardWire delete it.
            currentWire_ = nullptr;
        }
    }
    cursor_ = EditorCursor::Arrow;
    mode_ = EditState::esIdle;
    repaintAll();
}

// Removes the unfinished wire from the diagram but leaves mode_ and cursor_ as they are; the
// callers reset those.
void Worksheet::discardWire() {
    if (currentWire_) diagram_.DeleteConnection(currentWire_);
    currentWire_ = nullptr;
    rubberShown_ = false;
    repaintAll();
}

// --- disconnecting ---

void Worksheet::disconnectClick(std::int16_t number) {
    // The first click just notes a block, the second names the partner. An empty selection is what
    // marks the first click, so the mode must be entered with none.
    if (!selected_) {
        selected_ = number;
        cursor_ = EditorCursor::MesserE;
        return;
    }
    // Checked again although Trennen1Click already did, since a run may have started between the
    // two clicks. Refused or not, the mode ends afterwards.
    if (!refusedDuringRun(kRunDisconnect)) {
        if (MLogCon* wire = diagram_.FindConnection(*selected_, number)) {
            // Index and wire are taken into the step before the deletion, after which the pointer
            // is no longer valid.
            const std::size_t index = indexOf(diagram_.ConnectionList(), static_cast<const MLogCon*>(wire));
            EditStep step{"Trennen", {WirePresence{index, *wire, false}}};
            diagram_.DeleteConnection(wire);
            record(std::move(step));
        }
    }
    mode_ = EditState::esIdle;
    cursor_ = EditorCursor::Arrow;
    selected_.reset();
    repaintAll();
}

// --- moving ---

void Worksheet::startMove() {
    const MObject* block = selectedObject();
    if (!block) return;
    mode_ = EditState::esMove;
    cursor_ = EditorCursor::SizeAll;
    repaintAll();
    moveRect_ = {};
    // Start place and wire paths must be saved before trackMove stretches the first wire end:
    // cancelMove restores the paths from here, and dropBlock compares against both to build the
    // undo step.
    moveStart_ = {block->X, block->Y};
    moveAt_ = moveStart_;
    movePaths_ = AllPaths(diagram_);
    trackMove(moveAt_);
}

void Worksheet::trackMove(WPoint at) {
    const MObject* block = selectedObject();
    if (!block) return;
    // Both the old and the new frame are requested, each one pixel larger. The block's X and Y
    // stay untouched until dropBlock.
    repaint(moveRect_.inflated(1));
    moveAt_ = at;
    moveRect_ = frameOf(*block, at);
    repaint(moveRect_.inflated(1));
    stretchWireEnds(*block, at);
}

// Writes straight into the diagram's wires, moving just the end at the block's port; the rest of
// the path stays, so segments can turn oblique until the drop normalizes them. A wire with one
// segment works too, as first and last are then the same.
void Worksheet::stretchWireEnds(const MObject& block, WPoint at) {
    for (const auto& wire : diagram_.ConnectionList()) {
        if (wire->Segments.empty()) continue;
        if (wire->FromObject == block.Number && wire->FromPort >= 1 && wire->FromPort <= block.OutCount()) {
            MGraCon& first = wire->Segments.front();
            const TPortRec& port = block.Outputs[static_cast<std::size_t>(wire->FromPort - 1)];
            // Requested before and after the change, so that both the old line and the new one are
            // redrawn.
            repaint(LineBounds({first.X1, first.Y1}, {first.X2, first.Y2}, kSegmentMargin));
            setStart(first, {at.x + port.DX, at.y + port.DY});
            repaint(LineBounds({first.X1, first.Y1}, {first.X2, first.Y2}, kSegmentMargin));
        }
        if (wire->ToObject == block.Number && wire->ToPort >= 1 && wire->ToPort <= block.InCount()) {
            MGraCon& last = wire->Segments.back();
            const TPortRec& port = block.Inputs[static_cast<std::size_t>(wire->ToPort - 1)];
            repaint(LineBounds({last.X1, last.Y1}, {last.X2, last.Y2}, kSegmentMargin));
            setEnd(last, {at.x + port.DX, at.y + port.DY});
            repaint(LineBounds({last.X1, last.Y1}, {last.X2, last.Y2}, kSegmentMargin));
        }
    }
}

void Worksheet::dropBlock(WPoint p) {
    MObject* block = selectedObject();
    if (!block) {
        cancelMove();
        return;
    }
    WPoint s = SnapToGrid(p);
    // Brought into range before the wire ends and the block take it, so that both end up at the
    // same place.
    s = {ClampToInt16(s.x), ClampToInt16(s.y)};
    // The wire ends follow the block to where it is dropped, even when the
    // last move was reported somewhere else.
    stretchWireEnds(*block, s);
    cursor_ = EditorCursor::Arrow;
    mode_ = EditState::esIdle;
    block->X = static_cast<std::int16_t>(s.x);
    block->Y = static_cast<std::int16_t>(s.y);
    // Straightens what the stretching left oblique. It has to run before PathChanges, so that the
    // step records the final paths.
    diagram_.NormalizeWires();
    const std::size_t index = indexOf(diagram_.ObjectList(), static_cast<const MObject*>(block));
    EditStep step{"Verschieben", {}};
    if (s != moveStart_) {
        step.Changes.push_back(BlockPosition{index, static_cast<std::int16_t>(moveStart_.x),
                                             static_cast<std::int16_t>(moveStart_.y), block->X, block->Y});
    }
    for (DiagramChange& c : PathChanges(movePaths_, diagram_)) step.Changes.push_back(std::move(c));
    // A block dropped where it started, with its paths unchanged, leaves no empty step in the
    // history.
    if (!step.Changes.empty()) record(std::move(step));
    movePaths_.clear();
    moveRect_ = {};
    selected_.reset();
    repaintAll();
}

void Worksheet::cancelMove() {
    auto& wires = diagram_.ConnectionList();
    // Paths are matched by list position, which holds as long as no wire is added or removed
    // during a move. The block needs no restoring, as its stored place has not changed yet.
    for (std::size_t i = 0; i < wires.size() && i < movePaths_.size(); ++i) wires[i]->Segments = movePaths_[i];
    movePaths_.clear();
    moveRect_ = {};
    mode_ = EditState::esIdle;
    cursor_ = EditorCursor::Arrow;
    selected_.reset();
    repaintAll();
}

// While idle it returns at once and keeps the selection. cancelMove resets mode, cursor and
// selection by itself, whereas discardWire relies on the lines at the end.
void Worksheet::leaveMode() {
    switch (mode_) {
        case EditState::esIdle:
            return;
        case EditState::esWireEnd:
            discardWire();
            break;
        case EditState::esMove:
            cancelMove();
            return;
        case EditState::esWireStart:
        case EditState::esDisconnect:
            break;
    }
    mode_ = EditState::esIdle;
    cursor_ = EditorCursor::Arrow;
    selected_.reset();
}

// --- palette ---

bool Worksheet::FormDragDrop(int typeNumber, int viewX, int viewY) {
    const MRefObject* type = library_.FindRefObject(typeNumber);
    if (!type) return false;
    // The client point is snapped before the scroll position is added.
    const WPoint s = SnapToGrid(view_.ClientToWorksheet(viewX, viewY));
    const WPoint scroll = view_.ScrollOffset();
    MObject* block = PlaceBlock(diagram_, *type, ClampToInt16(s.x + scroll.x), ClampToInt16(s.y + scroll.y));
    if (!block) {
        ui_.message(MsgKind::Information, "Information", kNoBlockNumber, MsgButtons::Ok);
        return false;
    }
    // A new block stands at the end of the list, so its index is the size less one.
    record(EditStep{"Platzieren", {BlockPresence{diagram_.ObjectList().size() - 1, *block, true}}});
    repaint(sizes_.BlockRect(*block));
    return true;
}

// --- keys and menu commands ---

void Worksheet::KeyDown(EditorKey key) {
    if (key == EditorKey::Escape) {
        leaveMode();
    } else if (key == EditorKey::Delete && mode_ == EditState::esIdle) {
        Loeschen1Click();
    }
}

void Worksheet::Verbinden1Click() {
    if (mode_ != EditState::esIdle) return;
    // A block selected beforehand counts as the first click: the selection is emptied, the mode
    // set, and the click replayed just inside the block's corner, from where the nearest free
    // output is sought.
    const auto chosen = std::exchange(selected_, std::nullopt);
    mode_ = EditState::esWireStart;
    cursor_ = EditorCursor::KolbenA;
    if (chosen) BlockMouseDown(*chosen, {1, 1}, MouseButton::Left);
}

void Worksheet::Trennen1Click() {
    if (mode_ != EditState::esIdle) return;
    if (refusedDuringRun(kRunDisconnect)) return;
    // Emptied first, because disconnectClick would take a remaining selection for the first of its
    // two blocks and look for a wire from the block to itself.
    const auto chosen = std::exchange(selected_, std::nullopt);
    mode_ = EditState::esDisconnect;
    cursor_ = EditorCursor::MesserA;
    if (chosen) BlockMouseDown(*chosen, {1, 1}, MouseButton::Left);
}

void Worksheet::Verschieben1Click() {
    if (mode_ != EditState::esIdle || !selected_) return;
    startMove();
}

void Worksheet::Loeschen1Click() { deleteSelected("Löschen"); }

// Returns true only when a block was really deleted; Cut depends on this.
bool Worksheet::deleteSelected(const char* label) {
    if (mode_ != EditState::esIdle || !selected_) return false;
    if (refusedDuringRun(kRunDelete)) return false;
    MObject* block = selectedObject();
    selected_.reset();
    repaintAll();
    if (!block) return false;
    EditStep step{label, {}};
    const auto& wires = diagram_.ConnectionList();
    // Taken out from the back, so every index is that of the list as it is
    // when the change is applied.
    for (std::size_t i = wires.size(); i-- > 0;) {
        if (wires[i]->FromObject == block->Number || wires[i]->ToObject == block->Number) {
            // With wires 1 and 4 attached, 4 is recorded first, then 1; taking out 4 does not
            // shift 1. All this happens before DeleteConnectionsOf, while the wires still exist.
            step.Changes.push_back(WirePresence{i, *wires[i], false});
        }
    }
    diagram_.DeleteConnectionsOf(block->Number);
    step.Changes.push_back(
        BlockPresence{indexOf(diagram_.ObjectList(), static_cast<const MObject*>(block)), *block, false});
    diagram_.DeleteObject(block);
    record(std::move(step));
    return true;
}

void Worksheet::Parametrisieren1Click(BlockEditor& editor) {
    if (mode_ != EditState::esIdle) return;
    MObject* block = selectedObject();
    if (!block) return;
    // The order of the test matters: the message appears for instruments alone, and other blocks
    // stay editable during a run.
    if (isInstrument(block->RefNumber) && refusedDuringRun(kRunParameters)) return;
    // Old name and values are copied before the editor opens, since it changes the block in place.
    // The new ones are filled in afterwards.
    BlockParameters change{
        indexOf(diagram_.ObjectList(), static_cast<const MObject*>(block)), block->Name, {}, block->Params, {}};
    editor.EditBlock(*block);
    change.NewName = block->Name;
    change.NewParams = block->Params;
    // Closing the dialog without a change records nothing, so it neither marks the diagram as
    // modified nor adds an undo step.
    if (!(change.OldName == change.NewName) || !sameParameters(change.OldParams, change.NewParams)) {
        record(EditStep{"Parametrisieren", {std::move(change)}});
    }
    repaint(sizes_.BlockRect(*block));
}

// Allowed in every mode, so a move under way has to be carried along. If the diagram has no room
// for the shift, nothing is recorded.
void Worksheet::MoveAll1Click() {
    constexpr int kShift = 100;
    if (!diagram_.MoveAll(kShift, kShift)) {
        ui_.message(MsgKind::Information, "Information", kNoRoom, MsgButtons::Ok);
        return;
    }
    record(EditStep{"Platz schaffen", {DiagramShift{kShift, kShift}}});
    if (mode_ == EditState::esMove) {
        // The move goes on in the shifted diagram: undoing it must give the
        // shifted places back, not the ones before the shift.
        auto shifted = [](std::int16_t v) { return ClampToInt16(v + kShift); };
        for (auto& path : movePaths_) {
            for (MGraCon& s : path) {
                s = {shifted(s.X1), shifted(s.Y1), shifted(s.X2), shifted(s.Y2)};
            }
        }
        moveStart_ = {moveStart_.x + kShift, moveStart_.y + kShift};
        // Moves the frame by the same shift and sets the stretched wire ends anew from it.
        trackMove({moveAt_.x + kShift, moveAt_.y + kShift});
    }
    repaintAll();
}

LineMenuState Worksheet::LineMenuPopup() const {
    LineMenuState s;
    s.Trennen = !diagram_.ConnectionList().empty();
    s.Verbinden = !diagram_.ObjectList().empty();
    s.Verschieben = s.Loeschen = s.Parametrisieren = selected_.has_value();
    return s;
}

// --- undo and redo ---

bool Worksheet::CanUndo() const { return mode_ == EditState::esIdle && history_.CanUndo(); }

// Refused outside the idle mode, because the diagram then holds unfinished wires or stretched
// paths that the recorded steps know nothing of.
bool Worksheet::CanRedo() const { return mode_ == EditState::esIdle && history_.CanRedo(); }

void Worksheet::Undo() {
    if (CanUndo()) takeStep(true);
}

void Worksheet::Redo() {
    if (CanRedo()) takeStep(false);
}

// Callers have checked that a step exists, so the pointer is used without a test.
void Worksheet::takeStep(bool undoing) {
    const EditStep* step = undoing ? history_.NextUndo() : history_.NextRedo();
    // The direction matters: undoing a placement removes a block just as redoing a deletion does,
    // and both are refused during a run.
    if (runActive_ && (step->Removes(undoing) || step->ChangesParametersOf(diagram_, kInstrumentTypes, undoing))) {
        refusedDuringRun(undoing ? kRunUndo : kRunRedo);
        return;
    }
    if (undoing) {
        history_.Undo(diagram_);
    } else {
        history_.Redo(diagram_);
    }
    // Not simply true: stepping back to the state last saved makes the diagram count as unmodified
    // again.
    modified_ = !history_.AtSavedState();
    // The step may have removed the selected block.
    selected_.reset();
    repaintAll();
}

std::string Worksheet::UndoLabel() const { return history_.CanUndo() ? history_.NextUndo()->Label : std::string(); }

std::string Worksheet::RedoLabel() const { return history_.CanRedo() ? history_.NextRedo()->Label : std::string(); }

void Worksheet::ResetHistory() {
    // The diagram may have been replaced: nothing of the old one is touched.
    FormShow();
    history_.Reset();
    modified_ = false;
}

void Worksheet::MarkSaved() {
    history_.MarkSaved();
    modified_ = false;
}

// --- clipboard ---

bool Worksheet::CanCopy() const { return mode_ == EditState::esIdle && selectedObject() != nullptr; }

std::optional<std::string> Worksheet::Copy() const {
    if (!CanCopy()) return std::nullopt;
    return BlockToClipboardText(*selectedObject());
}

std::optional<std::string> Worksheet::Cut() {
    std::optional<std::string> text = Copy();
    // The text is made before the block goes. If the deletion is refused during a run, no text is
    // returned either, so a cut never turns into a plain copy.
    if (!text || !deleteSelected("Ausschneiden")) return std::nullopt;
    return text;
}

bool Worksheet::Paste(std::string_view text, std::optional<WPoint> pointerView) {
    if (mode_ != EditState::esIdle) return false;
    const std::optional<MObject> source = BlockFromClipboardText(text);
    if (!source) {
        ui_.message(MsgKind::Information, "Information", kNotABlock, MsgButtons::Ok);
        return false;
    }
    const MRefObject* type = library_.FindRefObject(source->RefNumber);
    // The block is taken over whole from the text, so its port and parameter counts and its
    // EngineInfo must agree with the library's type of that number.
    if (!type || type->InCount() != source->InCount() || type->OutCount() != source->OutCount() ||
        type->ParCount() != source->ParCount() || type->EngineInfo != source->EngineInfo) {
        ui_.message(MsgKind::Information, "Information", kBlockDoesNotFit, MsgButtons::Ok);
        return false;
    }
    const int grid = GridSize();
    WPoint base{source->X, source->Y};
    // Without a pointer position the source's own place is the base. One grid step is added below
    // in either case, so with a grid of 8 a copy of a block at (40,40) lands at (48,48) and does
    // not hide it.
    if (pointerView) base = SnapToGrid(view_.ToWorksheet(pointerView->x, pointerView->y));
    MObject* block = diagram_.NewObject();
    if (!block) {
        ui_.message(MsgKind::Information, "Information", kNoBlockNumber, MsgButtons::Ok);
        return false;
    }
    // Saved because the assignment that follows overwrites the whole block, including the number
    // the diagram has just given it.
    const std::int16_t number = block->Number;
    *block = *source;
    block->Number = number;
    block->X = ClampToInt16(base.x + grid);
    block->Y = ClampToInt16(base.y + grid);
    // Recorded once number and place are final, so that a redo brings back the block as it was
    // pasted.
    record(EditStep{"Einfügen", {BlockPresence{diagram_.ObjectList().size() - 1, *block, true}}});
    selected_ = number;
    repaint(sizes_.BlockRect(*block));
    return true;
}

// --- drawing state ---

EditorOverlay Worksheet::Overlay() const {
    EditorOverlay o;
    // The rubber line starts at the open segment's start, so it needs a wire with at least one
    // segment.
    if (mode_ == EditState::esWireEnd && rubberShown_ && currentWire_ && !currentWire_->Segments.empty()) {
        o.Rubber = RubberBand{segmentStart(currentWire_->Segments.back()), rubberEnd_};
    }
    if (mode_ == EditState::esMove && !moveRect_.isEmpty()) o.MoveFrame = moveRect_;
    return o;
}

std::optional<std::int16_t> Worksheet::HiddenBlock() const {
    // The moving block is shown at its frame, while its stored place is still the old one; drawing
    // it there as well would show it twice.
    return mode_ == EditState::esMove ? selected_ : std::nullopt;
}

}  // namespace tavo
