// The sources: blocks without inputs whose output follows from the time, a
// parameter or a seeded generator.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "engine/block_types.h"
#include "engine/engine.h"
#include "engine/engine_internal.h"
#include "engine/ops.h"

namespace tavo {

using namespace engine_detail;

namespace {

using C = BlockCode;

void consider(double e, double after, double& next) {
    if (e > after && e < next) next = e;
}

// --- Konstante: y = c0

void runConst(Stage& s, const OutOp* ops, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) s.v[ops[i].out] = ops[i].c[0];
}
const OpType kConstOp{runConst, nullptr, true, false, false, false, 1};

// --- Potentiometer: its first parameter, which the window replaces during a run

void runPoti(Stage& s, const OutOp* ops, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) s.v[ops[i].out] = s.engine->parameter(ops[i].block, 0);
}
const OpType kPotiOp{runPoti, nullptr, true, false, false, false, 1};

// --- Sprung: c1 before the instant c0, c2 from it on

void runStep(Stage& s, const OutOp* ops, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        const OutOp& op = ops[i];
        s.v[op.out] = reached(s.t, s.side, op.c[0]) ? op.c[2] : op.c[1];
    }
}
TAVO_WIDE_EXACT void stepRun(std::size_t n, double* __restrict__ y, const double* __restrict__ at,
                             const double* __restrict__ before, const double* __restrict__ after, double t,
                             bool right) {
    for (std::size_t i = 0; i < n; ++i) y[i] = t > at[i] || (t == at[i] && right) ? after[i] : before[i];
}
void runStepConsecutive(Stage& s, const ConsecutiveBatch& b) {
    stepRun(b.n, b.y, b.c[0], b.c[1], b.c[2], s.t, s.side > 0);
}
double stepEdge(const OutOp& op, double after, double) {
    double next = HUGE_VAL;
    consider(op.c[0], after, next);
    return next;
}
const OpType kStepOp{runStep, stepEdge, false, false, true, false, 1, runStepConsecutive, true};

// --- Rampe: c2 + c1 * max(0, t - c0)

void runRamp(Stage& s, const OutOp* ops, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        const OutOp& op = ops[i];
        s.v[op.out] = op.c[2] + op.c[1] * std::max(0.0, s.t - op.c[0]);
    }
}
const OpType kRampOp{runRamp, stepEdge, false, false, true, true, 1};

// --- Sinus: c3 + c0 * sin(c1 t + c2)

// The stages meet each time twice (the end of a step is the sweep, the
// middle is evaluated twice) and step from one point by the same amount again
// and again, so the last point computed exactly is kept with its cosine, and
// a point that same amount past it is turned from there: one sine call a step
// instead of two, and every turned value comes from an exact one, so nothing
// adds up.
double sineAt(const OutOp& op, double* heldValues, double t) {
    double* const held = heldValues + op.aux;  // t, sin, cos, step, sin of it, cos of it
    if (t == held[0]) return held[1];
    const double d = t - held[0];
    if (std::fabs(d - held[3]) <= 4 * DBL_EPSILON * std::max(1.0, std::fabs(t)))
        return held[1] * held[5] + held[2] * held[4];
    const double w = op.c[1];
    const double s = std::sin(w * t + op.c[2]), c = std::cos(w * t + op.c[2]);
    if (std::isnan(held[3]) && d > 0) {
        held[3] = d;
        held[4] = std::sin(w * d);
        held[5] = std::cos(w * d);
    }
    held[0] = t;
    held[1] = s;
    held[2] = c;
    return s;
}
void runSine(Stage& s, const OutOp* ops, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        const OutOp& op = ops[i];
        s.v[op.out] = op.c[3] + op.c[0] * sineAt(op, s.held, s.t);
    }
}
const OpType kSineOp{runSine, nullptr, false, false, true, true, 1};

// --- Rechteck: c3 + c0 from each cycle's start n/c1 to (n + c2)/c1, c3 - c0 for the rest

bool squareHigh(const OutOp& op, double t, int side, double step) {
    const double f = op.c[1], duty = op.c[2];
    if (!(f > 0)) return duty > 0;  // frac(0) = 0 < Tastgrad
    if (duty >= 1) return true;
    if (duty <= 0) return false;
    const double n0 = std::floor(f * t);
    // The latest edge reached decides; the cycle found from f * t may be one off.
    for (double k = n0 + 1; k >= n0 - 1; --k) {
        if (reached(t, side, onGrid((k + duty) / f, step))) return false;
        if (reached(t, side, onGrid(k / f, step))) return true;
    }
    return false;
}
double squareEdge(const OutOp& op, double after, double step);

