// The blocks that switch between branches by their inputs: each keeps its
// branch (its mode) through a step and tells how far its input is from
// leaving it, so the integration cuts the step where the input crosses.
#include <algorithm>
#include <cmath>

#include "engine/block_types.h"
#include "engine/engine_internal.h"
#include "engine/ops.h"

namespace tavo {

using namespace engine_detail;

namespace {

using C = BlockCode;

// Betrag: mode 1 while u < 0.
void runAbs(Stage& s, const OutOp* ops, std::size_t n) {
    // Output and distance both follow from the mode that s.mode returns, not from u directly.
    // Between sweeps that mode can lag behind the input: in mode 0 with u = -0.1 the output is
    // -0.1, the straight continuation of the branch, and the reported distance is 0.1, above 0, so
    // the step can be cut at the zero.
    for (std::size_t i = 0; i < n; ++i) {
        const OutOp& op = ops[i];
        const double u = s.v[op.in[0]];
        const double negative = s.mode(op, u < 0 ? 1.0 : 0.0);
        s.v[op.out] = negative != 0 ? -u : u;
        // Negative while the input is inside its branch, zero at the boundary, positive beyond it;
        // the other ops here keep the same sign rule.
        s.crossing(negative != 0 ? u : -u);
    }
}
const OpType kAbsOp{runAbs, nullptr, false, true, false, false, 1};

// Signum: the mode is the output.
void runSign(Stage& s, const OutOp* ops, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        const OutOp& op = ops[i];
        const double u = s.v[op.in[0]];
        const double m = s.mode(op, u > 0 ? 1.0 : (u < 0 ? -1.0 : 0.0));
        s.v[op.out] = m;
        // Mode 0 holds at the single point u = 0, so there any nonzero input already counts as
        // having left the branch.
        s.crossing(m > 0 ? -u : (m < 0 ? u : std::fabs(u)));
    }
}
const OpType kSignOp{runSign, nullptr, false, true, false, false, 1};

// Minimum: mode 1 while the second input is the smaller.
void runMin(Stage& s, const OutOp* ops, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        const OutOp& op = ops[i];
        const double u = s.v[op.in[0]], u2 = s.v[op.in[1]];
        // A tie stays with the first input, so two equal inputs give mode 0 and a distance of 0.
        const double second = s.mode(op, u <= u2 ? 0.0 : 1.0);
        s.v[op.out] = second != 0 ? u2 : u;
        s.crossing(second != 0 ? u2 - u : u - u2);
    }
}
const OpType kMinOp{runMin, nullptr, false, true, false, false, 1};

// Maximum: mode 1 while the second input is the larger.
void runMax(Stage& s, const OutOp* ops, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        const OutOp& op = ops[i];
        const double u = s.v[op.in[0]], u2 = s.v[op.in[1]];
        const double second = s.mode(op, u >= u2 ? 0.0 : 1.0);
        s.v[op.out] = second != 0 ? u2 : u;
        // The signs are the reverse of the minimum's: on the second input the branch ends once u
        // exceeds u2.
        s.crossing(second != 0 ? u - u2 : u2 - u);
    }
}
const OpType kMaxOp{runMax, nullptr, false, true, false, false, 1};

// Begrenzer: mode -1 at the lower limit c0, 1 at the upper c1.
void runLimiter(Stage& s, const OutOp* ops, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        const OutOp& op = ops[i];
        const double u = s.v[op.in[0]];
        const double lo = op.c[0], hi = op.c[1];
        // An input exactly on a limit belongs to the middle branch. With limits -1 and 1 and u =
        // 1.2, a natural evaluation takes mode 1, output 1 and distance -0.2; a mode 0 kept
        // between sweeps gives output 1.2 and distance 0.2.
        const double m = s.mode(op, u < lo ? -1.0 : (u > hi ? 1.0 : 0.0));
        s.v[op.out] = m < 0 ? lo : (m > 0 ? hi : u);
        // The middle branch has two ends; the larger of the two distances is that of the end which
        // is nearer or already passed.
        s.crossing(m < 0 ? u - lo : (m > 0 ? hi - u : std::max(lo - u, u - hi)));
    }
}
// Limiters kept on their branches: outputs and the largest distance past a
// branch's end (the order the distances are taken in cannot change the largest).
TAVO_WIDE_EXACT double limitersOnBranches(std::size_t n, double* __restrict__ y, const double* __restrict__ u,
                                          std::ptrdiff_t stride, const double* __restrict__ mode,
                                          const double* __restrict__ lo, const double* __restrict__ hi, double guard) {
    // Four separate maxima, so neighbouring elements do not wait for each other. Each starts from
    // the incoming guard, so the result cannot fall below what earlier ops reported.
    double g[4] = {guard, guard, guard, guard};
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        for (std::size_t k = 0; k < 4; ++k) {
            // The index is made signed before multiplying because stride is signed; the formulas
            // below must stay the same as those in runLimiter.
            const double x = u[static_cast<std::ptrdiff_t>(i + k) * stride];
            const double m = mode[i + k], l = lo[i + k], h = hi[i + k];
            y[i + k] = m < 0 ? l : (m > 0 ? h : x);
            const double d = m < 0 ? x - l : (m > 0 ? h - x : std::max(l - x, x - h));
            // A NaN distance fails the comparison and leaves the maximum as it was, just as
            // Stage::crossing does.
            g[k] = d > g[k] ? d : g[k];
        }
    }
    // The up to three elements left over: with n = 10 the wide loop takes 0 to 7 and this one 8
    // and 9.
    for (; i < n; ++i) {
        const double x = u[static_cast<std::ptrdiff_t>(i) * stride];
        const double m = mode[i], l = lo[i], h = hi[i];
        y[i] = m < 0 ? l : (m > 0 ? h : x);
        const double d = m < 0 ? x - l : (m > 0 ? h - x : std::max(l - x, x - h));
        g[0] = d > g[0] ? d : g[0];
    }
    for (std::size_t k = 1; k < 4; ++k) g[0] = g[k] > g[0] ? g[k] : g[0];
    return g[0];
}

