// Totzeit's memory and its delayed value: the input at every sweep and at
// every edge it passes (with the values on both sides), the edges carried
// through the delay as edges of the output, and the curve between edges
// interpolated to the integration's order from one side of them only.
#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "engine/engine_internal.h"

namespace tavo {

using namespace engine_detail;

namespace {

constexpr uint8_t kEdges = 1, kSwitches = 2, kChanges = 4;

struct Node {
    double t, value;
};

// The polynomial through the nodes, at t (Neville's scheme).
double interpolate(Node* nodes, int n, double t) {
    double p[4];
    for (int i = 0; i < n; ++i) p[i] = nodes[i].value;
    for (int m = 1; m < n; ++m) {
        for (int i = 0; i + m < n; ++i) {
            const double a = nodes[i].t, b = nodes[i + m].t;
            p[i] = ((t - a) * p[i + 1] - (t - b) * p[i]) / (b - a);
        }
    }
    return p[0];
}

}  // namespace

// What reaches each dead time's input: walking its wires back (not past
// another dead time, whose own edges stand for what lies before it), the
// blocks with edges or switches or values that change at sweeps.
void Engine::planDelays() {
    watchDelays_ = false;
    if (rings_.empty()) return;
    const int n = blockCount();
    edgeKinds_.assign(static_cast<std::size_t>(n), 0);
    for (const OutOp& op : sweepOps_) {
        uint8_t& kinds = edgeKinds_[static_cast<std::size_t>(op.block)];
        if (op.type->nextEdge != nullptr) kinds |= kEdges;
        if (op.type->switching) kinds |= kSwitches;
        // A constant is the one value that holds at sweeps without changing there.
        if (op.type->sweepOnly && blocks_[op.block].type->code != BlockCode::Konstante) kinds |= kChanges;
    }
    delayStamp_.assign(static_cast<std::size_t>(n), -1);
    instantMark_.assign(static_cast<std::size_t>(n), 0);
    instantStamp_ = 0;
    std::vector<int32_t> walk;
    for (int i = 0; i < n; ++i) {
        const Block& b = blocks_[i];
        if (b.type == nullptr || b.type->pool != BlockPool::ring) continue;
        DeadRing& ring = rings_[b.extra];
        ring.block = i;
        ring.in = b.inLoc[0];
        ring.tt = b.par[0];
        ring.perSweep = 1 / step_;
        for (DelayEdge& e : ring.edges) e.out = onGrid(e.t + ring.tt, step_);
        ring.cached.known = false;
        ring.upstream.clear();
        ring.switching = ring.changing = false;
        walk.clear();
        if (b.src[0] >= 0) walk.push_back(b.src[0] / 4);
        while (!walk.empty()) {
            const int32_t j = walk.back();
            walk.pop_back();
            if (delayStamp_[j] == i) continue;
            delayStamp_[j] = i;
            const Block& u = blocks_[j];
            if (u.type->pool == BlockPool::ring) {
                ring.upstream.push_back(j);
                continue;
            }
            const uint8_t kinds = edgeKinds_[j];
            if ((kinds & kEdges) != 0) ring.upstream.push_back(j);
            ring.switching = ring.switching || (kinds & kSwitches) != 0;
            ring.changing = ring.changing || (kinds & kChanges) != 0;
            for (int k = 0; k < u.type->inCount; ++k)
                if (u.src[k] >= 0) walk.push_back(u.src[k] / 4);
        }
        std::sort(ring.upstream.begin(), ring.upstream.end());
        watchDelays_ = watchDelays_ || !ring.upstream.empty() || ring.switching || ring.changing;
    }
}

bool Engine::delayEdgesWithin(double from, double to) const {
    for (const DeadRing& ring : rings_) {
        if (ring.edges.empty() || ring.edges.back().out <= from) continue;
        const auto it = std::upper_bound(ring.edges.begin(), ring.edges.end(), from,
                                         [](double t, const DelayEdge& e) { return t < e.out; });
        if (it != ring.edges.end() && it->out <= to) return true;
    }
    return false;
}

// The output edges of the dead times in (from, to): the interval is split
// there as at a source's edge. One on `to` itself is an edge at the sweep.
void Engine::collectDelayEdges(double from, double to) {
    for (const DeadRing& ring : rings_) {
        if (ring.edges.empty() || ring.edges.back().out <= from) continue;
        auto it = std::upper_bound(ring.edges.begin(), ring.edges.end(), from,
                                   [](double t, const DelayEdge& e) { return t < e.out; });
        for (; it != ring.edges.end() && it->out <= to; ++it) {
            if (it->out == to) {
                if (watchDelays_) sweepInstants_.emplace_back(to, ring.block);
                continue;
            }
            if (static_cast<int>(segmentEnds_.size()) >= kMaxEdgesPerSweep) break;
            segmentEnds_.push_back(it->out);
            if (watchDelays_) edgeInstants_.emplace_back(it->out, ring.block);
        }
    }
}

bool Engine::delayEdgeAt(double t) {
    markInstantsAt(t);
    return std::any_of(rings_.begin(), rings_.end(), [&](const DeadRing& ring) { return ringSees(ring); });
}

// The blocks with an instant at t, marked once, so that each dead time
// looks only at its own upstream blocks and not at every instant.
void Engine::markInstantsAt(double t) {
    if (rings_.empty()) return;  // no dead time asks, and none was planned
    ++instantStamp_;
    for (const auto* instants : {&edgeInstants_, &sweepInstants_})
        for (const auto& [at, block] : *instants)
            if (at == t) instantMark_[static_cast<std::size_t>(block)] = instantStamp_;
}

// Whether one of the blocks before the ring has an instant at the time last marked.
bool Engine::ringSees(const DeadRing& ring) const {
    return std::any_of(ring.upstream.begin(), ring.upstream.end(),
                       [&](int32_t j) { return instantMark_[static_cast<std::size_t>(j)] == instantStamp_; });
}

// Just before an edge at t (the values evaluated from its left): the inputs
// of the dead times it reaches. At a switching instant that is every dead
// time behind a switching block.
void Engine::captureDelayLeft(double t, bool atSwitch) {
    if (!atSwitch) markInstantsAt(t);
    for (DeadRing& ring : rings_) {
        if (atSwitch ? ring.switching : ringSees(ring)) {
            ring.left = v_[ring.in];
            ring.leftKnown = true;
        }
    }
}

// Room for an edge at every sweep the ring holds (an input that changes at
// sweeps) and for one sweep's worth of source edges beyond: only an input
// with edges far faster than the sweeps fills it, and its further edges are
// then left out, as the integration leaves out source edges beyond its limit.
bool Engine::roomForEdge(const DeadRing& ring) const {
    return ring.edges.size() < ring.buf.size() + static_cast<std::size_t>(kMaxEdgesPerSweep);
}

// From the edge on (the values evaluated from its right). With `split`, t
// starts a segment of the interval being integrated, and an edge whose
// delayed copy falls inside the interval (a delay shorter than the step)
// ends a segment there, as a source's edge would.
void Engine::recordDelayEdges(double t, bool split) {
    for (DeadRing& ring : rings_) {
        if (!ring.leftKnown) continue;
        ring.leftKnown = false;
        if (!roomForEdge(ring)) continue;
        const DelayEdge edge{t, onGrid(t + ring.tt, step_), ring.left, v_[ring.in]};
        ring.edges.push_back(edge);
        ring.cached.known = false;
        if (!split || !(edge.out > t && edge.out < segmentEnds_.back())) continue;
        const auto at = std::lower_bound(segmentEnds_.begin(), segmentEnds_.end(), edge.out);
        if (*at != edge.out && static_cast<int>(segmentEnds_.size()) < kMaxEdgesPerSweep + 1)
            segmentEnds_.insert(at, edge.out);
        edgeInstants_.emplace_back(edge.out, ring.block);
    }
}

// The end of an interval at the sweep t: the inputs just before it, for the
// dead times that may have an edge there (one of their sources' instants, a
// switch or a change at the sweep, new parameters). The sweep's own
// evaluation then gives the values from t on.
bool Engine::finishDelayInterval(double t) {
    bool needed = false;
    markInstantsAt(t);
    for (DeadRing& ring : rings_) {
        ring.edgeAtSweep = ringSees(ring);
        ring.leftKnown = ring.edgeAtSweep || ring.switching || ring.changing || planDirty_;
        needed = needed || ring.leftKnown;
    }
    // With switching blocks every step ends in an evaluation from the left.
    if (needed && !hasSwitches_ && !evaluate(stageOps_, at(t, -1, false))) return false;
    for (DeadRing& ring : rings_)
        if (ring.leftKnown) ring.left = v_[ring.in];
    return true;
}

void Engine::storeDelaySweep(DeadRing& ring, double u) {
    const auto cap = static_cast<int64_t>(ring.buf.size());
    ++ring.last;
    ring.newest = static_cast<std::size_t>(ring.last % cap);
    ring.buf[ring.newest] = u;
    const double t = static_cast<double>(ring.last) * step_;
    if (ring.last == 0) {
        // The output is 0 until the delay has passed: the start is an edge.
        ring.edges.clear();
        ring.edges.push_back(DelayEdge{0, onGrid(ring.tt, step_), 0, u});
        ring.cached.known = false;
    } else if (ring.leftKnown && (ring.edgeAtSweep || ring.left != u) && roomForEdge(ring)) {
        ring.edges.push_back(DelayEdge{t, onGrid(t + ring.tt, step_), ring.left, u});
        ring.cached.known = false;
    }
    ring.leftKnown = false;
    ring.edgeAtSweep = false;
    ring.cached.lastD = NAN;
    // An edge is kept while the piece it starts reaches into what the ring holds.
    const double oldest = static_cast<double>(ring.last - cap + 1) * step_;
    while (ring.edges.size() >= 2 && ring.edges[1].t <= oldest) {
        ring.edges.pop_front();
        ring.cached.known = false;
        if (ring.piece > 0) --ring.piece;
    }
}

// The piece of the input's curve the output is on at t: from the last edge
// it has reached. Tried first where the last value was read, and after it.
bool Engine::choosePiece(const DeadRing& ring, double t, int side) const {
    const auto& edges = ring.edges;
    const std::size_t count = edges.size();
    auto isPiece = [&](std::size_t i) {
        return reached(t, side, edges[i].out) && (i + 1 == count || !reached(t, side, edges[i + 1].out));
    };
    std::size_t piece = std::min(ring.piece, count - 1);
    if (!isPiece(piece)) {
        if (piece + 1 < count && isPiece(piece + 1)) {
            ++piece;
        } else {
            const auto next = std::partition_point(edges.begin(), edges.end(),
                                                   [&](const DelayEdge& e) { return reached(t, side, e.out); });
            if (next == edges.begin()) return false;
            piece = static_cast<std::size_t>(next - edges.begin()) - 1;
        }
    }
    ring.piece = piece;
    DeadRing::Piece& p = ring.cached;
    const DelayEdge& start = edges[piece];
    p.from = start.out;
    p.startT = start.t;
    p.startRight = start.right;
    if (piece + 1 == count) {
        p.to = p.endT = HUGE_VAL;
        p.endLeft = 0;
    } else {
        const DelayEdge& end = edges[piece + 1];
        p.to = end.out;
        p.endT = end.t;
        p.endLeft = end.left;
    }
    p.known = true;
    p.lastD = NAN;
    return true;
}

double Engine::delayedValue(const DeadRing& ring, double t, int side, double present) const {
    const bool passThrough = !std::isnan(present);
    DeadRing::Piece& p = ring.cached;
    if (!p.known || !reached(t, side, p.from) || reached(t, side, p.to)) {
        if (ring.edges.empty()) return passThrough && reached(t, side, onGrid(ring.tt, step_)) ? present : 0.0;
        if (!choosePiece(ring, t, side)) return 0;
    }
    const double d = t - ring.tt;
    if (d <= p.startT) return p.startRight;
    if (d >= p.endT) return p.endLeft;
    // The end of a step from the left and the sweep from the right read the
    // same instant of the same piece: once is enough.
    if (passThrough) return onPiece(ring, t, d, present);
    if (d != p.lastD) {
        p.lastValue = onPiece(ring, t, d, present);
        p.lastD = d;
    }
    return p.lastValue;
}

// The input's curve at d inside the cached piece; t and present as for delayedValue.
double Engine::onPiece(const DeadRing& ring, double t, double d, double present) const {
    const DeadRing::Piece& p = ring.cached;
    const bool passThrough = !std::isnan(present);
    const auto cap = static_cast<int64_t>(ring.buf.size());
    const int64_t oldest = std::max<int64_t>(0, ring.last - cap + 1);
    const double q = d * ring.perSweep;
    const auto jd = static_cast<int64_t>(std::floor(q));
    // Mostly four sweeps of the piece lie around d, two on either side (or
    // the newest four): the cubic through them on the sweeps' grid.
    const int64_t b = std::min(jd - 1, ring.last - 3);
    const bool beyondRing = passThrough && q > static_cast<double>(ring.last);
    if (!beyondRing && b >= oldest && static_cast<double>(b) * step_ >= p.startT &&
        static_cast<double>(b + 3) * step_ < p.endT) {
        // The ring's slot of sweep b, counted back from the newest.
        const std::size_t newest = ring.newest;
        const auto back = static_cast<std::size_t>(ring.last - b);
        std::size_t i = back <= newest ? newest - back : newest + ring.buf.size() - back;
        double u[4];
        for (double& value : u) {
            value = ring.buf[i];
            if (++i == ring.buf.size()) i = 0;
        }
        const double x = q - static_cast<double>(b);  // in [1, 2), or up to 3 at the newest end
        const double x1 = x - 1, x2 = x - 2, x3 = x - 3;
        // Lagrange's weights sum to 1, so they act on the differences from
        // one node: a constant stretch comes out exactly.
        return u[1] + (-(u[0] - u[1]) * x1 * x2 * x3 - 3 * (u[2] - u[1]) * x * x1 * x3 + (u[3] - u[1]) * x * x1 * x2) *
                          (1.0 / 6);
    }
    return nearEdge(ring, t, d, present, jd, oldest);
}

// Near an edge, or early on: the nodes of the piece around d, its edges'
// values and the sweeps strictly between them that the ring still holds,
// and the present input when the delay is shorter than a sweep. Kept apart,
// so the read on the grid stays small enough to be inlined.
double Engine::nearEdge(const DeadRing& ring, double t, double d, double present, int64_t jd, int64_t oldest) const {
    const DeadRing::Piece& p = ring.cached;
    const bool passThrough = !std::isnan(present);
    const bool hasEnd = p.endT != HUGE_VAL;
    const auto cap = static_cast<int64_t>(ring.buf.size());
    Node nodes[9];
    int n = 0;
    nodes[n++] = {p.startT, p.startRight};
    for (int64_t j = std::max(jd - 2, oldest); j <= std::min(jd + 3, ring.last); ++j) {
        const double tj = static_cast<double>(j) * step_;
        if (tj <= p.startT || tj >= p.endT) continue;
        nodes[n++] = {tj, ring.buf[static_cast<std::size_t>(j % cap)]};
    }
    if (hasEnd)
        nodes[n++] = {p.endT, p.endLeft};
    else if (passThrough && t > nodes[n - 1].t)
        nodes[n++] = {t, present};
    // Four nodes (a cubic, as the integration's order asks), d among the middle ones.
    int k = 0;
    while (k + 1 < n && nodes[k + 1].t <= d) ++k;
    const int m = std::min(n, 4);
    const int first = std::clamp(k - 1, 0, n - m);
    if (nodes[k].t == d) return nodes[k].value;
    return interpolate(nodes + first, m, d);
}

// A batch of dead times, read in one call so the common case stays inline.
void Engine::readDelays(double* v, const engine_detail::OutOp* ops, std::size_t n, double t, int side) const {
    for (std::size_t i = 0; i < n; ++i) {
        const engine_detail::OutOp& op = ops[i];
        const double u = v[op.in[0]];
        v[op.out] = delayedValue(rings_[static_cast<std::size_t>(op.aux)], t, side, op.c[0] != 0 ? u : std::nan(""));
    }
}

}  // namespace tavo
