// One sweep: the Runge-Kutta integration from the previous sweep, the
// evaluation of the op lists, the work after the sweep, and the faults.
#include "engine/engine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/engine_internal.h"

namespace tavo {

using namespace engine_detail;

namespace {

// The Runge-Kutta steps over the whole state vector, one pass each.
TAVO_WIDE_LOOP void firstStage(std::size_t n, double* __restrict__ vs, double* __restrict__ acc,
                               const double* __restrict__ x, const double* __restrict__ dx, double a) {
    for (std::size_t i = 0; i < n; ++i) {
        acc[i] = dx[i];
        vs[i] = x[i] + a * dx[i];
    }
}

TAVO_WIDE_LOOP void middleStage(std::size_t n, double* __restrict__ vs, double* __restrict__ acc,
                                const double* __restrict__ x, const double* __restrict__ dx, double a) {
    for (std::size_t i = 0; i < n; ++i) {
        acc[i] += 2 * dx[i];
        vs[i] = x[i] + a * dx[i];
    }
}

// Returns non-zero when a state has left the range of 32-bit floats.
TAVO_WIDE_LOOP uint64_t lastStage(std::size_t n, double* __restrict__ vs, double* __restrict__ x,
                                  const double* __restrict__ acc, const double* __restrict__ dx, double sixth) {
    uint64_t bad = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double next = x[i] + sixth * (acc[i] + dx[i]);
        x[i] = next;
        vs[i] = next;
        bad |= outOfRange(next);
    }
    return bad;
}

TAVO_WIDE_EXACT uint64_t outputsOutOfRange(std::size_t n, const double* __restrict__ v) {
    uint64_t bad = 0;
    for (std::size_t i = 0; i < n; ++i) bad |= outOfRange(v[i]);
    return bad;
}

// The same with the inputs in consecutive slots (they may be the states themselves).
// A run starts anywhere; the first few go one by one so the stores of the
// rest fall on whole cache lines.
inline std::size_t toLineStart(const double* p, std::size_t n) {
    const auto misaligned = (reinterpret_cast<std::uintptr_t>(p) / sizeof(double)) % kDoublesPerLine;
    return std::min(n, misaligned == 0 ? 0 : kDoublesPerLine - misaligned);
}

// The pairs x1' = x2, x2' = c0*u - c1*x1 - c2*x2 of a run, pair i at x1[i]
// and x2[i], its input at u[i * stride].
TAVO_WIDE_EXACT void secondSlopesRun(std::size_t n, double* __restrict__ dx1, double* __restrict__ dx2,
                                     const double* __restrict__ u, std::ptrdiff_t stride, const double* __restrict__ c0,
                                     const double* __restrict__ c1, const double* __restrict__ c2,
                                     const double* __restrict__ x1, const double* __restrict__ x2) {
    for (std::size_t i = 0; i < n; ++i) {
        dx1[i] = x2[i];
        dx2[i] = c0[i] * u[static_cast<std::ptrdiff_t>(i) * stride] - c1[i] * x1[i] - c2[i] * x2[i];
    }
}

// x' = c0*u - c1*x for a lag whose state and input do not lie side by side,
// also with c0 == c1: written c1*(u - x) a lone unit lag settles one unit in
// the last place off its input (a Differenzierer then never returns to 0),
// where its predecessor's engine, which computed such lags so, settled exactly.
inline double lagSlope(double c0, double c1, double u, double x) { return c0 * u - c1 * x; }

TAVO_WIDE_EXACT void lagSlopesRun(std::size_t n, double* __restrict__ dx, const double* __restrict__ u,
                                  const double* __restrict__ c0, const double* __restrict__ c1,
                                  const double* __restrict__ xs) {
    std::size_t i = 0;
    for (const std::size_t head = toLineStart(dx, n); i < head; ++i) dx[i] = c0[i] * u[i] - c1[i] * xs[i];
    for (; i < n; ++i) dx[i] = c0[i] * u[i] - c1[i] * xs[i];
}

// The same for one lag constant all along: no streams of constants.
TAVO_WIDE_EXACT void lagSlopesRunUniform(std::size_t n, double* __restrict__ dx, const double* __restrict__ u,
                                         double c0, double c1, const double* __restrict__ xs) {
    for (std::size_t i = 0; i < n; ++i) dx[i] = c0 * u[i] - c1 * xs[i];
}
TAVO_WIDE_EXACT void lagSlopesRunUnitUniform(std::size_t n, double* __restrict__ dx, const double* __restrict__ u,
                                             double c, const double* __restrict__ xs) {
    for (std::size_t i = 0; i < n; ++i) dx[i] = c * (u[i] - xs[i]);
}

// The same with c0 == c1: one stream fewer to read.
TAVO_WIDE_EXACT void lagSlopesRunUnit(std::size_t n, double* __restrict__ dx, const double* __restrict__ u,
                                      const double* __restrict__ c, const double* __restrict__ xs) {
    std::size_t i = 0;
    for (const std::size_t head = toLineStart(dx, n); i < head; ++i) dx[i] = c[i] * (u[i] - xs[i]);
    for (; i < n; ++i) dx[i] = c[i] * (u[i] - xs[i]);
}

}  // namespace