// Where every limiter stays on its branch (between sweeps, or where no input
// has crossed) the batch is one loop; where one changes, op by op, so the
// switches are seen in order.
void runLimiterConsecutive(Stage& s, const ConsecutiveBatch& b) {
    const double* const u = b.u[0];
    const std::ptrdiff_t stride = b.stride[0];
    const double *lo = b.c[0], *hi = b.c[1];
    // Modes can change in a natural evaluation alone, so between sweeps the test is skipped and
    // the held modes are taken as they stand.
    if (s.natural) {
        bool changes = false;
        for (std::size_t i = 0; i < b.n; ++i) {
            const double x = u[static_cast<std::ptrdiff_t>(i) * stride];
            // This must choose the mode exactly as runLimiter does, or a change of branch would be
            // missed and the old mode kept.
            changes = changes || (x < lo[i] ? -1.0 : (x > hi[i] ? 1.0 : 0.0)) != b.held[i];
        }
        if (changes) {
            // The whole batch is run again from its first op, which writes the modes, the outputs
            // and the guard, so nothing remains for the loop below.
            runLimiter(s, b.ops, b.n);
            return;
        }
    }
    // The held modes are read but not written here; the guard goes in and comes back as the
    // running maximum.
    s.guard = limitersOnBranches(b.n, b.y, u, stride, b.held, lo, hi, s.guard);
}
const OpType kLimiterOp{runLimiter, nullptr, false, true, false, false, 1, runLimiterConsecutive};

// Zweipunktglied: on above c0, off below c1, else as it was; c2 on, c3 off.
void runRelay(Stage& s, const OutOp* ops, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        const OutOp& op = ops[i];
        const double u = s.v[op.in[0]];
        // Between the thresholds the wanted mode equals the held one, so no switch is reported.
        // With thresholds 0.5 and -0.5, an input of 0.6 turns it on, falling to 0 leaves it on,
        // and -0.6 turns it off.
        const double was = s.held[op.aux];
        const double on = s.mode(op, u > op.c[0] ? 1.0 : (u < op.c[1] ? 0.0 : was));
        s.v[op.out] = on != 0 ? op.c[2] : op.c[3];
        // Measured to the threshold that ends the present state, not to the nearer one: on looks
        // at c1, off at c0.
        s.crossing(on != 0 ? op.c[1] - u : u - op.c[0]);
    }
}
const OpType kRelayOp{runRelay, nullptr, false, true, false, false, 1};

// Totzone of half width c0: mode 1 above it, -1 below.
void runDeadZone(Stage& s, const OutOp* ops, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        const OutOp& op = ops[i];
        const double u = s.v[op.in[0]];
        const double w = op.c[0];
        const double m = s.mode(op, u > w ? 1.0 : (u < -w ? -1.0 : 0.0));
        // Subtracting the half width makes the branches meet at 0, so the output kinks at the
        // edges but does not jump.
        s.v[op.out] = m > 0 ? u - w : (m < 0 ? u + w : 0.0);
        s.crossing(m > 0 ? w - u : (m < 0 ? u + w : std::fabs(u) - w));
    }
}
const OpType kDeadZoneOp{runDeadZone, nullptr, false, true, false, false, 1};

// Schalter: u1 while u2 >= c0 (mode 0), else u3 (mode 1).
void runSwitch(Stage& s, const OutOp* ops, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        const OutOp& op = ops[i];
        // The second input alone decides the branch and the distance; the two switched inputs
        // merely pass through, so the output can jump when the branch changes.
        const double u2 = s.v[op.in[1]];
        const double lower = s.mode(op, u2 >= op.c[0] ? 0.0 : 1.0);
        s.v[op.out] = lower != 0 ? s.v[op.in[2]] : s.v[op.in[0]];
        s.crossing(lower != 0 ? u2 - op.c[0] : op.c[0] - u2);
    }
}
const OpType kSwitchOp{runSwitch, nullptr, false, true, false, false, 1};

