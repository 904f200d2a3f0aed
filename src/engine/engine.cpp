// The engine: block set-up and refusals, the evaluation plan (order, loop
// cuts, flat op lists), the sweep with its Runge-Kutta integration, faults,
// the real-time thread and the I/O driver.
#include "engine/engine.h"

#include <sched.h>
#include <sys/prctl.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>

namespace tavo {

namespace {

// These are the op codes of the flat lists that buildPlan fills and runOutputs executes. A new
// kind needs a case in runOutputs and a decision in sweepOnly, timeSource and smoothSource,
// because those three decide in which lists its ops appear. A kind with several outputs also has
// to be known to outputsOf.
enum Kind : uint8_t {
    kLinear,  // y = c0*v[in0] + c1*v[in1] + c2*v[in2]
    kConst,
    kPoti,
    kStep,
    kRamp,
    kSine,
    kSquare,
    kTriangle,
    kPulse,
    kTime,
    kNoise,
    kAnalogIn,
    kDigitalIn,
    kCounterIn,
    kProd,
    kDiv,
    kAbs,
    kSign,
    kSqr,
    kSqrt,
    kMin,
    kMax,
    kBranch2,
    kBranch3,
    kDeadTime,
    kLimiter,
    kRelay,
    kDeadZone,
    kSampleHold,
    kSwitch,
    kHeld  // y = a value kept from the previous sweep
};

// Ops whose output changes only at sweeps: between sweeps their slot keeps
// the sweep's value, so the stage evaluations leave them out.
bool sweepOnly(uint8_t kind) {
    // Running these between sweeps would change results, not just cost time: kNoise would draw
    // another number, the three driver inputs would ask the hardware again, and kRelay and
    // kSampleHold would alter their memory in disc_ at a moment that is no sweep.
    switch (kind) {
        case kConst:
        case kPoti:
        case kNoise:
        case kAnalogIn:
        case kDigitalIn:
        case kCounterIn:
        case kRelay:
        case kSampleHold:
        case kHeld:
            return true;
        default:
            return false;
    }
}

// Ops whose output depends on the time alone.
bool timeSource(uint8_t kind) {
    // The second midpoint evaluation of a Runge-Kutta step happens at the same time as the first,
    // so buildPlan leaves these kinds out of repeatOps_. A kind that also depends on an input or
    // on memory must not be listed here.
    switch (kind) {
        case kStep:
        case kRamp:
        case kSine:
        case kSquare:
        case kTriangle:
        case kPulse:
        case kTime:
            return true;
        default:
            return false;
    }
}

// Time sources without jumps: at a sweep they show what the stage just before
// computed for the same time.
bool smoothSource(uint8_t kind) { return kind == kRamp || kind == kSine || kind == kTriangle || kind == kTime; }

// Branch ops write consecutive slots starting at their out slot. recordFault uses this count to
// look through each slot an op has written.
int outputsOf(uint8_t kind) { return kind == kBranch2 ? 2 : (kind == kBranch3 ? 3 : 1); }

// Post ops run once per sweep, after the outputs have been evaluated. They read v_ and write to
// queues_, disc_, rings_ or the driver, so none of them changes a value that another post op
// reads.
enum PostKind : uint8_t { pQueue, pStore, pRing, pAnalogOut, pDigitalOut };

constexpr double kPi = 3.14159265358979323846;
// Substeps keep h*|lambda| of the fastest block at or below this.
constexpr double kStiffnessLimit = 0.5;
// Positions (in sweeps) closer than this to a whole sweep count as that sweep.
constexpr double kSnap = 1e-9;

// Largest root magnitude of a2*s^2 + a1*s + a0.
double maxRootMagnitude(double a2, double a1, double a0) {
    // With a negative discriminant the roots are a complex pair whose product is a0/a2, so both
    // have the magnitude sqrt(a0/a2). For example 0.01*s^2 + 0.1*s + 1 gives a discriminant of
    // 0.01 - 0.04 = -0.03 and the result sqrt(1/0.01) = 10.
    if (a2 != 0) {
        const double disc = a1 * a1 - 4 * a2 * a0;
        if (disc < 0) return std::sqrt(a0 / a2);
        const double r = std::sqrt(disc);
        return std::max(std::fabs((-a1 + r) / (2 * a2)), std::fabs((-a1 - r) / (2 * a2)));
    }
    // With a2 = 0 there is one root, -a0/a1. With a1 = 0 as well there are no dynamics, and 0
    // makes computeSubsteps ask for no extra substeps.
    if (a1 != 0) return std::fabs(a0 / a1);
    return 0;
}

// 1 for an infinity or a NaN: only then does the exponent field carry into
// the sign bit. Plain integer arithmetic, so loops over many values vectorise.
inline uint64_t nonFinite(double d) {
    // The mask drops sign and mantissa, so a negative number cannot be mistaken for a carry. The
    // exponent field of 1.0 is 0x3FF and becomes 0x400, which leaves bit 63 clear; the field 0x7FF
    // of an infinity or NaN becomes 0x800, which sets it.
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    return ((bits & 0x7FF0000000000000ULL) + 0x0010000000000000ULL) >> 63;
}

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
    // The weighted slope sum in acc starts afresh here with the first slope. x keeps the state at
    // the start of the substep, while vs, the tail of v_, receives the trial state that the next
    // evaluation reads.
    for (std::size_t i = 0; i < n; ++i) {
        acc[i] = dx[i];
        vs[i] = x[i] + a * dx[i];
    }
}

TAVO_WIDE_LOOP void middleStage(std::size_t n, double* __restrict__ vs, double* __restrict__ acc,
                                const double* __restrict__ x, const double* __restrict__ dx, double a) {
    for (std::size_t i = 0; i < n; ++i) {
        // The second and third slopes count twice in k1 + 2*k2 + 2*k3 + k4. The trial state is
        // built from x, not from the previous trial state; integrate passes half a substep for the
        // first call and the whole substep for the second.
        acc[i] += 2 * dx[i];
        vs[i] = x[i] + a * dx[i];
    }
}

// Returns non-zero when a state is no longer finite.
TAVO_WIDE_LOOP uint64_t lastStage(std::size_t n, double* __restrict__ vs, double* __restrict__ x,
                                  const double* __restrict__ acc, const double* __restrict__ dx, double sixth) {
    uint64_t bad = 0;
    for (std::size_t i = 0; i < n; ++i) {
        // The last slope is added here without going through acc, and sixth is hs/6. This is the
        // one stage that advances x; vs gets the same value so that the outputs evaluated next see
        // the new state.
        const double next = x[i] + sixth * (acc[i] + dx[i]);
        x[i] = next;
        vs[i] = next;
        // The flags are gathered with OR instead of leaving the loop at the first bad value, which
        // keeps the loop free of branches. Which state went bad is found later by recordFault.
        bad |= nonFinite(next);
    }
    return bad;
}

// The same with the inputs in consecutive slots (they may be the states themselves).
TAVO_WIDE_LOOP void lagSlopesRun(std::size_t n, double* __restrict__ dx, const double* __restrict__ u,
                                 const double* __restrict__ c0, const double* __restrict__ c1,
                                 const double* __restrict__ xs) {
    // Input and state ranges may overlap although both are marked __restrict__, since neither is
    // written here. dx must stay a separate array.
    for (std::size_t i = 0; i < n; ++i) dx[i] = c0[i] * u[i] - c1[i] * xs[i];
}

TAVO_WIDE_LOOP void lagSlopes(std::size_t n, double* __restrict__ dx, const double* __restrict__ v,
                              const int32_t* __restrict__ in, const double* __restrict__ c0,
                              const double* __restrict__ c1, const double* __restrict__ xs) {
    // Same formula, but each input is fetched through its slot index, so the inputs may lie
    // anywhere in v.
    for (std::size_t i = 0; i < n; ++i) dx[i] = c0[i] * v[in[i]] - c1[i] * xs[i];
}

bool finiteBits(double d) { return nonFinite(d) == 0; }

std::string number(double d) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6g", d);
    return buf;
}

