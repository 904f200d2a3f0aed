/*
 * Turns mouse, key, palette and menu input on a sheet into changes of its Diagram. mode_ names the
 * operation under way and press_ what the held left button gripped; a press becomes a drag once
 * the pointer has travelled far enough, and clicks and drags end in the same finishing functions.
 * Wires are altered in the diagram while they are drawn or dragged along, so an operation given up
 * has to pass through leaveMode, which deletes the half-made wire or puts the paths back. A
 * finished edit is handed to record as an EditStep after the diagram already carries it. Areas to
 * redraw and the wish for a menu gather in feedback_ until TakeFeedback collects them.
 */
#include "core/editor/worksheet.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "core/editor/block_clipboard.h"
#include "core/editor/grouping.h"
#include "core/model/block_model.h"
#include "core/model/subsystem.h"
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
constexpr const char* kNoRoomToPaste =
    "Die Blöcke aus der Zwischenablage lägen dort außerhalb der Arbeitsfläche; sie wurden nicht eingefügt.";

// How far a selection frame reaches past its block.
constexpr int kSelectionMargin = 3;
// The square that marks a port under the pointer.
constexpr int kPortMarkRadius = 5;

// The blocks the run control keeps windows and values for: plotter,
// oscilloscope, voltmeter, potentiometer.
const std::vector<std::int16_t> kInstrumentTypes = {2, 29, 30, 31};

// Corner squares reach 2 pixels past a segment's ends, the arrowhead 5.
constexpr int kSegmentMargin = 6;

// Parametrisieren1Click refuses these types while a run is active, and takeStep hands the same
// list to the check for undo and redo, so a type added there is covered in both places.
bool isInstrument(std::int16_t type) {
    return std::find(kInstrumentTypes.begin(), kInstrumentTypes.end(), type) != kInstrumentTypes.end();
}

WPoint segmentStart(const MGraCon& s) { return {s.X1, s.Y1}; }

// The corner of a wire drawn by hand: the longer leg decides; equal legs give
// a vertical segment.
WPoint cornerFor(WPoint start, WPoint p) {
    // Widened before subtracting, so that far apart coordinates cannot overflow. From (0,0) the
    // pointer (50,20) gives the corner (50,0), a horizontal segment; (20,20) is a tie and gives
    // (0,20).
    if (std::abs(static_cast<long long>(p.x) - start.x) > std::abs(static_cast<long long>(p.y) - start.y)) {
        return {p.x, start.y};
    }
    return {start.x, p.y};
}

// Wire points are stored in 16 bits. A value outside that range is held at its edge instead of
// wrapping round to the other side of the sheet.
void setStart(MGraCon& s, WPoint p) {
    s.X1 = ClampToInt16(p.x);
    s.Y1 = ClampToInt16(p.y);
}

void setEnd(MGraCon& s, WPoint p) {
    s.X2 = ClampToInt16(p.x);
    s.Y2 = ClampToInt16(p.y);
}

// Position of an element in its list, found by address. The list's size stands for "not there";
// callers pass elements they have just taken from the same list, as the result goes into undo
// steps as an index.
template <typename T>
std::size_t indexOf(const std::vector<std::unique_ptr<T>>& list, const T* element) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].get() == element) return i;
    }
    return list.size();
}

// Takes a long long so that a sum can be formed in full and judged before it is narrowed.
bool fits16(long long v) { return v >= -32768 && v <= 32767; }

// Tells in advance whether a point can be shifted without loss: (32700, 0) by (100, 0) would give
// 32800 and fails. Code that narrows with a plain cast afterwards relies on this test.
bool fitsAfter(WPoint p, WPoint d) {
    return fits16(static_cast<long long>(p.x) + d.x) && fits16(static_cast<long long>(p.y) + d.y);
}

WPoint plus(WPoint a, WPoint b) { return {a.x + b.x, a.y + b.y}; }
WPoint minus(WPoint a, WPoint b) { return {a.x - b.x, a.y - b.y}; }

// Right and bottom lie one past the last pixel. Radius 5 around (10,10) gives {5, 5, 16, 16}, 11
// pixels each way with the point in the middle.
WRect rectAround(WPoint p, int r) { return {p.x - r, p.y - r, p.x + r + 1, p.y + r + 1}; }

// The rubber band between the press and the pointer, both corners inside.
WRect bandBetween(WPoint a, WPoint b) {
    // Minimum and maximum make the direction of the drag irrelevant. With both points at (10,10)
    // the result is {10, 10, 11, 11}, one pixel and not empty.
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x) + 1, std::max(a.y, b.y) + 1};
}

// Compares pairwise in order, so a different count or order is a difference. Values are compared
// by their bits: a NaN equals itself and gives no change, while 0.0 and -0.0 count as different.
bool sameParameters(const std::vector<TParamRec>& a, const std::vector<TParamRec>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const TParamRec& p, const TParamRec& q) {
        return std::bit_cast<std::uint32_t>(p.Value) == std::bit_cast<std::uint32_t>(q.Value) && p.Name == q.Name;
    });
}

}  // namespace

// Replaces a slanted last segment by a vertical and a horizontal one with the same ends:
// (10,10)-(50,30) becomes (10,10)-(10,30) and (10,30)-(50,30).
void SplitLastSegment(MLogCon& wire) {
    if (wire.Segments.empty()) return;
    MGraCon& last = wire.Segments.back();
    // A segment that is already straight, or a single point, stays as it is; splitting it would
    // add a piece without length.
    if (last.X1 == last.X2 || last.Y1 == last.Y2) return;
    // The tail is built before `last` is shortened because it needs the old X2. `last` refers into
    // the vector that AddSegment may make grow, so it is not used after that call.
    const MGraCon tail{last.X1, last.Y2, last.X2, last.Y2};
    last.X2 = last.X1;
    wire.AddSegment(tail);
}

Worksheet::Worksheet(Diagram& diagram, const Library& library, Ui& ui)
    : diagram_(diagram), library_(library), ui_(ui) {}

WSize Worksheet::ScrollRange() const { return tavo::ScrollRange(diagram_, sizes_); }

// The selection is kept as a number and looked up each time, so no pointer is left over when a
// block is deleted. Null when nothing is selected or the number no longer exists; callers check
// for it.
MObject* Worksheet::selectedObject() { return selected_ ? diagram_.FindObject(*selected_) : nullptr; }

const MObject* Worksheet::selectedObject() const { return selected_ ? diagram_.FindObject(*selected_) : nullptr; }

// Empty rectangles are dropped here, so callers need not test an area before reporting it.
void Worksheet::repaint(const WRect& r) {
    if (!r.isEmpty()) feedback_.Repaint.push_back(r);
}

// Hands the gathered feedback over and leaves a fresh one, so an area or a menu request is
// delivered once.
EditorFeedback Worksheet::TakeFeedback() { return std::exchange(feedback_, EditorFeedback{}); }

// Call this after the diagram has been changed: the step is stored, not carried out. Its indices
// and contents must describe the lists as the edit left them or found them.
void Worksheet::record(EditStep step) {
    history_.Push(std::move(step));
    modified_ = true;
}

// True means that the request is refused and the user has been told; the caller must then stop
// before changing anything. Without a run it stays silent.
bool Worksheet::refusedDuringRun(const char* text) {
    if (!runActive_) return false;
    ui_.message(MsgKind::Information, "Information", text, MsgButtons::Ok);
    return true;
}

// The frame of a block at a place other than its own X and Y, which a move needs because the
// block's coordinates do not change until the drop.
WRect Worksheet::frameOf(const MObject& block, WPoint at) const {
    const WSize s = sizes_.SizeOf(block);
    return {at.x, at.y, at.x + s.width, at.y + s.height};
}

// --- window life ---

void Worksheet::FormShow() {
    // Shown again without having been hidden, a half-made wire or move would
    // otherwise stay in the diagram as a wire to no block or as wire ends
    // stretched away from their ports.
    leaveMode();
    // Has to come second: it forgets currentWire_ and movePaths_, without which leaveMode could
    // neither delete the wire nor restore the paths.
    startOver();
}

// Forgets state without touching the diagram: the wire behind currentWire_ is not deleted and the
// paths in movePaths_ are not written back. While the diagram is still the same one, leaveMode
// must run first.
void Worksheet::startOver() {
    mode_ = EditState::esIdle;
    selected_.reset();
    selection_.Clear();
    press_ = Press{};
    portMark_.reset();
    currentWire_ = nullptr;
    rubberShown_ = false;
    moveRect_ = {};
    movePaths_.clear();
    cursor_ = EditorCursor::Arrow;
    repaintAll();
}

void Worksheet::FormHide() { leaveMode(); }

// True lets the window close. An empty diagram closes without a question even when modified_ is
// set, as there is nothing to lose.
bool Worksheet::FormCloseQuery() {
    if (modified_ && diagram_.ObjectCount() > 0) {
        return ui_.message(MsgKind::Warning, "Warnung", kCloseQuestion, MsgButtons::YesNo) == MsgAnswer::Yes;
    }
    return true;
}