// In each row the discreteCount of 1 goes with the one held value whose index emit hands over as
// aux; that is where s.mode keeps the branch.
const BlockType kRows[] = {
    {.code = C::Betrag,
     .name = "Betrag",
     .group = 2,
     .inCount = 1,
     .outCount = 1,
     .parCount = 0,
     .parNames = names(),
     .defaults = defs(),
     .stateCount = 0,
     .discreteCount = 1,
     .emit =
         [](PlanBuilder& b) {
             // The zeros fill input places that runAbs does not read, and the empty braces set the
             // four coefficients to 0.
             b.out(kAbsOp, {b.u, 0, 0}, b.held, {});
         }},
    {.code = C::Signum,
     .name = "Signum",
     .group = 2,
     .inCount = 1,
     .outCount = 1,
     .parCount = 0,
     .parNames = names(),
     .defaults = defs(),
     .stateCount = 0,
     .discreteCount = 1,
     .emit =
         [](PlanBuilder& b) {
             b.out(kSignOp, {b.u, 0, 0}, b.held, {});
         }},
    {.code = C::Minimum,
     .name = "Minimum",
     .group = 2,
     .inCount = 2,
     .outCount = 1,
     .parCount = 0,
     .parNames = names(),
     .defaults = defs(),
     .stateCount = 0,
     .discreteCount = 1,
     .emit =
         [](PlanBuilder& b) {
             b.out(kMinOp, {b.u, b.u2, 0}, b.held, {});
         }},
    {.code = C::Maximum,
     .name = "Maximum",
     .group = 2,
     .inCount = 2,
     .outCount = 1,
     .parCount = 0,
     .parNames = names(),
     .defaults = defs(),
     .stateCount = 0,
     .discreteCount = 1,
     .emit =
         [](PlanBuilder& b) {
             b.out(kMaxOp, {b.u, b.u2, 0}, b.held, {});
         }},
    {.code = C::Begrenzer,
     .name = "Begrenzer",
     .group = 3,
     .inCount = 1,
     .outCount = 1,
     .parCount = 2,
     .parNames = names("Untere Grenze", "Obere Grenze"),
     .defaults = defs(-1.0, 1.0),
     .stateCount = 0,
     .discreteCount = 1,
     .refuseCombination = [](const double* p) -> const char* {
         // Equal limits are accepted and give a constant output.
         return p[0] > p[1] ? "Untere Grenze liegt über der oberen Grenze" : nullptr;
     },
     .emit =
         [](PlanBuilder& b) {
             b.out(kLimiterOp, {b.u, 0, 0}, b.held, {b.p[0], b.p[1], 0, 0});
         }},
    {.code = C::Zweipunktglied,
     .name = "Zweipunktglied",
     .group = 3,
     .inCount = 1,
     .outCount = 1,
     .parCount = 4,
     .parNames = names("Einschaltschwelle", "Ausschaltschwelle", "Ausgang ein", "Ausgang aus"),
     .defaults = defs(0.5, -0.5, 1.0, 0.0),
     .stateCount = 0,
     .discreteCount = 1,
     .refuseCombination = [](const double* p) -> const char* {
         // With the off threshold above the on threshold, an input between them would meet both
         // conditions: at on 0 and off 1, u = 0.5 would turn the relay on and at once report a
         // distance of 0.5. Equal thresholds are accepted and leave no band between them.
         return p[1] > p[0] ? "Ausschaltschwelle liegt über der Einschaltschwelle" : nullptr;
     },
     .emit =
         [](PlanBuilder& b) {
             b.out(kRelayOp, {b.u, 0, 0}, b.held, {b.p[0], b.p[1], b.p[2], b.p[3]});
         }},
    {.code = C::Totzone,
     .name = "Totzone",
     .group = 3,
     .inCount = 1,
     .outCount = 1,
     .parCount = 1,
     .parNames = names("Breite"),
     .defaults = defs(1.0),
     .stateCount = 0,
     .discreteCount = 1,
     .refuseParameter = [](int param, double v) -> const char* {
         // A width of 0 is accepted; the output then equals the input.
         return param == 0 && v < 0 ? "darf nicht negativ sein" : nullptr;
     },
     .emit =
         [](PlanBuilder& b) {
             // The parameter is the full width while the op takes half of it: the default 1 gives
             // w = 0.5, so an input of 0.8 comes out as 0.3.
             b.out(kDeadZoneOp, {b.u, 0, 0}, b.held, {b.p[0] / 2, 0, 0, 0});
         }},
    {.code = C::Schalter,
     .name = "Schalter",
     .group = 3,
     .inCount = 3,
     .outCount = 1,
     .parCount = 1,
     .parNames = names("Schwelle"),
     .defaults = defs(0.5),
     .stateCount = 0,
     .discreteCount = 1,
     .emit =
         [](PlanBuilder& b) {
             // The order matters: runSwitch takes in[1] as the deciding input and in[0] and in[2]
             // as the branches.
             b.out(kSwitchOp, {b.u, b.u2, b.u3}, b.held, {b.p[0], 0, 0, 0});
         }},
};

}  // namespace

// The span refers to the static table without copying it, so it stays valid for the whole run of
// the program.
std::span<const BlockType> switchingKinds() { return kRows; }

}  // namespace tavo
