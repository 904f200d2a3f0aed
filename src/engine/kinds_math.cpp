// The arithmetic blocks without branches: sums, products, gains, powers and
// the branchings that pass a signal to several wires.
#include <cmath>

#include "engine/block_types.h"
#include "engine/engine_internal.h"
#include "engine/ops.h"

namespace tavo {

using namespace engine_detail;

namespace {

using C = BlockCode;

// Turns each arithmetic block into ops over the shared value array s.v, and holds the loops that
// carry them out. The emit function of a table row wires input slots to an op. The loops then read
// those slots and write the op's output slot. Linear combinations and products also have a second
// loop for batches whose outputs lie side by side. It picks a plain array kernel when the inputs
// are adjacent too and otherwise walks them by stride. Both forms must give the same formula, so a
// change to one belongs in the other.
void runLinear(Stage& s, const OutOp* ops, std::size_t n) {
    double* const v = s.v;
    for (std::size_t i = 0; i < n; ++i) {
        const OutOp& op = ops[i];
        // A term with factor 0 is still computed, so an infinite or NaN input makes the sum NaN
        // even there. c[3] is not read by this form. With factors 2, -1, 0.5 and inputs 3, 4, 2
        // the result is 6 - 4 + 1 = 3.
        v[op.out] = op.c[0] * v[op.in[0]] + op.c[1] * v[op.in[1]] + op.c[2] * v[op.in[2]];
    }
}

// Two terms and a constant: the constant sits in c[3], and c[2] and in[2] are ignored. Factors 2
// and -1, constant 10 and inputs 3 and 4 give 12.
void runLinear2(Stage& s, const OutOp* ops, std::size_t n) {
    double* const v = s.v;
    for (std::size_t i = 0; i < n; ++i) {
        const OutOp& op = ops[i];
        v[op.out] = op.c[0] * v[op.in[0]] + op.c[1] * v[op.in[1]] + op.c[3];
    }
}

// One term and a constant, which stays in c[3] as in the two-term form, so c[1] and c[2] are not
// read.
void runLinear1(Stage& s, const OutOp* ops, std::size_t n) {
    double* const v = s.v;
    for (std::size_t i = 0; i < n; ++i) {
        const OutOp& op = ops[i];
        v[op.out] = op.c[0] * v[op.in[0]] + op.c[3];
    }
}

// The same over consecutive slots.
TAVO_WIDE_EXACT void linear3Run(std::size_t n, double* __restrict__ y, const double* __restrict__ u0,
                                const double* __restrict__ u1, const double* __restrict__ u2,
                                const double* __restrict__ c0, const double* __restrict__ c1,
                                const double* __restrict__ c2) {
    // __restrict__ promises that y overlaps none of the inputs or factors. A batch in which one op
    // reads another's output would break that promise, whereas runLinear handles its ops strictly
    // one after the other.
    for (std::size_t i = 0; i < n; ++i) y[i] = c0[i] * u0[i] + c1[i] * u1[i] + c2[i] * u2[i];
}
void runLinearConsecutive(Stage&, const ConsecutiveBatch& b) {
    // The kernel indexes all three inputs with i itself, so it is right only if every stride is 1.
    if (b.stride == std::array<int32_t, 3>{1, 1, 1}) {
        linear3Run(b.n, b.y, b.u[0], b.u[1], b.u[2], b.c[0], b.c[1], b.c[2]);
        return;
    }
    // The stride is the distance between the input slots of neighbouring ops: 0 reads one slot for
    // the whole batch, 2 reads elements 0, 2, 4. The cast to a signed type keeps a negative stride
    // from turning into a huge unsigned offset.
    const auto [s0, s1, s2] = b.stride;
    for (std::size_t i = 0; i < b.n; ++i)
        b.y[i] = b.c[0][i] * b.u[0][static_cast<std::ptrdiff_t>(i) * s0] +
                 b.c[1][i] * b.u[1][static_cast<std::ptrdiff_t>(i) * s1] +
                 b.c[2][i] * b.u[2][static_cast<std::ptrdiff_t>(i) * s2];
}

// Each op brings its own factors and constant, taken from arrays that run in step with y.
TAVO_WIDE_EXACT void linear2Run(std::size_t n, double* __restrict__ y, const double* __restrict__ u0,
                                const double* __restrict__ u1, const double* __restrict__ c0,
                                const double* __restrict__ c1, const double* __restrict__ c3) {
    for (std::size_t i = 0; i < n; ++i) y[i] = c0[i] * u0[i] + c1[i] * u1[i] + c3[i];
}
// Takes the factors by value, so the loop loads only the two inputs.
TAVO_WIDE_EXACT void linear2RunUniform(std::size_t n, double* __restrict__ y, const double* __restrict__ u0,
                                       const double* __restrict__ u1, double c0, double c1, double c3) {
    for (std::size_t i = 0; i < n; ++i) y[i] = c0 * u0[i] + c1 * u1[i] + c3;
}
void runLinear2Consecutive(Stage&, const ConsecutiveBatch& b) {
    // Must be tested before the general adjacent case, which would also accept a uniform batch.
    // Element 0 of each coefficient array then stands for all ops.
    if (b.stride[0] == 1 && b.stride[1] == 1 && b.uniform) {
        linear2RunUniform(b.n, b.y, b.u[0], b.u[1], b.c[0][0], b.c[1][0], b.c[3][0]);
        return;
    }
    if (b.stride[0] == 1 && b.stride[1] == 1) {
        linear2Run(b.n, b.y, b.u[0], b.u[1], b.c[0], b.c[1], b.c[3]);
        return;
    }
    // Uniform batches with other strides end up here as well and read their factors one by one.
    // The third stride plays no part in this form.
    const int32_t s0 = b.stride[0], s1 = b.stride[1];
    for (std::size_t i = 0; i < b.n; ++i)
        b.y[i] = b.c[0][i] * b.u[0][static_cast<std::ptrdiff_t>(i) * s0] +
                 b.c[1][i] * b.u[1][static_cast<std::ptrdiff_t>(i) * s1] + b.c[3][i];
}

TAVO_WIDE_EXACT void linear1Run(std::size_t n, double* __restrict__ y, const double* __restrict__ u0,
                                const double* __restrict__ c0, const double* __restrict__ c3) {
    for (std::size_t i = 0; i < n; ++i) y[i] = c0[i] * u0[i] + c3[i];
}
// The one-input counterpart of linear2RunUniform, with a single factor and constant for the whole
// batch.
TAVO_WIDE_EXACT void linear1RunUniform(std::size_t n, double* __restrict__ y, const double* __restrict__ u0, double c0,
                                       double c3) {
    for (std::size_t i = 0; i < n; ++i) y[i] = c0 * u0[i] + c3;
}
void runLinear1Consecutive(Stage&, const ConsecutiveBatch& b) {
    // Same order of cases as for two inputs: uniform first, then adjacent, then any stride. Only
    // stride[0] counts, since there is no second input.
    if (b.stride[0] == 1 && b.uniform) {
        linear1RunUniform(b.n, b.y, b.u[0], b.c[0][0], b.c[3][0]);
        return;
    }
    if (b.stride[0] == 1) {
        linear1Run(b.n, b.y, b.u[0], b.c[0], b.c[3]);
        return;
    }
    const int32_t s0 = b.stride[0];
    for (std::size_t i = 0; i < b.n; ++i) b.y[i] = b.c[0][i] * b.u[0][static_cast<std::ptrdiff_t>(i) * s0] + b.c[3][i];
}

TAVO_WIDE_EXACT void productRun(std::size_t n, double* __restrict__ y, const double* __restrict__ u0,
                                const double* __restrict__ u1) {
    for (std::size_t i = 0; i < n; ++i) y[i] = u0[i] * u1[i];
}
// A product has no coefficients, so b.c and b.uniform are not looked at and the strides alone
// choose the loop.
void runProductConsecutive(Stage&, const ConsecutiveBatch& b) {
    if (b.stride[0] == 1 && b.stride[1] == 1) {
        productRun(b.n, b.y, b.u[0], b.u[1]);
        return;
    }
    const int32_t s0 = b.stride[0], s1 = b.stride[1];
    // With strides 1 and 0 this scales a run of slots by one common slot: inputs 2, 3, 4 and the
    // common value 5 give 10, 15, 20.
    for (std::size_t i = 0; i < b.n; ++i)
        b.y[i] = b.u[0][static_cast<std::ptrdiff_t>(i) * s0] * b.u[1][static_cast<std::ptrdiff_t>(i) * s1];
}

void runProduct(Stage& s, const OutOp* ops, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) s.v[ops[i].out] = s.v[ops[i].in[0]] * s.v[ops[i].in[1]];
}
const OpType kProductOp{runProduct, nullptr, false, false, false, false, 1, runProductConsecutive};

void runDivision(Stage& s, const OutOp* ops, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        const OutOp& op = ops[i];
        const double d = s.v[op.in[1]];
        // The test comes before the quotient is stored and hands over op.block, so that the error
        // names the block. It matches -0.0 too, but not a NaN divisor, which passes on as a NaN
        // result.
        if (d == 0) s.domainError(op.block, "Division durch 0");
        s.v[op.out] = s.v[op.in[0]] / d;
    }
}
const OpType kDivisionOp{runDivision, nullptr, false, false, false, false, 1};