// The order matters: leaveMode works on wires that ClearDiagram removes, and the history goes last
// because its steps name positions in the lists just emptied.
void Worksheet::FormClose() {
    leaveMode();
    diagram_.ClearDiagram();
    ResetHistory();
}

// --- mouse ---

const MObject* Worksheet::blockAtShown(WPoint p) const {
    // During a move the moved blocks still have their old X and Y in the diagram, so a plain
    // BlockAt would hit them where they no longer appear. The loop below passes over them and
    // finds what lies beneath.
    if (mode_ != EditState::esMove) return BlockAt(diagram_, sizes_, p);
    const auto& blocks = diagram_.ObjectList();
    // Searched from the back, so that of two overlapping blocks the one later in the list wins.
    for (std::size_t i = blocks.size(); i-- > 0;) {
        const MObject& b = *blocks[i];
        if (movingSet_.Contains(b.Number)) continue;
        if (sizes_.BlockRect(b).contains(p)) return &b;
    }
    return nullptr;
}

int Worksheet::portTolerance() const {
    // A few pixels on the screen, whatever the zoom.
    const int zoom = view_.ZoomPercent();
    // Rounded up, with a floor of 2 sheet units: zoom 100 gives 6, zoom 50 gives 12, zoom 200
    // gives 3, and at zoom 800 the quotient 1 is raised to 2. The zoom must not be 0.
    return std::max(2, (6 * 100 + zoom - 1) / zoom);
}

// Finds the nearest unconnected output or input within the tolerance, over all blocks but those
// being moved. The result's block is null when there is none; otherwise it carries the port number
// and the port's place on the sheet.
Worksheet::PortNear Worksheet::freePortNear(WPoint p, bool output) const {
    PortNear best;
    const long long tol = portTolerance();
    // One more than the squared tolerance, so that a port at exactly that distance still passes:
    // with a tolerance of 6 the start is 37 and a squared distance of 36 counts. Of equally near
    // ports the first one found stays.
    long long bestDistance = tol * tol + 1;
    for (const auto& block : diagram_.ObjectList()) {
        if (mode_ == EditState::esMove && movingSet_.Contains(block->Number)) continue;
        const auto& ports = output ? block->Outputs : block->Inputs;
        // Ports lie on or just outside the picture's edge.
        const WRect near = sizes_.BlockRect(*block).inflated(static_cast<int>(tol));
        // A cheap test that spares the look at each port of blocks far from the pointer.
        if (!near.contains(p)) continue;
        for (std::size_t i = 0; i < ports.size(); ++i) {
            const WPoint at{block->X + ports[i].DX, block->Y + ports[i].DY};
            const long long dx = at.x - p.x, dy = at.y - p.y;
            const long long d = dx * dx + dy * dy;
            if (d >= bestDistance) continue;
            // Ports are numbered from 1; a port number of 0 means "none" in a PortHit.
            const auto port = static_cast<std::int16_t>(i + 1);
            const bool taken = output ? diagram_.FindConnectionFrom(block->Number, port) != nullptr
                                      : diagram_.FindConnectionTo(block->Number, port) != nullptr;
            // A taken port must not lower bestDistance, or it would hide a free port a little
            // farther away. The lookup comes after the distance test, so it is made just for ports
            // that could win.
            if (taken) continue;
            bestDistance = d;
            best = {block.get(), port, at};
        }
    }
    return best;
}

// Sorts a press by the state it meets. A left press while idle merely opens press_, and whether it
// is a click or a drag shows later; during an operation it goes to the block under the pointer,
// with a position relative to that block, or to the empty sheet.
void Worksheet::MouseDown(int viewX, int viewY, MouseButton button, MouseModifiers mods) {
    const WPoint p = view_.ToWorksheet(viewX, viewY);
    // A left press while one is pending: its release was lost (the pointer
    // left the window, a popup took it); the old press ends as nothing.
    if (button == MouseButton::Left && press_.kind != PressKind::None && !press_.dragging) press_ = Press{};
    if (button == MouseButton::Left && mode_ == EditState::esIdle) {
        pressIdle(p, {viewX, viewY}, mods);
        return;
    }
    // A press of another button while a wire is dragged adds a corner, as a
    // click does while a wire is drawn by clicks.
    if (press_.kind == PressKind::Wire && press_.dragging && mode_ == EditState::esWireEnd) {
        // Handled here because FormMouseDown acts on the left button alone, and BlockMouseDown
        // knows the right one just while idle; another button would add no corner through them.
        modified_ = true;
        addCorner(p);
        return;
    }
    if (const MObject* block = blockAtShown(p)) {
        BlockMouseDown(block->Number, {p.x - block->X, p.y - block->Y}, button);
    } else {
        FormMouseDown(p, button);
    }
    // "Verbinden", then a press on the source: dragging from there and
    // releasing over the destination finishes the wire as well as clicks do.
    if (button == MouseButton::Left && mode_ == EditState::esWireEnd && press_.kind == PressKind::None &&
        currentWire_ && currentWire_->Segments.size() == 1) {
        // A single segment marks a wire just begun. A press that sets a corner leaves at least two
        // segments, and one that ends the wire leaves esWireEnd, so neither is taken for the start
        // of a drag.
        press_ = Press{};
        press_.kind = PressKind::Wire;
        press_.at = press_.now = p;
        press_.view = {viewX, viewY};
    }
}

// Decides what a left press has gripped, in this order: with a modifier key the selection is
// edited, else a free output near the pointer wins, then the block under it, then the sheet. The
// port goes first since it lies at the edge of a picture, where the block would otherwise take the
// press.
void Worksheet::pressIdle(WPoint p, WPoint v, MouseModifiers mods) {
    modified_ = true;
    press_ = Press{};
    press_.at = press_.now = p;
    press_.view = v;
    const MObject* block = BlockAt(diagram_, sizes_, p);
    if (mods.Any()) {
        if (block) {
            // The copy is changed and handed to setSelection, which needs the old selection still
            // in place to repaint it. press_.kind stays None, so neither a drag nor a menu follows
            // this press.
            BlockSelection s = selection_;
            s.Toggle(block->Number);
            setSelection(std::move(s));
            selected_ = selection_.Contains(block->Number) ? std::optional<std::int16_t>(block->Number) : std::nullopt;
        } else {
            press_.kind = PressKind::Sheet;
            // With `add` set, a band adds its blocks to the selection, and a mere click on the
            // sheet leaves the selection alone.
            press_.add = true;
        }
        return;
    }
    const PortNear port = freePortNear(p, true);
    if (port.block) {
        press_.kind = PressKind::Port;
        press_.portBlock = port.block->Number;
        press_.port = port.port;
        // A port may lie just outside its picture, with no block under the pointer; then its own
        // block is selected. When another block overlaps the port, that one is selected while
        // portBlock still names the wire's source.
        if (!block) block = port.block;
    } else if (block) {
        press_.kind = PressKind::Block;
    } else {
        press_.kind = PressKind::Sheet;
        return;
    }
    press_.block = block->Number;
    // Where in the block it was gripped. dragTo takes this off again, so the block does not jump
    // with its corner to the pointer: at (40,40) gripped at (45,52) the grip is (5,12), and the
    // pointer at (85,72) asks for (80,60) before snapping.
    press_.grab = {p.x - block->X, p.y - block->Y};
    // A block that is already selected keeps the whole selection, so that the group can be dragged
    // by it; any other block becomes the sole selected one.
    if (!selection_.Contains(block->Number)) {
        BlockSelection s;
        s.Select(block->Number);
        setSelection(std::move(s));
    }
    selected_ = block->Number;
}

void Worksheet::MouseMove(int viewX, int viewY) {
    const WPoint p = view_.ToWorksheet(viewX, viewY);
    if (press_.kind != PressKind::None) {
        press_.now = p;
        // Measured in view pixels and not in sheet units, so the same hand movement starts a drag
        // at any zoom. One axis is enough, and the distance must exceed kDragPixels, not just
        // reach it.
        if (!press_.dragging &&
            (std::abs(viewX - press_.view.x) > kDragPixels || std::abs(viewY - press_.view.y) > kDragPixels)) {
            beginDrag();
        }
        if (press_.dragging) {
            dragTo(p);
            return;
        }
        // A press that is not yet a drag shows nothing, except that a wire already begun goes on
        // following the pointer. When beginDrag could not start a wire, the kind is None and the
        // move ends here too.
        if (press_.kind != PressKind::Wire) return;
    }
    if (mode_ == EditState::esIdle) {
        hoverAt(p);
        return;
    }
    if (const MObject* block = blockAtShown(p)) {
        BlockMouseMove(block->Number, {p.x - block->X, p.y - block->Y});
    } else {
        FormMouseMove(p);
    }
    // The port a click would take is marked: a free output while the source
    // is chosen, the free input the band runs to while the wire is drawn.
    std::optional<WPoint> mark;
    if (mode_ == EditState::esWireStart) {
        if (const PortNear out = freePortNear(p, true); out.block) mark = out.at;
    } else if (mode_ == EditState::esWireEnd && rubberShown_ && blockAtShown(p)) {
        // BlockMouseMove has just set rubberEnd_ to the input it found, or cleared rubberShown_
        // because the block has no free one.
        mark = rubberEnd_;
    }
    markPort(mark);
}

