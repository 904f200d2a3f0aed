// Hit tests on the worksheet: which block lies under a point, where a port
// is, which wire segment passes a point, and how far the scroll range
// reaches. Block sizes are the sizes of the pictures, which only the view
// knows; it enters them once per type.
#pragma once

#include <cstddef>
#include <optional>
#include <unordered_map>

#include "core/editor/geometry.h"

namespace tavo {

class Diagram;
class MObject;
class MLogCon;

class BlockSizes {
public:
    // The natural size of the picture of type `typeNumber`.
    void SetTypeSize(int typeNumber, WSize size) { sizes_[typeNumber] = size; }
    // The size of the framed box shown for a type that is missing from the
    // library or whose picture cannot be loaded (32 x 32 until set).
    void SetFallbackSize(WSize size) { fallback_ = size; }

    WSize SizeOfType(int typeNumber) const;
    WSize SizeOf(const MObject& block) const;
    // The block's rectangle in worksheet pixels.
    WRect BlockRect(const MObject& block) const;

private:
    std::unordered_map<int, WSize> sizes_;
    WSize fallback_{32, 32};
};

// The block drawn on top at `p`: the last one in ObjectList whose rectangle
// holds it (later blocks are drawn over earlier ones). `hidden` (the block
// being moved) is skipped. nullptr on the empty worksheet.
const MObject* BlockAt(const Diagram& diagram, const BlockSizes& sizes, WPoint p, const MObject* hidden = nullptr);

// Where output (input) `port`, counted from 1, lies in worksheet pixels;
// nothing for a port the block does not have.
std::optional<WPoint> OutputPosition(const MObject& block, int port);
std::optional<WPoint> InputPosition(const MObject& block, int port);

struct SegmentHit {
    std::size_t Wire = 0;     // index in ConnectionList
    std::size_t Segment = 0;  // index in the wire's Segments
    friend bool operator==(const SegmentHit&, const SegmentHit&) = default;
};

// The first segment (ConnectionList order, then path order) that passes
// within `tolerance` pixels of `p`.
std::optional<SegmentHit> SegmentAt(const Diagram& diagram, WPoint p, int tolerance = 3);

// The bounds of a wire as drawn: its segments, corner squares and arrowhead.
WRect WireBounds(const MLogCon& wire);

// Everything drawn: every block's rectangle and every wire's bounds; an
// empty rectangle for an empty diagram.
WRect DiagramBounds(const Diagram& diagram, const BlockSizes& sizes);

// The scrollable extent: 50 pixels past the right-most and the bottom-most
// block edge (at least 50 x 50 on an empty worksheet).
WSize ScrollRange(const Diagram& diagram, const BlockSizes& sizes);

}  // namespace tavo
