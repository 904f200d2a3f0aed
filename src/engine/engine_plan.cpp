// The evaluation plan, rebuilt at the start and whenever parameters change:
// which blocks pass their input through, where loops are cut, the order, and
// the flat op lists the sweep runs.
#include "engine/engine.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/engine_internal.h"

namespace tavo {

using namespace engine_detail;

namespace {

// Largest root magnitude of a2*s^2 + a1*s + a0.
double maxRootMagnitude(double a2, double a1, double a0) {
    if (a2 != 0) {
        const double disc = a1 * a1 - 4 * a2 * a0;
        // A negative discriminant means a complex pair, whose product is a0/a2, so both roots have
        // the magnitude sqrt(a0/a2). For s^2 + s + 4 the discriminant is -15 and the magnitude 2.
        // Here a0 and a2 must share their sign, so the quotient is positive.
        if (disc < 0) return std::sqrt(a0 / a2);
        const double r = std::sqrt(disc);
        return std::max(std::fabs((-a1 + r) / (2 * a2)), std::fabs((-a1 - r) / (2 * a2)));
    }
    // First order: the one root is -a0/a1. A bare constant has no root and yields 0, which asks
    // for no substeps.
    if (a1 != 0) return std::fabs(a0 / a1);
    return 0;
}

}  // namespace

// The steps depend on their order: the wires need the pass-through flags, the loops need the
// wires, the cuts need the loop numbers, and the order needs the cuts. emitPostOps must follow
// emitSweepOps, which empties postOps_ and then lets emitOps put the first entries in. The lag
// list is sorted once all its entries are in.
void Engine::buildPlan() {
    planDirty_ = false;
    markPassThrough();
    collectPassThroughWires();
    findLoops();
    cutLoops();
    orderPassThrough();
    emitSweepOps();
    emitPostOps();
    lag_.sortByState();
    computeSubsteps();
}

// markPassThrough skips entries without a type and leaves their flag as it was, so the type has to
// be tested too.
bool Engine::isPassThrough(int i) const { return blocks_[i].type != nullptr && blocks_[i].feedthrough; }

// Which blocks pass their input straight to their output at this sweep, and
// whose output is its first state.
void Engine::markPassThrough() {
    for (Block& b : blocks_) {
        if (b.type == nullptr) continue;
        const auto& p = b.par;
        bool ft = true, alias = false;
        switch (b.type->code) {
            case BlockCode::Integrator:
                ft = false;
                alias = true;
                break;
            case BlockCode::Pt1:
            case BlockCode::Pt2:
                // With p[1] == 0 the lag degenerates to a plain gain: emitOps then writes a linear
                // op into the output slot. Otherwise readers take the state itself.
                ft = p[1] == 0;
                alias = !ft;
                break;
            case BlockCode::Totzeit:
                // A delay shorter than one sweep reaches into the current interval, so the output
                // needs the input of this very sweep. With a step of 0.01 a delay of 0.004 gives
                // 0.4 and passes through; 0.01 gives 1 and does not. kSnap lets 0.9999999999 count
                // as a whole sweep.
                ft = p[0] / step_ < 1 - kSnap;
                break;
            case BlockCode::Pdt1:
                // With p[1] == 0 the input's weight p[0]*p[1]/p[2] vanishes and the output follows
                // from the state alone.
                ft = !(p[2] > 0 && p[1] == 0);
                break;
            case BlockCode::Uebertragungsfunktion:
                // The input reaches the output directly when the numerator has a coefficient of
                // the same degree as the denominator's highest nonzero one. Without any s term in
                // the denominator the block is a pure gain.
                ft = p[5] != 0 ? p[2] != 0 : (p[4] != 0 ? p[1] != 0 : true);
                break;
            case BlockCode::Einheitsverzoegerung:
                ft = false;
                break;
            default:
                // Sources end up here as well. Counting them as pass-through makes the ordering
                // place them ahead of the blocks that read them.
                ft = b.type->outCount > 0;
                break;
        }
        b.feedthrough = ft && b.type->outCount > 0;
        // Must be saved before outLoc changes: cutLoops looks up the last sweep's value at the old
        // location. A Pt1 whose p[1] goes from 0 to 0.5 moves from its output slot to its state.
        b.prevOutLoc = b.outLoc;
        b.alias = alias;
        // An aliased output is read directly from the state vector, so emitOps writes no output op
        // for it.
        b.outLoc = alias ? stateBase_ + b.stateOff : b.outSlot;
    }
}

// The wires between pass-through blocks, listed by source block:
// wiresBySource_[wireStart_[i] .. wireStart_[i + 1]) are the wires leaving i.
void Engine::collectPassThroughWires() {
    const int n = blockCount();
    edges_.clear();
    for (int i = 0; i < n; ++i) {
        if (!isPassThrough(i)) continue;
        for (int k = 0; k < blocks_[i].type->inCount; ++k) {
            // A source packs block and output as block * 4 + output, negative when nothing is
            // connected: 14 is output 2 of block 3.
            const int32_t s = blocks_[i].src[k];
            if (s >= 0 && isPassThrough(s / 4)) edges_.push_back(Edge{s / 4, i, k});
        }
    }
    // Counting each wire one place after its source lets the running sum turn counts into starts.
    // With three blocks sending 2, 0 and 1 wires the array goes from 0 2 0 1 to 0 2 2 3, and the
    // last entry is the total.
    wireStart_.assign(static_cast<std::size_t>(n) + 1, 0);
    for (const Edge& e : edges_) ++wireStart_[e.src + 1];
    for (int i = 0; i < n; ++i) wireStart_[i + 1] += wireStart_[i];
    wiresBySource_.assign(edges_.size(), 0);
    // The write positions are a copy, because wireStart_ has to keep the starts for findLoops and
    // orderPassThrough.
    nextFree_.assign(wireStart_.begin(), wireStart_.end() - 1);
    for (std::size_t e = 0; e < edges_.size(); ++e)
        wiresBySource_[nextFree_[edges_[e].src]++] = static_cast<int32_t>(e);
}

// The loops of pass-through blocks: Tarjan's strongly connected components,
// without recursion (diagrams may hold long chains).
void Engine::findLoops() {
    const int n = blockCount();
    // Blocks that do not pass through keep -1. In visitOrder_ -1 means not yet visited.
    loopId_.assign(static_cast<std::size_t>(n), -1);
    visitOrder_.assign(static_cast<std::size_t>(n), -1);
    lowLink_.assign(static_cast<std::size_t>(n), 0);
    onStack_.assign(static_cast<std::size_t>(n), 0);
    stack_.clear();
    walk_.clear();
    int32_t counter = 0, components = 0;
    for (int root = 0; root < n; ++root) {
        if (!isPassThrough(root) || visitOrder_[root] >= 0) continue;
        // Each walk_ entry pairs a block with the next of its wires to follow, which is what a
        // recursive call would keep in its frame.
        walk_.emplace_back(root, wireStart_[root]);
        visitOrder_[root] = lowLink_[root] = counter++;
        stack_.push_back(root);
        onStack_[root] = 1;
        while (!walk_.empty()) {
            // These are references into walk_, and the emplace_back below may move its storage.
            // Neither may be used after that call, so the wire is advanced before it.
            auto& [node, next] = walk_.back();
            if (next < wireStart_[node + 1]) {
                const int32_t w = edges_[wiresBySource_[next++]].dst;
                if (visitOrder_[w] < 0) {
                    visitOrder_[w] = lowLink_[w] = counter++;
                    stack_.push_back(w);
                    onStack_[w] = 1;
                    walk_.emplace_back(w, wireStart_[w]);
                } else if (onStack_[w] != 0) {
                    // A visited block that has left the stack belongs to a finished component and
                    // must not lower the link, or separate loops would merge.
                    lowLink_[node] = std::min(lowLink_[node], visitOrder_[w]);
                }
                continue;
            }
            // Copied because pop_back ends the life of the entry that node refers to.
            const int32_t done = node;
            walk_.pop_back();
            // The step a recursion would do on return: the parent inherits how far back its child
            // can reach.
            if (!walk_.empty()) lowLink_[walk_.back().first] = std::min(lowLink_[walk_.back().first], lowLink_[done]);
            // The block reaches nothing earlier on the stack, so it and everything above it form
            // one component. For 2 -> 5 -> 2, block 2 gets order 0 and 5 gets 1; the wire back
            // lowers 5's link to 0, 2 inherits it, and both are popped together. A block outside
            // any loop becomes a component of its own.
            if (lowLink_[done] == visitOrder_[done]) {
                int32_t w;
                do {
                    w = stack_.back();
                    stack_.pop_back();
                    onStack_[w] = 0;
                    loopId_[w] = components;
                } while (w != done);
                ++components;
            }
        }
    }
}

// Inside a loop of pass-through blocks the wires that run from a later list
// position back to an earlier one (or to the block itself) read the previous
// sweep: that is where the calculation order cuts the loop. Then every input
// learns where it reads.
void Engine::cutLoops() {
    const int n = blockCount();
    for (int i = 0; i < n; ++i) {
        Block& b = blocks_[i];
        if (b.type == nullptr) continue;
        for (int k = 0; k < b.type->inCount; ++k) {
            const int32_t s = b.src[k];
            const bool wasCut = b.cut[k];
            bool cut = false;
            // Around any loop at least one wire must run back to an equal or lower position, so
            // this test opens every loop. In a loop of blocks 2 and 5 the wire 5 -> 2 is cut and 2
            // -> 5 is not; a block wired to itself is cut too.
            if (s >= 0 && isPassThrough(i) && isPassThrough(s / 4)) cut = loopId_[s / 4] == loopId_[i] && s / 4 >= i;
            b.cut[k] = cut;
            // A wire that was already cut keeps its stored value, so a parameter change does not
            // disturb a running loop here.
            if (cut && !wasCut) {
                // A wire cut from now on starts from its source's last sweep value.
                const Block& sb = blocks_[s / 4];
                // The location is the one from before this rebuild, matching the layout of
                // beforeRebuild_. A position beyond the saved values starts from 0.
                const std::size_t at = static_cast<std::size_t>(sb.prevOutLoc + s % 4);
                disc_[b.cutDisc[k]] = at < beforeRebuild_.size() ? beforeRebuild_[at] : 0.0;
            }
        }
    }
    for (int i = 0; i < n; ++i) {
        Block& b = blocks_[i];
        if (b.type == nullptr) continue;
        // Runs over all kMaxInputs, not just the inputs the type has, because emitOps fetches the
        // first three locations for every block. Missing or unconnected inputs get location 0.
        for (int k = 0; k < kMaxInputs; ++k) {
            const int32_t s = k < b.type->inCount ? b.src[k] : -1;
            if (s < 0) {
                b.inLoc[k] = 0;
            } else if (b.cut[k]) {
                // A kHeld op fills this slot at the start of the sweep, so the reader does not
                // depend on when the source is computed.
                b.inLoc[k] = b.cutSlot[k];
            } else {
                const Block& sb = blocks_[s / 4];
                // An aliased output is the block's first state, so no output number is added;
                // otherwise the outputs lie in consecutive slots.
                b.inLoc[k] = sb.outLoc + (sb.alias ? 0 : s % 4);
            }
        }
    }
}

// Topological order of the pass-through blocks over the wires not cut, the
// lowest list position first among those that are ready.
void Engine::orderPassThrough() {
    const int n = blockCount();
    inDegree_.assign(static_cast<std::size_t>(n), 0);
    for (int i = 0; i < n; ++i) {
        if (!isPassThrough(i)) continue;
        for (int k = 0; k < blocks_[i].type->inCount; ++k) {
            const int32_t s = blocks_[i].src[k];
            // Must count exactly the wires that the release loop below takes off again. A mismatch
            // would compute a block before its inputs or never make it ready.
            if (s >= 0 && !blocks_[i].cut[k] && isPassThrough(s / 4)) ++inDegree_[i];
        }
    }
    ready_.clear();
    for (int i = 0; i < n; ++i)
        if (isPassThrough(i) && inDegree_[i] == 0) ready_.push_back(i);
    // std::greater turns the heap into a min-heap. With 1 and 4 ready, 1 is taken; if that frees
    // 2, then 2 still comes before 4.
    std::make_heap(ready_.begin(), ready_.end(), std::greater<>());
    passThroughOrder_.clear();
    while (!ready_.empty()) {
        std::pop_heap(ready_.begin(), ready_.end(), std::greater<>());
        const int32_t node = ready_.back();
        ready_.pop_back();
        passThroughOrder_.push_back(node);
        for (int32_t e = wireStart_[node]; e < wireStart_[node + 1]; ++e) {
            const Edge& edge = edges_[wiresBySource_[e]];
            if (blocks_[edge.dst].cut[edge.input]) continue;
            if (--inDegree_[edge.dst] == 0) {
                ready_.push_back(edge.dst);
                std::push_heap(ready_.begin(), ready_.end(), std::greater<>());
            }
        }
    }
    // Cutting every backward wire inside a loop leaves no cycle, so every
    // pass-through block is placed; should one be left, it still gets computed.
    const auto passThrough = std::count_if(blocks_.begin(), blocks_.end(),
                                           [](const Block& b) { return b.type != nullptr && b.feedthrough; });
    if (static_cast<std::ptrdiff_t>(passThroughOrder_.size()) < passThrough) {
        // Blocks left over are appended in list order, after those that were sorted.
        std::vector<bool> placed(static_cast<std::size_t>(n), false);
        for (int32_t i : passThroughOrder_) placed[i] = true;
        for (int i = 0; i < n; ++i)
            if (isPassThrough(i) && !placed[i]) passThroughOrder_.push_back(i);
    }
}

// The outputs in evaluation order, and the lists derived from it for the
// stages between sweeps.
void Engine::emitSweepOps() {
    const int n = blockCount();
    sweepOps_.clear();
    stageOps_.clear();
    lag_.clear();
    second_.clear();
    postOps_.clear();
    // Values kept from the previous sweep come first: cut wires...
    for (int i = 0; i < n; ++i) {
        const Block& b = blocks_[i];
        if (b.type == nullptr) continue;
        for (int k = 0; k < b.type->inCount; ++k)
            if (b.cut[k]) sweepOps_.push_back(OutOp{kHeld, i, {0, 0, 0}, b.cutSlot[k], b.cutDisc[k], {}});
    }
    // ...then the outputs that follow from states alone, then the rest in order.
    for (int i = 0; i < n; ++i)
        if (blocks_[i].type != nullptr && !blocks_[i].feedthrough && blocks_[i].type->outCount > 0) emitOps(i);
    for (int32_t i : passThroughOrder_) emitOps(i);
    repeatOps_.clear();
    afterStageOps_.clear();
    edgeOps_.clear();
    hasSwitches_ = false;
    // The lists are filtered copies in the same order, so inputs still precede their readers. A
    // kStep op goes to the stage, after-stage and edge lists; a kSine op only to the stage list; a
    // kLimiter op to the stage, repeat and after-stage lists, and it sets hasSwitches_.
    for (const OutOp& op : sweepOps_) {
        if (!sweepOnly(op.kind)) stageOps_.push_back(op);
        if (!sweepOnly(op.kind) && !timeSource(op.kind)) repeatOps_.push_back(op);
        if (!smoothSource(op.kind)) afterStageOps_.push_back(op);
        if (hasEdges(op.kind)) edgeOps_.push_back(op);
        hasSwitches_ = hasSwitches_ || switching(op.kind);
    }
}

// The work after a sweep: queues, driver outputs and the values that cut
// wires keep for the next sweep (emitOps already added rings and delays).
void Engine::emitPostOps() {
    for (int i = 0; i < blockCount(); ++i) {
        const Block& b = blocks_[i];
        if (b.type == nullptr) continue;
        switch (b.type->code) {
            case BlockCode::Plotter:
            case BlockCode::Oszilloskop:
                postOps_.push_back(PostOp{pQueue, i, b.inLoc[0], b.extra, 0, 0});
                break;
            case BlockCode::Analogausgang:
                postOps_.push_back(PostOp{pAnalogOut, i, b.inLoc[0], static_cast<int32_t>(b.par[0]), b.par[1], 0});
                break;
            case BlockCode::Digitalausgang:
                postOps_.push_back(PostOp{pDigitalOut, i, b.inLoc[0], static_cast<int32_t>(b.par[0]), b.par[1], 0});
                break;
            default:
                break;
        }
        for (int k = 0; k < b.type->inCount; ++k) {
            if (!b.cut[k]) continue;
            const Block& sb = blocks_[b.src[k] / 4];
            // Takes the source's real location, not inLoc, which for a cut wire points at the held
            // slot. The value goes to cutDisc after the sweep, and the kHeld op brings it into the
            // slot at the next one.
            postOps_.push_back(PostOp{pStore, i, sb.outLoc + (sb.alias ? 0 : b.src[k] % 4), b.cutDisc[k], 0, 0});
        }
    }
}

void Engine::emitOps(int i) {
    const Block& b = blocks_[i];
    const auto& p = b.par;
    const int32_t u = b.inLoc[0], u2 = b.inLoc[1], u3 = b.inLoc[2];
    const int32_t y = b.outSlot;
    // s is the state's location among the values that ops read; st below is its bare number, as
    // lag_, second_ and stateOwner_ count it.
    const int32_t s = stateBase_ + b.stateOff;
    auto out = [&](uint8_t kind, std::array<int32_t, 3> in, int32_t aux, std::array<double, 4> c) {
        sweepOps_.push_back(OutOp{kind, i, in, y, aux, c});
    };
    // Takes pairs of location and weight. Unused terms are given as location 0 with weight 0.
    auto linear = [&](int32_t a, double ca, int32_t bb, double cb, int32_t cc, double ccc) {
        out(kLinear, {a, bb, cc}, 0, {ca, cb, ccc, 0});
    };
    // The callers choose the coefficients for x' = c0*in - c1*x, so c1 = 0 makes a pure
    // integrator.
    auto lagState = [&](int32_t in, int32_t st, double c0, double c1) {
        lag_.in.push_back(in);
        lag_.st.push_back(st);
        lag_.c0.push_back(c0);
        lag_.c1.push_back(c1);
    };
    // The same for x'' = c0*in - c1*x - c2*x', with x in state st and x' in st + 1.
    auto secondState = [&](int32_t in, int32_t st, double c0, double c1, double c2) {
        second_.in.push_back(in);
        second_.st.push_back(st);
        second_.c0.push_back(c0);
        second_.c1.push_back(c1);
        second_.c2.push_back(c2);
    };
    const int32_t st = b.stateOff;
    switch (b.type->code) {
        case BlockCode::Konstante:
            out(kConst, {0, 0, 0}, 0, {p[0], 0, 0, 0});
            break;
        case BlockCode::Potentiometer:
            out(kPoti, {0, 0, 0}, 0, {});
            break;
        case BlockCode::Sprung:
            out(kStep, {0, 0, 0}, 0, {onGrid(p[0]), p[1], p[2], 0});
            break;
        case BlockCode::Rampe:
            out(kRamp, {0, 0, 0}, 0, {onGrid(p[0]), p[1], p[2], 0});
            break;
        case BlockCode::Sinus:
            // Frequency becomes angular frequency and degrees become radians: 50 gives 314.16 and
            // 90 gives pi/2.
            out(kSine, {0, 0, 0}, b.discOff, {p[0], 2 * kPi * p[1], p[2] * kPi / 180, p[3]});
            // New parameters, new curve: nothing computed yet.
            disc_[b.discOff] = NAN;
            disc_[b.discOff + 3] = NAN;
            break;
        case BlockCode::Rechteck:
            out(kSquare, {0, 0, 0}, 0, {p[0], p[1], p[2], p[3]});
            break;
        case BlockCode::Dreieck:
            out(kTriangle, {0, 0, 0}, 0, {p[0], p[1], p[2], 0});
            break;
        case BlockCode::Rauschen:
            out(kNoise, {0, 0, 0}, b.extra, {p[0], p[1], 0, 0});
            break;
        case BlockCode::Impuls:
            // The end is put on the grid as an instant of its own, from the sum: a start of 1 and
            // a length of 0.5 hand over 1.5.
            out(kPulse, {0, 0, 0}, 0, {onGrid(p[0]), onGrid(p[0] + p[1]), p[2], 0});
            break;
        case BlockCode::Zeit:
            out(kTime, {0, 0, 0}, 0, {});
            break;
        case BlockCode::Analogeingang:
            out(kAnalogIn, {0, 0, 0}, static_cast<int32_t>(p[0]), {p[1], p[2], 0, 0});
            break;
        case BlockCode::Digitaleingang:
            out(kDigitalIn, {0, 0, 0}, static_cast<int32_t>(p[0]), {});
            break;
        case BlockCode::Zaehlereingang:
            out(kCounterIn, {0, 0, 0}, static_cast<int32_t>(p[0]), {});
            break;
        case BlockCode::Summe:
            linear(u, p[0], u2, p[1], 0, 0);
            break;
        case BlockCode::Summe3:
            linear(u, p[0], u2, p[1], u3, p[2]);
            break;
        case BlockCode::Differenz:
            linear(u, 1, u2, -1, 0, 0);
            break;
        case BlockCode::Verstaerkung:
            linear(u, p[0], 0, 0, 0, 0);
            break;
        case BlockCode::Produkt:
            out(kProd, {u, u2, 0}, 0, {});
            break;
        case BlockCode::Division:
            out(kDiv, {u, u2, 0}, 0, {});
            break;
        case BlockCode::Betrag:
            out(kAbs, {u, 0, 0}, b.discOff, {});
            break;
        case BlockCode::Signum:
            out(kSign, {u, 0, 0}, b.discOff, {});
            break;
        case BlockCode::Quadrat:
            out(kSqr, {u, 0, 0}, 0, {});
            break;
        case BlockCode::Wurzel:
            out(kSqrt, {u, 0, 0}, 0, {});
            break;
        case BlockCode::Minimum:
            out(kMin, {u, u2, 0}, b.discOff, {});
            break;
        case BlockCode::Maximum:
            out(kMax, {u, u2, 0}, b.discOff, {});
            break;
        case BlockCode::Verzweigung:
            // One op serves both outputs: y is the first of the consecutive slots that readers
            // find by output number.
            out(kBranch2, {u, 0, 0}, 0, {});
            break;
        case BlockCode::Verzweigung3:
            out(kBranch3, {u, 0, 0}, 0, {});
            break;
        case BlockCode::Integrator:
            lagState(u, st, p[0], 0);
            break;
        case BlockCode::Differenzierer:
            // Computes y = p[0]/p[1] * (u - x), where x follows u with the time constant p[1].
            // With p[0] = 1 and p[1] = 0.1 a unit jump gives 10 at first and fades to 0 as x
            // catches up. p[1] must not be 0.
            linear(u, p[0] / p[1], s, -p[0] / p[1], 0, 0);
            lagState(u, st, 1 / p[1], 1 / p[1]);
            break;
        case BlockCode::Pt1:
            if (p[1] == 0)
                linear(u, p[0], 0, 0, 0, 0);
            else
                lagState(u, st, p[0] / p[1], 1 / p[1]);
            break;
        case BlockCode::Pt2:
            // With p[0] = 2, p[1] = 0.5 and p[2] = 1 the coefficients are 8, 4 and 4, and a
            // constant input of 1 settles at 8/4 = 2.
            if (p[1] == 0)
                linear(u, p[0], 0, 0, 0, 0);
            else
                secondState(u, st, p[0] / (p[1] * p[1]), 1 / (p[1] * p[1]), 2 * p[2] / p[1]);
            break;
        case BlockCode::PiRegler:
            // The state holds the plain integral of the input and the gain is applied on reading,
            // so new parameters rescale the whole integral gathered so far.
            linear(u, p[0], s, p[0] / p[1], 0, 0);
            lagState(u, st, 1, 0);
            break;
        case BlockCode::PidRegler: {
            const double kp = p[0], ti = p[1], td = p[2], t1 = p[3];
            // The derivative part is kp*td/t1 * (u - x2), with x2 the input smoothed by t1. For kp
            // = 2, td = 0.1 and t1 = 0.05 the input's weight is 2*(1 + 2) = 6 and that of x2 is
            // -4. Without a positive t1 the derivative part drops out and td has no effect.
            if (t1 > 0) {
                linear(u, kp * (1 + td / t1), s, kp / ti, s + 1, -kp * td / t1);
                lagState(u, st, 1, 0);
                lagState(u, st + 1, 1 / t1, 1 / t1);
            } else {
                linear(u, kp, s, kp / ti, 0, 0);
                lagState(u, st, 1, 0);
            }
            break;
        }
        case BlockCode::Totzeit:
            // The delay is kept in sweeps and may be fractional: 0.025 at a step of 0.01 is 2.5.
            rings_[b.extra].delay = p[0] / step_;
            // Unless the block passes through, its op runs before the pass-through blocks, when
            // its input may not be computed yet. So the input is read only in the pass-through
            // case, which the first coefficient marks.
            out(kDeadTime, {b.feedthrough ? u : 0, 0, 0}, b.extra, {b.feedthrough ? 1.0 : 0.0, 0, 0, 0});
            postOps_.push_back(PostOp{pRing, i, u, b.extra, 0, 0});
            break;
        case BlockCode::Begrenzer:
            out(kLimiter, {u, 0, 0}, b.discOff, {p[0], p[1], 0, 0});
            break;
        case BlockCode::Zweipunktglied:
            out(kRelay, {u, 0, 0}, b.discOff, {p[0], p[1], p[2], p[3]});
            break;
        case BlockCode::Totzone:
            // The parameter is the full width of the zone and the op gets half of it: 0.4 becomes
            // 0.2.
            out(kDeadZone, {u, 0, 0}, b.discOff, {p[0] / 2, 0, 0, 0});
            break;
        case BlockCode::AbtastHalteglied:
            out(kSampleHold, {u, 0, 0}, b.discOff, {p[0], 0, 0, 0});
            break;
        case BlockCode::Schalter:
            out(kSwitch, {u, u2, u3}, b.discOff, {p[0], 0, 0, 0});
            break;
        case BlockCode::Pdt1: {
            const double k = p[0], td = p[1], t1 = p[2];
            if (t1 > 0) {
                // With k = 1, td = 0.2 and t1 = 0.1 the output is 2*u - x: a unit jump shows 2 at
                // once and settles at 1. For td = 0 the op must not touch the input, as
                // markPassThrough then lets it run before the input is ready.
                linear(td != 0 ? u : 0, k * td / t1, s, k * (1 - td / t1), 0, 0);
                lagState(u, st, 1 / t1, 1 / t1);
            } else {
                linear(u, k, 0, 0, 0, 0);
            }
            break;
        }
        case BlockCode::Uebertragungsfunktion: {
            const double b0 = p[0], b1 = p[1], b2 = p[2], a0 = p[3], a1 = p[4], a2 = p[5];
            if (a2 != 0) {
                // Everything is divided by a2 and the output is built from x and x'. For (s^2 +
                // 1)/(s^2 + 3s + 2) it is u - x - 3x'; a constant input of 1 settles at x = 0.5
                // and y = 0.5, which is b0/a0.
                const double al0 = a0 / a2, al1 = a1 / a2, be0 = b0 / a2, be1 = b1 / a2, be2 = b2 / a2;
                linear(be2 != 0 ? u : 0, be2, s, be0 - be2 * al0, s + 1, be1 - be2 * al1);
                secondState(u, st, 1, al0, al1);
            } else if (a1 != 0) {
                // The same form one degree lower, with a single state.
                const double al0 = a0 / a1, be0 = b0 / a1, be1 = b1 / a1;
                linear(be1 != 0 ? u : 0, be1, s, be0 - be1 * al0, 0, 0);
                lagState(u, st, 1, al0);
            } else {
                linear(u, b0 / a0, 0, 0, 0, 0);
            }
            break;
        }
        case BlockCode::Einheitsverzoegerung:
            // The op reads the stored value at the start of the sweep and the store runs after it,
            // so two such blocks in a row delay by two sweeps.
            out(kHeld, {0, 0, 0}, b.discOff, {});
            postOps_.push_back(PostOp{pStore, i, u, b.discOff, 0, 0});
            break;
        default:
            break;
    }
}

// Sinks have no outputs and so never reach emitOps; their work is after the sweep.
void Engine::computeSubsteps() {
    double fastest = 0;
    for (const Block& b : blocks_) {
        if (b.type == nullptr) continue;
        const auto& p = b.par;
        double lambda = 0;
        switch (b.type->code) {
            case BlockCode::Pt1:
                lambda = p[1] > 0 ? 1 / p[1] : 0;
                break;
            case BlockCode::Differenzierer:
                lambda = 1 / p[1];
                break;
            case BlockCode::PidRegler:
                lambda = p[3] > 0 ? 1 / p[3] : 0;
                break;
            case BlockCode::Pdt1:
                lambda = p[2] > 0 ? 1 / p[2] : 0;
                break;
            case BlockCode::Pt2:
                // The denominator is T^2*s^2 + 2*D*T*s + 1 with T = p[1] and D = p[2]. For T = 0.1
                // and D = 1 both roots are -10, which gives 10.
                lambda = p[1] > 0 ? maxRootMagnitude(p[1] * p[1], 2 * p[2] * p[1], 1) : 0;
                break;
            case BlockCode::Uebertragungsfunktion:
                lambda = maxRootMagnitude(p[5], p[4], p[3]);
                break;
            default:
                break;
        }
        // std::max would silently drop a NaN here, so any value that is not finite is turned into
        // infinity and leads to the largest number of substeps.
        if (std::isfinite(lambda))
            fastest = std::max(fastest, lambda);
        else
            fastest = HUGE_VAL;
    }
    // With a step of 0.01 and a fastest rate of 200 the product is 2, which takes 4 substeps to
    // bring down to 0.5.
    const double need = std::ceil(step_ * fastest / kStiffnessLimit);
    // Compared as a double first, so an infinite need is never converted to int. Where the cap
    // applies, the stiffness limit is no longer met; without any rate there is still one substep.
    substeps_ = need > kMaxSubsteps ? kMaxSubsteps : std::max(1, static_cast<int>(need));
}

// Counts what the last buildPlan emitted. State entries carry no block index and are matched
// through stateOwner_. A PiRegler gives 2, one linear op and one lag entry; each cut input adds a
// held op and a store.
int Engine::opsOf(int index) const {
    const auto ofBlock = [&](const auto& op) { return op.block == index; };
    const auto ownState = [&](int32_t st) { return stateOwner_[static_cast<std::size_t>(st)] == index; };
    return static_cast<int>(std::count_if(sweepOps_.begin(), sweepOps_.end(), ofBlock) +
                            std::count_if(postOps_.begin(), postOps_.end(), ofBlock) +
                            std::count_if(lag_.st.begin(), lag_.st.end(), ownState) +
                            std::count_if(second_.st.begin(), second_.st.end(), ownState));
}

bool Engine::isCut(int dstIndex, int dstInput) const {
    // A bad index, an entry without a type or an input number out of range counts as not cut.
    if (!validIndex(dstIndex) || blocks_[dstIndex].type == nullptr || dstInput < 0 || dstInput >= kMaxInputs)
        return false;
    return blocks_[dstIndex].cut[dstInput];
}

}  // namespace tavo