// Repaints the old and the new place of the mark. An unchanged mark returns at once, so that
// moving the pointer near one port does not ask for a redraw each time.
void Worksheet::markPort(std::optional<WPoint> mark) {
    if (mark == portMark_) return;
    if (portMark_) repaint(rectAround(*portMark_, kPortMarkRadius + 1));
    portMark_ = mark;
    if (portMark_) repaint(rectAround(*portMark_, kPortMarkRadius + 1));
}

void Worksheet::MouseUp(int viewX, int viewY, MouseButton button) {
    if (button != MouseButton::Left || press_.kind == PressKind::None) return;
    const WPoint p = view_.ToWorksheet(viewX, viewY);
    if (press_.dragging) {
        // releaseDrag still reads the kind, the grip and the band from press_, so it is emptied
        // afterwards.
        releaseDrag(p);
        press_ = Press{};
        return;
    }
    // No drag came of it, so the release is a click. The block was already selected by the press;
    // what remains is to open the menu, or to clear the selection on the empty sheet.
    const Press press = std::exchange(press_, Press{});
    switch (press.kind) {
        case PressKind::Block:
        case PressKind::Port:
            feedback_.OpenLineMenu = true;
            break;
        case PressKind::Sheet:
            if (!press.add) {
                selected_.reset();
                ClearSelection();
                feedback_.OpenLineMenu = true;
            }
            break;
        // A wire begun by this press and released without a drag stays in progress and is
        // continued by clicks.
        case PressKind::Wire:
        case PressKind::None:
            break;
    }
}

// While idle just free outputs are marked, because a drag that draws a wire starts there. The
// cursor follows the mark, so the two cannot disagree.
void Worksheet::hoverAt(WPoint p) {
    const PortNear port = freePortNear(p, true);
    markPort(port.block ? std::optional<WPoint>(port.at) : std::nullopt);
    cursor_ = portMark_ ? EditorCursor::Kolben : EditorCursor::Arrow;
}

// Turns a press into the operation its kind stands for. Both startMove and startWire can decline,
// which is why dragTo and releaseDrag look at mode_ and not at the kind alone.
void Worksheet::beginDrag() {
    press_.dragging = true;
    if (portMark_) repaint(rectAround(*portMark_, kPortMarkRadius + 1));
    portMark_.reset();
    switch (press_.kind) {
        case PressKind::Block:
            startMove();
            break;
        case PressKind::Port: {
            // The port's block, which need not be the one under the pointer:
            // a port lies on the edge of its picture, where a neighbour may
            // overlap it.
            MObject* block = diagram_.FindObject(press_.portBlock);
            // startWire leaves esWireEnd behind on success and esIdle on failure; the lines below
            // read the outcome from the mode.
            mode_ = EditState::esWireStart;
            if (block && press_.port >= 1 && press_.port <= block->OutCount()) {
                const TPortRec& out = block->Outputs[static_cast<std::size_t>(press_.port - 1)];
                // The port's own offset is passed as the position, so that the search for the
                // nearest free output lands on the port that was gripped.
                startWire(block, press_.portBlock, {out.DX, out.DY});
            } else {
                mode_ = EditState::esIdle;
            }
            press_.kind = mode_ == EditState::esWireEnd ? PressKind::Wire : PressKind::None;
            // Without a wire the press is over: with kind None, MouseUp has nothing to finish.
            if (press_.kind == PressKind::None) press_.dragging = false;
            break;
        }
        case PressKind::Sheet:
            cursor_ = EditorCursor::Arrow;
            break;
        case PressKind::Wire:
        case PressKind::None:
            break;
    }
}

void Worksheet::dragTo(WPoint p) {
    switch (press_.kind) {
        case PressKind::Block:
            if (mode_ == EditState::esMove) trackMove(SnapToGrid(minus(p, press_.grab)));
            break;
        case PressKind::Sheet:
            // The old band is reported before it is overwritten, the new one after; otherwise
            // traces of the larger band would remain when it shrinks. The same holds for
            // releaseDrag.
            repaint(press_.band.inflated(2));
            press_.band = bandBetween(press_.at, p);
            repaint(press_.band.inflated(2));
            break;
        case PressKind::Wire: {
            // Over a free input the band runs straight to it and the port is
            // marked; elsewhere it shows the corner a click would make.
            const MObject* block = blockAtShown(p);
            // First a free input close to the pointer, which may lie just outside its picture;
            // failing that, anywhere over a block counts as its nearest free input.
            PortNear in = freePortNear(p, false);
            if (block && !in.block) {
                const PortHit hit = block->NearestFreeInput(diagram_, p.x - block->X, p.y - block->Y);
                if (hit.Port != 0) in = {block, hit.Port, {block->X + hit.DX, block->Y + hit.DY}};
            }
            markPort(in.block ? std::optional<WPoint>(in.at) : std::nullopt);
            if (!currentWire_ || currentWire_->Segments.empty()) break;
            if (in.block) {
                rubberTo(in.at, true);
            } else {
                // The same expression as in addCorner, applied to the same start, so that the band
                // shows the very corner that a press would set.
                rubberTo(SnapToGrid(cornerFor(segmentStart(currentWire_->Segments.back()), p)), true);
            }
            break;
        }
        case PressKind::Port:
        case PressKind::None:
            break;
    }
}

void Worksheet::releaseDrag(WPoint p) {
    switch (press_.kind) {
        case PressKind::Block:
            if (mode_ == EditState::esMove) dropGroup(minus(p, press_.grab));
            break;
        case PressKind::Sheet: {
            // Taken anew from the release point, since the last reported move may have been
            // elsewhere.
            const WRect band = bandBetween(press_.at, p);
            repaint(press_.band.inflated(2));
            SelectInRect(band, press_.add);
            // A band makes a group without a leading block; targets() then yields the whole
            // selection.
            selected_.reset();
            break;
        }
        case PressKind::Wire: {
            if (portMark_) repaint(rectAround(*portMark_, kPortMarkRadius + 1));
            portMark_.reset();
            if (mode_ != EditState::esWireEnd) break;
            const MObject* block = blockAtShown(p);
            if (block) {
                finishWire(diagram_.FindObject(block->Number), block->Number, {p.x - block->X, p.y - block->Y});
            } else if (const PortNear in = freePortNear(p, false); in.block) {
                // The position passed on is the port's, not the pointer's. The pointer may lie
                // outside the picture here, and finishWire searches again for the input nearest to
                // the position it gets.
                finishWire(diagram_.FindObject(in.block->Number), in.block->Number,
                           {in.at.x - in.block->X, in.at.y - in.block->Y});
            } else {
                // Released on the empty sheet: nothing of the wire stays.
                discardWire();
                selected_.reset();
                cursor_ = EditorCursor::Arrow;
                mode_ = EditState::esIdle;
            }
            break;
        }
        case PressKind::Port:
        case PressKind::None:
            break;
    }
}

// A press on the empty sheet, read by mode: it drops a move, sets a corner of the wire, or calls
// off a command still waiting for its block.
void Worksheet::FormMouseDown(WPoint p, MouseButton button) {
    modified_ = true;
    if (button != MouseButton::Left) return;
    switch (mode_) {
        case EditState::esMove:
            // In a move by clicks no grip is subtracted: the corner of the leading block goes to
            // the point clicked, as FormMouseMove has shown it.
            if (selected_) dropBlock(p);
            break;
        case EditState::esWireEnd:
            if (selected_) addCorner(p);
            break;
        case EditState::esIdle:
            selected_.reset();
            ClearSelection();
            feedback_.OpenLineMenu = true;
            break;
        case EditState::esWireStart:
        case EditState::esDisconnect:
            // Neither mode has changed the diagram yet, so there is nothing to put back.
            mode_ = EditState::esIdle;
            cursor_ = EditorCursor::Arrow;
            break;
    }
}

void Worksheet::FormMouseMove(WPoint p) {
    if (mode_ == EditState::esWireEnd && currentWire_ && !currentWire_->Segments.empty()) {
        const WPoint start = segmentStart(currentWire_->Segments.back());
        rubberTo(SnapToGrid(cornerFor(start, p)), true);
    } else if (mode_ == EditState::esMove && selected_) {
        trackMove(SnapToGrid(p));
    }
}

// A press on a block, with `rel` counted from its X and Y. Verbinden1Click and Trennen1Click also
// call it to stand in for a first click on the block already chosen.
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
            case EditState::esMove:
                // The moving block's picture stands at the frame.
                if (selected_ == number) dropBlock({moveAt_.x + rel.x, moveAt_.y + rel.y});
                break;
            case EditState::esIdle:
                selected_ = number;
                if (!selection_.Contains(number)) {
                    BlockSelection s;
                    s.Select(number);
                    setSelection(std::move(s));
                }
                feedback_.OpenLineMenu = true;
                break;
        }
    }
    if (button == MouseButton::Right && mode_ == EditState::esIdle) {
        selected_ = number;
        // The right button moves the selection it grips, or the block alone.
        if (!selection_.Contains(number)) {
            BlockSelection s;
            s.Select(number);
            setSelection(std::move(s));
        }
        // This starts the kind of move that goes on without a held button; the next left press
        // drops the blocks. press_ stays empty, so releasing the right button ends nothing.
        Verschieben1Click();
    }
}

