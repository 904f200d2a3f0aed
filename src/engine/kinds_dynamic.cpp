// The blocks with memory: the continuous ones whose states the integration
// carries (each in the canonical form its comment names), the dead time, and
// the discrete ones that change only at sweeps or sampling instants.
#include <algorithm>
#include <cmath>

#include "engine/block_types.h"
#include "engine/engine.h"
#include "engine/engine_internal.h"
#include "engine/ops.h"

namespace tavo {

using namespace engine_detail;

namespace {

using C = BlockCode;

// Largest root magnitude of a2*s^2 + a1*s + a0.
double maxRootMagnitude(double a2, double a1, double a0) {
    if (a2 != 0) {
        const double disc = a1 * a1 - 4 * a2 * a0;
        if (disc < 0) return std::sqrt(a0 / a2);
        const double r = std::sqrt(disc);
        return std::max(std::fabs((-a1 + r) / (2 * a2)), std::fabs((-a1 - r) / (2 * a2)));
    }
    if (a1 != 0) return std::fabs(a0 / a1);
    return 0;
}

void runHeld(Stage& s, const OutOp* ops, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) s.v[ops[i].out] = s.held[ops[i].aux];
}

// The dead time reads its memory (engine_delay.cpp); c0 != 0 when it also
// reads the present input (a delay shorter than a sweep). Its edges are the
// input's, kept in that memory, so the engine splits the interval at them.
void runDeadTime(Stage& s, const OutOp* ops, std::size_t n) { s.engine->readDelays(s.v, ops, n, s.t, s.side); }
const OpType kDeadTimeOp{runDeadTime, nullptr, false, false, false, false, 1};
// A delay of a sweep or more reads its memory alone: between sweeps its
// value depends on the time only, as a source's does.
const OpType kDelayOnlyOp{runDeadTime, nullptr, false, false, true, false, 1};

// Abtast-Halteglied: held[aux] the sample, held[aux + 1] the index of the
// next sampling instant, c0 the sampling time.
void runSampleHold(Stage& s, const OutOp* ops, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        const OutOp& op = ops[i];
        double& held = s.held[op.aux];
        double& next = s.held[op.aux + 1];
        const double ts = op.c[0];
        if (s.natural && reached(s.t, s.side, onGrid(next * ts, s.step))) {
            held = s.v[op.in[0]];
            double k = std::max(next + 1, std::floor(s.t / ts));
            while (reached(s.t, s.side, onGrid(k * ts, s.step))) ++k;
            next = k;
        }
        s.v[op.out] = held;
    }
}
double sampleEdge(const OutOp& op, double after, double step) {
    double next = HUGE_VAL;
    const double ts = op.c[0];
    const double n0 = std::floor(after / ts);
    for (double k = n0; k <= n0 + 2; ++k) {
        const double e = onGrid(k * ts, step);
        if (e > after && e < next) next = e;
    }
    return next;
}
const OpType kSampleHoldOp{runSampleHold, sampleEdge, false, false, false, false, 1};

const char* refuseNegativeSecond(int param, double v) {
    return param == 1 && v < 0 ? "darf nicht negativ sein" : nullptr;
}

bool lagFeedthrough(const double* p, double) { return p[1] == 0; }
bool lagOutputIsState(const double* p) { return p[1] != 0; }

