// One sweep: the Runge-Kutta integration from the previous sweep, the
// evaluation of the op lists, the work after the sweep, and the faults.
#include "engine/engine.h"

#include <algorithm>
#include <cmath>

#include "engine/engine_internal.h"

namespace tavo {

using namespace engine_detail;

namespace {

// The loops over all states run once per stage; where the processor has
// wider vectors, the loader picks a build of them that uses them.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define TAVO_WIDE_LOOP __attribute__((target_clones("avx2", "default")))
#else
#define TAVO_WIDE_LOOP
#endif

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

// Returns non-zero when a state is no longer finite.
TAVO_WIDE_LOOP uint64_t lastStage(std::size_t n, double* __restrict__ vs, double* __restrict__ x,
                                  const double* __restrict__ acc, const double* __restrict__ dx, double sixth) {
    uint64_t bad = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double next = x[i] + sixth * (acc[i] + dx[i]);
        x[i] = next;
        vs[i] = next;
        bad |= nonFinite(next);
    }
    return bad;
}

// The same with the inputs in consecutive slots (they may be the states themselves).
TAVO_WIDE_LOOP void lagSlopesRun(std::size_t n, double* __restrict__ dx, const double* __restrict__ u,
                                 const double* __restrict__ c0, const double* __restrict__ c1,
                                 const double* __restrict__ xs) {
    for (std::size_t i = 0; i < n; ++i) dx[i] = c0[i] * u[i] - c1[i] * xs[i];
}

TAVO_WIDE_LOOP void lagSlopes(std::size_t n, double* __restrict__ dx, const double* __restrict__ v,
                              const int32_t* __restrict__ in, const double* __restrict__ c0,
                              const double* __restrict__ c1, const double* __restrict__ xs) {
    for (std::size_t i = 0; i < n; ++i) dx[i] = c0[i] * v[in[i]] - c1[i] * xs[i];
}

}  // namespace

void Engine::beginSweep() {
    std::lock_guard<std::mutex> lock(mutex_);
    computeSweepLocked();
}

void Engine::computeSweep() {
    std::lock_guard<std::mutex> lock(mutex_);
    computeSweepLocked();
}

void Engine::computeSweepLocked() {
    if (!started_ || fault_.set) return;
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
    const double edge = step_ / substeps_ * 1e-6;
    const EvalTime et{t, t + edge, static_cast<double>(sweep_)};
    if (!evaluate(integrated && !rebuild ? afterStageOps_ : sweepOps_, et)) return;
    runPost();
    if (domain_.block >= 0) {
        setFault(domain_.block, domain_.what, t);
        return;
    }
    lastTime_ = t;
}

void Engine::integrate() {
    const int m = substeps_;
    const double hs = step_ / m;
    const double tk = static_cast<double>(sweep_) * step_;
    const double edge = hs * 1e-6;
    const std::size_t n = x_.size();
    double* const vs = v_.data() + stateBase_;
    double* const x = x_.data();
    const double* const dx = dx_.data();
    double* const acc = acc_.data();
    // A state that stops being finite at a stage also spoils the states at
    // the end of the substep, so checking those (and every output) suffices.
    for (int j = 0; j < m; ++j) {
        const double t0 = tk + j * hs;
        const double p0 = static_cast<double>(sweep_) + static_cast<double>(j) / m;
        // The sweep's own evaluation already left the first slope in dx.
        if (j > 0 && !evaluate(stageOps_, EvalTime{t0, t0 + edge, p0})) return;
        firstStage(n, vs, acc, x, dx, 0.5 * hs);
        const double tm = t0 + 0.5 * hs;
        const EvalTime mid{tm, tm, p0 + 0.5 / m};
        if (!evaluate(stageOps_, mid)) return;
        middleStage(n, vs, acc, x, dx, 0.5 * hs);
        // The same time again: the sources still hold their values.
        if (!evaluate(repeatOps_, mid)) return;
        middleStage(n, vs, acc, x, dx, hs);
        // The end of the interval sees sources from the left: a step that lies
        // on the next sweep acts from that sweep on, not in this interval.
        const double t1 = j + 1 == m ? static_cast<double>(sweep_ + 1) * step_ : tk + (j + 1) * hs;
        if (!evaluate(stageOps_, EvalTime{t1, t1 - edge, p0 + 1.0 / m})) return;
        if (lastStage(n, vs, x, acc, dx, hs / 6) != 0) {
            recordFault({}, t1);
            return;
        }
    }
}

bool Engine::evaluate(const std::vector<OutOp>& ops, const EvalTime& et) {
    // States are checked where the integration writes them; here the outputs.
    const bool finite = runOutputs(ops, et);
    runDerivatives();
    if (domain_.block >= 0 || !finite) {
        recordFault(ops, et.t);
        return false;
    }
    return true;
}

