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

void Engine::buildPlan() {
    planDirty_ = false;
    markPassThrough();
    collectPassThroughWires();
    findLoops();
    cutLoops();
    orderPassThrough();
    aliasBranches();
    placeInputs();
    emitSweepOps();
    emitPostOps();
    lag_.sortByState();
    second_.sortByState();
    computeSubsteps();
    planDelays();
}

// markPassThrough skips entries without a type and leaves their flag as it was, so the type has to
// be tested too.
bool Engine::isPassThrough(int i) const { return blocks_[i].type != nullptr && blocks_[i].feedthrough; }

// Which blocks pass their input straight to their output at this sweep, and
// whose output is its first state.
void Engine::markPassThrough() {
    for (Block& b : blocks_) {
        if (b.type == nullptr) continue;
        const double* p = b.par.data();
        const bool ft = b.type->feedthrough != nullptr ? b.type->feedthrough(p, step_) : true;
        const bool alias = b.type->outputIsState != nullptr && b.type->outputIsState(p);
        b.feedthrough = ft && b.type->outCount > 0;
        b.prevOutLoc = b.outLoc;
        b.prevAlias = b.alias;
        b.alias = alias;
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
// sweep: that is where the calculation order cuts the loop.
void Engine::cutLoops() {
    const int n = blockCount();
    for (int i = 0; i < n; ++i) {
        Block& b = blocks_[i];
        if (b.type == nullptr) continue;
        for (int k = 0; k < b.type->inCount; ++k) {
            const int32_t s = b.src[k];
            const bool wasCut = b.cut[k];
            bool cut = false;
            if (s >= 0 && isPassThrough(i) && isPassThrough(s / 4)) cut = loopId_[s / 4] == loopId_[i] && s / 4 >= i;
            b.cut[k] = cut;
            if (cut && !wasCut) {
                // A wire cut from now on starts from its source's last sweep value.
                const Block& sb = blocks_[s / 4];
                const std::size_t at = static_cast<std::size_t>(sb.prevOutLoc + (sb.prevAlias ? 0 : s % 4));
                disc_[b.cutDisc[k]] = at < beforeRebuild_.size() ? beforeRebuild_[at] : 0.0;
            }
        }
    }
}

// A branch's outputs are where its input reads, in the order of the
// pass-through blocks, so that a branch behind a branch finds its source's
// place already set.
void Engine::aliasBranches() {
    for (int32_t i : passThroughOrder_) {
        Block& b = blocks_[i];
        if (!b.type->passesInput) continue;
        const int32_t s = b.src[0];
        if (s < 0) {
            b.outLoc = 0;
        } else if (b.cut[0]) {
            b.outLoc = b.cutSlot[0];
        } else {
            const Block& sb = blocks_[s / 4];
            b.outLoc = sb.outLoc + (sb.alias ? 0 : s % 4);
        }
        b.alias = true;
    }
}

// Where every input reads.
void Engine::placeInputs() {
    const int n = blockCount();
    for (int i = 0; i < n; ++i) {
        Block& b = blocks_[i];
        if (b.type == nullptr) continue;
        for (int k = 0; k < kMaxInputs; ++k) {
            const int32_t s = k < b.type->inCount ? b.src[k] : -1;
            if (s < 0) {
                b.inLoc[k] = 0;
            } else if (b.cut[k]) {
                b.inLoc[k] = b.cutSlot[k];
            } else {
                const Block& sb = blocks_[s / 4];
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
    lag_.clear();
    second_.clear();
    postOps_.clear();
    // Values kept from the previous sweep come first: cut wires...
    for (int i = 0; i < n; ++i) {
        const Block& b = blocks_[i];
        if (b.type == nullptr) continue;
        for (int k = 0; k < b.type->inCount; ++k)
            if (b.cut[k]) sweepOps_.push_back(OutOp{&kHeldOp, i, {0, 0, 0}, b.cutSlot[k], b.cutDisc[k], {}});
    }
    // ...then the outputs that follow from states alone, then the rest in order.
    for (int i = 0; i < n; ++i)
        if (blocks_[i].type != nullptr && !blocks_[i].feedthrough && blocks_[i].type->outCount > 0) emitOps(i);
    for (int32_t i : passThroughOrder_) emitOps(i);
    // Where each block computes its own output (not where its cut inputs are
    // read): the order in which its faults would have been found op by op.
    planPosition_.assign(static_cast<std::size_t>(n), INT32_MAX);
    for (std::size_t i = sweepOps_.size(); i-- > 0;)
        if (sweepOps_[i].type != &kHeldOp)
            planPosition_[static_cast<std::size_t>(sweepOps_[i].block)] = static_cast<int32_t>(i);
    edgeOps_.clear();
    hasSwitches_ = false;
    for (const OutOp& op : sweepOps_) {
        if (op.type->nextEdge != nullptr) edgeOps_.push_back(op);
        hasSwitches_ = hasSwitches_ || op.type->switching;
    }
    keptEdges_.assign(edgeOps_.size(), KeptEdge{NAN, NAN});
    earliestEdge_ = NAN;
    edgesSearchedTo_ = NAN;
    // The level of an op: 0 when it reads only states, held values and the
    // zero slot, else one above the highest level it reads from.
    levelOfSlot_.assign(v_.size(), 0);
    opKey_.resize(sweepOps_.size());
    opTypes_.clear();
    for (std::size_t i = 0; i < sweepOps_.size(); ++i) {
        const OutOp& op = sweepOps_[i];
        int32_t level = 0;
        for (int32_t in : op.in) level = std::max(level, levelOfSlot_[static_cast<std::size_t>(in)]);
        for (int k = 0; k < op.type->outputs; ++k) levelOfSlot_[static_cast<std::size_t>(op.out + k)] = level + 1;
        auto type = std::find(opTypes_.begin(), opTypes_.end(), op.type);
        if (type == opTypes_.end()) type = opTypes_.insert(type, op.type);
        opKey_[i] = static_cast<int64_t>(level) * 1024 + (type - opTypes_.begin());
    }
    batch(sweepList_, [](const OpType&) { return true; });
    batch(stageOps_, [](const OpType& t) { return !t.sweepOnly && !t.constantBetweenEdges; });
    batch(otherStageOps_, [](const OpType& t) { return !t.sweepOnly; });
    allStagesInUse_ = false;
    batch(repeatOps_, [](const OpType& t) { return !t.sweepOnly && !t.timeSource; });
    batch(afterStageOps_, [](const OpType& t) { return !t.smooth; });
}

// The ops of sweepOps_ that `keep` takes, level by level and within a level
// by type, each type in the plan's order.
void Engine::batch(OpList& list, bool (*keep)(const OpType&)) {
    list.clear();
    opOrder_.clear();
    for (std::size_t i = 0; i < sweepOps_.size(); ++i) {
        if (!keep(*sweepOps_[i].type)) continue;
        opOrder_.push_back(static_cast<uint32_t>(i));
        list.inOrder.push_back(sweepOps_[i]);
    }
    std::stable_sort(opOrder_.begin(), opOrder_.end(), [&](uint32_t a, uint32_t b) { return opKey_[a] < opKey_[b]; });
    for (uint32_t i : opOrder_) {
        const OutOp& op = sweepOps_[i];
        const auto at = static_cast<uint32_t>(list.ops.size());
        if (list.batches.empty() || opKey_[i] != opKey_[opOrder_[at - 1]])
            list.batches.push_back(OpBatch{op.type, at, at});
        list.ops.push_back(op);
        list.outs.push_back(op.out);
        list.batches.back().end = at + 1;
    }
    for (std::size_t k = 0; k < 4; ++k) {
        list.c[k].clear();
        for (const OutOp& op : list.ops) list.c[k].push_back(op.c[k]);
    }
    splitConsecutive(list);
    // Loops over batches of one gain read it as one value rather than a column.
    for (OpBatch& b : list.batches) {
        b.uniform = b.out >= 0;
        for (std::size_t k = 0; k < 4 && b.uniform; ++k)
            for (uint32_t i = b.begin + 1; i < b.end && b.uniform; ++i)
                b.uniform = std::memcmp(&list.c[k][i], &list.c[k][b.begin], sizeof(double)) == 0;
    }
}

// Whether ops [begin, end) of a type with a loop for it write consecutive
// slots and read evenly spaced ones (and hold consecutive values, if they
// switch); if so, b says where they start and how they are spaced.
bool Engine::isConsecutive(const OpList& list, uint32_t begin, uint32_t end, OpBatch& b) {
    const OutOp& first = list.ops[begin];
    const OutOp& second = list.ops[begin + 1];
    std::array<int32_t, 3> stride{};
    for (std::size_t k = 0; k < 3; ++k) stride[k] = second.in[k] - first.in[k];
    for (uint32_t i = begin; i < end; ++i) {
        const OutOp& op = list.ops[i];
        const auto offset = static_cast<int32_t>(i - begin);
        if (op.out != first.out + offset) return false;
        if (op.type->switching && op.aux != first.aux + offset) return false;
        for (std::size_t k = 0; k < 3; ++k)
            if (op.in[k] != first.in[k] + offset * stride[k]) return false;
    }
    b = OpBatch{first.type, begin, end, first.out, first.in, stride, first.aux};
    return true;
}

// Each batch whose type has a loop for it is cut into the longest stretches
// that are laid out consecutively (several kinds share an op type, a sum
// and a difference say, each laid out in its own stretch), which run as one
// loop over columns each; what lies between runs op by op. The order of the
// ops stays as it is.
void Engine::splitConsecutive(OpList& list) {
    std::vector<OpBatch> split;
    for (const OpBatch& b : list.batches) {
        if (b.type->runConsecutive == nullptr) {
            split.push_back(b);
            continue;
        }
        for (uint32_t i = b.begin; i < b.end;) {
            uint32_t j = i + 1;
            OpBatch run;
            if (j < b.end) {
                // The longest stretch from i on; a pair starts one at worst.
                uint32_t lo = j + 1, hi = b.end + 1;
                if (isConsecutive(list, i, j + 1, run)) {
                    while (lo < hi) {
                        const uint32_t mid = lo + (hi - lo) / 2;
                        if (isConsecutive(list, i, mid, run))
                            lo = mid + 1;
                        else
                            hi = mid;
                    }
                    j = lo - 1;
                    isConsecutive(list, i, j, run);
                    split.push_back(run);
                    i = j;
                    continue;
                }
            }
            if (!split.empty() && split.back().out < 0 && split.back().type == b.type && split.back().end == i)
                split.back().end = j;
            else
                split.push_back(OpBatch{b.type, i, j});
            i = j;
        }
    }
    list.batches = std::move(split);
}

// The work after a sweep: queues, driver outputs and the values that cut
// wires keep for the next sweep (emitOps already added rings and delays).
void Engine::emitPostOps() {
    for (int i = 0; i < blockCount(); ++i) {
        const Block& b = blocks_[i];
        if (b.type == nullptr) continue;
        if (b.type->outCount == 0) emitOps(i);
        for (int k = 0; k < b.type->inCount; ++k) {
            if (!b.cut[k]) continue;
            const Block& sb = blocks_[b.src[k] / 4];
            postOps_.push_back(
                PostOp{PostKind::store, i, sb.outLoc + (sb.alias ? 0 : b.src[k] % 4), b.cutDisc[k], 0, 0});
        }
    }
}

// What the block's kind adds to the plan: its outputs, the derivatives of its
// states, its work after the sweep.
void Engine::emitOps(int i) {
    const Block& b = blocks_[i];
    if (b.type->emit == nullptr) return;
    PlanBuilder builder{
        i,          b.par.data(),  b.inLoc[0], b.inLoc[1], b.inLoc[2],    b.outSlot, stateBase_ + b.stateOff,
        b.stateOff, b.stateStride, b.discOff,  b.extra,    b.feedthrough, step_,     sweepOps_,
        lag_,       second_,       postOps_,   disc_,      rings_};
    b.type->emit(builder);
}

void Engine::computeSubsteps() {
    double fastest = 0;
    for (const Block& b : blocks_) {
        if (b.type == nullptr) continue;
        const double lambda = b.type->fastest != nullptr ? b.type->fastest(b.par.data()) : 0;
        if (std::isfinite(lambda))
            fastest = std::max(fastest, lambda);
        else
            fastest = HUGE_VAL;
    }
    const double need = std::ceil(step_ * fastest / kStiffnessLimit);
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
