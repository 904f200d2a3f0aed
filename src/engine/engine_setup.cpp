// Setting up a diagram: blocks, parameters and wires, with the reasons of
// every refusal.
#include "engine/engine.h"

#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "engine/engine_internal.h"

namespace tavo {

using namespace engine_detail;

namespace {

// The indices of the entries in the order of their states.
std::vector<std::size_t> stateOrder(const std::vector<int32_t>& st) {
    std::vector<std::size_t> order(st.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Sorts positions instead of the states themselves, so that one order can rearrange every
    // parallel array alike: st {7, 3, 5} gives {1, 2, 0}.
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return st[a] < st[b]; });
    return order;
}

// Entry i receives the old entry order[i], read from a copy because writing in place would
// overwrite entries still to be read. With order {1, 2, 0}, {a, b, c} becomes {b, c, a}.
template <typename Values>
void permute(Values& values, const std::vector<std::size_t>& order) {
    const Values copy = values;
    for (std::size_t i = 0; i < order.size(); ++i) values[i] = copy[order[i]];
}

// Bit for bit, so that a run counts as uniform only when one coefficient can
// stand for all without changing a result.
bool sameAll(const std::vector<double>& c, std::size_t b, std::size_t e) {
    // The range is half open, and a single entry counts as uniform. Comparing bytes keeps 0.0 and
    // -0.0 apart, which == would take as equal.
    for (std::size_t i = b + 1; i < e; ++i)
        if (std::memcmp(&c[i], &c[b], sizeof(double)) != 0) return false;
    return true;
}

}  // namespace

void engine_detail::LagOps::clear() {
    inputRuns.clear();
    in.clear();
    st.clear();
    c0.clear();
    c1.clear();
}

// Entry i of the four arrays describes one op, so all are permuted by the same order, computed
// before st itself moves. The runs hold positions in these arrays and are therefore rebuilt
// afterwards; they cover every entry without gaps. A run grows while input and state both advance
// by one: in {10, 11, 20} with st {4, 5, 6} and c0 equal to c1 throughout gives the run 0 to 2,
// then entry 2 as a scattered one.
void engine_detail::LagOps::sortByState() {
    const std::vector<std::size_t> order = stateOrder(st);
    permute(in, order);
    permute(st, order);
    permute(c0, order);
    permute(c1, order);
    inputRuns.clear();
    for (std::size_t b = 0; b < in.size();) {
        // A run also ends where this property changes, so that one flag holds for all its
        // consecutive entries.
        const bool unit = c0[b] == c1[b];
        std::size_t e = b + 1;
        while (e < in.size() && in[e] == in[e - 1] + 1 && st[e] == st[e - 1] + 1 && (c0[e] == c1[e]) == unit) ++e;
        // Single entries one after the other go together, read where they lie.
        if (e - b == 1 && !inputRuns.empty() && inputRuns.back().scattered && inputRuns.back().end == b)
            inputRuns.back().end = e;
        else
            inputRuns.push_back(InputRun{b, e, unit, e - b == 1, sameAll(c0, b, e) && sameAll(c1, b, e)});
        b = e;
    }
}

void engine_detail::SecondOps::sortByState() {
    const std::vector<std::size_t> order = stateOrder(st);
    permute(in, order);
    permute(st, order);
    permute(st2, order);
    permute(c0, order);
    permute(c1, order);
    permute(c2, order);
    runs.clear();
    for (std::size_t b = 0; b < st.size();) {
        std::size_t e = b + 1;
        // The first two entries fix the input distance, and the loop then demands it of each
        // further one. With st {0, 1, 2} and st2 {3, 4, 5}, in {3, 5, 7} makes one run of stride
        // 2; a stride of 0 means that all entries read the same input.
        const int32_t stride = e < st.size() ? in[e] - in[b] : 0;
        while (e < st.size() && st[e] == st[e - 1] + 1 && st2[e] == st2[e - 1] + 1 && in[e] == in[e - 1] + stride) ++e;
        const bool uniform = sameAll(c0, b, e) && sameAll(c1, b, e) && sameAll(c2, b, e);
        runs.push_back(Run{b, e, stride, uniform});
        b = e;
    }
}

void engine_detail::SecondOps::clear() {
    runs.clear();
    in.clear();
    st.clear();
    st2.clear();
    c0.clear();
    c1.clear();
    c2.clear();
}

Engine::Engine() = default;

// Destroying a std::thread that is still joinable terminates the program, so the thread is joined
// first.
Engine::~Engine() { stopRealTime(); }

// Returns false so that a caller can store the reason and fail in one statement; accept() is its
// counterpart and wipes the text of an earlier refusal.
bool Engine::refuse(std::string text) {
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

// Must be called without holding mutex_: the loop takes that lock for each sweep, and joining it
// from under the lock could wait forever. A loop that ended by itself on a fault is still joinable
// and is collected here too. Memory is unlocked and the driver closed only after the join, when no
// sweep can be running. Without a thread the call does no harm.
void Engine::stopRealTime() {
    if (thread_.joinable()) {
        stopRequested_ = true;
        thread_.join();
        stopRequested_ = false;
    }
    if (memoryLocked_) ::munlockall();
    memoryLocked_ = false;
    driver_.close();
}

// Expects mutex_ to be held and the real-time thread to be stopped. The fault and the statistics
// stay as they are, so they can still be read after release(); init() clears the fault itself.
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
    sweepList_.clear();
    stageOps_.clear();
    otherStageOps_.clear();
    repeatOps_.clear();
    afterStageOps_.clear();
    lag_.clear();
    second_.clear();
    postOps_.clear();
}