// Stepped sweeps come from the program's thread while no real-time thread
// lives (stepBlock acts only in stepped runs), so they need no lock.
void Engine::beginSweep() { computeSweepLocked(); }

int Engine::stepSweeps(int count) {
    std::lock_guard<PiMutex> lock(mutex_);
    if (stepLimit_ == 0 || count <= 0) return 0;
    int done = 0;
    while (done < count && !fault_.set) {
        computeSweepLocked();
        if (!fault_.set) ++done;
    }
    // As if every index of the last sweep had been stepped.
    lastStepIndex_ = static_cast<int>(stepLimit_) - 1;
    return done;
}

void Engine::computeSweep() {
    std::unique_lock<PiMutex> lock(mutex_, std::defer_lock);
    if (isRunning()) lock.lock();
    computeSweepLocked();
}

void Engine::computeSweepLocked() {
    if (!started_ || fault_.set) return;
    computing_ = sweep_ + 1;
    if (planDirty_) beforeRebuild_ = v_;
    const bool integrated = sweep_ >= 0;
    if (integrated) {
        integrate();
        if (fault_.set) return;
    }
    ++sweep_;
    // Parameter changes act from this sweep on; the interval before it was
    // integrated with the old values.
    const bool rebuild = planDirty_;
    if (rebuild) buildPlan();
    const double t = static_cast<double>(sweep_) * step_;
    if (!evaluate(integrated && !rebuild ? afterStageOps_ : sweepList_, at(t, 1, true))) return;
    runPost();
    if (domain_.block >= 0) {
        setFault(domain_.block, domain_.what, t);
        return;
    }
    lastTime_ = t;
}

Engine::EvalTime Engine::at(double t, int side, bool natural) const {
    const double tk = static_cast<double>(sweep_) * step_;
    return EvalTime{t, static_cast<double>(sweep_) + (t - tk) / step_, side, natural};
}

// The first edge after `after` of edge op i. Each op's is kept with the
// instant it was found from and holds for every instant up to it, so it is
// searched once and kept until it passes.
double Engine::nextEdge(std::size_t i, double after) {
    KeptEdge& kept = keptEdges_[i];
    if (after >= kept.from && after < kept.next) return kept.next;
    const OutOp& op = edgeOps_[i];
    kept = {after, op.type->nextEdge(op, after, step_)};
    return kept.next;
}

