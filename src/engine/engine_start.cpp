// The start of a run: the last checks, the layout of values and states, the
// initial states.
#include "engine/engine.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "engine/engine_internal.h"

namespace tavo {

using namespace engine_detail;

// Turns the diagram into arrays and a plan that sweeps can run on, without computing a sweep
// itself. The old thread is stopped before the mutex is taken, then the former fault and
// statistics are dropped. prepareRun checks, numbers, sizes and fills everything, and only its
// success sets started_. A failed preparation is kept as a fault as well as a refusal, so later
// calls can still report it.
void Engine::start(double step, bool realTime) {
    stopRealTime();
    std::lock_guard<PiMutex> lock(mutex_);
    fault_ = {};
    domain_ = {};
    stats_ = {};
    started_ = false;
    stepLimit_ = 0;
    realTime_ = realTime;
    if (blocks_.empty()) {
        refuse("Die Engine ist nicht initialisiert.");
        return;
    }
    try {
        if (!prepareRun(step)) {
            fault_.set = true;
            fault_.text = refusal_;
            return;
        }
    } catch (const std::bad_alloc&) {
        // Some arrays may already have their new size here; started_ is still false, so neither
        // sweeps nor readers use them.
        refuse("Kein Speicher für die Simulation.");
        fault_.set = true;
        fault_.text = refusal_;
        return;
    }
    started_ = true;
    // Zero makes stepSweeps do nothing, which leaves a real-time run to its thread alone.
    stepLimit_ = realTime_ ? 0u : static_cast<unsigned>(blockCount());
    accept();
}

bool Engine::prepareRun(double step) {
    if (!(step > 0) || !std::isfinite(step)) return refuse("Ungültige Abtastzeit " + number(step) + " s.");
    for (int i = 0; i < blockCount(); ++i) {
        const Block& b = blocks_[i];
        if (b.type == nullptr) continue;
        const std::string bad = checkCombination(*b.type, b.par.data());
        if (!bad.empty()) return refuse(blockLabel(i) + ": " + bad + ".");
        if (b.type->pool == BlockPool::ring && std::ceil(b.par[0] / step) + DeadRing::kMargin > kMaxDeadTimeSweeps)
            return refuse(blockLabel(i) + ": die Totzeit ist für die Abtastzeit zu lang.");
    }
    step_ = step;
    sweep_ = -1;
    lastTime_ = 0;
    lastStepIndex_ = kNoStepYet;

    // Layout: slot 0 always reads 0, then every output, then one slot per wire
    // for the case that the wire has to read the previous sweep, then the states.
    int32_t slot = 1, states = 0, held = 0;
    int32_t rings = 0, noises = 0, queues = 0;
    // The states of one kind lie together, state by state, so that a kind's
    // slopes run over consecutive states (and, with the outputs laid out by
    // the plan below, consecutive inputs).
    kindOrder_.clear();
    for (int i = 0; i < blockCount(); ++i)
        if (blocks_[i].type != nullptr && blocks_[i].type->stateCount > 0) kindOrder_.push_back(i);
    std::stable_sort(kindOrder_.begin(), kindOrder_.end(),
                     [&](int32_t a, int32_t b) { return blocks_[a].type->code < blocks_[b].type->code; });
    for (std::size_t g = 0; g < kindOrder_.size();) {
        const BlockType* kind = blocks_[kindOrder_[g]].type;
        std::size_t end = g;
        while (end < kindOrder_.size() && blocks_[kindOrder_[end]].type == kind) ++end;
        // First states of all blocks of the kind, then their second states.
        const auto count = static_cast<int32_t>(end - g);
        for (std::size_t j = g; j < end; ++j) {
            blocks_[kindOrder_[j]].stateOff = states + static_cast<int32_t>(j - g);
            blocks_[kindOrder_[j]].stateStride = count;
        }
        states += count * kind->stateCount;
        g = end;
    }
    for (Block& b : blocks_) {
        if (b.type == nullptr) continue;
        b.outSlot = slot;
        slot += b.type->outCount;
        if (b.type->stateCount == 0) b.stateOff = states;
        b.discOff = held;
        held += b.type->discreteCount;
        b.extra = -1;
        switch (b.type->pool) {
            case BlockPool::none:
                break;
            case BlockPool::ring:
                b.extra = rings++;
                break;
            case BlockPool::noise:
                b.extra = noises++;
                break;
            case BlockPool::queue:
                b.extra = queues++;
                break;
        }
    }
    for (Block& b : blocks_) {
        if (b.type == nullptr) continue;
        for (int i = 0; i < b.type->inCount; ++i) {
            b.cut[i] = false;
            if (b.src[i] >= 0) {
                b.cutSlot[i] = slot++;
                b.cutDisc[i] = held++;
            }
        }
    }
    // The states start on a cache line, as x_, dx_ and acc_ do.
    slot = (slot + kDoublesPerLine - 1) / kDoublesPerLine * kDoublesPerLine;
    stateBase_ = slot;
    stateCount_ = states;
    v_.assign(static_cast<std::size_t>(slot + states), 0.0);
    x_.assign(static_cast<std::size_t>(states), 0.0);
    dx_.assign(static_cast<std::size_t>(states), 0.0);
    acc_.assign(static_cast<std::size_t>(states), 0.0);
    stateOwner_.assign(static_cast<std::size_t>(states), -1);
    disc_.assign(static_cast<std::size_t>(held), 0.0);
    rings_.assign(static_cast<std::size_t>(rings), DeadRing{});
    noise_.assign(static_cast<std::size_t>(noises), NoiseGenerator{});
    queues_.clear();
    queues_.reserve(static_cast<std::size_t>(queues));
    for (int32_t q = 0; q < queues; ++q) queues_.emplace_back(kSampleQueueCapacity);

    for (int i = 0; i < blockCount(); ++i) {
        Block& b = blocks_[i];
        if (b.type == nullptr) continue;
        for (int s = 0; s < b.type->stateCount; ++s) stateOwner_[b.stateOff + s * b.stateStride] = i;
        if (b.type->initialise != nullptr) {
            StartValues values{b.par.data(), step, x_.data() + b.stateOff, disc_.data() + b.discOff,
                               b.type->pool == BlockPool::noise ? &noise_[b.extra] : nullptr};
            b.type->initialise(values);
        }
        if (b.type->pool == BlockPool::ring) {
            DeadRing& ring = rings_[b.extra];
            ring.buf.assign(static_cast<std::size_t>(std::ceil(b.par[0] / step)) + DeadRing::kMargin, 0.0);
            ring.last = -1;
        }
    }
    std::copy(x_.begin(), x_.end(), v_.begin() + stateBase_);
    beforeRebuild_ = v_;
    for (Block& b : blocks_) b.outLoc = 0;
    buildPlan();
    layOutByPlan();
    return true;
}

// The outputs in the order the first plan evaluates them, so that the ops of
// a batch write consecutive slots and the batches after them read
// consecutive slots; then the plan again on the new places. Nothing has been
// computed yet, so only the places change.
void Engine::layOutByPlan() {
    std::vector<int32_t> newSlot(blocks_.size(), -1);
    int32_t slot = 1;
    for (const OutOp& op : sweepList_.ops) {
        const Block& b = blocks_[static_cast<std::size_t>(op.block)];
        if (op.out != b.outSlot || newSlot[static_cast<std::size_t>(op.block)] >= 0) continue;
        newSlot[static_cast<std::size_t>(op.block)] = slot;
        slot += b.type->outCount;
    }
    for (std::size_t i = 0; i < blocks_.size(); ++i) {
        if (blocks_[i].type == nullptr || newSlot[i] >= 0) continue;
        newSlot[i] = slot;
        slot += blocks_[i].type->outCount;
    }
    for (std::size_t i = 0; i < blocks_.size(); ++i) {
        Block& b = blocks_[i];
        if (b.type == nullptr) continue;
        b.outSlot = newSlot[i];
        b.outLoc = 0;
        b.cut.fill(false);
    }
    buildPlan();
}

}  // namespace tavo