int64_t monotonicNs() {
    // The deadlines of realTimeLoop are sleeps on this same clock, so the values can be compared
    // directly, and setting the system's wall clock does not shift them.
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

}  // namespace

void Engine::LagOps::clear() {
    contiguous = false;
    inputRuns.clear();
    in.clear();
    st.clear();
    c0.clear();
    c1.clear();
}

void Engine::LagOps::sortByState() {
    // The sort works on an index list, which is then applied to the four parallel arrays, so that
    // entry i still describes one lag in each of them. emitOps appends in calculation order, which
    // need not be the order of the states.
    std::vector<std::size_t> order(st.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return st[a] < st[b]; });
    auto permute = [&](auto& values) {
        auto copy = values;
        for (std::size_t i = 0; i < order.size(); ++i) values[i] = copy[order[i]];
    };
    permute(in);
    permute(st);
    permute(c0);
    permute(c1);
    contiguous = true;
    // Contiguous means the states count up by one without a gap: 4, 5, 6 qualifies, while 4, 5, 8
    // does not, as happens when a second-order block owns 6 and 7. An empty list also counts as
    // contiguous and simply yields no runs.
    for (std::size_t i = 1; i < st.size(); ++i) contiguous = contiguous && st[i] == st[0] + static_cast<int32_t>(i);
    inputRuns.clear();
    // Runs are half-open index ranges over entries whose input slots are consecutive. Inputs 5, 6,
    // 7, 2 give the runs (0, 3) and (3, 4); runDerivatives can then read the first three inputs
    // straight from v.
    for (std::size_t b = 0; b < in.size();) {
        std::size_t e = b + 1;
        while (e < in.size() && in[e] == in[e - 1] + 1) ++e;
        inputRuns.emplace_back(b, e);
        b = e;
    }
}

void Engine::SecondOps::clear() {
    in.clear();
    st.clear();
    c0.clear();
    c1.clear();
    c2.clear();
}

Engine::Engine() = default;

// The thread uses the members of this object and a joinable std::thread must not be destroyed, so
// it has to be stopped before the members go.
Engine::~Engine() { stopRealTime(); }

// ---------------------------------------------------------------- set-up

bool Engine::refuse(std::string text) {
    // Returning false lets callers write "return refuse(...)". The text stays in refusal_ until
    // accept or another refuse replaces it.
    refusal_ = std::move(text);
    return false;
}

bool Engine::accept() {
    refusal_.clear();
    return true;
}

std::string Engine::blockLabel(int index) const {
    std::string s = "Block " + std::to_string(index);
    if (validIndex(index) && blocks_[index].type != nullptr) s += std::string(" (") + blocks_[index].type->name + ")";
    return s;
}

void Engine::stopRealTime() {
    // Must be called without holding mutex_: the thread takes that mutex for each sweep, so
    // joining it under the lock would deadlock. The driver is closed after the join because the
    // sweeps send requests to it. Resetting stopRequested_ afterwards leaves the flag ready for
    // the next thread.
    if (thread_.joinable()) {
        stopRequested_ = true;
        thread_.join();
        stopRequested_ = false;
    }
    driver_.close();
}

// Expects the thread to be stopped and mutex_ to be held. fault_ is left alone, so after release
// the text of the last fault can still be read; init clears it itself.
void Engine::resetAll() {
    stepLimit_ = 0;
    blocks_.clear();
    started_ = false;
    realTime_ = false;
    planDirty_ = false;
    sweep_ = -1;
    lastTime_ = 0;
    lastStepIndex_ = kNoStepYet;
    v_.clear();
    x_.clear();
    dx_.clear();
    acc_.clear();
    stateOwner_.clear();
    disc_.clear();
    rings_.clear();
    noise_.clear();
    queues_.clear();
    sweepOps_.clear();
    stageOps_.clear();
    repeatOps_.clear();
    afterStageOps_.clear();
    lag_.clear();
    second_.clear();
    postOps_.clear();
}

bool Engine::init(int blockCount) {
    stopRealTime();
    std::lock_guard<std::mutex> lock(mutex_);
    resetAll();
    fault_ = {};
    if (blockCount < 1 || blockCount > kMaxBlocks)
        return refuse("Ungültige Blockanzahl " + std::to_string(blockCount) + ".");
    // If the allocation fails, blocks_ stays empty, and defineBlock and start then refuse as if
    // init had not been called.
    try {
        blocks_.resize(static_cast<std::size_t>(blockCount));
    } catch (const std::bad_alloc&) {
        return refuse("Kein Speicher für " + std::to_string(blockCount) + " Blöcke.");
    }
    return accept();
}

void Engine::release() {
    stopRealTime();
    std::lock_guard<std::mutex> lock(mutex_);
    resetAll();
}

bool Engine::defineBlock(int index, int typeCode, int inCount, int outCount, int parCount, int engineInfo) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (blocks_.empty()) return refuse("Die Engine ist nicht initialisiert.");
    if (!validIndex(index))
        return refuse("Blockindex " + std::to_string(index) + " liegt außerhalb von 0 bis " +
                      std::to_string(blockCount() - 1) + ".");
    if (started_) return refuse("Blöcke können nach dem Start nicht mehr festgelegt werden.");
    Block& b = blocks_[index];
    if (b.type != nullptr) return refuse(blockLabel(index) + " ist bereits festgelegt.");
    const BlockType* type = findBlockType(typeCode);
    const std::string label = "Block " + std::to_string(index);
    if (type == nullptr) return refuse(label + ": unbekannter Blocktyp " + std::to_string(typeCode) + ".");
    const std::string typed = label + " (" + type->name + "): ";
    if (inCount != type->inCount)
        return refuse(typed + std::to_string(inCount) + " Eingänge statt " + std::to_string(type->inCount) + ".");
    if (outCount != type->outCount)
        return refuse(typed + std::to_string(outCount) + " Ausgänge statt " + std::to_string(type->outCount) + ".");
    if (parCount != type->parCount)
        return refuse(typed + std::to_string(parCount) + " Parameter statt " + std::to_string(type->parCount) + ".");
    if (engineInfo != 0) return refuse(typed + "EngineInfo " + std::to_string(engineInfo) + " statt 0.");
    // The block starts with the defaults of its type, so parameters that are not set later still
    // have a value. A block can be defined once; changing its type takes a new init.
    b = Block{};
    b.type = type;
    b.par = type->defaults;
    return accept();
}