// The old diagram is gone even when the new block count is refused; the engine is then left
// without blocks, and defineBlock() refuses until an init() succeeds.
bool Engine::init(int blockCount) {
    stopRealTime();
    std::lock_guard<PiMutex> lock(mutex_);
    resetAll();
    fault_ = {};
    if (blockCount < 1 || blockCount > kMaxBlocks)
        return refuse("Ungültige Blockanzahl " + std::to_string(blockCount) + ".");
    try {
        blocks_.resize(static_cast<std::size_t>(blockCount));
    } catch (const std::bad_alloc&) {
        return refuse("Kein Speicher für " + std::to_string(blockCount) + " Blöcke.");
    }
    return accept();
}

void Engine::release() {
    stopRealTime();
    std::lock_guard<PiMutex> lock(mutex_);
    resetAll();
}

bool Engine::defineBlock(int index, int typeCode, int inCount, int outCount, int parCount, int engineInfo) {
    std::lock_guard<PiMutex> lock(mutex_);
    if (blocks_.empty()) return refuse("Die Engine ist nicht initialisiert.");
    if (!validIndex(index))
        return refuse("Blockindex " + std::to_string(index) + " liegt außerhalb von 0 bis " +
                      std::to_string(blockCount() - 1) + ".");
    if (started_) return refuse("Blöcke können nach dem Start nicht mehr festgelegt werden.");
    Block& b = blocks_[index];
    if (b.type != nullptr) return refuse(blockLabel(index) + " ist bereits festgelegt.");
    const BlockType* type = findBlockType(typeCode);
    // blockLabel() could not add the type's name here, because the block has no type until all
    // checks have passed.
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
    // Written only after the last check, so a refused call leaves the block undefined and free for
    // another attempt.
    b = Block{};
    b.type = type;
    b.par = type->defaults;
    return accept();
}

bool Engine::setParam(int index, int param, double value) {
    std::lock_guard<PiMutex> lock(mutex_);
    if (!validIndex(index) || blocks_[index].type == nullptr)
        return refuse("Block " + std::to_string(index) + " ist nicht festgelegt.");
    Block& b = blocks_[index];
    const BlockType& type = *b.type;
    if (param < 0 || param >= type.parCount)
        return refuse(blockLabel(index) + " hat keinen Parameter " + std::to_string(param) + ".");
    const std::string why = checkParameter(type, param, value);
    if (!why.empty())
        return refuse(blockLabel(index) + ": " + type.parNames[param] + " = " + number(value) + " " + why + ".");
    // One bit per parameter: with three, allSet is 7, and setting parameter 1 after 0 and 2 gives
    // 5 | 2 = 7. Until then the combination isn't checked, since new values would be judged
    // against defaults about to be replaced; prepareRun() checks every defined block at the start
    // anyway.
    const uint8_t allSet = static_cast<uint8_t>((1u << type.parCount) - 1u);
    const uint8_t mask = static_cast<uint8_t>(b.setMask | (1u << param));
    if (mask == allSet) {
        // The check runs on a copy, so a refused value never reaches the block.
        std::array<double, kMaxParams> trial = b.par;
        trial[param] = value;
        const std::string bad = checkCombination(type, trial.data());
        if (!bad.empty()) return refuse(blockLabel(index) + ": " + bad + ".");
    }
    // The ring got its size from the dead time at the start and isn't enlarged during a run. With
    // a step of 0.25 s, a start at 0.9 s reserves 4 sweeps plus the margin: 1.0 s still fits, 1.1
    // s would need 5 and is refused.
    if (started_ && type.pool == BlockPool::ring) {
        const double delay = value / step_;
        const DeadRing& ring = rings_[b.extra];
        if (std::ceil(delay) + DeadRing::kMargin > static_cast<double>(ring.buf.size()))
            return refuse(blockLabel(index) + ": die Totzeit kann während der Simulation nicht vergrößert werden.");
    }
    b.par[param] = value;
    b.setMask = mask;
    // The potentiometer's value is read live at each sweep; everything else
    // goes through the plan, which is rebuilt before the next sweep.
    if (started_ && !type.live) planDirty_ = true;
    return accept();
}

bool Engine::connect(int srcIndex, int srcOutput, int dstIndex, int dstInput) {
    std::lock_guard<PiMutex> lock(mutex_);
    // The start gives each wire its own slots in the value layout, so a later wire would have
    // none.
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
    if (dst.src[dstInput] >= 0)
        return refuse("Eingang " + std::to_string(dstInput) + " von " + blockLabel(dstIndex) +
                      " ist bereits verbunden.");
    // An output feeds a single input, just as an input takes a single wire. Both ends are checked
    // before either is marked, so they can't disagree after a refusal.
    if (src.outUsed[srcOutput])
        return refuse("Ausgang " + std::to_string(srcOutput) + " von " + blockLabel(srcIndex) +
                      " ist bereits verbunden.");
    // Source block and output packed into one number: block 5, output 2 gives 22, and 22 / 4 and
    // 22 % 4 give them back. This relies on outputs numbered 0 to 3; a negative entry means not
    // connected.
    dst.src[dstInput] = srcIndex * 4 + srcOutput;
    src.outUsed[srcOutput] = true;
    return accept();
}

namespace engine_detail {

// Six significant digits, for messages only: 0.1234567 appears as 0.123457, so a refused value may
// read slightly different from the one passed in.
std::string number(double d) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6g", d);
    return buf;
}

}  // namespace engine_detail

}  // namespace tavo