void runSquare(Stage& s, const OutOp* ops, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        const double u = s.v[ops[i].in[0]];
        s.v[ops[i].out] = u * u;
    }
}
// The sources file has a kSquareOp of its own for the square wave. Both are in unnamed namespaces
// and so do not clash, but neither can be moved to engine_detail under this name.
const OpType kSquareOp{runSquare, nullptr, false, false, false, false, 1};

void runRoot(Stage& s, const OutOp* ops, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        const OutOp& op = ops[i];
        const double u = s.v[op.in[0]];
        // Neither -0.0 nor NaN counts as below 0: the root of -0.0 is -0.0, and NaN stays NaN.
        if (u < 0) s.domainError(op.block, "Wurzel aus einer negativen Zahl");
        s.v[op.out] = std::sqrt(u);
    }
}
const OpType kRootOp{runRoot, nullptr, false, false, false, false, 1};

// Sums, the difference and the gain go through b.linear, the difference as factors 1 and -1, so 5
// and 3 give 2. The other computing blocks name their op directly. The two branchings set
// passesInput and have no emit. Designated initialisers must follow the order in which BlockType
// declares its members.
const BlockType kRows[] = {
    {.code = C::Summe,
     .name = "Summe",
     .group = 2,
     .inCount = 2,
     .outCount = 1,
     .parCount = 2,
     .parNames = names("Faktor 1", "Faktor 2"),
     .defaults = defs(1.0, 1.0),
     .stateCount = 0,
     .discreteCount = 0,
     .emit = [](PlanBuilder& b) { b.linear(b.u, b.p[0], b.u2, b.p[1]); }},
    {.code = C::Summe3,
     .name = "Summe 3",
     .group = 2,
     .inCount = 3,
     .outCount = 1,
     .parCount = 3,
     .parNames = names("Faktor 1", "Faktor 2", "Faktor 3"),
     .defaults = defs(1.0, 1.0, 1.0),
     .stateCount = 0,
     .discreteCount = 0,
     .emit = [](PlanBuilder& b) { b.linear(b.u, b.p[0], b.u2, b.p[1], b.u3, b.p[2]); }},
    {.code = C::Differenz,
     .name = "Differenz",
     .group = 2,
     .inCount = 2,
     .outCount = 1,
     .parCount = 0,
     .parNames = names(),
     .defaults = defs(),
     .stateCount = 0,
     .discreteCount = 0,
     .emit = [](PlanBuilder& b) { b.linear(b.u, 1, b.u2, -1); }},
    {.code = C::Produkt,
     .name = "Produkt",
     .group = 2,
     .inCount = 2,
     .outCount = 1,
     .parCount = 0,
     .parNames = names(),
     .defaults = defs(),
     .stateCount = 0,
     .discreteCount = 0,
     .emit =
         [](PlanBuilder& b) {
             // runProduct reads only the first two inputs, so the third entry is just a filler, as
             // are aux and the empty coefficients.
             b.out(kProductOp, {b.u, b.u2, 0}, 0, {});
         }},
    {.code = C::Division,
     .name = "Division",
     .group = 2,
     .inCount = 2,
     .outCount = 1,
     .parCount = 0,
     .parNames = names(),
     .defaults = defs(),
     .stateCount = 0,
     .discreteCount = 0,
     .emit =
         [](PlanBuilder& b) {
             // The order matters here: the first input is the dividend, the second the divisor.
             // Inputs 6 and 3 give 2; swapped they would give 0.5.
             b.out(kDivisionOp, {b.u, b.u2, 0}, 0, {});
         }},
    {.code = C::Verstaerkung,
     .name = "Verstärkung",
     .group = 2,
     .inCount = 1,
     .outCount = 1,
     .parCount = 1,
     .parNames = names("K"),
     .defaults = defs(1.0),
     .stateCount = 0,
     .discreteCount = 0,
     .emit = [](PlanBuilder& b) { b.linear(b.u, b.p[0]); }},
    {.code = C::Quadrat,
     .name = "Quadrat",
     .group = 2,
     .inCount = 1,
     .outCount = 1,
     .parCount = 0,
     .parNames = names(),
     .defaults = defs(),
     .stateCount = 0,
     .discreteCount = 0,
     .emit =
         [](PlanBuilder& b) {
             b.out(kSquareOp, {b.u, 0, 0}, 0, {});
         }},
    {.code = C::Wurzel,
     .name = "Wurzel",
     .group = 2,
     .inCount = 1,
     .outCount = 1,
     .parCount = 0,
     .parNames = names(),
     .defaults = defs(),
     .stateCount = 0,
     .discreteCount = 0,
     .emit =
         [](PlanBuilder& b) {
             b.out(kRootOp, {b.u, 0, 0}, 0, {});
         }},
    {.code = C::Verzweigung,
     .name = "Verzweigung",
     .group = 2,
     .inCount = 1,
     .outCount = 2,
     .parCount = 0,
     .parNames = names(),
     .defaults = defs(),
     .stateCount = 0,
     .discreteCount = 0,
     .passesInput = true},
    {.code = C::Verzweigung3,
     .name = "Verzweigung 3",
     .group = 2,
     .inCount = 1,
     .outCount = 3,
     .parCount = 0,
     .parNames = names(),
     .defaults = defs(),
     .stateCount = 0,
     .discreteCount = 0,
     .passesInput = true},
};

}  // namespace

namespace engine_detail {
// These three are in engine_detail, outside the unnamed namespace, because no row of this table
// uses them by name. Each pairs its op-by-op loop with the batch loop of the same number of terms;
// a mismatched pair would read the wrong coefficients.
const OpType kLinearOp{runLinear, nullptr, false, false, false, false, 1, runLinearConsecutive};
const OpType kLinear2Op{runLinear2, nullptr, false, false, false, false, 1, runLinear2Consecutive};
const OpType kLinear1Op{runLinear1, nullptr, false, false, false, false, 1, runLinear1Consecutive};
}  // namespace engine_detail

// The span takes its length from the array, so a new row needs no count changed here. It refers to
// static storage and stays valid after the call.
std::span<const BlockType> mathKinds() { return kRows; }

}  // namespace tavo