bool Engine::setParam(int index, int param, double value) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!validIndex(index) || blocks_[index].type == nullptr)
        return refuse("Block " + std::to_string(index) + " ist nicht festgelegt.");
    Block& b = blocks_[index];
    const BlockType& type = *b.type;
    if (param < 0 || param >= type.parCount)
        return refuse(blockLabel(index) + " hat keinen Parameter " + std::to_string(param) + ".");
    const std::string why = checkParameter(type, param, value);
    if (!why.empty())
        return refuse(blockLabel(index) + ": " + type.parNames[param] + " = " + number(value) + " " + why + ".");
    // One bit per parameter: a type with three parameters is complete at 0b111 = 7. The bits
    // record what the caller has set, and defaults do not count.
    const uint8_t allSet = static_cast<uint8_t>((1u << type.parCount) - 1u);
    const uint8_t mask = static_cast<uint8_t>(b.setMask | (1u << param));
    // Parameters arrive one at a time, so a pair may contradict each other halfway through. The
    // combination is therefore checked once the last one has been set, and prepareRun checks it
    // again for blocks that rely on defaults.
    if (mask == allSet) {
        // The check runs on a copy, so a refused value leaves the block as it was.
        std::array<double, kMaxParams> trial = b.par;
        trial[param] = value;
        const std::string bad = checkCombination(type, trial.data());
        if (!bad.empty()) return refuse(blockLabel(index) + ": " + bad + ".");
    }
    // The ring got its size at start and is not resized during a run. With a step of 0.01 s, a
    // dead time of 0.05 s spans 5 sweeps and gets 7 slots; changing it to 0.03 s fits, while 0.06
    // s would need 8 slots and is refused.
    if (started_ && type.code == BlockCode::Totzeit) {
        const double delay = value / step_;
        const DeadRing& ring = rings_[b.extra];
        if (std::ceil(delay) + 2 > static_cast<double>(ring.buf.size()))
            return refuse(blockLabel(index) + ": die Totzeit kann während der Simulation nicht vergrößert werden.");
    }
    b.par[param] = value;
    b.setMask = mask;
    // The potentiometer's value is read live at each sweep; everything else
    // goes through the plan, which is rebuilt before the next sweep.
    const bool live = type.code == BlockCode::Potentiometer || type.code == BlockCode::Voltmeter;
    // The plan is only marked as outdated here. Rebuilding at once would let the new value act on
    // the interval that is still to be integrated with the old one. computeSweepLocked rebuilds at
    // the right moment, and several changes between two sweeps cost one rebuild.
    if (started_ && !live) planDirty_ = true;
    return accept();
}

bool Engine::connect(int srcIndex, int srcOutput, int dstIndex, int dstInput) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (started_) return refuse("Verbindungen können nach dem Start nicht mehr hergestellt werden.");
    if (!validIndex(srcIndex) || blocks_[srcIndex].type == nullptr)
        return refuse("Quellblock " + std::to_string(srcIndex) + " ist nicht festgelegt.");
    if (!validIndex(dstIndex) || blocks_[dstIndex].type == nullptr)
        return refuse("Zielblock " + std::to_string(dstIndex) + " ist nicht festgelegt.");
    Block& src = blocks_[srcIndex];
    Block& dst = blocks_[dstIndex];
    if (srcOutput < 0 || srcOutput >= src.type->outCount)
        return refuse(blockLabel(srcIndex) + " hat keinen Ausgang " + std::to_string(srcOutput) + ".");
    if (dstInput < 0 || dstInput >= dst.type->inCount)
        return refuse(blockLabel(dstIndex) + " hat keinen Eingang " + std::to_string(dstInput) + ".");
    // A negative src entry means not connected. Inputs take one wire and so do outputs, so a
    // signal that feeds several blocks has to go through branch blocks.
    if (dst.src[dstInput] >= 0)
        return refuse("Eingang " + std::to_string(dstInput) + " von " + blockLabel(dstIndex) +
                      " ist bereits verbunden.");
    if (src.outUsed[srcOutput])
        return refuse("Ausgang " + std::to_string(srcOutput) + " von " + blockLabel(srcIndex) +
                      " ist bereits verbunden.");
    // Block and output share one integer: output 2 of block 7 is stored as 30, and 30 / 4 = 7 and
    // 30 % 4 = 2 recover them. This requires output numbers below 4.
    dst.src[dstInput] = srcIndex * 4 + srcOutput;
    src.outUsed[srcOutput] = true;
    return accept();
}

// ---------------------------------------------------------------- start

void Engine::start(double step, bool realTime) {
    stopRealTime();
    std::lock_guard<std::mutex> lock(mutex_);
    fault_ = {};
    domain_ = {};
    stats_ = {};
    started_ = false;
    stepLimit_ = 0;
    realTime_ = realTime;
    // An uninitialised engine sets just the refusal here. The failures further down are also
    // copied into fault_, where fault() can report them, as start itself returns nothing.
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
        refuse("Kein Speicher für die Simulation.");
        fault_.set = true;
        fault_.text = refusal_;
        return;
    }
    started_ = true;
    stepLimit_ = realTime_ ? 0u : static_cast<unsigned>(blockCount());
    accept();
}

bool Engine::prepareRun(double step) {
    // Written as a negated comparison so that NaN is refused too. The step is a divisor in the
    // checks below and throughout the plan.
    if (!(step > 0) || !std::isfinite(step)) return refuse("Ungültige Abtastzeit " + number(step) + " s.");
    for (int i = 0; i < blockCount(); ++i) {
        const Block& b = blocks_[i];
        if (b.type == nullptr) continue;
        const std::string bad = checkCombination(*b.type, b.par.data());
        if (!bad.empty()) return refuse(blockLabel(i) + ": " + bad + ".");
        // The length is compared as a double before it is converted to a size, so a very long dead
        // time with a tiny step cannot overflow an integer.
        if (b.type->code == BlockCode::Totzeit && std::ceil(b.par[0] / step) + 2 > kMaxDeadTimeSweeps)
            return refuse(blockLabel(i) + ": die Totzeit ist für die Abtastzeit zu lang.");
    }
    step_ = step;
    sweep_ = -1;
    lastTime_ = 0;
    lastStepIndex_ = kNoStepYet;

    // Layout: slot 0 always reads 0, then every output, then one slot per wire
    // for the case that the wire has to read the previous sweep, then the states.
    int32_t slot = 1, states = 0, held = 0;
    // Example: a constant wired to a lag with one state gives slot 0 for zero, slot 1 and 2 for
    // the two outputs, slot 3 for the wire and stateBase_ = 4, so the state is v_[4] and v_ has
    // five entries.
    int32_t rings = 0, noises = 0, queues = 0;
    for (Block& b : blocks_) {
        if (b.type == nullptr) continue;
        b.outSlot = slot;
        slot += b.type->outCount;
        b.stateOff = states;
        states += b.type->stateCount;
        b.discOff = held;
        held += b.type->discreteCount;
        // The meaning of extra depends on the block type: an index into rings_, noise_ or queues_,
        // or -1 for blocks that use none of them.
        b.extra = -1;
        switch (b.type->code) {
            case BlockCode::Totzeit:
                b.extra = rings++;
                break;
            case BlockCode::Rauschen:
                b.extra = noises++;
                break;
            case BlockCode::Plotter:
            case BlockCode::Oszilloskop:
                b.extra = queues++;
                break;
            default:
                break;
        }
    }
    for (Block& b : blocks_) {
        if (b.type == nullptr) continue;
        for (int i = 0; i < b.type->inCount; ++i) {
            // Each connected input gets a slot and a memory cell, although most wires may not be
            // cut. A parameter change during the run can alter which blocks pass their input
            // through and so move the cuts; with room reserved here, buildPlan need not resize v_
            // or disc_ and running values keep their places.
            b.cut[i] = false;
            if (b.src[i] >= 0) {
                b.cutSlot[i] = slot++;
                b.cutDisc[i] = held++;
            }
        }
    }
    stateBase_ = slot;
    stateCount_ = states;
    // The states exist twice: x_ holds them at the start of a substep, and the tail of v_ holds
    // the values of the current Runge-Kutta stage, which the ops read like any other slot.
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
        for (int s = 0; s < b.type->stateCount; ++s) stateOwner_[b.stateOff + s] = i;
        switch (b.type->code) {
            case BlockCode::Integrator:
                x_[b.stateOff] = b.par[1];
                break;
            case BlockCode::Einheitsverzoegerung:
                disc_[b.discOff] = b.par[0];
                break;
            case BlockCode::Rauschen:
                noise_[b.extra].reseed(b.par[2]);
                break;
            case BlockCode::Totzeit: {
                DeadRing& ring = rings_[b.extra];
                // Two slots beyond the rounded-up delay keep both neighbours for the interpolation
                // available. A delay of 2.5 sweeps gets 5 slots; at position 10 with sweep 10
                // already stored it reads sweeps 7 and 8, so four entries are in use. last = -1
                // marks an empty ring.
                ring.buf.assign(static_cast<std::size_t>(std::ceil(b.par[0] / step)) + 2, 0.0);
                ring.last = -1;
                break;
            }
            default:
                break;
        }
    }
    // Sweep 0 is evaluated without an integration before it, so the initial states must already be
    // in v_.
    std::copy(x_.begin(), x_.end(), v_.begin() + stateBase_);
    // buildPlan seeds newly cut wires from this snapshot through the previous output locations. At
    // start the outputs in it are zero and the locations below are set to 0, so wires cut by the
    // first plan begin at 0.
    beforeRebuild_ = v_;
    for (Block& b : blocks_) b.outLoc = 0;
    buildPlan();
    return true;
}