double Engine::delayedValue(const DeadRing& ring, double pos, double present) const {
    double q = pos - ring.delay;
    const double whole = std::round(q);
    if (std::fabs(q - whole) < kSnap) q = whole;
    if (q < 0) return 0;
    const int64_t last = ring.last;
    const auto cap = static_cast<int64_t>(ring.buf.size());
    if (q > static_cast<double>(last) && std::isnan(present))
        q = static_cast<double>(last);  // no pass-through: never newer than the ring
    if (q <= static_cast<double>(last)) {
        const auto j = static_cast<int64_t>(std::floor(q));
        const double f = q - static_cast<double>(j);
        const double a = ring.buf[static_cast<std::size_t>(j % cap)];
        if (f == 0 || j + 1 > last) return a;
        const double b = ring.buf[static_cast<std::size_t>((j + 1) % cap)];
        return a + f * (b - a);
    }
    // Between the newest stored sweep and the present input.
    const double a = last >= 0 ? ring.buf[static_cast<std::size_t>(last % cap)] : 0.0;
    const double w = (q - static_cast<double>(last)) / (pos - static_cast<double>(last));
    return a + w * (present - a);
}

bool Engine::runOutputs(const std::vector<OutOp>& ops, const EvalTime& et) {
    double* const v = v_.data();
    uint64_t bad = 0;
    for (const OutOp& op : ops) {
        const double u = v[op.in[0]];
        double& y = v[op.out];
        switch (op.kind) {
            case kLinear:
                y = op.c[0] * u + op.c[1] * v[op.in[1]] + op.c[2] * v[op.in[2]];
                break;
            case kConst:
                y = op.c[0];
                break;
            case kPoti:
                y = blocks_[op.block].par[0];
                break;
            case kStep:
                y = et.tEdge < op.c[0] ? op.c[1] : op.c[2];
                break;
            case kRamp:
                y = op.c[2] + op.c[1] * std::max(0.0, et.t - op.c[0]);
                break;
            case kSine:
                y = op.c[3] + op.c[0] * std::sin(op.c[1] * et.t + op.c[2]);
                break;
            case kSquare: {
                const double cycles = op.c[1] * et.tEdge;
                y = cycles - std::floor(cycles) < op.c[2] ? op.c[3] + op.c[0] : op.c[3] - op.c[0];
                break;
            }
            case kTriangle: {
                const double cycles = op.c[1] * et.t;
                y = op.c[2] + op.c[0] * (1 - 4 * std::fabs(cycles - std::floor(cycles) - 0.5));
                break;
            }
            case kPulse:
                y = et.tEdge >= op.c[0] && et.tEdge < op.c[0] + op.c[1] ? op.c[2] : 0.0;
                break;
            case kTime:
                y = et.t;
                break;
            case kNoise:
                y = op.c[0] + op.c[1] * noise_[op.aux].nextGaussian();
                break;
            case kAnalogIn:
                y = op.c[0] * driverRequest(TAVO_REQ_ANALOG_IN, static_cast<unsigned>(op.aux), 0) + op.c[1];
                break;
            case kDigitalIn:
                y = driverRequest(TAVO_REQ_DIGITAL_IN, static_cast<unsigned>(op.aux), 0) != 0 ? 1.0 : 0.0;
                break;
            case kCounterIn:
                y = driverRequest(TAVO_REQ_COUNTER_IN, static_cast<unsigned>(op.aux), 0);
                break;
            case kProd:
                y = u * v[op.in[1]];
                break;
            case kDiv: {
                const double d = v[op.in[1]];
                if (d == 0 && domain_.block < 0) domain_ = {op.block, "Division durch 0"};
                y = u / d;
                break;
            }
            case kAbs:
                y = std::fabs(u);
                break;
            case kSign:
                y = u > 0 ? 1.0 : (u < 0 ? -1.0 : 0.0);
                break;
            case kSqr:
                y = u * u;
                break;
            case kSqrt:
                if (u < 0 && domain_.block < 0) domain_ = {op.block, "Wurzel aus einer negativen Zahl"};
                y = std::sqrt(u);
                break;
            case kMin:
                y = std::min(u, v[op.in[1]]);
                break;
            case kMax:
                y = std::max(u, v[op.in[1]]);
                break;
            case kBranch2:
                v[op.out] = v[op.out + 1] = u;
                break;
            case kBranch3:
                v[op.out] = v[op.out + 1] = v[op.out + 2] = u;
                break;
            case kDeadTime:
                y = delayedValue(rings_[op.aux], et.pos, op.c[0] != 0 ? u : std::nan(""));
                break;
            case kLimiter:
                y = u < op.c[0] ? op.c[0] : (u > op.c[1] ? op.c[1] : u);
                break;
            case kRelay: {
                double& on = disc_[op.aux];
                if (u > op.c[0])
                    on = 1;
                else if (u < op.c[1])
                    on = 0;
                y = on != 0 ? op.c[2] : op.c[3];
                break;
            }
            case kDeadZone:
                y = std::fabs(u) <= op.c[0] ? 0.0 : u - std::copysign(op.c[0], u);
                break;
            case kSampleHold: {
                double& held = disc_[op.aux];
                double& next = disc_[op.aux + 1];  // index of the next sampling instant
                if (et.tEdge >= next * op.c[0]) {
                    held = u;
                    next = std::floor(et.tEdge / op.c[0]) + 1;
                }
                y = held;
                break;
            }
            case kSwitch:
                y = v[op.in[1]] >= op.c[0] ? u : v[op.in[2]];
                break;
            case kHeld:
                y = disc_[op.aux];
                break;
            default:
                break;
        }
        // The outputs of a branch are copies of its input, checked at its source.
        bad |= nonFinite(y);
    }
    return bad == 0;
}