void Engine::collectEdges(double from, double to) {
    segmentEnds_.clear();
    // The earliest kept edge lies at or after `to`, so no op has one in
    // between (and, where dead times want to know of edges at the sweep
    // itself, none at `to` either).
    const bool noneBefore = from >= edgesSearchedTo_ && (watchDelays_ ? to < earliestEdge_ : to <= earliestEdge_);
    if (!noneBefore) {
        for (std::size_t i = 0; i < edgeOps_.size(); ++i) {
            const OutOp& op = edgeOps_[i];
            double e = nextEdge(i, from);
            for (; e < to; e = nextEdge(i, e)) {
                if (static_cast<int>(segmentEnds_.size()) >= kMaxEdgesPerSweep) break;
                segmentEnds_.push_back(e);
                if (watchDelays_) edgeInstants_.emplace_back(e, op.block);
            }
            if (watchDelays_ && e == to) sweepInstants_.emplace_back(to, op.block);
        }
        earliestEdge_ = HUGE_VAL;
        // An op the search broke off before has nothing kept: search again next time.
        for (const KeptEdge& kept : keptEdges_)
            earliestEdge_ = std::isnan(kept.next) ? -HUGE_VAL : std::min(earliestEdge_, kept.next);
        edgesSearchedTo_ = to;
    }
    collectDelayEdges(from, to);
    // As many as the interval is split at: there may have been more.
    edgesCut_ = segmentEnds_.size() >= static_cast<std::size_t>(kMaxEdgesPerSweep);
    std::sort(segmentEnds_.begin(), segmentEnds_.end());
    segmentEnds_.erase(std::unique(segmentEnds_.begin(), segmentEnds_.end()), segmentEnds_.end());
    segmentEnds_.push_back(to);
}

void Engine::integrate() {
    const double tk = static_cast<double>(sweep_) * step_;
    const double tk1 = static_cast<double>(sweep_ + 1) * step_;
    const double hs = step_ / substeps_;
    switchesThisSweep_ = 0;
    edgeInstants_.clear();
    sweepInstants_.clear();
    if (edgeOps_.empty() && !hasSwitches_ && !delayEdgesWithin(tk, tk1)) {
        // Nothing to split at and nothing to locate: plain steps.
        const int m = substeps_;
        for (int j = 0; j < m; ++j) {
            const double t0 = tk + j * hs;
            const double t1 = j + 1 == m ? tk1 : tk + (j + 1) * hs;
            if (j > 0 && !evaluate(stageOps_, at(t0, 1, true))) return;
            if (!rungeKuttaStep(t0, t1)) return;
        }
        if (watchDelays_ || (planDirty_ && !rings_.empty())) finishDelayInterval(tk1);
        return;
    }
    collectEdges(tk, tk1);
    // Where the edges of this sweep were more than the interval is split at,
    // the sources see every stage, as the edges beyond act at the next one.
    if (edgesCut_ != allStagesInUse_) {
        std::swap(stageOps_, otherStageOps_);
        allStagesInUse_ = edgesCut_;
    }
    const OpList& atStretchStart = allStagesInUse_ ? stageOps_ : otherStageOps_;
    double a = tk;
    for (std::size_t s = 0; s < segmentEnds_.size(); ++s) {
        // The sweep's own evaluation left the first slope in dx; after an
        // edge the sources are seen from its right. A delay shorter than the
        // step may put the edge's delayed copy into this very interval, which
        // then ends the segment that starts here.
        if (s > 0) {
            if (!evaluate(atStretchStart, at(a, 1, true))) return;
            if (watchDelays_) recordDelayEdges(a, true);
        }
        const double b = segmentEnds_[s];
        // A segment no longer than a step (nearly always) is one step; the
        // margin is far beyond rounding, so the division decides the same.
        const int steps = b - a <= hs * (1 + 1e-10) ? 1 : std::max(1, static_cast<int>(std::ceil((b - a) / hs - 1e-9)));
        for (int j = 0; j < steps; ++j) {
            const double t0 = j == 0 ? a : a + (b - a) * j / steps;
            const double t1 = j + 1 == steps ? b : a + (b - a) * (j + 1) / steps;
            if (!advance(t0, t1, j + 1 == steps)) return;
        }
        // Dead times that an edge at b reaches keep their input just before it.
        if (watchDelays_ && s + 1 < segmentEnds_.size() && delayEdgeAt(b)) {
            if (!hasSwitches_ && !evaluate(stageOps_, at(b, -1, false))) return;
            captureDelayLeft(b, false);
        }
        a = b;
    }
    if (watchDelays_ || (planDirty_ && !rings_.empty())) finishDelayInterval(tk1);
}