const BlockType kRows[] = {
    // y' = Ki*u, y(0) = Anfangswert: the output is the state.
    {.code = C::Integrator,
     .name = "Integrator",
     .group = 3,
     .inCount = 1,
     .outCount = 1,
     .parCount = 2,
     .parNames = names("Ki [1/s]", "Anfangswert"),
     .defaults = defs(1.0, 0.0),
     .stateCount = 1,
     .discreteCount = 0,
     .feedthrough = [](const double*, double) { return false; },
     .outputIsState = [](const double*) { return true; },
     .emit = [](PlanBuilder& b) { b.lagState(b.u, b.st, b.p[0], 0); },
     .initialise = [](StartValues& s) { s.x[0] = s.p[1]; }},
    // T1*x' + x = u, y = (Kd/T1)*(u - x).
    {.code = C::Differenzierer,
     .name = "Differenzierer",
     .group = 3,
     .inCount = 1,
     .outCount = 1,
     .parCount = 2,
     .parNames = names("Kd [s]", "T1 [s]"),
     .defaults = defs(1.0, 0.01),
     .stateCount = 1,
     .discreteCount = 0,
     .refuseParameter = [](int param, double v) -> const char* {
         return param == 1 && v <= 0 ? "muss größer als 0 sein" : nullptr;
     },
     .emit =
         [](PlanBuilder& b) {
             b.linear(b.u, b.p[0] / b.p[1], b.s, -b.p[0] / b.p[1]);
             b.lagState(b.u, b.st, 1 / b.p[1], 1 / b.p[1]);
         },
     .fastest = [](const double* p) { return 1 / p[1]; }},
    // T*y' + y = K*u: the output is the state (a plain gain for T = 0).
    {.code = C::Pt1,
     .name = "PT1",
     .group = 3,
     .inCount = 1,
     .outCount = 1,
     .parCount = 2,
     .parNames = names("K", "T [s]"),
     .defaults = defs(1.0, 1.0),
     .stateCount = 1,
     .discreteCount = 0,
     .refuseParameter = refuseNegativeSecond,
     .feedthrough = lagFeedthrough,
     .outputIsState = lagOutputIsState,
     .emit =
         [](PlanBuilder& b) {
             if (b.p[1] == 0)
                 b.linear(b.u, b.p[0]);
             else
                 b.lagState(b.u, b.st, b.p[0] / b.p[1], 1 / b.p[1]);
         },
     .fastest = [](const double* p) { return p[1] > 0 ? 1 / p[1] : 0; }},
    // x1' = x2, x2' = (K*u - x1 - 2*D*T*x2)/T^2, y = x1 (a plain gain for T = 0).
    {.code = C::Pt2,
     .name = "PT2",
     .group = 3,
     .inCount = 1,
     .outCount = 1,
     .parCount = 3,
     .parNames = names("K", "T [s]", "D"),
     .defaults = defs(1.0, 1.0, 1.0),
     .stateCount = 2,
     .discreteCount = 0,
     .refuseParameter = refuseNegativeSecond,
     .feedthrough = lagFeedthrough,
     .outputIsState = lagOutputIsState,
     .emit =
         [](PlanBuilder& b) {
             const double* p = b.p;
             if (p[1] == 0)
                 b.linear(b.u, p[0]);
             else
                 b.secondState(b.u, b.st, b.state(1), p[0] / (p[1] * p[1]), 1 / (p[1] * p[1]), 2 * p[2] / p[1]);
         },
     .fastest = [](const double* p) { return p[1] > 0 ? maxRootMagnitude(p[1] * p[1], 2 * p[2] * p[1], 1) : 0; }},
    // x' = u, y = Kp*(u + x/Ti).
    {.code = C::PiRegler,
     .name = "PI-Regler",
     .group = 3,
     .inCount = 1,
     .outCount = 1,
     .parCount = 2,
     .parNames = names("Kp", "Ti [s]"),
     .defaults = defs(1.0, 1.0),
     .stateCount = 1,
     .discreteCount = 0,
     .refuseParameter = [](int param, double v) -> const char* {
         return param == 1 && v == 0 ? "darf nicht 0 sein" : nullptr;
     },
     .emit =
         [](PlanBuilder& b) {
             b.linear(b.u, b.p[0], b.s, b.p[0] / b.p[1]);
             b.lagState(b.u, b.st, 1, 0);
         }},
    // x1' = u, T1*x2' + x2 = u, y = Kp*((1 + Td/T1)*u + x1/Ti - (Td/T1)*x2).
    {.code = C::PidRegler,
     .name = "PID-Regler",
     .group = 3,
     .inCount = 1,
     .outCount = 1,
     .parCount = 4,
     .parNames = names("Kp", "Ti [s]", "Td [s]", "T1 [s]"),
     .defaults = defs(1.0, 1.0, 0.0, 0.01),
     .stateCount = 2,
     .discreteCount = 0,
     .refuseParameter = [](int param, double v) -> const char* {
         if (param == 1 && v == 0) return "darf nicht 0 sein";
         if (param == 3 && v < 0) return "darf nicht negativ sein";
         return nullptr;
     },
     .refuseCombination = [](const double* p) -> const char* {
         return p[3] == 0 && p[2] != 0 ? "ein D-Anteil braucht T1 größer als 0" : nullptr;
     },
     .emit =
         [](PlanBuilder& b) {
             const double kp = b.p[0], ti = b.p[1], td = b.p[2], t1 = b.p[3];
             if (t1 > 0) {
                 b.linear(b.u, kp * (1 + td / t1), b.s, kp / ti, b.slot(1), -kp * td / t1);
                 b.lagState(b.u, b.st, 1, 0);
                 b.lagState(b.u, b.state(1), 1 / t1, 1 / t1);
             } else {
                 b.linear(b.u, kp, b.s, kp / ti);
                 b.lagState(b.u, b.st, 1, 0);
             }
         },
     .fastest = [](const double* p) { return p[3] > 0 ? 1 / p[3] : 0; }},
    // y(t) = u(t - Tt), 0 for t < Tt: the input's curve from its sweeps and edges.
    {.code = C::Totzeit,
     .name = "Totzeit",
     .group = 3,
     .inCount = 1,
     .outCount = 1,
     .parCount = 1,
     .parNames = names("Tt [s]"),
     .defaults = defs(1.0),
     .stateCount = 0,
     .discreteCount = 0,
     .refuseParameter = [](int param, double v) -> const char* {
         return param == 0 && v < 0 ? "darf nicht negativ sein" : nullptr;
     },
     .feedthrough = [](const double* p, double step) { return p[0] / step < 1 - kSnap; },
     .emit =
         [](PlanBuilder& b) {
             b.rings[static_cast<std::size_t>(b.extra)].delay = b.p[0] / b.step;
             b.out(b.feedthrough ? kDeadTimeOp : kDelayOnlyOp, {b.feedthrough ? b.u : 0, 0, 0}, b.extra,
                   {b.feedthrough ? 1.0 : 0.0, 0, 0, 0});
             b.after(PostKind::ring, b.u, b.extra);
         },
     .pool = BlockPool::ring},
    // y = u(t_k) from each sampling instant t_k = k*Abtastzeit to the next.
    {.code = C::AbtastHalteglied,
     .name = "Abtast-Halteglied",
     .group = 3,
     .inCount = 1,
     .outCount = 1,
     .parCount = 1,
     .parNames = names("Abtastzeit [s]"),
     .defaults = defs(0.1),
     .stateCount = 0,
     .discreteCount = 2,
     .refuseParameter = [](int param, double v) -> const char* {
         return param == 0 && v <= 0 ? "muss größer als 0 sein" : nullptr;
     },
     .emit =
         [](PlanBuilder& b) {
             b.out(kSampleHoldOp, {b.u, 0, 0}, b.held, {b.p[0], 0, 0, 0});
         }},
    // T1*x' + x = u, y = K*((TD/T1)*u + (1 - TD/T1)*x) (a plain gain for T1 = 0).
    {.code = C::Pdt1,
     .name = "PDT1",
     .group = 3,
     .inCount = 1,
     .outCount = 1,
     .parCount = 3,
     .parNames = names("K", "TD [s]", "T1 [s]"),
     .defaults = defs(1.0, 1.0, 0.1),
     .stateCount = 1,
     .discreteCount = 0,
     .refuseParameter = [](int param, double v) -> const char* {
         return param == 2 && v < 0 ? "darf nicht negativ sein" : nullptr;
     },
     .refuseCombination = [](const double* p) -> const char* {
         return p[2] == 0 && p[1] != 0 ? "ein D-Anteil braucht T1 größer als 0" : nullptr;
     },
     .feedthrough = [](const double* p, double) { return !(p[2] > 0 && p[1] == 0); },
     .emit =
         [](PlanBuilder& b) {
             const double k = b.p[0], td = b.p[1], t1 = b.p[2];
             if (t1 > 0) {
                 b.linear(td != 0 ? b.u : 0, k * td / t1, b.s, k * (1 - td / t1));
                 b.lagState(b.u, b.st, 1 / t1, 1 / t1);
             } else {
                 b.linear(b.u, k);
             }
         },
     .fastest = [](const double* p) { return p[2] > 0 ? 1 / p[2] : 0; }},
    // Controllable canonical form of (b2*s^2 + b1*s + b0)/(a2*s^2 + a1*s + a0),
    // normalised by the highest a that is not 0.
    {.code = C::Uebertragungsfunktion,
     .name = "Übertragungsfunktion",
     .group = 3,
     .inCount = 1,
     .outCount = 1,
     .parCount = 6,
     .parNames = names("b0", "b1", "b2", "a0", "a1", "a2"),
     .defaults = defs(1.0, 0.0, 0.0, 1.0, 1.0, 0.0),
     .stateCount = 2,
     .discreteCount = 0,
     .refuseCombination = [](const double* p) -> const char* {
         const double b1 = p[1], b2 = p[2], a0 = p[3], a1 = p[4], a2 = p[5];
         if (a0 == 0 && a1 == 0 && a2 == 0) return "alle Nennerkoeffizienten sind 0";
         const int numDegree = b2 != 0 ? 2 : (b1 != 0 ? 1 : 0);
         const int denDegree = a2 != 0 ? 2 : (a1 != 0 ? 1 : 0);
         if (numDegree > denDegree) return "Zählergrad größer als Nennergrad (nicht realisierbar)";
         return nullptr;
     },
     .feedthrough = [](const double* p, double) { return p[5] != 0 ? p[2] != 0 : (p[4] != 0 ? p[1] != 0 : true); },
     .emit =
         [](PlanBuilder& b) {
             const double b0 = b.p[0], b1 = b.p[1], b2 = b.p[2], a0 = b.p[3], a1 = b.p[4], a2 = b.p[5];
             if (a2 != 0) {
                 const double al0 = a0 / a2, al1 = a1 / a2, be0 = b0 / a2, be1 = b1 / a2, be2 = b2 / a2;
                 b.linear(be2 != 0 ? b.u : 0, be2, b.s, be0 - be2 * al0, b.slot(1), be1 - be2 * al1);
                 b.secondState(b.u, b.st, b.state(1), 1, al0, al1);
             } else if (a1 != 0) {
                 const double al0 = a0 / a1, be0 = b0 / a1, be1 = b1 / a1;
                 b.linear(be1 != 0 ? b.u : 0, be1, b.s, be0 - be1 * al0);
                 b.lagState(b.u, b.st, 1, al0);
             } else {
                 b.linear(b.u, b0 / a0);
             }
         },
     .fastest = [](const double* p) { return maxRootMagnitude(p[5], p[4], p[3]); }},
    // y[k] = u[k - 1], y[0] = Anfangswert.
    {.code = C::Einheitsverzoegerung,
     .name = "Einheitsverzögerung",
     .group = 3,
     .inCount = 1,
     .outCount = 1,
     .parCount = 1,
     .parNames = names("Anfangswert"),
     .defaults = defs(0.0),
     .stateCount = 0,
     .discreteCount = 1,
     .feedthrough = [](const double*, double) { return false; },
     .emit =
         [](PlanBuilder& b) {
             b.out(kHeldOp, {0, 0, 0}, b.held, {});
             b.after(PostKind::store, b.u, b.held);
         },
     .initialise = [](StartValues& s) { s.held[0] = s.p[0]; }},
};

}  // namespace

namespace engine_detail {
const OpType kHeldOp{runHeld, nullptr, true, false, false, false, 1};
}  // namespace engine_detail

std::span<const BlockType> dynamicKinds() { return kRows; }

}  // namespace tavo