void Worksheet::BlockMouseMove(int blockNumber, WPoint rel) {
    if (mode_ == EditState::esWireEnd && selected_ && currentWire_ && !currentWire_->Segments.empty()) {
        const MObject* block = diagram_.FindObject(blockNumber);
        const PortHit hit = block ? block->NearestFreeInput(diagram_, rel.x, rel.y) : PortHit{};
        if (hit.Port == 0) {
            // Over a block without a free input the band is hidden; its last end is kept in
            // rubberEnd_ unchanged.
            rubberTo(rubberEnd_, false);
        } else {
            rubberTo({block->X + hit.DX, block->Y + hit.DY}, true);
        }
    } else if (mode_ == EditState::esMove && selected_ == blockNumber) {
        // The pointer is over the moving block as it is shown, at moveAt_, so its offset is added
        // to that place and not to the block's stored X and Y.
        trackMove(SnapToGrid({moveAt_.x + rel.x, moveAt_.y + rel.y}));
    }
}

// Redraws the band from the start of the open last segment. The wire must exist and have a
// segment. The old band is reported before rubberEnd_ changes; with `shown` false it is merely
// erased and `target` plays no part.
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
    // The wire is created before the output is sought, so every way out without an output has to
    // delete it again. Null means that no further connection can be numbered.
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
    // From here on the diagram holds a wire without a destination. It has to end in finishWire or
    // discardWire, and currentWire_ must be cleared whenever the wire is deleted.
    currentWire_ = wire;
    selected_ = number;
    wire->FromObject = number;
    wire->FromPort = hit.Port;
    // The ends were written straight into the wire, so Reindex follows before ports are looked up
    // again; finishWire and pasteGroup do the same.
    diagram_.Reindex();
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

void Worksheet::addCorner(WPoint p) {
    if (!currentWire_ || currentWire_->Segments.empty()) return;
    // A reference into the wire's segments, which appending may move. Everything done to this
    // segment therefore comes before AddSegment.
    MGraCon& segment = currentWire_->Segments.back();
    const WPoint start = segmentStart(segment);
    const WPoint corner = SnapToGrid(cornerFor(start, p));
    if (rubberShown_) repaint(LineBounds(start, rubberEnd_, kSegmentMargin));
    rubberShown_ = false;
    setEnd(segment, corner);
    repaint(LineBounds(start, corner, kSegmentMargin));
    // The next segment begins as a point at the corner. So the last segment is the open one, and
    // its start is what the band and the next corner are measured from.
    MGraCon next;
    setStart(next, corner);
    setEnd(next, corner);
    currentWire_->AddSegment(next);
}

// Ends the wire in progress one way or the other: joined to the nearest free input and recorded as
// a single step, or removed without a step. In both cases the sheet is idle afterwards.
void Worksheet::finishWire(MObject* block, std::int16_t number, WPoint rel) {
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
            diagram_.Reindex();
            setEnd(wire->Segments.back(), {block->X + hit.DX, block->Y + hit.DY});
            selected_.reset();
            // Split before the paths are noted, so that `before` already holds the wire's new
            // shape.
            SplitLastSegment(*wire);
            // NormalizeWires works on the whole diagram and may alter other wires. The paths noted
            // here let those changes be found and undone together with the connection.
            const auto before = AllPaths(diagram_);
            diagram_.NormalizeWires();
            // Index and wire are taken after normalizing, so that redo brings back the final path.
            const std::size_t index = indexOf(diagram_.ConnectionList(), static_cast<const MLogCon*>(wire));
            EditStep step{"Verbinden", {WirePresence{index, *wire, true}}};
            for (DiagramChange& c : PathChanges(before, diagram_)) {
                // This wire's own path is left out, as its WirePresence already carries it; the
                // step lists just what happened to the others.
                if (std::get<WirePath>(c).Index != index) step.Changes.push_back(std::move(c));
            }
            record(std::move(step));
            currentWire_ = nullptr;
        }
    }
    markPort(std::nullopt);
    cursor_ = EditorCursor::Arrow;
    mode_ = EditState::esIdle;
    repaintAll();
}

// Removes the wire in progress. No undo step is needed, because a wire is not recorded until it is
// joined. The mode is left as it is and must be set by the caller.
void Worksheet::discardWire() {
    markPort(std::nullopt);
    if (currentWire_) diagram_.DeleteConnection(currentWire_);
    currentWire_ = nullptr;
    rubberShown_ = false;
    repaintAll();
}

// --- disconnecting ---