// Between an instant t0 and the first edge after it, the wave stays as it is
// just right of t0; held[aux .. aux + 2] keep t0, that edge and the level,
// so the stages between two edges search for none.
void runSquare(Stage& s, const OutOp* ops, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        const OutOp& op = ops[i];
        double* const kept = s.held + op.aux;
        bool high;
        if ((s.t > kept[0] || (s.t == kept[0] && s.side > 0)) && s.t < kept[1]) {
            high = kept[2] != 0;
        } else {
            high = squareHigh(op, s.t, s.side, s.step);
            kept[0] = s.t;
            kept[1] = squareEdge(op, s.t, s.step);
            kept[2] = squareHigh(op, s.t, 1, s.step) ? 1.0 : 0.0;
        }
        s.v[op.out] = high ? op.c[3] + op.c[0] : op.c[3] - op.c[0];
    }
}
double squareEdge(const OutOp& op, double after, double step) {
    double next = HUGE_VAL;
    const double f = op.c[1], duty = op.c[2];
    if (!(f > 0) || duty <= 0 || duty >= 1) return next;
    const double n0 = std::floor(f * after);
    for (double k = n0; k <= n0 + 2; ++k) {
        consider(onGrid(k / f, step), after, next);
        consider(onGrid((k + duty) / f, step), after, next);
    }
    return next;
}
const OpType kSquareOp{runSquare, squareEdge, false, false, true, false, 1, nullptr, true};

// --- Dreieck: c2 + c0 * (1 - 4 |frac(c1 t) - 0.5|)

void runTriangle(Stage& s, const OutOp* ops, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        const OutOp& op = ops[i];
        const double cycles = op.c[1] * s.t;
        s.v[op.out] = op.c[2] + op.c[0] * (1 - 4 * std::fabs(cycles - std::floor(cycles) - 0.5));
    }
}
double triangleEdge(const OutOp& op, double after, double step) {
    double next = HUGE_VAL;
    const double f2 = 2 * op.c[1];
    if (!(f2 > 0)) return next;
    const double n0 = std::floor(f2 * after);
    for (double k = n0; k <= n0 + 2; ++k) consider(onGrid(k / f2, step), after, next);
    return next;
}
const OpType kTriangleOp{runTriangle, triangleEdge, false, false, true, true, 1};

// --- Impuls: c2 from c0 to c1, else 0

void runPulse(Stage& s, const OutOp* ops, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        const OutOp& op = ops[i];
        s.v[op.out] = reached(s.t, s.side, op.c[0]) && !reached(s.t, s.side, op.c[1]) ? op.c[2] : 0.0;
    }
}
double pulseEdge(const OutOp& op, double after, double) {
    double next = HUGE_VAL;
    consider(op.c[0], after, next);
    consider(op.c[1], after, next);
    return next;
}
const OpType kPulseOp{runPulse, pulseEdge, false, false, true, false, 1, nullptr, true};

// --- Zeit: t

void runTime(Stage& s, const OutOp* ops, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) s.v[ops[i].out] = s.t;
}
const OpType kTimeOp{runTime, nullptr, false, false, true, true, 1};

// --- Rauschen: c0 + c1 * a normal value of generator aux, a new one each sweep

void runNoise(Stage& s, const OutOp* ops, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        const OutOp& op = ops[i];
        s.v[op.out] = op.c[0] + op.c[1] * s.engine->noiseGenerator(op.aux).nextGaussian();
    }
}
const OpType kNoiseOp{runNoise, nullptr, true, false, false, false, 1};

const char* refuseNegativeFrequency(int param, double v) {
    return param == 1 && v < 0 ? "darf nicht negativ sein" : nullptr;
}

const char* refuseSquare(int param, double v) {
    if (param == 1 && v < 0) return "darf nicht negativ sein";
    if (param == 2 && (v < 0 || v > 1)) return "muss zwischen 0 und 1 liegen";
    return nullptr;
}

const char* refuseNegativeSecond(int param, double v) {
    return param == 1 && v < 0 ? "darf nicht negativ sein" : nullptr;
}