void Engine::runDerivatives() {
    const double* const v = v_.data();
    const double* const vs = v + stateBase_;
    double* const dx = dx_.data();
    {
        const std::size_t n = lag_.in.size();
        const int32_t* __restrict__ in = lag_.in.data();
        const int32_t* __restrict__ st = lag_.st.data();
        const double* __restrict__ c0 = lag_.c0.data();
        const double* __restrict__ c1 = lag_.c1.data();
        if (lag_.contiguous) {
            // The usual case: the states lie one after the other.
            const int32_t first = n > 0 ? st[0] : 0;
            for (const auto& [b, e] : lag_.inputRuns) {
                if (e - b > 1)
                    lagSlopesRun(e - b, dx + first + b, v + in[b], c0 + b, c1 + b, vs + first + b);
                else
                    lagSlopes(e - b, dx + first + b, v, in + b, c0 + b, c1 + b, vs + first + b);
            }
        } else {
            for (std::size_t i = 0; i < n; ++i) dx[st[i]] = c0[i] * v[in[i]] - c1[i] * vs[st[i]];
        }
    }
    {
        const std::size_t n = second_.in.size();
        for (std::size_t i = 0; i < n; ++i) {
            const int32_t s = second_.st[i];
            dx[s] = vs[s + 1];
            dx[s + 1] = second_.c0[i] * v[second_.in[i]] - second_.c1[i] * vs[s] - second_.c2[i] * vs[s + 1];
        }
    }
}

void Engine::runPost() {
    const double* const v = v_.data();
    for (const PostOp& op : postOps_) {
        const double u = v[op.in];
        switch (op.kind) {
            case pQueue:
                queues_[op.aux].push(static_cast<float>(u));
                break;
            case pStore:
                disc_[op.aux] = u;
                break;
            case pRing: {
                DeadRing& ring = rings_[op.aux];
                ++ring.last;
                ring.buf[static_cast<std::size_t>(ring.last % static_cast<int64_t>(ring.buf.size()))] = u;
                break;
            }
            case pAnalogOut: {
                const double value = std::round(op.c0 * u);
                if (!(value >= -2147483648.0 && value <= 2147483647.0)) {
                    if (domain_.block < 0) domain_ = {op.block, "Überlauf des Ausgabewerts"};
                    break;
                }
                driverRequest(TAVO_REQ_ANALOG_OUT, static_cast<unsigned>(op.aux), static_cast<int32_t>(value));
                break;
            }
            case pDigitalOut:
                driverRequest(TAVO_REQ_DIGITAL_OUT, static_cast<unsigned>(op.aux), u >= op.c0 ? 1 : 0);
                break;
            default:
                break;
        }
    }
}

double Engine::driverRequest(unsigned code, unsigned channel, int32_t value) {
    // A stepped run touches no driver: inputs read 0, outputs go nowhere.
    if (!driver_.isOpen()) return 0;
    return driver_.request(code, channel, value);
}

void Engine::recordFault(const std::vector<OutOp>& ops, double t) {
    if (domain_.block >= 0) {
        setFault(domain_.block, domain_.what, t);
        return;
    }
    auto kindOf = [](double d) { return std::isnan(d) ? "ungültige Rechenoperation" : "Überlauf"; };
    for (const OutOp& op : ops) {
        for (int k = 0; k < outputsOf(op.kind); ++k) {
            const double d = v_[op.out + k];
            if (!finiteBits(d)) {
                setFault(op.block, kindOf(d), t);
                return;
            }
        }
    }
    // Outputs were all finite, so a state left the range of numbers on its own:
    // the integration overflowed (a NaN there is what infinities make of each other).
    for (int32_t i = 0; i < stateCount_; ++i) {
        if (!finiteBits(v_[stateBase_ + i])) {
            setFault(stateOwner_[i], "Überlauf", t);
            return;
        }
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
