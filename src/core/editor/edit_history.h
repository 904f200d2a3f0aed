// Undo and redo of worksheet steps. A step stores what it changed (an
// element taken out or put in at its list position, a block's old and new
// position or parameters, a wire's old and new path, a shift of everything),
// never a copy of the diagram. Steps are applied in order and undone in
// reverse, so every list index a change names is valid when it is applied.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "core/model/block_model.h"

namespace tavo {

// A block put into (Insert) or taken out of ObjectList at Index.
struct BlockPresence {
    std::size_t Index = 0;
    MObject Block;
    bool Insert = true;
};

// A wire put into or taken out of ConnectionList at Index.
struct WirePresence {
    std::size_t Index = 0;
    MLogCon Wire;
    bool Insert = true;
};

struct BlockPosition {
    std::size_t Index = 0;
    std::int16_t OldX = 0, OldY = 0, NewX = 0, NewY = 0;
};

struct BlockParameters {
    std::size_t Index = 0;
    ShortString OldName, NewName;
    std::vector<TParamRec> OldParams, NewParams;
};

struct WirePath {
    std::size_t Index = 0;
    std::vector<MGraCon> OldSegments, NewSegments;
};

// MoveAll(DX, DY); it moves all or nothing, so MoveAll(-DX, -DY) undoes it.
struct DiagramShift {
    int DX = 0, DY = 0;
};

using DiagramChange = std::variant<BlockPresence, WirePresence, BlockPosition, BlockParameters, WirePath, DiagramShift>;

// One step the user can take back: its menu label ("Verbinden", ...) and its
// changes in the order they were made.
struct EditStep {
    std::string Label;
    std::vector<DiagramChange> Changes;

    void Do(Diagram& diagram) const;
    void Undo(Diagram& diagram) const;
    // Whether doing (undoing) the step takes a block or a wire out of the
    // diagram, or changes the parameters of a block of one of `types`.
    bool Removes(bool undoing) const;
    // `diagram` is the diagram as it is before the step is done (undone).
    bool ChangesParametersOf(const Diagram& diagram, const std::vector<std::int16_t>& types, bool undoing) const;
};

// The records of the path changes NormalizeWires (or anything else) made:
// one WirePath per wire whose segments differ between `before` (the
// segments of every wire, in ConnectionList order) and the diagram now.
std::vector<DiagramChange> PathChanges(const std::vector<std::vector<MGraCon>>& before, const Diagram& diagram);
std::vector<std::vector<MGraCon>> AllPaths(const Diagram& diagram);

// Unlimited undo and redo over one diagram. The history knows which point
// was saved last, so Modified can follow it.
class EditHistory {
public:
    // Records a step that has already been done. Drops the redo list.
    void Push(EditStep step);

    bool CanUndo() const { return position_ > 0; }
    bool CanRedo() const { return position_ < steps_.size(); }
    const EditStep* NextUndo() const { return CanUndo() ? &steps_[position_ - 1] : nullptr; }
    const EditStep* NextRedo() const { return CanRedo() ? &steps_[position_] : nullptr; }
    bool Undo(Diagram& diagram);
    bool Redo(Diagram& diagram);

    // File New / Open: no steps, and the present diagram is the saved one.
    void Reset();
    // The present diagram was saved.
    void MarkSaved() { saved_ = position_; }
    bool AtSavedState() const { return saved_ == position_; }

    std::size_t UndoCount() const { return position_; }
    std::size_t RedoCount() const { return steps_.size() - position_; }

private:
    static constexpr std::size_t kUnreachable = static_cast<std::size_t>(-1);
    std::vector<EditStep> steps_;
    std::size_t position_ = 0;
    std::size_t saved_ = 0;
};

}  // namespace tavo