// ---------------------------------------------------------------- plan

void Engine::buildPlan() {
    // The steps depend on each other: pass-through flags and output locations first, then the
    // loops, the cuts, the input locations and the calculation order, and last the op lists, which
    // copy slots and coefficients. It runs at start and at the sweep after a parameter change.
    // num_, low_ and indegree_ serve as scratch and are reused under other names once a step is
    // done with them.
    planDirty_ = false;
    const int n = blockCount();

    // Which blocks pass their input straight to their output at this sweep.
    for (int i = 0; i < n; ++i) {
        Block& b = blocks_[i];
        if (b.type == nullptr) continue;
        const auto& p = b.par;
        // An aliased block has no output op. Readers take its state slot directly, so the output
        // follows each stage of the integration at no cost; this works for a block whose single
        // output equals its first state.
        bool ft = true, alias = false;
        switch (b.type->code) {
            case BlockCode::Integrator:
                ft = false;
                alias = true;
                break;
            case BlockCode::Pt1:
            case BlockCode::Pt2:
                // With a time constant of 0 the block becomes a plain gain, which passes its input
                // through and needs an output op. Otherwise its output is the state.
                ft = p[1] == 0;
                alias = !ft;
                break;
            case BlockCode::Totzeit:
                // With a delay below one sweep, the wanted moment lies after the newest stored
                // sweep, so the present input is needed for the interpolation. From one sweep on,
                // the ring alone suffices. kSnap lets a delay that misses 1 by rounding count as
                // 1.
                ft = p[0] / step_ < 1 - kSnap;
                break;
            case BlockCode::Pdt1:
                // With a lag and no derivative part the output is a multiple of the state, so the
                // input reaches it only through the integration.
                ft = !(p[2] > 0 && p[1] == 0);
                break;
            case BlockCode::Uebertragungsfunktion:
                // The input reaches the output directly when the numerator has the same degree as
                // the denominator: b2 counts for second order, b1 for first order. With neither a2
                // nor a1 the block is a static gain and passes straight through.
                ft = p[5] != 0 ? p[2] != 0 : (p[4] != 0 ? p[1] != 0 : true);
                break;
            case BlockCode::Einheitsverzoegerung:
                ft = false;
                break;
            default:
                ft = b.type->outCount > 0;
                break;
        }
        b.feedthrough = ft && b.type->outCount > 0;
        // The old location is kept before the new one is set, because an output moves between its
        // own slot and the state slot when a time constant changes to or from 0. Seeding a cut
        // wire needs the place where the last sweep left the value.
        b.prevOutLoc = b.outLoc;
        b.alias = alias;
        b.outLoc = alias ? stateBase_ + b.stateOff : b.outSlot;
    }
    auto isNode = [&](int i) { return blocks_[i].type != nullptr && blocks_[i].feedthrough; };

    // Wires between pass-through blocks; order_ lists them by source (CSR)
    // for the strongly connected components and the topological order.
    edges_.clear();
    for (int i = 0; i < n; ++i) {
        if (!isNode(i)) continue;
        for (int k = 0; k < blocks_[i].type->inCount; ++k) {
            const int32_t s = blocks_[i].src[k];
            if (s >= 0 && isNode(s / 4)) edges_.push_back(Edge{s / 4, i, k});
        }
    }
    std::vector<int32_t>& start = indegree_;
    // Counts are stored one place up and then summed, so the wires of block i lie in order_ from
    // start[i] up to start[i + 1]. With three blocks and wires leaving 0, 0 and 2, start becomes
    // 0, 2, 2, 3. start is indegree_ under another name.
    start.assign(static_cast<std::size_t>(n) + 1, 0);
    for (const Edge& e : edges_) ++start[e.src + 1];
    for (int i = 0; i < n; ++i) start[i + 1] += start[i];
    order_.assign(edges_.size(), 0);
    {
        // A copy of the start positions serves as write cursors, which leaves start intact for the
        // searches below.
        std::vector<int32_t> fill(start.begin(), start.end() - 1);
        for (std::size_t e = 0; e < edges_.size(); ++e) order_[fill[edges_[e].src]++] = static_cast<int32_t>(e);
    }

    // Tarjan's algorithm without recursion (diagrams may hold long chains).
    sccId_.assign(static_cast<std::size_t>(n), -1);
    num_.assign(static_cast<std::size_t>(n), -1);
    low_.assign(static_cast<std::size_t>(n), 0);
    stack_.clear();
    std::vector<bool> onStack(static_cast<std::size_t>(n), false);
    std::vector<std::pair<int32_t, int32_t>> call;  // node, next edge
    int32_t counter = 0, components = 0;
    for (int root = 0; root < n; ++root) {
        if (!isNode(root) || num_[root] >= 0) continue;
        call.emplace_back(root, start[root]);
        num_[root] = low_[root] = counter++;
        stack_.push_back(root);
        onStack[root] = true;
        while (!call.empty()) {
            // node and next refer into the vector call, which may reallocate in emplace_back
            // below. next is therefore advanced before the push, and the loop continues without
            // touching either reference again; node is copied into done before pop_back.
            auto& [node, next] = call.back();
            if (next < start[node + 1]) {
                const int32_t w = edges_[order_[next++]].dst;
                if (num_[w] < 0) {
                    num_[w] = low_[w] = counter++;
                    stack_.push_back(w);
                    onStack[w] = true;
                    call.emplace_back(w, start[w]);
                } else if (onStack[w]) {
                    low_[node] = std::min(low_[node], num_[w]);
                }
                continue;
            }
            const int32_t done = node;
            call.pop_back();
            // This is the step that follows the recursive call in the textbook form: the caller
            // takes over the lowest number its finished successor could reach.
            if (!call.empty()) low_[call.back().first] = std::min(low_[call.back().first], low_[done]);
            // A block that reaches nothing older than itself closes a component, made up of the
            // stack down to that block. A component with one member is a loop only if the block
            // feeds itself.
            if (low_[done] == num_[done]) {
                int32_t w;
                do {
                    w = stack_.back();
                    stack_.pop_back();
                    onStack[w] = false;
                    sccId_[w] = components;
                } while (w != done);
                ++components;
            }
        }
    }

    // Inside a loop of pass-through blocks the wires that run from a later
    // list position back to an earlier one (or to the block itself) read the
    // previous sweep: that is where the calculation order cuts the loop.
    for (int i = 0; i < n; ++i) {
        Block& b = blocks_[i];
        if (b.type == nullptr) continue;
        for (int k = 0; k < b.type->inCount; ++k) {
            const int32_t s = b.src[k];
            const bool wasCut = b.cut[k];
            bool cut = false;
            // A loop cannot run through rising list positions all the way, so at least one of its
            // wires satisfies s / 4 >= i. For blocks 2 and 5 feeding each other, the wire from 5
            // to 2 is cut and the one from 2 to 5 stays direct.
            if (s >= 0 && isNode(i) && isNode(s / 4)) cut = sccId_[s / 4] == sccId_[i] && s / 4 >= i;
            b.cut[k] = cut;
            // Wires that were cut before keep the value that runPost stored for them. Seeding them
            // again would be needless, as their memory already belongs to the last sweep.
            if (cut && !wasCut) {
                // A wire cut from now on starts from its source's last sweep value.
                const Block& sb = blocks_[s / 4];
                const std::size_t at = static_cast<std::size_t>(sb.prevOutLoc + s % 4);
                disc_[b.cutDisc[k]] = at < beforeRebuild_.size() ? beforeRebuild_[at] : 0.0;
            }
        }
    }
    for (int i = 0; i < n; ++i) {
        Block& b = blocks_[i];
        if (b.type == nullptr) continue;
        for (int k = 0; k < kMaxInputs; ++k) {
            const int32_t s = k < b.type->inCount ? b.src[k] : -1;
            if (s < 0) {
                // Open inputs and positions beyond the input count read slot 0, which stays 0.
                // emitOps may therefore use three input locations for a block with fewer inputs.
                b.inLoc[k] = 0;
            } else if (b.cut[k]) {
                b.inLoc[k] = b.cutSlot[k];
            } else {
                const Block& sb = blocks_[s / 4];
                b.inLoc[k] = sb.outLoc + (sb.alias ? 0 : s % 4);
            }
        }
    }

    // Topological order of the pass-through blocks over the wires not cut,
    // the lowest list position first among those that are ready.
    std::vector<int32_t>& indeg = low_;
    // low_ has served its purpose once the components are known and is reused for the number of
    // wires that still have to be satisfied; num_ likewise becomes the resulting order.
    indeg.assign(static_cast<std::size_t>(n), 0);
    for (int i = 0; i < n; ++i) {
        if (!isNode(i)) continue;
        for (int k = 0; k < blocks_[i].type->inCount; ++k) {
            const int32_t s = blocks_[i].src[k];
            if (s >= 0 && !blocks_[i].cut[k] && isNode(s / 4)) ++indeg[i];
        }
    }
    std::vector<int32_t> ready;
    for (int i = 0; i < n; ++i)
        if (isNode(i) && indeg[i] == 0) ready.push_back(i);
    // std::greater turns the heap into one that yields the smallest index. Among blocks that could
    // run next, the list position decides, which makes the order reproducible.
    std::make_heap(ready.begin(), ready.end(), std::greater<>());
    std::vector<int32_t>& topo = num_;
    topo.clear();
    while (!ready.empty()) {
        std::pop_heap(ready.begin(), ready.end(), std::greater<>());
        const int32_t node = ready.back();
        ready.pop_back();
        topo.push_back(node);
        for (int32_t e = start[node]; e < start[node + 1]; ++e) {
            const Edge& edge = edges_[order_[e]];
            // Cut wires were not counted in indeg, so they must not be subtracted here either.
            if (blocks_[edge.dst].cut[edge.input]) continue;
            if (--indeg[edge.dst] == 0) {
                ready.push_back(edge.dst);
                std::push_heap(ready.begin(), ready.end(), std::greater<>());
            }
        }
    }
    // Cutting every backward wire inside a loop leaves no cycle, so every
    // pass-through block is placed; should one be left, it still gets computed.
    if (static_cast<int>(topo.size()) < std::count_if(blocks_.begin(), blocks_.end(), [](const Block& b) {
            return b.type != nullptr && b.feedthrough;
        })) {
        std::vector<bool> placed(static_cast<std::size_t>(n), false);
        for (int32_t i : topo) placed[i] = true;
        for (int i = 0; i < n; ++i)
            if (isNode(i) && !placed[i]) topo.push_back(i);
    }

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
    for (int32_t i : topo) emitOps(i);
    repeatOps_.clear();
    afterStageOps_.clear();
    for (const OutOp& op : sweepOps_) {
        // The filtered lists keep the calculation order. stageOps_ serves stages at a new time,
        // repeatOps_ the second evaluation at the midpoint, and afterStageOps_ the sweep that
        // follows an integration, where smooth sources already hold the right value but sources
        // with jumps may differ.
        if (!sweepOnly(op.kind)) stageOps_.push_back(op);
        if (!sweepOnly(op.kind) && !timeSource(op.kind)) repeatOps_.push_back(op);
        if (!smoothSource(op.kind)) afterStageOps_.push_back(op);
    }
    for (int i = 0; i < n; ++i) {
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
        // For a cut wire the output of the source is stored after the sweep, and kHeld puts it
        // into the slot of the wire at the next one. The reader thus sees a value that is one
        // sweep old.
        for (int k = 0; k < b.type->inCount; ++k) {
            if (!b.cut[k]) continue;
            const Block& sb = blocks_[b.src[k] / 4];
            postOps_.push_back(PostOp{pStore, i, sb.outLoc + (sb.alias ? 0 : b.src[k] % 4), b.cutDisc[k], 0, 0});
        }
    }
    // Has to come after the last emitOps call, since runDerivatives relies on the contiguous flag
    // and the runs determined here.
    lag_.sortByState();
    computeSubsteps();
}

