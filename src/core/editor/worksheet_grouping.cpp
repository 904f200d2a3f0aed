// The worksheet's grouping commands: folding the selection into a Teilsystem
// block and back, each as one step of the history.
#include <algorithm>
#include <set>
#include <string>

#include "core/editor/grouping.h"
#include "core/editor/subsystem_library.h"
#include "core/editor/worksheet.h"
#include "core/model/subsystem.h"
#include "core/platform/ui.h"

namespace tavo {

namespace {

// Grouping, ungrouping and placing a file all hand this text to refusedDuringRun.
constexpr const char* kRunGroup = "Während die Simulation läuft, kann kein Teilsystem gebildet oder aufgelöst werden.";

// The whole sheet taken out and put back as it is now: undoing it gives the
// sheet back exactly as it was, list order, numbers and insides included.
std::vector<DiagramChange> replacement(const Diagram& before, const Diagram& after) {
    // Wires leave before the blocks they join and return after them. Removal runs from the last
    // index down, so the indices still to come stay valid: three wires go as 2, 1, 0. Insertion
    // runs upwards, so each index equals the list length reached so far.
    std::vector<DiagramChange> changes;
    const auto& oldWires = before.ConnectionList();
    // The test comes before the decrement, so the unsigned counter stops after 0 and an empty list
    // is skipped.
    for (std::size_t i = oldWires.size(); i-- > 0;) changes.push_back(WirePresence{i, *oldWires[i], false});
    const auto& oldBlocks = before.ObjectList();
    for (std::size_t i = oldBlocks.size(); i-- > 0;) changes.push_back(BlockPresence{i, *oldBlocks[i], false});
    const auto& blocks = after.ObjectList();
    for (std::size_t i = 0; i < blocks.size(); ++i) changes.push_back(BlockPresence{i, *blocks[i], true});
    const auto& wires = after.ConnectionList();
    for (std::size_t i = 0; i < wires.size(); ++i) changes.push_back(WirePresence{i, *wires[i], true});
    return changes;
}

}  // namespace

bool Worksheet::GroupSelection(int sheetDepth, const std::vector<std::string>& enclosing) {
    if (mode_ != EditState::esIdle || press_.kind != PressKind::None) return false;
    const BlockSelection blocks = targets();
    if (blocks.Empty()) return false;
    if (refusedDuringRun(kRunGroup)) return false;
    std::string message;
    // The set drops duplicate numbers and puts them in ascending order.
    const std::set<std::int16_t> numbers(blocks.Numbers().begin(), blocks.Numbers().end());
    // The new block holds what is selected: a subsystem there named like
    // one around this sheet would come to hold itself.
    for (const std::int16_t n : numbers) {
        // A number without a block is passed over here. The check runs before the sheet is
        // touched, so a refusal has nothing to take back.
        const MObject* block = diagram_.FindObject(n);
        if (block && IsSubsystem(*block) && WouldContainItself(*block, enclosing, message)) {
            ui_.message(MsgKind::Information, "Information", message, MsgButtons::Ok);
            return false;
        }
    }
    // With "Teilsystem" and "Teilsystem 2" in enclosing, k = 2 is still taken and k = 3 gives
    // "Teilsystem 3". Only the enclosing names are compared, not the blocks on this sheet.
    std::string name = "Teilsystem";
    for (int k = 2; std::find(enclosing.begin(), enclosing.end(), name) != enclosing.end(); ++k) {
        name = "Teilsystem " + std::to_string(k);
    }
    Diagram before;
    // GroupBlocks works on diagram_ itself, so the old state must be copied first for the history
    // step.
    CopyDiagram(diagram_, before);
    const MObject* t = GroupBlocks(diagram_, numbers, name, sheetDepth, message);
    if (!t) {
        ui_.message(MsgKind::Information, "Information", message, MsgButtons::Ok);
        return false;
    }
    // Taken out of the block now, so the selection below doesn't depend on the pointer.
    const std::int16_t number = t->Number;
    record(EditStep{"Teilsystem bilden", replacement(before, diagram_)});
    BlockSelection s;
    s.Select(number);
    setSelection(s);
    // UngroupSelection reads selected_, so the new block can be ungrouped straight away.
    selected_ = number;
    repaintAll();
    return true;
}

bool Worksheet::UngroupSelection() {
    if (mode_ != EditState::esIdle || press_.kind != PressKind::None) return false;
    if (!selected_) return false;
    const MObject* block = diagram_.FindObject(*selected_);
    if (!block || !IsSubsystem(*block)) return false;
    if (refusedDuringRun(kRunGroup)) return false;
    Diagram before;
    CopyDiagram(diagram_, before);
    std::string message;
    if (!UngroupBlock(diagram_, *selected_, message)) {
        ui_.message(MsgKind::Information, "Information", message, MsgButtons::Ok);
        return false;
    }
    record(EditStep{"Teilsystem auflösen", replacement(before, diagram_)});
    // The number belonged to the dissolved block and must not stay selected.
    selected_.reset();
    selection_.Clear();
    repaintAll();
    return true;
}

bool Worksheet::PlaceSubsystem(const std::string& file, int viewX, int viewY, int sheetDepth,
                               const std::vector<std::string>& enclosing) {
    if (refusedDuringRun(kRunGroup)) return false;
    MObject block;
    std::string message;
    // The containment check runs only after a successful load; either failure leaves its reason in
    // message.
    if (!LoadSubsystemFile(file, library_, sheetDepth, block, message) ||
        WouldContainItself(block, enclosing, message)) {
        ui_.message(MsgKind::Information, "Information", message, MsgButtons::Ok);
        return false;
    }
    // Requested only after the file has passed its checks, so a refused file leaves no blank block
    // on the sheet.
    MObject* placed = diagram_.NewObject();
    if (!placed) {
        ui_.message(MsgKind::Information, "Information", "Für das Teilsystem ist keine Blocknummer mehr frei.",
                    MsgButtons::Ok);
        return false;
    }
    // The move below overwrites the whole block, including its number, so the one assigned by this
    // sheet is saved and put back.
    const std::int16_t number = placed->Number;
    const WPoint s = SnapToGrid(view_.ClientToWorksheet(viewX, viewY));
    const WPoint scroll = view_.ScrollOffset();
    *placed = std::move(block);
    placed->Number = number;
    // The scroll offset is added after snapping, and the sum is clamped to the 16-bit coordinate.
    placed->X = ClampToInt16(s.x + scroll.x);
    placed->Y = ClampToInt16(s.y + scroll.y);
    diagram_.Reindex();
    // One added block needs no whole-sheet replacement. The index relies on the new block being
    // last in the list.
    record(EditStep{"Platzieren", {BlockPresence{diagram_.ObjectList().size() - 1, *placed, true}}});
    repaint(sizes_.BlockRect(*placed));
    return true;
}

void Worksheet::SubsystemChanged(std::int16_t number) {
    const MObject* block = diagram_.FindObject(number);
    if (!block || !IsSubsystem(*block)) return;
    const std::vector<std::string> removed = RefreshSubsystemPorts(diagram_, number);
    // Set even when no wire was removed.
    modified_ = true;
    repaintAll();
    if (removed.empty()) return;
    std::string text = "Diese Verbindungen wurden entfernt, weil es ihren Anschluss nicht mehr gibt:";
    for (const std::string& r : removed) text += "\n" + r;
    ui_.message(MsgKind::Information, "Information", text, MsgButtons::Ok);
}

}  // namespace tavo