// One classic Runge-Kutta step from t0 (state in x_, its slope in dx_) to t1,
// with every switching block kept on its branch. The end sees sources from
// the left: an edge at t1 acts from t1 on, not in this step.
bool Engine::rungeKuttaStep(double t0, double t1) {
    const std::size_t n = x_.size();
    double* const vs = v_.data() + stateBase_;
    double* const x = x_.data();
    const double* const dx = dx_.data();
    double* const acc = acc_.data();
    const double hs = t1 - t0;
    const double tm = t0 + 0.5 * hs;
    firstStage(n, vs, acc, x, dx, 0.5 * hs);
    if (!evaluate(stageOps_, at(tm, 1, false))) return false;
    middleStage(n, vs, acc, x, dx, 0.5 * hs);
    // The same time again: the sources still hold their values.
    if (!evaluate(repeatOps_, at(tm, 1, false))) return false;
    middleStage(n, vs, acc, x, dx, hs);
    if (!evaluate(stageOps_, at(t1, -1, false))) return false;
    // A state that stops being finite at a stage also spoils the states at
    // the end of the step, so checking those (and every output) suffices.
    if (lastStage(n, vs, x, acc, dx, hs / 6) != 0) {
        recordFault({});
        return false;
    }
    return true;
}

// Integrates from t0 to t1. Without switching blocks that is one step (plus
// the slope at t1 when a step follows inside the segment). With them, the
// end of the step is evaluated on the old branches; when an input has
// crossed, the step is redone to the crossing, found by regula falsi with
// the Illinois modification (bisecting whenever that stalls), the blocks
// switch there, and the rest of the step follows on the new branches.
bool Engine::advance(double t0, double t1, bool lastOfSegment) {
    for (;;) {
        const double guardAtStart = guard_;
        const bool watch = hasSwitches_ && switchesThisSweep_ < kMaxSwitchesPerSweep && guardAtStart <= 0;
        if (watch) {
            x0_ = x_;
            dx0_ = dx_;
        }
        if (!rungeKuttaStep(t0, t1)) return false;
        if (!lastOfSegment || hasSwitches_) {
            if (!evaluate(stageOps_, at(t1, -1, false))) return false;
        }
        if (!watch || !(guard_ > 0)) return true;

        double lo = t0, hi = t1, gLo = guardAtStart, gHi = guard_;
        int lastMoved = 0;  // -1: lo moved last, 1: hi moved last
        bool bisect = false;
        const double tolerance = 1e-12 * std::max(1.0, std::fabs(t1));
        auto stepTo = [&](double t) {
            x_ = x0_;
            dx_ = dx0_;
            return rungeKuttaStep(t0, t) && evaluate(stageOps_, at(t, -1, false));
        };
        for (int i = 0; i < kMaxLocateIterations && hi - lo > tolerance; ++i) {
            const double width = hi - lo;
            double t = bisect ? lo + 0.5 * width : hi - gHi * width / (gHi - gLo);
            if (!(t > lo && t < hi)) t = lo + 0.5 * width;
            if (!stepTo(t)) return false;
            if (guard_ > 0) {
                hi = t;
                gHi = guard_;
                if (lastMoved > 0) gLo *= 0.5;
                lastMoved = 1;
            } else {
                lo = t;
                gLo = guard_;
                if (lastMoved < 0) gHi *= 0.5;
                lastMoved = -1;
            }
            bisect = hi - lo > 0.5 * width;
        }
        // Just past the crossing: switch and go on from there. A dead time
        // behind a switching block has an edge there.
        if (!stepTo(hi)) return false;
        if (watchDelays_) captureDelayLeft(hi, true);
        if (!evaluate(stageOps_, at(hi, -1, true))) return false;
        if (watchDelays_) recordDelayEdges(hi, false);
        ++switchesThisSweep_;
        if (hi >= t1) {
            // The crossing is the end of the step; a segment's end is
            // evaluated again by what follows, anything else is done.
            return true;
        }
        t0 = hi;
    }
}