// Turns a block into output ops, slope entries and post ops. s is the place of its first state in
// v_, while st counts from the start of the states, as x_ and dx_ do. lagState stands for x' =
// c0*u - c1*x; secondState stands for x0' = x1 and x1' = c0*u - c1*x0 - c2*x1.
void Engine::emitOps(int i) {
    const Block& b = blocks_[i];
    const auto& p = b.par;
    const int32_t u = b.inLoc[0], u2 = b.inLoc[1], u3 = b.inLoc[2];
    const int32_t y = b.outSlot;
    const int32_t s = stateBase_ + b.stateOff;
    auto out = [&](uint8_t kind, std::array<int32_t, 3> in, int32_t aux, std::array<double, 4> c) {
        sweepOps_.push_back(OutOp{kind, i, in, y, aux, c});
    };
    auto linear = [&](int32_t a, double ca, int32_t bb, double cb, int32_t cc, double ccc) {
        out(kLinear, {a, bb, cc}, 0, {ca, cb, ccc, 0});
    };
    auto lagState = [&](int32_t in, int32_t st, double c0, double c1) {
        lag_.in.push_back(in);
        lag_.st.push_back(st);
        lag_.c0.push_back(c0);
        lag_.c1.push_back(c1);
    };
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
            // No value is copied into the op. runOutputs fetches it from the block at the sweep,
            // which is why setParam can skip the rebuild for this type.
            out(kPoti, {0, 0, 0}, 0, {});
            break;
        case BlockCode::Sprung:
            out(kStep, {0, 0, 0}, 0, {p[0], p[1], p[2], 0});
            break;
        case BlockCode::Rampe:
            out(kRamp, {0, 0, 0}, 0, {p[0], p[1], p[2], 0});
            break;
        case BlockCode::Sinus:
            // The frequency becomes an angular frequency and the phase goes from degrees to
            // radians: 90 becomes about 1.5708.
            out(kSine, {0, 0, 0}, 0, {p[0], 2 * kPi * p[1], p[2] * kPi / 180, p[3]});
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
            out(kPulse, {0, 0, 0}, 0, {p[0], p[1], p[2], 0});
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
            out(kAbs, {u, 0, 0}, 0, {});
            break;
        case BlockCode::Signum:
            out(kSign, {u, 0, 0}, 0, {});
            break;
        case BlockCode::Quadrat:
            out(kSqr, {u, 0, 0}, 0, {});
            break;
        case BlockCode::Wurzel:
            out(kSqrt, {u, 0, 0}, 0, {});
            break;
        case BlockCode::Minimum:
            out(kMin, {u, u2, 0}, 0, {});
            break;
        case BlockCode::Maximum:
            out(kMax, {u, u2, 0}, 0, {});
            break;
        case BlockCode::Verzweigung:
            out(kBranch2, {u, 0, 0}, 0, {});
            break;
        case BlockCode::Verzweigung3:
            out(kBranch3, {u, 0, 0}, 0, {});
            break;
        case BlockCode::Integrator:
            lagState(u, st, p[0], 0);
            break;
        case BlockCode::Differenzierer:
            // The output is K/T * (u - x), with x following u through a lag of time constant T.
            // For an input rising by 2 per second with K = 1 and T = 0.1, u - x settles at 0.2 and
            // the output at 2, the slope of the input.
            linear(u, p[0] / p[1], s, -p[0] / p[1], 0, 0);
            lagState(u, st, 1 / p[1], 1 / p[1]);
            break;
        case BlockCode::Pt1:
            // The static case avoids dividing by a time constant of 0. Otherwise T*x' = K*u - x
            // holds and no output op is emitted, because buildPlan has aliased the output to the
            // state.
            if (p[1] == 0)
                linear(u, p[0], 0, 0, 0, 0);
            else
                lagState(u, st, p[0] / p[1], 1 / p[1]);
            break;
        case BlockCode::Pt2:
            // The dynamic case is T^2*y'' + 2*D*T*y' + y = K*u solved for y''. y is the first
            // state of the pair and is read directly as the output.
            if (p[1] == 0)
                linear(u, p[0], 0, 0, 0, 0);
            else
                secondState(u, st, p[0] / (p[1] * p[1]), 1 / (p[1] * p[1]), 2 * p[2] / p[1]);
            break;
        case BlockCode::PiRegler:
            linear(u, p[0], s, p[0] / p[1], 0, 0);
            lagState(u, st, 1, 0);
            break;
        case BlockCode::PidRegler: {
            const double kp = p[0], ti = p[1], td = p[2], t1 = p[3];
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
            // The delay is kept in sweeps, matching the positions used by delayedValue. The first
            // constant tells runOutputs whether the present input may be used; without
            // pass-through the op reads slot 0, as its input may not have been computed yet. The
            // ring itself is filled after the sweep.
            rings_[b.extra].delay = p[0] / step_;
            out(kDeadTime, {b.feedthrough ? u : 0, 0, 0}, b.extra, {b.feedthrough ? 1.0 : 0.0, 0, 0, 0});
            postOps_.push_back(PostOp{pRing, i, u, b.extra, 0, 0});
            break;
        case BlockCode::Begrenzer:
            out(kLimiter, {u, 0, 0}, 0, {p[0], p[1], 0, 0});
            break;
        case BlockCode::Zweipunktglied:
            out(kRelay, {u, 0, 0}, b.discOff, {p[0], p[1], p[2], p[3]});
            break;
        case BlockCode::Totzone:
            // The parameter is the full width, so half of it is kept. With a width of 2 an input
            // of 1.5 gives 0.5 and an input of -0.5 gives 0.
            out(kDeadZone, {u, 0, 0}, 0, {p[0] / 2, 0, 0, 0});
            break;
        case BlockCode::AbtastHalteglied:
            out(kSampleHold, {u, 0, 0}, b.discOff, {p[0], 0, 0, 0});
            break;
        case BlockCode::Schalter:
            out(kSwitch, {u, u2, u3}, 0, {p[0], 0, 0, 0});
            break;
        case BlockCode::Pdt1: {
            const double k = p[0], td = p[1], t1 = p[2];
            if (t1 > 0) {
                // The output K * (Td/T1*u + (1 - Td/T1)*x) tends to K*u for a constant input. With
                // Td = 0 the block does not count as pass-through and is computed before its
                // source may be ready, so slot 0 replaces the input; a zero coefficient alone
                // would still turn an infinity into a NaN.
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
                // After division by a2 the state obeys x'' = u - al0*x - al1*x', and the output is
                // be0*x + be1*x' + be2*x'' with x'' substituted. For b0 = 1, b1 = b2 = 0 and a0 =
                // 1, a1 = 0.2, a2 = 0.01, this gives al0 = be0 = 100; a constant input of 1
                // settles at x = 0.01 and output 1.
                const double al0 = a0 / a2, al1 = a1 / a2, be0 = b0 / a2, be1 = b1 / a2, be2 = b2 / a2;
                linear(be2 != 0 ? u : 0, be2, s, be0 - be2 * al0, s + 1, be1 - be2 * al1);
                secondState(u, st, 1, al0, al1);
            } else if (a1 != 0) {
                // The same form with one state: x' = u - al0*x, and the output is be0*x + be1*x'
                // with x' replaced by its equation.
                const double al0 = a0 / a1, be0 = b0 / a1, be1 = b1 / a1;
                linear(be1 != 0 ? u : 0, be1, s, be0 - be1 * al0, 0, 0);
                lagState(u, st, 1, al0);
            } else {
                linear(u, b0 / a0, 0, 0, 0, 0);
            }
            break;
        }
        case BlockCode::Einheitsverzoegerung:
            // The output is what the memory held before this sweep, and the new input is stored
            // once the outputs are complete. Storing it any earlier would remove the delay of one
            // sweep.
            out(kHeld, {0, 0, 0}, b.discOff, {});
            postOps_.push_back(PostOp{pStore, i, u, b.discOff, 0, 0});
            break;
        default:
            break;
    }
}

