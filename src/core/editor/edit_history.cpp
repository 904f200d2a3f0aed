/*
 * Replays recorded changes on a diagram in either direction. EditHistory keeps the steps in one
 * vector split by position_: steps below it are done, those from it on can be redone. Undo and
 * Redo move position_ by one and let the step run its changes through applyChange. Push only
 * records, so the caller changes the diagram first. Changes name blocks and wires by list index,
 * so list changes made outside the history would make later replays hit the wrong elements.
 * AllPaths before an edit and PathChanges after it supply the wire records of a step.
 */
#include "core/editor/edit_history.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace tavo {

namespace {

// Merges the lambdas into one visitor, so std::visit picks the branch by the type of the change. A
// variant type that no lambda accepts fails to compile.
template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

void applyChange(Diagram& diagram, const DiagramChange& change, bool forward) {
    std::visit(Overloaded{
                   [&](const BlockPresence& c) {
                       // One record serves both directions: Insert == forward holds for an
                       // insertion being done and for a removal being undone. The diagram gets a
                       // copy, so the record can be replayed later.
                       if (c.Insert == forward) {
                           diagram.InsertObject(c.Index, std::make_unique<MObject>(c.Block));
                       } else {
                           diagram.TakeObject(c.Index);
                       }
                   },
                   [&](const WirePresence& c) {
                       if (c.Insert == forward) {
                           diagram.InsertConnection(c.Index, std::make_unique<MLogCon>(c.Wire));
                       } else {
                           diagram.TakeConnection(c.Index);
                       }
                   },
                   [&](const BlockPosition& c) {
                       if (c.Index >= diagram.ObjectList().size()) return;
                       MObject& block = *diagram.ObjectList()[c.Index];
                       block.X = forward ? c.NewX : c.OldX;
                       block.Y = forward ? c.NewY : c.OldY;
                   },
                   [&](const BlockParameters& c) {
                       if (c.Index >= diagram.ObjectList().size()) return;
                       MObject& block = *diagram.ObjectList()[c.Index];
                       block.Name = forward ? c.NewName : c.OldName;
                       block.Params = forward ? c.NewParams : c.OldParams;
                   },
                   [&](const WirePath& c) {
                       if (c.Index >= diagram.ConnectionList().size()) return;
                       diagram.ConnectionList()[c.Index]->Segments = forward ? c.NewSegments : c.OldSegments;
                   },
                   [&](const DiagramShift& c) {
                       if (forward) {
                           diagram.MoveAll(c.DX, c.DY);
                       } else {
                           diagram.MoveAll(-c.DX, -c.DY);
                       }
                   },
               },
               change);
}

}  // namespace

void EditStep::Do(Diagram& diagram) const {
    for (const DiagramChange& c : Changes) applyChange(diagram, c, true);
}

void EditStep::Undo(Diagram& diagram) const {
    // If a step took out index 2 and then index 0, putting index 0 back first makes index 2 name
    // its old place again.
    for (auto it = Changes.rbegin(); it != Changes.rend(); ++it) applyChange(diagram, *it, false);
}

bool EditStep::Removes(bool undoing) const {
    for (const DiagramChange& c : Changes) {
        // Undoing an insertion removes the element just as doing a removal does; in both cases
        // Insert equals undoing.
        if (const auto* b = std::get_if<BlockPresence>(&c); b && b->Insert == undoing) return true;
        if (const auto* w = std::get_if<WirePresence>(&c); w && w->Insert == undoing) return true;
    }
    return false;
}

bool EditStep::ChangesParametersOf(const Diagram& diagram, const std::vector<std::int16_t>& types, bool undoing) const {
    // Only presence changes move indices, and they carry their block, so
    // replaying them on the list of types tells which block each index names
    // at the moment it is applied.
    std::vector<std::int16_t> listed;
    listed.reserve(diagram.ObjectList().size());
    for (const auto& b : diagram.ObjectList()) listed.push_back(b->RefNumber);
    // A step that inserts a block of type 7 at index 0 and then changes the parameters of index 0
    // is found for types {7}, although the diagram does not hold that block yet.
    auto check = [&](const DiagramChange& c) {
        if (const auto* b = std::get_if<BlockPresence>(&c)) {
            if (b->Insert != undoing) {
                listed.insert(listed.begin() + static_cast<std::ptrdiff_t>(std::min(b->Index, listed.size())),
                              b->Block.RefNumber);
            } else if (b->Index < listed.size()) {
                listed.erase(listed.begin() + static_cast<std::ptrdiff_t>(b->Index));
            }
        } else if (const auto* p = std::get_if<BlockParameters>(&c)) {
            if (p->Index < listed.size() && std::find(types.begin(), types.end(), listed[p->Index]) != types.end()) {
                return true;
            }
        }
        return false;
    };
    // The order must be that of Do and Undo, or the indices would be looked up in the wrong state
    // of the list.
    if (undoing) {
        for (auto it = Changes.rbegin(); it != Changes.rend(); ++it) {
            if (check(*it)) return true;
        }
    } else {
        for (const DiagramChange& c : Changes) {
            if (check(c)) return true;
        }
    }
    return false;
}

std::vector<std::vector<MGraCon>> AllPaths(const Diagram& diagram) {
    std::vector<std::vector<MGraCon>> paths;
    paths.reserve(diagram.ConnectionList().size());
    for (const auto& wire : diagram.ConnectionList()) paths.push_back(wire->Segments);
    return paths;
}

namespace {
bool samePath(const std::vector<MGraCon>& a, const std::vector<MGraCon>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const MGraCon& s, const MGraCon& t) {
        return s.X1 == t.X1 && s.Y1 == t.Y1 && s.X2 == t.X2 && s.Y2 == t.Y2;
    });
}
}  // namespace

std::vector<DiagramChange> PathChanges(const std::vector<std::vector<MGraCon>>& before, const Diagram& diagram) {
    std::vector<DiagramChange> changes;
    const auto& wires = diagram.ConnectionList();
    // Paths are paired by index, so both sides must list the same wires in the same order. Surplus
    // entries on either side are not reported.
    const std::size_t n = std::min(before.size(), wires.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (!samePath(before[i], wires[i]->Segments)) {
            changes.emplace_back(WirePath{i, before[i], wires[i]->Segments});
        }
    }
    return changes;
}

void EditHistory::Push(EditStep step) {
    // The saved point lies among the redo steps dropped below, so it can no longer be reached.
    // Saved at 3 and undone to 1, two new steps would bring position_ back to 3 and pass for the
    // saved state if saved_ stayed.
    if (saved_ > position_ && saved_ != kUnreachable) saved_ = kUnreachable;
    steps_.resize(position_);
    steps_.push_back(std::move(step));
    position_ = steps_.size();
}

bool EditHistory::Undo(Diagram& diagram) {
    if (!CanUndo()) return false;
    // position_ counts the done steps, so it is lowered before the access: with three done, the
    // last is steps_[2]. Redo reads steps_[position_] first and raises it afterwards.
    steps_[--position_].Undo(diagram);
    return true;
}

bool EditHistory::Redo(Diagram& diagram) {
    if (!CanRedo()) return false;
    steps_[position_++].Do(diagram);
    return true;
}

void EditHistory::Reset() {
    steps_.clear();
    // clear destroys the steps with their block copies but keeps the vector's storage; this asks
    // for that to be released too.
    steps_.shrink_to_fit();
    position_ = 0;
    saved_ = 0;
}

}  // namespace tavo
