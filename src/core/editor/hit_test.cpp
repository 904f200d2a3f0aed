/*
 * Answers geometric queries on a diagram without changing it. A block's extent is its stored
 * position plus a size, which BlockSizes looks up by type or, for a Teilsystem, works out from the
 * block itself. Block hits, drawn bounds and the scroll range share BlockRect, so they agree on
 * where a block ends. Wires are judged by their stored segments alone, not by the blocks at their
 * ends. Type sizes must be entered before the queries, or the fallback size counts.
 */
#include "core/editor/hit_test.h"

#include <algorithm>
#include <cstdlib>

#include "core/model/block_model.h"
#include "core/model/subsystem.h"

namespace tavo {

namespace {

// Ports count from 1, the vector from 0; port 0 and size + 1 both give nothing. DX and DY are
// offsets from the block's corner: a block at 100, 40 with offset 32, 8 has its port at 132, 48.
std::optional<WPoint> portPosition(const MObject& block, const std::vector<TPortRec>& ports, int port) {
    if (port < 1 || port > static_cast<int>(ports.size())) return std::nullopt;
    const TPortRec& p = ports[static_cast<std::size_t>(port - 1)];
    return WPoint{block.X + p.DX, block.Y + p.DY};
}

// Squared distance from p to the segment a-b, in 64 bits.
long long squaredDistanceToSegment(WPoint p, WPoint a, WPoint b) {
    // Widened before the subtraction, so that two far apart coordinates cannot overflow an int.
    const long long dx = static_cast<long long>(b.x) - a.x;
    const long long dy = static_cast<long long>(b.y) - a.y;
    const long long px = static_cast<long long>(p.x) - a.x;
    const long long py = static_cast<long long>(p.y) - a.y;
    const long long len2 = dx * dx + dy * dy;
    // Both ends coincide: the distance to that point counts, and the division by len2 below is
    // avoided.
    if (len2 == 0) return px * px + py * py;
    // t is the foot of the perpendicular as a fraction of the segment, held to its ends. For a =
    // 0, 0, b = 10, 0 and p = 13, 4 it is 130 / 100, cut to 1, which leaves 3, 4 and the result
    // 25.
    const double t = std::clamp(static_cast<double>(px * dx + py * dy) / static_cast<double>(len2), 0.0, 1.0);
    const double ex = static_cast<double>(px) - t * static_cast<double>(dx);
    const double ey = static_cast<double>(py) - t * static_cast<double>(dy);
    return static_cast<long long>(ex * ex + ey * ey);
}

// The corner squares reach 2 pixels past a point, the arrowhead 5.
constexpr int kWireMargin = 6;

}  // namespace

WSize BlockSizes::SizeOfType(int typeNumber) const {
    auto it = sizes_.find(typeNumber);
    return it == sizes_.end() ? fallback_ : it->second;
}

WSize BlockSizes::SizeOf(const MObject& block) const {
    // A Teilsystem is as tall as its ports need, whatever its type's picture.
    if (IsSubsystem(block)) {
        const SubsystemSize s = SubsystemBlockSize(block);
        return {s.Width, s.Height};
    }
    return SizeOfType(block.RefNumber);
}

WRect BlockSizes::BlockRect(const MObject& block) const {
    const WSize s = SizeOf(block);
    return {block.X, block.Y, block.X + s.width, block.Y + s.height};
}

const MObject* BlockAt(const Diagram& diagram, const BlockSizes& sizes, WPoint p, const MObject* hidden) {
    const auto& list = diagram.ObjectList();
    // `hidden` is compared by address, so it must point to the block in this diagram; a copy would
    // not be skipped.
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        const MObject* block = it->get();
        if (block != hidden && sizes.BlockRect(*block).contains(p)) return block;
    }
    return nullptr;
}

std::optional<WPoint> OutputPosition(const MObject& block, int port) {
    return portPosition(block, block.Outputs, port);
}

std::optional<WPoint> InputPosition(const MObject& block, int port) { return portPosition(block, block.Inputs, port); }

std::optional<SegmentHit> SegmentAt(const Diagram& diagram, WPoint p, int tolerance) {
    // Squared like the distance it is compared with, which saves the root: tolerance 3 gives 9.
    const long long limit = static_cast<long long>(tolerance) * tolerance;
    const auto& wires = diagram.ConnectionList();
    for (std::size_t w = 0; w < wires.size(); ++w) {
        const auto& segs = wires[w]->Segments;
        for (std::size_t s = 0; s < segs.size(); ++s) {
            const WPoint a{segs[s].X1, segs[s].Y1};
            const WPoint b{segs[s].X2, segs[s].Y2};
            // A cheap test that spares distant segments the distance calculation. The box is
            // widened by the tolerance because that of a level or upright segment has no
            // thickness.
            if (p.x < std::min(a.x, b.x) - tolerance || p.x > std::max(a.x, b.x) + tolerance ||
                p.y < std::min(a.y, b.y) - tolerance || p.y > std::max(a.y, b.y) + tolerance) {
                continue;
            }
            if (squaredDistanceToSegment(p, a, b) <= limit) return SegmentHit{w, s};
        }
    }
    return std::nullopt;
}

WRect WireBounds(const MLogCon& wire) {
    WRect bounds;
    for (const MGraCon& s : wire.Segments) {
        bounds = bounds.united(LineBounds({s.X1, s.Y1}, {s.X2, s.Y2}, kWireMargin));
    }
    return bounds;
}

WRect DiagramBounds(const Diagram& diagram, const BlockSizes& sizes) {
    WRect bounds;
    for (const auto& block : diagram.ObjectList()) bounds = bounds.united(sizes.BlockRect(*block));
    for (const auto& wire : diagram.ConnectionList()) bounds = bounds.united(WireBounds(*wire));
    return bounds;
}

WSize ScrollRange(const Diagram& diagram, const BlockSizes& sizes) {
    constexpr int kMargin = 50;
    // Starting at 0 keeps blocks left of or above the origin from shrinking the range. One 32 x 32
    // block at 200, 100 gives 282 x 182; wires do not count.
    int right = 0;
    int bottom = 0;
    for (const auto& block : diagram.ObjectList()) {
        const WRect r = sizes.BlockRect(*block);
        right = std::max(right, r.right);
        bottom = std::max(bottom, r.bottom);
    }
    return {right + kMargin, bottom + kMargin};
}

}  // namespace tavo