// Sinks have no outputs and so never reach emitOps; their work is after the sweep.
void Engine::computeSubsteps() {
    // Looks for the fastest pole among the individual blocks. Integrators and blocks without
    // dynamics contribute 0; the gain of a loop that runs through several blocks does not enter.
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
                lambda = p[1] > 0 ? maxRootMagnitude(p[1] * p[1], 2 * p[2] * p[1], 1) : 0;
                break;
            case BlockCode::Uebertragungsfunktion:
                lambda = maxRootMagnitude(p[5], p[4], p[3]);
                break;
            default:
                break;
        }
        // An overflowing or NaN value is replaced by infinity and so leads to the maximum number
        // of substeps. A NaN handed to std::max would otherwise go unnoticed.
        if (std::isfinite(lambda))
            fastest = std::max(fastest, lambda);
        else
            fastest = HUGE_VAL;
    }
    // With a step of 0.1 s and a time constant of 0.02 s, the pole is 50 and need is 0.1 * 50 /
    // 0.5 = 10. The upper limit is applied before the conversion, so an infinite need is not cast
    // to int; the lower limit covers diagrams without dynamics.
    const double need = std::ceil(step_ * fastest / kStiffnessLimit);
    substeps_ = need > kMaxSubsteps ? kMaxSubsteps : std::max(1, static_cast<int>(need));
}

bool Engine::isCut(int dstIndex, int dstInput) const {
    if (!validIndex(dstIndex) || blocks_[dstIndex].type == nullptr || dstInput < 0 || dstInput >= kMaxInputs)
        return false;
    return blocks_[dstIndex].cut[dstInput];
}