void Worksheet::disconnectClick(std::int16_t number) {
    // Two clicks name a connection: the first block is kept in selected_ as the source, the second
    // is the destination. An empty selected_ is what marks the first click.
    if (!selected_) {
        selected_ = number;
        cursor_ = EditorCursor::MesserE;
        return;
    }
    // Asked again although Trennen1Click has asked already, since a run may have begun between the
    // command and the second click.
    if (!refusedDuringRun(kRunDisconnect)) {
        // Source and destination are not interchangeable: clicking the blocks the other way round
        // looks for a wire in the other direction. When there is none, the mode ends without a
        // step.
        if (MLogCon* wire = diagram_.FindConnection(*selected_, number)) {
            const std::size_t index = indexOf(diagram_.ConnectionList(), static_cast<const MLogCon*>(wire));
            // The wire's position and content go into the step before the deletion, after which
            // neither could be read.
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

BlockSelection Worksheet::targets() const {
    // A block chosen outside the selection is acted on alone; otherwise the whole selection is
    // meant. Deleting, copying and moving share this rule.
    if (selected_ && !selection_.Contains(*selected_)) {
        BlockSelection s;
        s.Select(*selected_);
        return s;
    }
    return selection_;
}

// Gives positions in the connection list, in rising order, and not pointers, because the same
// index also picks the wire's path out of AllPaths. A wire with just one end in the set is
// included, as that end must follow.
std::vector<std::size_t> Worksheet::wiresTouching(const BlockSelection& blocks) const {
    std::vector<std::size_t> out;
    const auto& wires = diagram_.ConnectionList();
    for (std::size_t i = 0; i < wires.size(); ++i) {
        if (blocks.Contains(wires[i]->FromObject) || blocks.Contains(wires[i]->ToObject)) out.push_back(i);
    }
    return out;
}

// Looks ahead whether a shift keeps the blocks and their wires within 16 bits. All points of a
// touching wire are tested, also when just one of its ends moves along. A caller that gets false
// must not use this delta.
bool Worksheet::fitsInt16(const BlockSelection& blocks, const std::vector<std::size_t>& wires,
                          const std::vector<std::vector<MGraCon>>& paths, WPoint delta) const {
    for (const std::int16_t n : blocks.Numbers()) {
        const MObject* b = diagram_.FindObject(n);
        if (b && !fitsAfter({b->X, b->Y}, delta)) return false;
    }
    for (const std::size_t i : wires) {
        if (i >= paths.size()) continue;
        for (const MGraCon& g : paths[i]) {
            if (!fitsAfter({g.X1, g.Y1}, delta) || !fitsAfter({g.X2, g.Y2}, delta)) return false;
        }
    }
    return true;
}

// Limits a shift so that nothing moved crosses the left or top edge. The other two sides are not
// looked at here; fitsInt16 watches the range there.
WPoint Worksheet::keepOnSheet(const BlockSelection& blocks, const std::vector<std::size_t>& wires,
                              const std::vector<std::vector<MGraCon>>& paths, WPoint delta) const {
    int left = std::numeric_limits<int>::max();
    int top = std::numeric_limits<int>::max();
    for (const std::int16_t n : blocks.Numbers()) {
        if (const MObject* b = diagram_.FindObject(n)) {
            left = std::min<int>(left, b->X);
            top = std::min<int>(top, b->Y);
        }
    }
    const auto& list = diagram_.ConnectionList();
    for (const std::size_t i : wires) {
        if (i >= list.size() || i >= paths.size()) continue;
        // Just wires that move as a whole set a limit. One with a single moved end keeps its other
        // points, so they do not count.
        if (!blocks.Contains(list[i]->FromObject) || !blocks.Contains(list[i]->ToObject)) continue;
        for (const MGraCon& g : paths[i]) {
            left = std::min({left, static_cast<int>(g.X1), static_cast<int>(g.X2)});
            top = std::min({top, static_cast<int>(g.Y1), static_cast<int>(g.Y2)});
        }
    }
    // Nothing was found to measure, so there is nothing to limit; the lines below would otherwise
    // work with the placeholder maximum.
    if (left == std::numeric_limits<int>::max()) return delta;
    // What a file placed beyond the edge stays there, but goes no further.
    return {std::max(delta.x, -std::max(left, 0)), std::max(delta.y, -std::max(top, 0))};
}

// Sets the wires to their place for a shift of `delta`. It starts from the paths in `base` each
// time, so repeated calls during a move do not add up. The blocks must still have their old X and
// Y, because the port positions are reckoned as X plus delta: call it before moving them.
void Worksheet::placeWires(const std::vector<std::vector<MGraCon>>& base, const std::vector<std::size_t>& wires,
                           const BlockSelection& moved, WPoint delta) {
    const auto& list = diagram_.ConnectionList();
    for (const std::size_t i : wires) {
        MLogCon& wire = *list[i];
        if (i >= base.size()) continue;
        repaint(WireBounds(wire));
        wire.Segments = base[i];
        if (wire.Segments.empty()) continue;
        const bool from = moved.Contains(wire.FromObject);
        const bool to = moved.Contains(wire.ToObject);
        // With both ends moved the path keeps its shape and shifts as a whole. With one end moved,
        // just the point at that end follows its port, which can leave a segment slanted until the
        // drop calls NormalizeWires.
        if (from && to) {
            for (MGraCon& g : wire.Segments) {
                g = {ClampToInt16(g.X1 + delta.x), ClampToInt16(g.Y1 + delta.y), ClampToInt16(g.X2 + delta.x),
                     ClampToInt16(g.Y2 + delta.y)};
            }
        } else if (from) {
            const MObject* b = diagram_.FindObject(wire.FromObject);
            // A port number the block does not have leaves the end where the base path put it.
            if (b && wire.FromPort >= 1 && wire.FromPort <= b->OutCount()) {
                const TPortRec& port = b->Outputs[static_cast<std::size_t>(wire.FromPort - 1)];
                setStart(wire.Segments.front(), {b->X + delta.x + port.DX, b->Y + delta.y + port.DY});
            }
        } else if (to) {
            const MObject* b = diagram_.FindObject(wire.ToObject);
            if (b && wire.ToPort >= 1 && wire.ToPort <= b->InCount()) {
                const TPortRec& port = b->Inputs[static_cast<std::size_t>(wire.ToPort - 1)];
                setEnd(wire.Segments.back(), {b->X + delta.x + port.DX, b->Y + delta.y + port.DY});
            }
        }
        repaint(WireBounds(wire));
    }
}

// Prepares a move by either button or by menu. It needs selected_ to name an existing block, the
// one the others are measured from; without it the mode stays idle.
void Worksheet::startMove() {
    const MObject* block = selectedObject();
    if (!block) return;
    movingSet_ = targets();
    if (!movingSet_.Contains(block->Number)) movingSet_.Select(block->Number);
    // Start places are noted per block. The diagram's X and Y keep these values until the drop, so
    // a move that is called off has no block to put back.
    moving_.clear();
    for (const std::int16_t n : movingSet_.Numbers()) {
        if (const MObject* b = diagram_.FindObject(n)) moving_.push_back({n, {b->X, b->Y}});
    }
    mode_ = EditState::esMove;
    cursor_ = EditorCursor::SizeAll;
    repaintAll();
    moveRect_ = {};
    moveStart_ = {block->X, block->Y};
    moveAt_ = moveStart_;
    moveWires_ = wiresTouching(movingSet_);
    // The paths of all wires, not just the touching ones: cancelMove restores from them, and
    // dropGroup compares the whole diagram with them after normalizing.
    movePaths_ = AllPaths(diagram_);
    // Comes last, as it needs the start place, wires and paths set above; with no shift it shows
    // the frame where the block stands.
    trackMove(moveAt_);
}

// Shows the group with its leading block at `at`, or as near to it as the sheet allows. Blocks are
// redrawn at their old and new frames, while the wires are really changed in the diagram.
void Worksheet::trackMove(WPoint at) {
    const MObject* block = selectedObject();
    if (!block || moving_.empty()) return;
    const WPoint oldDelta = minus(moveAt_, moveStart_);
    const WPoint delta = keepOnSheet(movingSet_, moveWires_, movePaths_, minus(at, moveStart_));
    // Taken back from the limited shift, so the group stays together when another block meets the
    // edge first: leader at x 100, a second block at x 20, and x 0 asked for gives a shift of -20
    // and the leader at 80.
    at = plus(moveStart_, delta);
    repaint(moveRect_.inflated(1));
    for (const MovingBlock& m : moving_) {
        if (const MObject* b = diagram_.FindObject(m.number)) {
            repaint(frameOf(*b, plus(m.start, oldDelta)).inflated(kSelectionMargin + 1));
            repaint(frameOf(*b, plus(m.start, delta)).inflated(kSelectionMargin + 1));
        }
    }
    moveAt_ = at;
    moveRect_ = frameOf(*block, at);
    repaint(moveRect_.inflated(1));
    placeWires(movePaths_, moveWires_, movingSet_, delta);
}

// Ends a move by drag or by click and records it as one step. With the leading block gone it is
// called off instead.
void Worksheet::dropGroup(WPoint anchorAt) {
    MObject* block = selectedObject();
    if (!block || moving_.empty()) {
        cancelMove();
        return;
    }
    WPoint s = SnapToGrid(anchorAt);
    s = {ClampToInt16(s.x), ClampToInt16(s.y)};
    // The limits are applied again, since this is a new place and not the one trackMove worked out
    // last.
    WPoint delta = keepOnSheet(movingSet_, moveWires_, movePaths_, minus(s, moveStart_));
    // A drop that would carry a block or wire point out of 16 bits goes
    // back to where the group started, rather than squashing it at the edge.
    if (!fitsInt16(movingSet_, moveWires_, movePaths_, delta)) delta = {0, 0};
    // The wire ends follow the blocks to where they are dropped, even when
    // the last move was reported somewhere else.
    placeWires(movePaths_, moveWires_, movingSet_, delta);
    cursor_ = EditorCursor::Arrow;
    mode_ = EditState::esIdle;
    // The blocks change place from here on, after placeWires has read their old coordinates; the
    // other order would add the shift twice at the ports.
    EditStep step{"Verschieben", {}};
    for (const MovingBlock& m : moving_) {
        MObject* b = diagram_.FindObject(m.number);
        if (!b) continue;
        b->X = ClampToInt16(m.start.x + delta.x);
        b->Y = ClampToInt16(m.start.y + delta.y);
        // Blocks dropped where they started add nothing to the step.
        if (delta != WPoint{0, 0}) {
            step.Changes.push_back(BlockPosition{indexOf(diagram_.ObjectList(), static_cast<const MObject*>(b)),
                                                 static_cast<std::int16_t>(m.start.x),
                                                 static_cast<std::int16_t>(m.start.y), b->X, b->Y});
        }
    }
    diagram_.NormalizeWires();
    // Compared with the paths from before the move, so undo leads back to them and not to a state
    // in between.
    for (DiagramChange& c : PathChanges(movePaths_, diagram_)) step.Changes.push_back(std::move(c));
    // A drop in place that alters no path leaves no step to take back.
    if (!step.Changes.empty()) record(std::move(step));
    movePaths_.clear();
    moving_.clear();
    moveWires_.clear();
    movingSet_.Clear();
    moveRect_ = {};
    selected_.reset();
    repaintAll();
}

void Worksheet::dropBlock(WPoint p) { dropGroup(p); }

// Gives the wires their paths back; the blocks have not changed their X and Y. Paths are matched
// by position, so the connection list must be the same as when startMove noted them.
void Worksheet::cancelMove() {
    auto& wires = diagram_.ConnectionList();
    for (std::size_t i = 0; i < wires.size() && i < movePaths_.size(); ++i) wires[i]->Segments = movePaths_[i];
    movePaths_.clear();
    moving_.clear();
    moveWires_.clear();
    movingSet_.Clear();
    moveRect_ = {};
    mode_ = EditState::esIdle;
    cursor_ = EditorCursor::Arrow;
    selected_.reset();
    repaintAll();
}

// Moves the selection in one go, for the arrow keys. False means that nothing has changed and no
// step was recorded: not idle, nothing selected, the edge reached, or no room in 16 bits.
bool Worksheet::MoveSelection(int dx, int dy) {
    if (mode_ != EditState::esIdle || selection_.Empty() || (dx == 0 && dy == 0)) return false;
    const BlockSelection blocks = selection_;
    const std::vector<std::size_t> wires = wiresTouching(blocks);
    const auto before = AllPaths(diagram_);
    // A step larger than the space left is shortened: with the leftmost block at x 3, a shift of
    // -10 becomes -3, and the next one is refused.
    const WPoint delta = keepOnSheet(blocks, wires, before, {dx, dy});
    if (delta == WPoint{0, 0} || !fitsInt16(blocks, wires, before, delta)) return false;
    // Before the loop below, because it reckons the ports from the blocks' old places.
    placeWires(before, wires, blocks, delta);
    EditStep step{"Verschieben", {}};
    for (const std::int16_t n : blocks.Numbers()) {
        MObject* b = diagram_.FindObject(n);
        if (!b) continue;
        repaint(sizes_.BlockRect(*b).inflated(kSelectionMargin + 1));
        // Old and new place are noted before the block is moved. The casts lose nothing, since
        // fitsInt16 has passed for this shift.
        const BlockPosition change{indexOf(diagram_.ObjectList(), static_cast<const MObject*>(b)), b->X, b->Y,
                                   static_cast<std::int16_t>(b->X + delta.x),
                                   static_cast<std::int16_t>(b->Y + delta.y)};
        b->X = change.NewX;
        b->Y = change.NewY;
        repaint(sizes_.BlockRect(*b).inflated(kSelectionMargin + 1));
        step.Changes.push_back(change);
    }
    diagram_.NormalizeWires();
    for (DiagramChange& c : PathChanges(before, diagram_)) step.Changes.push_back(std::move(c));
    record(std::move(step));
    repaintAll();
    return true;
}

// Gives up whatever is under way without recording it; afterwards the diagram holds no unfinished
// wire and no stretched one. It must run while the diagram still holds the wires the operation
// began with.
void Worksheet::leaveMode() {
    if (press_.kind == PressKind::Sheet && press_.dragging) repaint(press_.band.inflated(2));
    press_ = Press{};
    if (portMark_) repaint(rectAround(*portMark_, kPortMarkRadius + 1));
    portMark_.reset();
    switch (mode_) {
        case EditState::esIdle:
            // While idle just a pending press or band is dropped; the chosen block stays chosen.
            return;
        case EditState::esWireEnd:
            discardWire();
            break;
        case EditState::esMove:
            cancelMove();
            // cancelMove has already reset the mode, the cursor and the chosen block.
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
    // An unknown type number is declined without a message, unlike a diagram that can take no
    // further block.
    const MRefObject* type = library_.FindRefObject(typeNumber);
    if (!type) return false;
    // The client point is snapped before the scroll position is added.
    const WPoint s = SnapToGrid(view_.ClientToWorksheet(viewX, viewY));
    // Adding the scroll position can carry the sum past 16 bits, so it is clamped below before the
    // block is placed.
    const WPoint scroll = view_.ScrollOffset();
    MObject* block = PlaceBlock(diagram_, *type, ClampToInt16(s.x + scroll.x), ClampToInt16(s.y + scroll.y));
    if (!block) {
        ui_.message(MsgKind::Information, "Information", kNoBlockNumber, MsgButtons::Ok);
        return false;
    }
    // Done before the step is recorded, so that redo brings back the block as it was adjusted.
    FitPlacedSubsystemKind(diagram_, *block);
    // The new block is the last in the list, hence its index is the size less one.
    record(EditStep{"Platzieren", {BlockPresence{diagram_.ObjectList().size() - 1, *block, true}}});
    repaint(sizes_.BlockRect(*block));
    return true;
}

// --- keys and menu commands ---

void Worksheet::KeyDown(EditorKey key) {
    const int g = GridSize();
    switch (key) {
        case EditorKey::Escape:
            // Esc works in stages: during an operation or a press it gives up just that and keeps
            // the selection; when nothing is under way it clears the selection.
            if (mode_ == EditState::esIdle && press_.kind == PressKind::None) {
                ClearSelection();
                selected_.reset();
            }
            leaveMode();
            break;
        case EditorKey::Delete:
            if (mode_ == EditState::esIdle) Loeschen1Click();
            break;
        case EditorKey::Left:
            MoveSelection(-g, 0);
            break;
        case EditorKey::Right:
            MoveSelection(g, 0);
            break;
        case EditorKey::Up:
            MoveSelection(0, -g);
            break;
        case EditorKey::Down:
            MoveSelection(0, g);
            break;
    }
}

void Worksheet::Verbinden1Click() {
    if (mode_ != EditState::esIdle) return;
    // selected_ is emptied before the mode changes, because from now on it stands for the wire's
    // source, which startWire sets once an output is found.
    const auto chosen = std::exchange(selected_, std::nullopt);
    mode_ = EditState::esWireStart;
    cursor_ = EditorCursor::KolbenA;
    // A block already chosen counts as the first click. The point (1,1) lies by its upper left
    // corner, so the free output nearest to there is taken.
    if (chosen) BlockMouseDown(*chosen, {1, 1}, MouseButton::Left);
}

void Worksheet::Trennen1Click() {
    if (mode_ != EditState::esIdle) return;
    if (refusedDuringRun(kRunDisconnect)) return;
    // Must be emptied first: disconnectClick takes a filled selected_ as the source already
    // clicked and would read the chosen block as the destination of its own wire.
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

// Deletes the targets and the wires at them as one step named `label`; cutting uses it with
// another name. False when nothing was removed, so a caller knows that the blocks are still there.
bool Worksheet::deleteSelected(const char* label) {
    if (mode_ != EditState::esIdle || press_.kind != PressKind::None) return false;
    const BlockSelection blocks = targets();
    if (blocks.Empty()) return false;
    if (refusedDuringRun(kRunDelete)) return false;
    repaintAll();
    EditStep step{label, {}};
    // Taken out from the back, so every index is that of the list as it is
    // when the change is applied.
    const auto& wires = diagram_.ConnectionList();
    // Wires go before blocks, each with a change of its own, so no wire is left naming a missing
    // block. With wires 2 and 5 affected, 5 is taken out first and 2 keeps its index.
    for (std::size_t i = wires.size(); i-- > 0;) {
        if (blocks.Contains(wires[i]->FromObject) || blocks.Contains(wires[i]->ToObject)) {
            // Noted before the deletion, which ends the wire's life.
            step.Changes.push_back(WirePresence{i, *wires[i], false});
            diagram_.DeleteConnection(wires[i].get());
        }
    }
    const auto& list = diagram_.ObjectList();
    for (std::size_t i = list.size(); i-- > 0;) {
        if (blocks.Contains(list[i]->Number)) {
            step.Changes.push_back(BlockPresence{i, *list[i], false});
            diagram_.DeleteObject(list[i].get());
        }
    }
    // Both may hold numbers of blocks that are now gone.
    selected_.reset();
    selection_.Clear();
    if (step.Changes.empty()) return false;
    record(std::move(step));
    return true;
}

bool Worksheet::DeleteSelection() { return deleteSelected("Löschen"); }

void Worksheet::Parametrisieren1Click(BlockEditor& editor) {
    if (mode_ != EditState::esIdle) return;
    MObject* block = selectedObject();
    if (!block) return;
    // The type is tested first, so the message appears for instruments alone; other blocks can be
    // edited during a run.
    if (isInstrument(block->RefNumber) && refusedDuringRun(kRunParameters)) return;
    // The old name and values are kept aside because the editor changes the block in place.
    // Comparing them afterwards shows whether anything is worth a step.
    BlockParameters change{
        indexOf(diagram_.ObjectList(), static_cast<const MObject*>(block)), block->Name, {}, block->Params, {}};
    editor.EditBlock(*block);
    change.NewName = block->Name;
    change.NewParams = block->Params;
    // Closing the editor with nothing altered leaves no step behind.
    if (!(change.OldName == change.NewName) || !sameParameters(change.OldParams, change.NewParams)) {
        record(EditStep{"Parametrisieren", {std::move(change)}});
    }
    repaint(sizes_.BlockRect(*block));
}

void Worksheet::MoveAll1Click() {
    constexpr int kShift = 100;
    // Nothing to move: no step the user would have to take back for nothing.
    if (diagram_.ObjectList().empty() && diagram_.ConnectionList().empty()) return;
    if (!diagram_.MoveAll(kShift, kShift)) {
        ui_.message(MsgKind::Information, "Information", kNoRoom, MsgButtons::Ok);
        return;
    }
    record(EditStep{"Platz schaffen", {DiagramShift{kShift, kShift}}});
    // The rubber band belongs to the wire in progress, which moved.
    if (rubberShown_) rubberEnd_ = {rubberEnd_.x + kShift, rubberEnd_.y + kShift};
    if (mode_ == EditState::esMove) {
        // The move goes on in the shifted diagram: undoing it must give the
        // shifted places back, not the ones before the shift.
        auto shifted = [](std::int16_t v) { return ClampToInt16(v + kShift); };
        // The saved paths are shifted along with the diagram, as each further move and a cancel
        // start from them.
        for (auto& path : movePaths_) {
            for (MGraCon& s : path) {
                s = {shifted(s.X1), shifted(s.Y1), shifted(s.X2), shifted(s.Y2)};
            }
        }
        // Start and target shift by the same 100, so the distance the group has been carried stays
        // the same: started at 40 and shown at 60 becomes 140 and 160, still 20 apart.
        moveStart_ = {moveStart_.x + kShift, moveStart_.y + kShift};
        for (MovingBlock& m : moving_) m.start = {m.start.x + kShift, m.start.y + kShift};
        trackMove({moveAt_.x + kShift, moveAt_.y + kShift});
    }
    repaintAll();
}

// Tells which menu entries can be used. The last three go by the single chosen block, so after
// selecting with a band, which leaves none chosen, they are off.
LineMenuState Worksheet::LineMenuPopup() const {
    LineMenuState s;
    s.Trennen = !diagram_.ConnectionList().empty();
    s.Verbinden = !diagram_.ObjectList().empty();
    s.Verschieben = s.Loeschen = s.Parametrisieren = selected_.has_value();
    return s;
}

// --- undo and redo ---

bool Worksheet::CanUndo() const { return mode_ == EditState::esIdle && history_.CanUndo(); }

// Undo and redo wait until the sheet is idle: steps name positions in the lists, which a wire in
// progress or stretched paths would no longer match.
bool Worksheet::CanRedo() const { return mode_ == EditState::esIdle && history_.CanRedo(); }

void Worksheet::Undo() {
    if (CanUndo()) takeStep(true);
}

void Worksheet::Redo() {
    if (CanRedo()) takeStep(false);
}

// Takes one step back or forward. There must be such a step, which Undo and Redo have checked, as
// it is read without a test for null.
void Worksheet::takeStep(bool undoing) {
    const EditStep* step = undoing ? history_.NextUndo() : history_.NextRedo();
    // During a run the direction decides: undoing a placement removes a block just as redoing a
    // deletion does. Instruments' parameters are protected as in Parametrisieren1Click.
    if (runActive_ && (step->Removes(undoing) || step->ChangesParametersOf(diagram_, kInstrumentTypes, undoing))) {
        refusedDuringRun(undoing ? kRunUndo : kRunRedo);
        return;
    }
    if (undoing) {
        history_.Undo(diagram_);
    } else {
        history_.Redo(diagram_);
    }
    // Stepping back to the state last saved makes the diagram count as unchanged again.
    modified_ = !history_.AtSavedState();
    selected_.reset();
    // The step may have taken selected blocks away; numbers without a block must not stay in the
    // selection.
    selection_.Prune(diagram_);
    repaintAll();
}

// Empty when there is no step. Unlike CanUndo this does not ask for the mode, so the label remains
// while an operation is under way.
std::string Worksheet::UndoLabel() const { return history_.CanUndo() ? history_.NextUndo()->Label : std::string(); }

std::string Worksheet::RedoLabel() const { return history_.CanRedo() ? history_.NextRedo()->Label : std::string(); }

void Worksheet::ResetHistory() {
    // The diagram may have been replaced: nothing of the old one is touched.
    startOver();
    history_.Reset();
    modified_ = false;
}

// The history notes this point too, so that undoing or redoing back to it clears modified_ again.
void Worksheet::MarkSaved() {
    history_.MarkSaved();
    modified_ = false;
}

// --- selection ---

void Worksheet::repaintSelection() {
    for (const std::int16_t n : selection_.Numbers()) {
        if (const MObject* b = diagram_.FindObject(n)) repaint(sizes_.BlockRect(*b).inflated(kSelectionMargin + 1));
    }
    // The wires between selected blocks are drawn as selected too.
    for (const MLogCon* w : SelectedWires()) repaint(WireBounds(*w));
}

// The one way to change the selection with its redraw: repaintSelection reads selection_, so it
// runs once with the old set and once with the new. An equal set asks for no redraw.
void Worksheet::setSelection(BlockSelection s) {
    if (s == selection_) return;
    repaintSelection();
    selection_ = std::move(s);
    repaintSelection();
}

// A number without a block leaves the present selection as it is.
void Worksheet::SelectBlock(std::int16_t number) {
    if (!diagram_.FindObject(number)) return;
    BlockSelection s;
    s.Select(number);
    setSelection(std::move(s));
    selected_ = number;
}

void Worksheet::AddToSelection(std::int16_t number) {
    if (!diagram_.FindObject(number)) return;
    BlockSelection s = selection_;
    s.Add(number);
    setSelection(std::move(s));
}

void Worksheet::RemoveFromSelection(std::int16_t number) {
    BlockSelection s = selection_;
    s.Remove(number);
    setSelection(std::move(s));
    // Outside the idle mode selected_ is the source of a wire or the leader of a move, and taking
    // it away would strand the operation.
    if (selected_ == number && mode_ == EditState::esIdle) selected_.reset();
}

void Worksheet::ClearSelection() { setSelection({}); }

void Worksheet::SelectAll() {
    if (mode_ != EditState::esIdle) return;
    BlockSelection s;
    s.SelectAll(diagram_);
    setSelection(std::move(s));
}

// Selects blocks that lie wholly inside; shared edges count. A block at {10, 10, 50, 40} is taken
// by a frame of the same size, but not by one whose right side is 49.
void Worksheet::SelectInRect(const WRect& r, bool add) {
    BlockSelection s = add ? selection_ : BlockSelection{};
    for (const auto& block : diagram_.ObjectList()) {
        const WRect b = sizes_.BlockRect(*block);
        if (b.left >= r.left && b.top >= r.top && b.right <= r.right && b.bottom <= r.bottom) s.Add(block->Number);
    }
    setSelection(std::move(s));
}

// Wires with both ends selected. The pointers refer into the diagram and hold until its wires
// change.
std::vector<const MLogCon*> Worksheet::SelectedWires() const {
    std::vector<const MLogCon*> out;
    for (const auto& wire : diagram_.ConnectionList()) {
        if (selection_.Contains(wire->FromObject) && selection_.Contains(wire->ToObject)) out.push_back(wire.get());
    }
    return out;
}

// --- clipboard ---

bool Worksheet::CanCopy() const {
    if (mode_ != EditState::esIdle) return false;
    const BlockSelection blocks = targets();
    // The selection can hold a number that no longer has a block, so at least one is looked up
    // before copying is offered.
    for (const std::int16_t n : blocks.Numbers()) {
        if (diagram_.FindObject(n)) return true;
    }
    return false;
}

std::optional<std::string> Worksheet::Copy() const {
    if (!CanCopy()) return std::nullopt;
    const BlockSelection blocks = targets();
    std::vector<const MObject*> chosen;
    // Collected in the diagram's order, not in the order of selecting. Wires leading out of the
    // group are left behind, as one end would be missing in the copy.
    for (const auto& b : diagram_.ObjectList()) {
        if (blocks.Contains(b->Number)) chosen.push_back(b.get());
    }
    std::vector<const MLogCon*> wires;
    for (const auto& w : diagram_.ConnectionList()) {
        if (blocks.Contains(w->FromObject) && blocks.Contains(w->ToObject)) wires.push_back(w.get());
    }
    return GroupToClipboardText(chosen, wires);
}

std::optional<std::string> Worksheet::Cut() {
    std::optional<std::string> text = Copy();
    // The text is made while the blocks still exist. If the deletion is refused, as during a run,
    // no text is returned, so nothing counts as cut that is still on the sheet.
    if (!text || !deleteSelected("Ausschneiden")) return std::nullopt;
    return text;
}

bool Worksheet::Paste(std::string_view text, std::optional<WPoint> pointerView, int sheetDepth,
                      const std::vector<std::string>& enclosing) {
    return pasteGroup(text, pointerView, "Einfügen", sheetDepth, enclosing);
}

// Goes through the same text form as copy and paste. Without a pointer the copy is placed relative
// to the original.
bool Worksheet::DuplicateSelection(int sheetDepth, const std::vector<std::string>& enclosing) {
    const std::optional<std::string> text = Copy();
    return text && pasteGroup(*text, std::nullopt, "Duplizieren", sheetDepth, enclosing);
}

// Makes all its checks before the first change, and takes back what it made if the numbers run
// out. So false leaves the diagram with the blocks and wires it had, and a user message
// accompanies each refusal but the first.
bool Worksheet::pasteGroup(std::string_view text, std::optional<WPoint> pointerView, const char* label, int sheetDepth,
                           const std::vector<std::string>& enclosing) {
    if (mode_ != EditState::esIdle || press_.kind != PressKind::None) return false;
    std::optional<ClipboardGroup> group = GroupFromClipboardText(text);
    if (!group) {
        ui_.message(MsgKind::Information, "Information", kNotABlock, MsgButtons::Ok);
        return false;
    }
    for (const MObject& source : group->Blocks) {
        if (!BlockFitsType(source, library_)) {
            ui_.message(MsgKind::Information, "Information", kBlockDoesNotFit, MsgButtons::Ok);
            return false;
        }
    }
    if (std::string why; !PastedSubsystemsFit(group->Blocks, library_, sheetDepth, enclosing, why)) {
        ui_.message(MsgKind::Information, "Information", why, MsgButtons::Ok);
        return false;
    }
    // The wires kept: both ends among the pasted blocks, on their ports, and
    // no output or input fed twice.
    std::unordered_map<std::int16_t, const MObject*> byNumber;
    for (const MObject& b : group->Blocks) byNumber.emplace(b.Number, &b);
    std::vector<const MLogCon*> wires;
    std::unordered_set<std::int32_t> usedOut, usedIn;
    // Packs block and port into one number for the sets: block 3, port 2 gives 3 * 65536 + 2 =
    // 196610. The way through unsigned 16 bits keeps the sign of a negative value out of the other
    // half.
    auto key = [](std::int16_t block, std::int16_t port) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint16_t>(block)) << 16 |
                                         static_cast<std::uint16_t>(port));
    };
    for (const MLogCon& w : group->Wires) {
        const auto from = byNumber.find(w.FromObject);
        const auto to = byNumber.find(w.ToObject);
        if (from == byNumber.end() || to == byNumber.end() || w.Segments.empty()) continue;
        const std::optional<WPoint> out = OutputPosition(*from->second, w.FromPort);
        const std::optional<WPoint> in = InputPosition(*to->second, w.ToPort);
        // A wire is kept if its first and last points lie exactly on the ports it names; otherwise
        // it would be pasted hanging beside its block. The rest of the group is pasted without it.
        if (!out || !in || *out != segmentStart(w.Segments.front()) ||
            *in != WPoint{w.Segments.back().X2, w.Segments.back().Y2}) {
            continue;
        }
        // insert reports false for a port already used, so the first wire at a port wins and later
        // ones are passed over.
        if (!usedOut.insert(key(w.FromObject, w.FromPort)).second) continue;
        if (!usedIn.insert(key(w.ToObject, w.ToPort)).second) continue;
        wires.push_back(&w);
    }

    WPoint topLeft{group->Blocks.front().X, group->Blocks.front().Y};
    for (const MObject& b : group->Blocks) topLeft = {std::min<int>(topLeft.x, b.X), std::min<int>(topLeft.y, b.Y)};
    // Without a pointer the base is the group's own upper left corner, which puts the copy beside
    // the original.
    const WPoint base = pointerView ? SnapToGrid(view_.ToWorksheet(pointerView->x, pointerView->y)) : topLeft;
    const std::string pasteKey = std::string(text) + "\n@" + std::to_string(base.x) + "," + std::to_string(base.y);
    // The same text at the same base goes one grid step further each time, so copies do not cover
    // each other. With a grid of 10 and the base (100,60) the first lands at (110,70), the second
    // at (120,80); another text or place starts again at one step.
    pasteRepeat_ = pasteKey == lastPasteKey_ ? pasteRepeat_ + 1 : 1;
    lastPasteKey_ = pasteKey;
    const int step = GridSize() * pasteRepeat_;
    const WPoint delta{base.x + step - topLeft.x, base.y + step - topLeft.y};
    // Tested for all blocks and kept wires beforehand, because the casts further down narrow to 16
    // bits without clamping.
    bool fits = true;
    for (const MObject& b : group->Blocks) fits = fits && fitsAfter({b.X, b.Y}, delta);
    for (const MLogCon* w : wires) {
        for (const MGraCon& g : w->Segments)
            fits = fits && fitsAfter({g.X1, g.Y1}, delta) && fitsAfter({g.X2, g.Y2}, delta);
    }
    if (!fits) {
        ui_.message(MsgKind::Information, "Information", kNoRoomToPaste, MsgButtons::Ok);
        return false;
    }

    EditStep change{label, {}};
    std::unordered_map<std::int16_t, std::int16_t> renumbered;
    std::vector<const MObject*> made;
    std::vector<MLogCon*> madeWires;
    // Removes what this paste has made so far, wires before blocks. It is usable because nothing
    // is recorded until all of it has succeeded.
    auto rollBack = [&] {
        for (MLogCon* w : madeWires) diagram_.DeleteConnection(w);
        for (const MObject* b : made) diagram_.DeleteObject(b);
    };
    for (const MObject& source : group->Blocks) {
        MObject* block = diagram_.NewObject();
        if (!block) {
            rollBack();
            ui_.message(MsgKind::Information, "Information", kNoBlockNumber, MsgButtons::Ok);
            return false;
        }
        // Set aside because the assignment below overwrites the whole block, including the number
        // the diagram has just given it.
        const std::int16_t number = block->Number;
        *block = source;
        block->Number = number;
        block->X = static_cast<std::int16_t>(source.X + delta.x);
        block->Y = static_cast<std::int16_t>(source.Y + delta.y);
        // Leads from the number in the text to the new one, so that the wires can be tied to the
        // copies and not to blocks on the sheet that happen to have the old numbers.
        renumbered[source.Number] = number;
        made.push_back(block);
    }
    for (const MLogCon* source : wires) {
        MLogCon* wire = diagram_.NewConnection();
        if (!wire) {
            rollBack();
            ui_.message(MsgKind::Plain, kConnectCaption, kNoWireNumber, MsgButtons::Ok);
            return false;
        }
        // Both ends were checked to be among the pasted blocks, and each of those has an entry by
        // now.
        wire->FromObject = renumbered[source->FromObject];
        wire->FromPort = source->FromPort;
        wire->ToObject = renumbered[source->ToObject];
        wire->ToPort = source->ToPort;
        for (const MGraCon& g : source->Segments) {
            wire->AddSegment({static_cast<std::int16_t>(g.X1 + delta.x), static_cast<std::int16_t>(g.Y1 + delta.y),
                              static_cast<std::int16_t>(g.X2 + delta.x), static_cast<std::int16_t>(g.Y2 + delta.y)});
        }
        madeWires.push_back(wire);
    }
    diagram_.Reindex();
    // New elements stand at the end of their list in the order they were made, so their indices
    // run on from here: 7 blocks with 2 of them new gives 5 and 6.
    const std::size_t firstBlock = diagram_.ObjectList().size() - made.size();
    for (std::size_t i = 0; i < made.size(); ++i) {
        // Blocks enter the step before the wires, so that a redo has the blocks in place when the
        // wires come.
        change.Changes.push_back(BlockPresence{firstBlock + i, *made[i], true});
    }
    const std::size_t firstWire = diagram_.ConnectionList().size() - madeWires.size();
    for (std::size_t i = 0; i < madeWires.size(); ++i) {
        change.Changes.push_back(WirePresence{firstWire + i, *madeWires[i], true});
        repaint(WireBounds(*madeWires[i]));
    }
    record(std::move(change));
    // The pasted group becomes the selection, with its first block chosen, so it can be moved or
    // deleted at once.
    BlockSelection pasted;
    for (const MObject* b : made) pasted.Add(b->Number);
    setSelection(std::move(pasted));
    selected_ = made.front()->Number;
    for (const MObject* b : made) repaint(sizes_.BlockRect(*b));
    return true;
}

// --- drawing state ---

EditorOverlay Worksheet::Overlay() const {
    // Gathers what is to be drawn on top of the diagram, from the present state and without
    // changing it.
    EditorOverlay o;
    if (mode_ == EditState::esWireEnd && rubberShown_ && currentWire_ && !currentWire_->Segments.empty()) {
        o.Rubber = RubberBand{segmentStart(currentWire_->Segments.back()), rubberEnd_};
    }
    if (mode_ == EditState::esMove) {
        if (!moveRect_.isEmpty()) o.MoveFrame = moveRect_;
        // The same shift that trackMove gave the wires, so the frames and the wire ends fit
        // together.
        const WPoint delta = minus(moveAt_, moveStart_);
        for (const MovingBlock& m : moving_) {
            if (const MObject* b = diagram_.FindObject(m.number))
                o.MoveFrames.push_back(frameOf(*b, plus(m.start, delta)));
        }
    }
    for (const std::int16_t n : selection_.Numbers()) {
        // Blocks on the move already have a frame at their new place; a selection frame would
        // appear at the old one.
        if (mode_ == EditState::esMove && movingSet_.Contains(n)) continue;
        if (const MObject* b = diagram_.FindObject(n)) o.SelectionFrames.push_back(sizes_.BlockRect(*b));
    }
    if (press_.kind == PressKind::Sheet && press_.dragging) o.Band = press_.band;
    o.PortMark = portMark_;
    return o;
}

std::optional<std::int16_t> Worksheet::HiddenBlock() const {
    return mode_ == EditState::esMove ? selected_ : std::nullopt;
}

// The blocks of a move still have their starting places in the diagram; with these numbers they
// can be left out there. Empty outside a move.
std::vector<std::int16_t> Worksheet::HiddenBlocks() const {
    std::vector<std::int16_t> out;
    if (mode_ == EditState::esMove) {
        for (const MovingBlock& m : moving_) out.push_back(m.number);
    }
    return out;
}

// The first matching line wins: while idle a band being drawn goes before a marked port, and that
// before the size of the selection.
std::string Worksheet::StatusHint() const {
    switch (mode_) {
        case EditState::esIdle:
            if (press_.kind == PressKind::Sheet && press_.dragging) {
                return "Rahmen aufziehen: Blöcke darin auswählen";
            }
            if (portMark_) return "Ausgang auf einen freien Eingang ziehen";
            if (selection_.Size() > 1) {
                return std::to_string(selection_.Size()) + " Blöcke ausgewählt: ziehen, Pfeiltasten, Entf";
            }
            if (selection_.Size() == 1) {
                return "Block ausgewählt: ziehen, Pfeiltasten, Entf";
            }
            return "Klick: Menü · Ausgang ziehen: verbinden";
        case EditState::esWireStart:
            return "Ausgang anklicken oder ziehen; Esc bricht ab";
        case EditState::esWireEnd:
            // The same mode is reached by dragging and by clicking, and press_ tells which of the
            // two the hint must describe.
            if (press_.kind == PressKind::Wire && press_.dragging) {
                return "Über einem freien Eingang loslassen";
            }
            return "Eckpunkt oder freien Eingang anklicken";
        case EditState::esDisconnect:
            if (selected_) return "Zielblock der Verbindung anklicken";
            return "Quellblock der Verbindung anklicken";
        case EditState::esMove:
            if (press_.kind == PressKind::Block && press_.dragging) {
                return "Loslassen setzt die Blöcke ab; Esc bricht ab";
            }
            return "Klicken setzt die Blöcke ab; Esc bricht ab";
    }
    // The cases above all return; this is for a mode value outside them.
    return {};
}

}  // namespace tavo
