// Small diagrams for the subsystem tests: blocks with ports on the left
// (inputs) and right (outputs) edges, and straight wires between them.
#pragma once

#include <cstdint>
#include <string>

#include "core/model/block_model.h"
#include "core/model/subsystem.h"

namespace tavo::test {

// Block types as the default library numbers them.
inline constexpr std::int16_t kSprung = 3;
inline constexpr std::int16_t kVerstaerkung = 16;
inline constexpr std::int16_t kDifferenz = 13;
inline constexpr std::int16_t kPlotter = 2;

// Appends a block with a single parameter "K" and returns a reference to it; the diagram owns the
// block. Ports count from 1 and sit 16 apart, so output 2 lies at (48, 32) from the block's
// corner.
inline MObject& sheetBlock(Diagram& d, std::int16_t number, std::int16_t type, int x, int y, int in, int out,
                           const std::string& name, float k = 1.0f) {
    auto block = std::make_unique<MObject>();
    block->Number = number;
    block->RefNumber = type;
    block->X = static_cast<std::int16_t>(x);
    block->Y = static_cast<std::int16_t>(y);
    block->Name = name;
    block->AllocArrays(in, out, 1);
    for (int i = 1; i <= in; ++i) block->SetInput(i, 0, static_cast<std::int16_t>(16 * i));
    for (int i = 1; i <= out; ++i) block->SetOutput(i, 48, static_cast<std::int16_t>(16 * i));
    block->SetParam(1, k, "K");
    // Taken before the move, which leaves the pointer empty.
    MObject& ref = *block;
    d.InsertObject(d.ObjectList().size(), std::move(block));
    d.Reindex();
    return ref;
}

// Both blocks must already be in the diagram, since the lookups are dereferenced at once. Ports
// count from 1, as in sheetBlock.
inline MLogCon& sheetWire(Diagram& d, int from, int fromPort, int to, int toPort) {
    const MObject& a = *d.FindObject(from);
    const MObject& b = *d.FindObject(to);
    MLogCon& w = *d.NewConnection();
    w.FromObject = static_cast<std::int16_t>(from);
    w.FromPort = static_cast<std::int16_t>(fromPort);
    w.ToObject = static_cast<std::int16_t>(to);
    w.ToPort = static_cast<std::int16_t>(toPort);
    // The port arrays count from 0, so port 1 is element 0.
    const TPortRec& o = a.Outputs[static_cast<std::size_t>(fromPort - 1)];
    const TPortRec& i = b.Inputs[static_cast<std::size_t>(toPort - 1)];
    // Bent halfway, as the worksheet draws it.
    const auto x1 = static_cast<std::int16_t>(a.X + o.DX);
    const auto y1 = static_cast<std::int16_t>(a.Y + o.DY);
    const auto x2 = static_cast<std::int16_t>(b.X + i.DX);
    const auto y2 = static_cast<std::int16_t>(b.Y + i.DY);
    // From (48, 16) to (148, 64) the bend is at x = 98, giving the segments (48, 16)-(98, 16),
    // (98, 16)-(98, 64) and (98, 64)-(148, 64).
    const auto m = static_cast<std::int16_t>((x1 + x2) / 2);
    // Ends at equal height need no bend; three segments would include one of zero length.
    if (y1 == y2) {
        w.AddSegment({x1, y1, x2, y2});
    } else {
        w.AddSegment({x1, y1, m, y1});
        w.AddSegment({m, y1, m, y2});
        w.AddSegment({m, y2, x2, y2});
    }
    d.Reindex();
    return w;
}

}  // namespace tavo::test