// ---------------------------------------------------------------- sweep

void Engine::beginSweep() {
    std::lock_guard<std::mutex> lock(mutex_);
    computeSweepLocked();
}

void Engine::computeSweep() {
    std::lock_guard<std::mutex> lock(mutex_);
    computeSweepLocked();
}

void Engine::computeSweepLocked() {
    // The caller must hold mutex_. A call first integrates the interval that ended, then moves to
    // the new sweep and evaluates it. Sweep 0 has no interval before it. Once a fault is set,
    // further calls do nothing, so the values of the failing moment stay readable.
    if (!started_ || fault_.set) return;
    // The snapshot has to precede integrate, which overwrites the outputs of the last sweep with
    // stage values. buildPlan takes the start values of newly cut wires from it.
    if (planDirty_) beforeRebuild_ = v_;
    const bool integrated = sweep_ >= 0;
    if (integrated) {
        integrate();
        if (fault_.set) return;
    }
    // integrate reads sweep_ as the start of its interval, so the counter advances after it. The
    // time is then computed as a product instead of a running sum, which keeps rounding errors
    // from piling up.
    ++sweep_;
    // Parameter changes act from this sweep on; the interval before it was
    // integrated with the old values.
    const bool rebuild = planDirty_;
    if (rebuild) buildPlan();
    const double t = static_cast<double>(sweep_) * step_;
    // A millionth of a substep, 1e-8 s for a step of 0.1 s with 10 substeps. Adding it lets a jump
    // that falls on this sweep act now even if rounding puts t slightly before it.
    const double edge = step_ / substeps_ * 1e-6;
    const EvalTime et{t, t + edge, static_cast<double>(sweep_)};
    // After a rebuild the smooth sources may have new parameters and slots may have moved, so the
    // full list runs, as it does at sweep 0. A failed evaluation returns before runPost, so its
    // values reach neither the queues nor the outputs of the driver.
    if (!evaluate(integrated && !rebuild ? afterStageOps_ : sweepOps_, et)) return;
    runPost();
    // runPost can report a fault of its own, an analog output value that does not fit. It is
    // turned into the fault text here, and lastTime_ keeps the time of the last sweep that went
    // through.
    if (domain_.block >= 0) {
        setFault(domain_.block, domain_.what, t);
        return;
    }
    lastTime_ = t;
}

// A classical fourth-order Runge-Kutta step for each of the m substeps. Each evaluate call
// computes the outputs for the trial states in v_ and leaves their slopes in dx, which the
// following stage function consumes; the order of the calls is therefore fixed.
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
        // The same moment measured in sweeps, which is the scale of the dead-time rings.
        const double p0 = static_cast<double>(sweep_) + static_cast<double>(j) / m;
        // The sweep's own evaluation already left the first slope in dx.
        if (j > 0 && !evaluate(stageOps_, EvalTime{t0, t0 + edge, p0})) return;
        firstStage(n, vs, acc, x, dx, 0.5 * hs);
        const double tm = t0 + 0.5 * hs;
        // At the midpoint tEdge equals the time itself, since there is no neighbouring interval to
        // lean towards.
        const EvalTime mid{tm, tm, p0 + 0.5 / m};
        if (!evaluate(stageOps_, mid)) return;
        middleStage(n, vs, acc, x, dx, 0.5 * hs);
        // The same time again: the sources still hold their values.
        if (!evaluate(repeatOps_, mid)) return;
        middleStage(n, vs, acc, x, dx, hs);
        // The end of the interval sees sources from the left: a step that lies
        // on the next sweep acts from that sweep on, not in this interval.
        const double t1 = j + 1 == m ? static_cast<double>(sweep_ + 1) * step_ : tk + (j + 1) * hs;
        // For the last substep t1 is the same product that the next sweep uses for its time. The
        // smooth sources left out at that sweep therefore hold exactly the value they would get
        // there, which tk + m*hs could miss by rounding.
        if (!evaluate(stageOps_, EvalTime{t1, t1 - edge, p0 + 1.0 / m})) return;
        // The empty op list sends recordFault straight to the states, because the outputs of the
        // stage before were found finite.
        if (lastStage(n, vs, x, acc, dx, hs / 6) != 0) {
            recordFault({}, t1);
            return;
        }
    }
}

bool Engine::evaluate(const std::vector<OutOp>& ops, const EvalTime& et) {
    // States are checked where the integration writes them; here the outputs.
    const bool finite = runOutputs(ops, et);
    // The slopes read the output slots, so they must follow runOutputs. They are also computed at
    // a sweep, where they serve as the first slope of the next interval.
    runDerivatives();
    if (domain_.block >= 0 || !finite) {
        recordFault(ops, et.t);
        return false;
    }
    return true;
}

double Engine::delayedValue(const DeadRing& ring, double pos, double present) const {
    // q is the wanted moment in sweeps. With a delay of 2.5 at position 10, q is 7.5 and the
    // result is the mean of the stored sweeps 7 and 8. Snapping removes rounding errors from
    // delays that are whole multiples of the step, so they return stored values unchanged.
    double q = pos - ring.delay;
    const double whole = std::round(q);
    if (std::fabs(q - whole) < kSnap) q = whole;
    // Moments before the start of the run read 0.
    if (q < 0) return 0;
    const int64_t last = ring.last;
    const auto cap = static_cast<int64_t>(ring.buf.size());
    // A NaN as present value is the mark of a block without pass-through. Clamping q to the newest
    // entry keeps such a block from interpolating towards the mark.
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
    // With a delay of 0.4 at position 10 and sweep 9 as the newest entry, q is 9.6 and w is 0.6,
    // so the result lies 60 % of the way to the present input. With no delay at sweep 0, last is
    // -1, w is 1 and the present input is returned.
    const double w = (q - static_cast<double>(last)) / (pos - static_cast<double>(last));
    return a + w * (present - a);
}