bool Engine::evaluate(const OpList& ops, const EvalTime& et) {
    ++evaluations_;
    guard_ = -HUGE_VAL;
    // States are checked where the integration writes them; here the outputs.
    const bool finite = runOutputs(ops, et);
    runDerivatives();
    if (domain_.block >= 0 || !finite) {
        recordFault(ops.inOrder);
        return false;
    }
    return true;
}

bool Engine::runOutputs(const OpList& ops, const EvalTime& et) {
    Stage stage{v_.data(), disc_.data(), et.t,     et.pos, et.side,          et.natural,
                step_,     guard_,       &domain_, this,   &switchObserver_, planPosition_.data()};
    double* const v = v_.data();
    // The range is checked batch by batch, right after each, while its
    // outputs are at hand, not op by op. The outputs of a branch are copies
    // of its input, checked at its source.
    uint64_t bad = 0;
    for (const OpBatch& b : ops.batches) {
        const std::size_t n = b.end - b.begin;
        if (b.out < 0) {
            b.type->run(stage, ops.ops.data() + b.begin, n);
            for (uint32_t i = b.begin; i < b.end; ++i) bad |= outOfRange(v[ops.outs[i]]);
            continue;
        }
        const auto column = [&](int k) { return ops.c[static_cast<std::size_t>(k)].data() + b.begin; };
        b.type->runConsecutive(stage, {v + b.out,
                                       {v + b.in[0], v + b.in[1], v + b.in[2]},
                                       b.stride,
                                       {column(0), column(1), column(2), column(3)},
                                       disc_.data() + b.held,
                                       ops.ops.data() + b.begin,
                                       n,
                                       b.uniform});
        if (n < 16)
            for (std::size_t i = 0; i < n; ++i) bad |= outOfRange(v[b.out + static_cast<int32_t>(i)]);
        else
            bad |= outputsOutOfRange(n, v + b.out);
    }
    guard_ = stage.guard;
    return bad == 0;
}

void Engine::runDerivatives() {
    const double* const v = v_.data();
    const double* const vs = v + stateBase_;
    double* const dx = dx_.data();
    {
        const int32_t* __restrict__ in = lag_.in.data();
        const int32_t* __restrict__ st = lag_.st.data();
        const double* __restrict__ c0 = lag_.c0.data();
        const double* __restrict__ c1 = lag_.c1.data();
        for (const auto& [b, e, unit, scattered, uniform] : lag_.inputRuns) {
            if (scattered) {
                for (std::size_t i = b; i < e; ++i) dx[st[i]] = lagSlope(c0[i], c1[i], v[in[i]], vs[st[i]]);
                continue;
            }
            // States and inputs one after the other, as in a chain of lags
            // or the lags of one kind fed by one batch.
            const int32_t s0 = st[b];
            if (uniform && unit)
                lagSlopesRunUnitUniform(e - b, dx + s0, v + in[b], c1[b], vs + s0);
            else if (uniform)
                lagSlopesRunUniform(e - b, dx + s0, v + in[b], c0[b], c1[b], vs + s0);
            else if (unit)
                lagSlopesRunUnit(e - b, dx + s0, v + in[b], c1 + b, vs + s0);
            else
                lagSlopesRun(e - b, dx + s0, v + in[b], c0 + b, c1 + b, vs + s0);
        }
    }
    {
        const int32_t* const in = second_.in.data();
        const int32_t* const st = second_.st.data();
        const int32_t* const st2 = second_.st2.data();
        const double *c0 = second_.c0.data(), *c1 = second_.c1.data(), *c2 = second_.c2.data();
        for (const auto& [b, e, inputStride] : second_.runs) {
            const int32_t s1 = st[b], s2 = st2[b];
            if (e - b == 1) {
                dx[s1] = vs[s2];
                dx[s2] = c0[b] * v[in[b]] - c1[b] * vs[s1] - c2[b] * vs[s2];
                continue;
            }
            secondSlopesRun(e - b, dx + s1, dx + s2, v + in[b], inputStride, c0 + b, c1 + b, c2 + b, vs + s1, vs + s2);
        }
    }
}

