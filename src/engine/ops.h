// The flat lists a plan compiles a diagram into (output ops, the states'
// derivative lists, the work after a sweep) and the builder through which each
// block kind adds its own entries to them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "engine/noise_generator.h"

namespace tavo {
class Engine;
}

namespace tavo::engine_detail {

struct OutOp;
struct Stage;

// A batch whose ops write consecutive slots and read evenly spaced ones
// (input k of op i at u[k][i * stride[k]]), with the coefficients as columns.
struct ConsecutiveBatch {
    double* y;
    std::array<const double*, 3> u;
    std::array<int32_t, 3> stride;
    std::array<const double*, 4> c;
    double* held;      // the held value of a switching op i at held[i]
    const OutOp* ops;  // the ops themselves, for what the loop leaves to run
    std::size_t n;
    bool uniform;  // every op has the same coefficients, c[k][0]
};

// One kind of output op: how a batch of such ops is evaluated, and how the
// integration treats their outputs.
struct OpType {
    // Evaluates ops[0 .. n) in order.
    void (*run)(Stage& stage, const OutOp* ops, std::size_t n);
    // The first instant after `after` at which the output jumps or kinks
    // (HUGE_VAL when none); nullptr for ops without such instants.
    double (*nextEdge)(const OutOp& op, double after, double step);
    // The output changes only at sweeps: between sweeps the slot keeps the
    // sweep's value, so the stage evaluations leave the op out.
    bool sweepOnly;
    // The op chooses between branches by its inputs. Between sweeps it keeps
    // the branch it had at the start of a step (its mode) and reports how far
    // its input is from leaving it, so the step can be cut where it crosses.
    bool switching;
    // The output depends on the time alone.
    bool timeSource;
    // A time source without jumps: at a sweep it shows what the stage just
    // before computed for the same time.
    bool smooth;
    int outputs;
    // The same as run for a batch laid out consecutively; nullptr where the
    // type has no such loop.
    void (*runConsecutive)(Stage& stage, const ConsecutiveBatch& b) = nullptr;
    // A time source that holds its value from one edge to the next: inside a
    // stretch between two edges every stage sees what its start saw.
    bool constantBetweenEdges = false;
};

struct OutOp {
    const OpType* type;
    int32_t block;
    std::array<int32_t, 3> in;
    int32_t out;
    int32_t aux;
    std::array<double, 4> c;
};

// Consecutive ops of one type, evaluated by one call of its run function.
struct OpBatch {
    const OpType* type;
    uint32_t begin, end;
    // Where the outputs and inputs start when they are evenly spaced (out -1
    // when not, or when the type has no loop for it), and the spacing.
    int32_t out = -1;
    std::array<int32_t, 3> in{};
    std::array<int32_t, 3> stride{};
    int32_t held = 0;
    bool uniform = false;  // its ops' coefficients are the same, bit for bit
};

// An op list as the sweep evaluates it: grouped into batches of one type at
// one level of the order (every op of a level reads only what earlier levels,
// states and held values give), and in the plan's own order for naming the
// first block whose output left the range.
struct OpList {
    std::vector<OutOp> ops;
    std::vector<OpBatch> batches;
    std::vector<OutOp> inOrder;
    std::array<std::vector<double>, 4> c;  // the coefficients of ops, as columns
    std::vector<int32_t> outs;             // the first output slot of every op: what the range check reads
    void clear() {
        ops.clear();
        batches.clear();
        inOrder.clear();
        for (auto& column : c) column.clear();
        outs.clear();
    }
};

enum class PostKind : uint8_t { queue, store, ring, analogOut, digitalOut };

struct PostOp {
    PostKind kind;
    int32_t block;
    int32_t in;
    int32_t aux;
    double c0;
    double c1;
};

// Derivatives of one state x: x' = c0*u - c1*x.
struct LagOps {
    std::vector<int32_t> in, st;
    std::vector<double> c0, c1;
    // Runs [begin, end) whose states and inputs lie one after the other, as
    // in a chain of lags each fed by the one before; unit: c0 == c1 all along
    // (a gain of 1, the lags inside the PID-Regler and the Differenzierer).
    // scattered: a stretch of single entries, each read where it lies.
    struct InputRun {
        std::size_t begin, end;
        bool unit;
        bool scattered;
        bool uniform;  // c0 and c1 the same, bit for bit, all along
    };
    std::vector<InputRun> inputRuns;
    void clear();
    void sortByState();
};

// Derivatives of a pair (x1, x2) at st and st2: x1' = x2, x2' = c0*u - c1*x1 - c2*x2.
struct SecondOps {
    std::vector<int32_t> in, st, st2;
    std::vector<double> c0, c1, c2;
    // Runs [begin, end) of pairs whose first and second states each lie one
    // after the other and whose inputs are evenly spaced, as the pairs of
    // one kind fed by one batch are.
    struct Run {
        std::size_t begin, end;
        int32_t inputStride;
        bool uniform;  // c0, c1 and c2 the same, bit for bit, all along
    };
    std::vector<Run> runs;
    void clear();
    void sortByState();
};

// An instant where a dead time's input jumps or kinks, with its values on
// both sides: the output has the same edge a delay later, and the curve on
// either side is interpolated from that side alone.
struct DelayEdge {
    double t;      // in the input's time
    double out;    // when the output shows it: t + Tt, on the sweep where that lies on one
    double left;   // the input just before t
    double right;  // the input from t on
};

// A dead time's memory: its input at every sweep (a ring) and every edge of
// its input since the oldest sweep the ring holds.
struct DeadRing {
    // Sweeps the ring holds beyond the delay: the interpolation's nodes
    // reach two sweeps past either side of the delayed instant.
    static constexpr int kMargin = 6;
    // What every read touches comes first, on as few cache lines as may be.
    std::vector<double> buf;
    int64_t last = -1;       // sweep whose input was stored last
    std::size_t newest = 0;  // its slot in buf
    double tt = 0;           // in seconds
    double perSweep = 0;     // 1 / the step
    // The piece the last delayed value was read from, as plain values, so a
    // read on it (nearly every read) does not look it up in `edges`;
    // forgotten whenever `edges` changes.
    struct Piece {
        bool known = false;
        double from = 0, to = 0;            // its output edges: reached the first, not the second
        double startT = 0, startRight = 0;  // the input's edge it starts at
        double endT = 0, endLeft = 0;       // the one it ends at; endT infinite on the last piece
        // The last value read from it (at d = lastD, NaN for none); the ring's
        // sweeps change it, so storing one forgets it.
        double lastD = 0, lastValue = 0;
    };
    mutable Piece cached;
    // Its index in `edges`: the next read is mostly on the same or the one after.
    mutable std::size_t piece = 0;
    double delay = 0;  // in sweeps
    std::deque<DelayEdge> edges;
    // From the plan: the block, where its input reads, and what before it
    // makes edges: the blocks whose instants are edges of the input (sources
    // with edges, dead times; sorted), whether a switching block or one that
    // changes at sweeps (noise, unit delay, inputs, a cut wire) feeds it.
    int32_t block = -1;
    int32_t in = 0;
    std::vector<int32_t> upstream;
    bool switching = false;
    bool changing = false;
    // The input just before an edge being passed, and whether the sweep
    // being computed is an edge.
    double left = 0;
    bool leftKnown = false;
    bool edgeAtSweep = false;
};

// What an op found wrong beyond a non-finite result.
struct DomainError {
    int32_t block = -1;
    const char* what = nullptr;
};

// One evaluation of an op list: the values, the time it is at, and what the
// ops report back.
struct Stage {
    double* v;
    double* held;  // the values kept between sweeps (modes, held samples)
    double t;      // time of the evaluation
    double pos;    // the same time in sweeps
    int side;      // > 0: sources are seen from the right of t (their edge at t acts), else from the left
    bool natural;  // switching blocks take the branch their inputs ask for (else they keep theirs)
    double step;
    double guard;  // largest distance past its branch's end of a switching op
    DomainError* domain;
    Engine* engine;  // what only the engine holds: noise, dead times, the driver, live parameters
    const std::function<void(int, double)>* switchObserver;
    const int32_t* planPosition;  // per block: where its output op stands in the plan's order