const BlockType kRows[] = {
    {.code = C::Konstante,
     .name = "Konstante",
     .group = 0,
     .inCount = 0,
     .outCount = 1,
     .parCount = 1,
     .parNames = names("Wert"),
     .defaults = defs(1.0),
     .stateCount = 0,
     .discreteCount = 0,
     .emit =
         [](PlanBuilder& b) {
             b.out(kConstOp, {0, 0, 0}, 0, {b.p[0], 0, 0, 0});
         }},
    {.code = C::Sprung,
     .name = "Sprung",
     .group = 0,
     .inCount = 0,
     .outCount = 1,
     .parCount = 3,
     .parNames = names("Sprungzeit [s]", "Anfangswert", "Endwert"),
     .defaults = defs(1.0, 0.0, 1.0),
     .stateCount = 0,
     .discreteCount = 0,
     .emit =
         [](PlanBuilder& b) {
             b.out(kStepOp, {0, 0, 0}, 0, {onGrid(b.p[0], b.step), b.p[1], b.p[2], 0});
         }},
    {.code = C::Rampe,
     .name = "Rampe",
     .group = 0,
     .inCount = 0,
     .outCount = 1,
     .parCount = 3,
     .parNames = names("Startzeit [s]", "Steigung [1/s]", "Anfangswert"),
     .defaults = defs(0.0, 1.0, 0.0),
     .stateCount = 0,
     .discreteCount = 0,
     .emit =
         [](PlanBuilder& b) {
             b.out(kRampOp, {0, 0, 0}, 0, {onGrid(b.p[0], b.step), b.p[1], b.p[2], 0});
         }},
    // Held: the last point computed exactly and the step the stages take from it.
    {.code = C::Sinus,
     .name = "Sinus",
     .group = 0,
     .inCount = 0,
     .outCount = 1,
     .parCount = 4,
     .parNames = names("Amplitude", "Frequenz [Hz]", "Phase [Grad]", "Offset"),
     .defaults = defs(1.0, 1.0, 0.0, 0.0),
     .stateCount = 0,
     .discreteCount = 6,
     .refuseParameter = refuseNegativeFrequency,
     .emit =
         [](PlanBuilder& b) {
             b.out(kSineOp, {0, 0, 0}, b.held, {b.p[0], 2 * kPi * b.p[1], b.p[2] * kPi / 180, b.p[3]});
             // New parameters, new curve: nothing computed yet.
             b.heldValues[b.held] = NAN;
             b.heldValues[b.held + 3] = NAN;
         }},
    {.code = C::Rechteck,
     .name = "Rechteck",
     .group = 0,
     .inCount = 0,
     .outCount = 1,
     .parCount = 4,
     .parNames = names("Amplitude", "Frequenz [Hz]", "Tastgrad", "Offset"),
     .defaults = defs(1.0, 1.0, 0.5, 0.0),
     .stateCount = 0,
     .discreteCount = 3,
     .refuseParameter = refuseSquare,
     .emit =
         [](PlanBuilder& b) {
             b.out(kSquareOp, {0, 0, 0}, b.held, {b.p[0], b.p[1], b.p[2], b.p[3]});
             // New parameters, new edges: nothing kept yet.
             b.heldValues[b.held] = NAN;
             b.heldValues[b.held + 1] = NAN;
         }},
    {.code = C::Dreieck,
     .name = "Dreieck",
     .group = 0,
     .inCount = 0,
     .outCount = 1,
     .parCount = 3,
     .parNames = names("Amplitude", "Frequenz [Hz]", "Offset"),
     .defaults = defs(1.0, 1.0, 0.0),
     .stateCount = 0,
     .discreteCount = 0,
     .refuseParameter = refuseNegativeFrequency,
     .emit =
         [](PlanBuilder& b) {
             b.out(kTriangleOp, {0, 0, 0}, 0, {b.p[0], b.p[1], b.p[2], 0});
         }},
    {.code = C::Rauschen,
     .name = "Rauschen",
     .group = 0,
     .inCount = 0,
     .outCount = 1,
     .parCount = 3,
     .parNames = names("Mittelwert", "Streuung", "Startwert"),
     .defaults = defs(0.0, 1.0, 1.0),
     .stateCount = 0,
     .discreteCount = 0,
     .refuseParameter = refuseNegativeSecond,
     .emit =
         [](PlanBuilder& b) {
             b.out(kNoiseOp, {0, 0, 0}, b.extra, {b.p[0], b.p[1], 0, 0});
         },
     .initialise = [](StartValues& s) { s.noise->reseed(s.p[2]); },
     .pool = BlockPool::noise},
    {.code = C::Impuls,
     .name = "Impuls",
     .group = 0,
     .inCount = 0,
     .outCount = 1,
     .parCount = 3,
     .parNames = names("Startzeit [s]", "Dauer [s]", "Höhe"),
     .defaults = defs(1.0, 0.1, 1.0),
     .stateCount = 0,
     .discreteCount = 0,
     .refuseParameter = refuseNegativeSecond,
     .emit =
         [](PlanBuilder& b) {
             b.out(kPulseOp, {0, 0, 0}, 0, {onGrid(b.p[0], b.step), onGrid(b.p[0] + b.p[1], b.step), b.p[2], 0});
         }},
    {.code = C::Zeit,
     .name = "Zeit",
     .group = 0,
     .inCount = 0,
     .outCount = 1,
     .parCount = 0,
     .parNames = names(),
     .defaults = defs(),
     .stateCount = 0,
     .discreteCount = 0,
     .emit =
         [](PlanBuilder& b) {
             b.out(kTimeOp, {0, 0, 0}, 0, {});
         }},
    {.code = C::Potentiometer,
     .name = "Potentiometer",
     .group = 0,
     .inCount = 0,
     .outCount = 1,
     .parCount = 3,
     .parNames = names("Startwert", "Minimum", "Maximum"),
     .defaults = defs(0.5, 0.0, 1.0),
     .stateCount = 0,
     .discreteCount = 0,
     .emit =
         [](PlanBuilder& b) {
             b.out(kPotiOp, {0, 0, 0}, 0, {});
         },
     .live = true},
};

}  // namespace

std::span<const BlockType> sourceKinds() { return kRows; }

}  // namespace tavo