bool Engine::runOutputs(const std::vector<OutOp>& ops, const EvalTime& et) {
    double* const v = v_.data();
    uint64_t bad = 0;
    // The list is in calculation order, so an op finds its inputs already computed. The loop goes
    // on after a non-finite value and merely remembers it; recordFault then searches the same list
    // for the first bad output, which is where the trouble began.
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
                // tEdge lies slightly after t at a sweep and slightly before it at the end of an
                // interval. The jump thus belongs to the interval it opens, not to the one it
                // ends.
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
                // The fractional part of the cycle count is compared with the duty share. At 2 Hz
                // and a share of 0.25, t = 0.6 s is cycle 1.2, and 0.2 is below 0.25, so the
                // output is high.
                y = cycles - std::floor(cycles) < op.c[2] ? op.c[3] + op.c[0] : op.c[3] - op.c[0];
                break;
            }
            case kTriangle: {
                const double cycles = op.c[1] * et.t;
                // A period starts at offset minus amplitude, crosses the offset at a quarter and
                // reaches offset plus amplitude at half. There are no jumps, so the plain time is
                // used.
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
                // The first offence is remembered with its block and is not overwritten by later
                // ones. The division still takes place; evaluate sees domain_ and ends the sweep
                // with this more precise message.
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
                // Between the two thresholds the relay keeps its state, which starts as off. With
                // thresholds 1 and -1, an input of 0.5 leaves it on after 1.2 and off after -1.2.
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
                // next starts at 0, so the first sample is taken at sweep 0. With a sampling time
                // of 0.25 s and sweeps of 0.1 s, samples fall at 0, 0.3, 0.5 and 0.8 s, the first
                // sweep at or after each instant. Instants that a long step jumps over are
                // skipped, not caught up.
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
        // Contiguous states allow whole ranges to be handed to the vector loops. Entry b of the
        // list belongs to state first + b, so coefficients, slopes and states all advance
        // together.
        if (lag_.contiguous) {
            // The usual case: the states lie one after the other.
            const int32_t first = n > 0 ? st[0] : 0;
            for (const auto& [b, e] : lag_.inputRuns) {
                // A run of two or more inputs is read in sequence starting at the slot of its
                // first entry; a run of one goes through the index version.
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
            // The second state is the derivative of the first, so a block occupies two
            // neighbouring states and both slopes are written here.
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
                // last counts sweeps and is not wrapped; the modulo finds the slot. Its first use
                // turns -1 into 0, so entry k belongs to sweep k. Each ring must be pushed once
                // per sweep, or positions and entries drift apart.
                ++ring.last;
                ring.buf[static_cast<std::size_t>(ring.last % static_cast<int64_t>(ring.buf.size()))] = u;
                break;
            }
            case pAnalogOut: {
                const double value = std::round(op.c0 * u);
                // Converting a double outside the int32 range is undefined, hence the check after
                // rounding. The negated form also catches NaN. On failure nothing is sent on this
                // channel, the remaining post ops still run, and computeSweepLocked then sets the
                // fault.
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
    // A recorded division by zero or root of a negative number has priority, because the infinity
    // or NaN it produces would otherwise be reported in more general words.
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
        // v_ can stand for x_ here, since the last stage writes the new state to both. stateOwner_
        // leads from the state back to its block.
        if (!finiteBits(v_[stateBase_ + i])) {
            setFault(stateOwner_[i], "Überlauf", t);
            return;
        }
    }
    setFault(-1, "ungültige Rechenoperation", t);
}

void Engine::setFault(int block, const char* what, double t) {
    std::string text = "Rechenfehler";
    // Without a known block the text carries just the time and the cause. With one, the input
    // values are added from v_ as they stand, so setFault has to run before anything overwrites
    // the slots.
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

// ---------------------------------------------------------------- reading

double Engine::readValue(int index, int port) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!started_ || !validIndex(index) || blocks_[index].type == nullptr || port < 0) return 0;
    const Block& b = blocks_[index];
    // For a block without outputs the port means an input, so a sink reports the value fed into
    // it. An aliased output is read from the state slot. Unknown blocks, ports out of range and an
    // engine that is not started give 0.
    if (b.type->outCount == 0) return port < b.type->inCount ? v_[b.inLoc[port]] : 0.0;
    if (port >= b.type->outCount) return 0;
    return v_[b.outLoc + (b.alias ? 0 : port)];
}

bool Engine::readSample(int index, float& value) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!started_ || !validIndex(index) || blocks_[index].type == nullptr) return false;
    const Block& b = blocks_[index];
    if (b.type->code != BlockCode::Plotter && b.type->code != BlockCode::Oszilloskop) return false;
    return queues_[b.extra].pop(value);
}

double Engine::time() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lastTime_;
}

bool Engine::fault(std::string* text) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (text != nullptr) *text = fault_.set ? fault_.text : std::string();
    return fault_.set;
}

RealTimeStats Engine::realTimeStats() {
    std::lock_guard<std::mutex> lock(mutex_);
    return stats_;
}

// ---------------------------------------------------------------- real time

int Engine::run(int run) {
    if (run == 0) {
        stopRealTime();
        accept();
        return 0;
    }
    // A thread that ended by itself after a fault remains joinable, so this keeps answering 1
    // until run(0) or another call to stopRealTime has joined it.
    if (thread_.joinable()) return 1;
    if (!started_) {
        refuse(fault_.set ? fault_.text : "Die Simulation ist nicht gestartet.");
        return 0;
    }
    if (!realTime_) {
        refuse("Die Simulation läuft nicht in Echtzeit.");
        return 0;
    }
    if (fault_.set) {
        refuse(fault_.text);
        return 0;
    }
    // The driver is opened before the thread exists, so the first sweep already finds it ready and
    // reset. Without a path the run goes on with inputs reading 0.
    if (!driverPath_.empty()) {
        const std::string why = driver_.open(driverPath_);
        if (!why.empty()) {
            refuse(why);
            return 0;
        }
        driver_.request(TAVO_REQ_RESET, 0, 0);
    }
    stopRequested_ = false;
    try {
        thread_ = std::thread(&Engine::realTimeLoop, this);
    } catch (const std::system_error&) {
        // No thread will use the driver now, so it is closed again and a later attempt can open it
        // afresh.
        driver_.close();
        refuse("Der Echtzeit-Thread kann nicht gestartet werden.");
        return 0;
    }
    accept();
    return 1;
}

void Engine::realTimeLoop() {
    // Wake as close to each deadline as the kernel allows (the default timer
    // slack alone is 50 microseconds).
    ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    const int64_t begin = monotonicNs();
    const double stepNs = step_ * 1e9;
    for (int64_t n = 0;; ++n) {
        // Every deadline is counted from the one start instant, so waiting
        // never adds up to drift.
        const int64_t deadline = begin + static_cast<int64_t>(std::llround(static_cast<double>(n) * stepNs));
        for (;;) {
            // Tested at least once before each sweep, even when the loop is behind and does not
            // sleep.
            if (stopRequested_) return;
            const int64_t now = monotonicNs();
            if (now >= deadline) break;
            // Sleep in slices so that a stop never waits for a long step.
            const int64_t until = std::min<int64_t>(deadline, now + 20000000);
            timespec ts{static_cast<time_t>(until / 1000000000LL), static_cast<long>(until % 1000000000LL)};
            ::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr);
        }
        int64_t late = 0;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Measured after the mutex has been taken, so time spent waiting for another caller
            // counts as lateness too.
            late = monotonicNs() - deadline;
            computeSweepLocked();
            ++stats_.sweeps;
            const double lateness = static_cast<double>(late) * 1e-9;
            stats_.maxLateness = std::max(stats_.maxLateness, lateness);
            stats_.sumLateness += lateness;
            // A sweep more than one step late counts as an overrun. No sweep is dropped: with a
            // step of 1 ms and a delay of 3 ms, the following deadlines have already passed and
            // their sweeps run back to back until the loop has caught up.
            if (static_cast<double>(late) > stepNs) ++stats_.overruns;
            // The fault ends the thread here, after the statistics have counted the failing sweep.
            if (fault_.set) return;
        }
        // Behind the clock the sweeps follow each other without sleeping; let
        // the program's calls in between.
        if (static_cast<double>(late) > stepNs) ::sched_yield();
    }
}

// ---------------------------------------------------------------- driver

void Engine::setDriver(const char* path) { driverPath_ = path != nullptr ? path : ""; }

void Engine::configureDriver() {
    auto configure = [this](DriverLink& link) {
        // The driver is asked first whether it has a configuration dialog to offer; DRV_CONFIGURE
        // is sent after the answer 1, and other answers become a refusal.
        if (link.send(DRV_QUERYCONFIGURE, 0, 0) == 1)
            link.send(DRV_CONFIGURE, 0, 0);
        else
            refuse("Der Treiber kann nicht konfiguriert werden.");
    };
    // Clears the old refusal before the work starts, because configure reports failure through
    // refuse and a later accept would erase that text.
    accept();
    if (driver_.isOpen()) {
        configure(driver_);
        return;
    }
    // With no run holding the driver, a temporary link is opened for the configuration and closed
    // again, leaving driver_ untouched.
    DriverLink link;
    const std::string why = link.open(driverPath_);
    if (!why.empty()) {
        refuse(why);
        return;
    }
    configure(link);
    link.close();
}

}  // namespace tavo