    // A switching op's branch: the one its inputs ask for in a natural
    // evaluation, else the one it is on.
    double& mode(const OutOp& op, double wanted) {
        double& m = held[op.aux];
        if (natural && m != wanted) {
            m = wanted;
            if (*switchObserver) (*switchObserver)(op.block, t);
        }
        return m;
    }
    // How far past the end of its branch an input is (> 0: it has crossed).
    void crossing(double distance) { guard = distance > guard ? distance : guard; }
    // Batches run level by level and kind by kind, not in the plan's order;
    // of two blocks that fail in one evaluation the one first in the plan is
    // named all the same, so the fault does not depend on how ops batch.
    void domainError(int32_t block, const char* what) {
        if (domain->block < 0 || planPosition[block] < planPosition[domain->block]) *domain = {block, what};
    }
};

// The initial values of one block at the start of a run.
struct StartValues {
    const double* p;
    double step;
    double* x;     // its continuous states
    double* held;  // its held values
    NoiseGenerator* noise;
};

// What a block kind's emit function adds to the plan, for the block at hand.
struct PlanBuilder {
    int32_t block;
    const double* p;
    int32_t u, u2, u3;  // where the inputs read
    int32_t y;          // its first output slot
    int32_t s;          // the slot of its first state
    int32_t st;         // the index of its first state
    int32_t stride;     // from one of its states to the next
    int32_t held;       // the index of its first held value
    int32_t extra;      // its ring, noise generator or queue
    bool feedthrough;
    double step;
    std::vector<OutOp>& ops;
    LagOps& lag;
    SecondOps& second;
    std::vector<PostOp>& post;
    std::vector<double>& heldValues;
    std::vector<DeadRing>& rings;