void Engine::runPost() {
    const double* const v = v_.data();
    for (const PostOp& op : postOps_) {
        const double u = v[op.in];
        switch (op.kind) {
            case PostKind::queue:
                queues_[op.aux].push(static_cast<float>(u));
                break;
            case PostKind::store:
                disc_[op.aux] = u;
                break;
            case PostKind::ring:
                storeDelaySweep(rings_[op.aux], u);
                break;
            case PostKind::analogOut: {
                const double value = std::round(op.c0 * u);
                if (!(value >= -2147483648.0 && value <= 2147483647.0)) {
                    if (domain_.block < 0) domain_ = {op.block, "Überlauf des Ausgabewerts"};
                    break;
                }
                driverRequest(TAVO_REQ_ANALOG_OUT, static_cast<unsigned>(op.aux), static_cast<int32_t>(value));
                break;
            }
            case PostKind::digitalOut:
                driverRequest(TAVO_REQ_DIGITAL_OUT, static_cast<unsigned>(op.aux), u >= op.c0 ? 1 : 0);
                break;
        }
    }
}

double Engine::driverRequest(unsigned code, unsigned channel, int32_t value) {
    // A stepped run touches no driver: inputs read 0, outputs go nowhere.
    if (!driver_.isOpen()) return 0;
    return driver_.request(code, channel, value);
}

// A fault is told at the time of the sweep being computed, the first one
// that cannot be shown, whichever stage between sweeps found it; and it names
// the block whose own value left the range, not one that passed it on.
void Engine::recordFault(const std::vector<OutOp>& ops) {
    const double t = static_cast<double>(computing_) * step_;
    if (domain_.block >= 0) {
        setFault(domain_.block, domain_.what, t);
        return;
    }
    auto kindOf = [](double d) { return std::isnan(d) ? "ungültige Rechenoperation" : "Überlauf"; };
    // States are written before the outputs that read them, so a state out of
    // range came first (a NaN there is what infinities make of each other).
    for (int32_t i = 0; i < stateCount_; ++i) {
        if (!inRange(v_[stateBase_ + i])) {
            setFault(stateOwner_[i], "Überlauf", t);
            return;
        }
    }
    // The outputs in evaluation order: the first whose inputs were all in
    // range made the value; a branch or any block behind it only copied it.
    const OutOp* copied = nullptr;
    for (const OutOp& op : ops) {
        int k = 0;
        while (k < op.type->outputs && inRange(v_[op.out + k])) ++k;
        if (k == op.type->outputs) continue;
        const bool ownValue = std::all_of(op.in.begin(), op.in.end(), [&](int32_t slot) { return inRange(v_[slot]); });
        if (ownValue) {
            setFault(op.block, kindOf(v_[op.out + k]), t);
            return;
        }
        if (copied == nullptr) copied = &op;
    }
    if (copied != nullptr) {
        setFault(copied->block, kindOf(v_[copied->out]), t);
        return;
    }
    setFault(-1, "ungültige Rechenoperation", t);
}

void Engine::setFault(int block, const char* what, double t) {
    std::string text = "Rechenfehler";
    if (validIndex(block) && blocks_[block].type != nullptr) {
        const Block& b = blocks_[block];
        text += " in " + blockLabel(block) + " bei t = " + number(t) + " s: " + what + ".";
        if (b.type->inCount == 0) {
            text += " Keine Eingänge.";
        } else {
            text += " Eingänge:";
            for (int k = 0; k < b.type->inCount; ++k)
                text += (k == 0 ? " u" : ", u") + std::to_string(k + 1) + " = " + number(v_[b.inLoc[k]]);
            text += ".";
        }
    } else {
        text += std::string(" bei t = ") + number(t) + " s: " + what + ".";
    }
    fault_.set = true;
    fault_.text = std::move(text);
}

}  // namespace tavo