    void out(const OpType& type, std::array<int32_t, 3> in, int32_t aux, std::array<double, 4> c) {
        ops.push_back(OutOp{&type, block, in, y, aux, c});
    }
    // y = ca*v[a] + cb*v[b] + cc*v[c]
    void linear(int32_t a, double ca, int32_t b = 0, double cb = 0, int32_t c = 0, double cc = 0);
    void lagState(int32_t in, int32_t state, double c0, double c1) {
        lag.in.push_back(in);
        lag.st.push_back(state);
        lag.c0.push_back(c0);
        lag.c1.push_back(c1);
    }
    int32_t slot(int k) const { return s + k * stride; }
    int32_t state(int k) const { return st + k * stride; }
    void secondState(int32_t in, int32_t state, int32_t state2, double c0, double c1, double c2) {
        second.in.push_back(in);
        second.st.push_back(state);
        second.st2.push_back(state2);
        second.c0.push_back(c0);
        second.c1.push_back(c1);
        second.c2.push_back(c2);
    }
    void after(PostKind kind, int32_t in, int32_t aux, double c0 = 0, double c1 = 0) {
        post.push_back(PostOp{kind, block, in, aux, c0, c1});
    }
};

// The ops more than one family uses.
extern const OpType kLinearOp;   // y = c0*v[in0] + c1*v[in1] + c2*v[in2]
extern const OpType kLinear2Op;  // the same with in2 the zero slot: y = c0*v[in0] + c1*v[in1] + c3
extern const OpType kLinear1Op;  // the same with in1 and in2 the zero slot: y = c0*v[in0] + c3
extern const OpType kHeldOp;     // y = a value kept from the previous sweep

// A term that reads the zero slot adds c*0, a zero of c's sign (or a NaN);
// added as the constant c3 its sum comes out bit for bit as the term would.
inline void PlanBuilder::linear(int32_t a, double ca, int32_t b, double cb, int32_t c, double cc) {
    const double zero = 0.0;
    if (b == 0 && c == 0)
        out(kLinear1Op, {a, 0, 0}, 0, {ca, cb, cc, cb * zero + cc * zero});
    else if (c == 0)
        out(kLinear2Op, {a, b, 0}, 0, {ca, cb, cc, cc * zero});
    else
        out(kLinearOp, {a, b, c}, 0, {ca, cb, cc, 0});
}

}  // namespace tavo::engine_detail
