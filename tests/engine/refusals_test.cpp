// What the engine refuses at set-up, and that misuse never crashes it.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "diagram_builder.h"
#include "engine/c_boundary.h"

namespace tavo::test {
namespace {

using B = BlockCode;

// Pins down which set-up calls the engine accepts and what it does when calls come in the wrong
// order. The two parameterised suites take rows from a table, build a new Engine per row, bring it
// through init (and defineBlock for the parameter rows), then make one call and compare its bool
// with the row. The single tests cover wiring, call order, restarts and the exception wrappers of
// the C entry points. The order the engine needs runs through them: init reserves indices,
// defineBlock fills them, setParam and connect follow, and start closes the definition phase.
// After a refused call, refusal() holds the reason.
struct DefineCase {
    const char* name;
    int type, in, out, par, info;
    bool accepted;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// DefineCase. Without it a failing row would be printed as raw bytes instead of its name.
void PrintTo(const DefineCase& c, std::ostream* os) { *os << c.name; }

// The instantiation registers these tests under Table/DefineBlock, which is why the plain TEST
// below can use the suite name DefineBlock without a clash between fixture classes.
class DefineBlock : public ::testing::TestWithParam<DefineCase> {};

TEST_P(DefineBlock, AcceptsExactlyTheTable) {
    const DefineCase& c = GetParam();
    Engine engine;
    ASSERT_TRUE(engine.init(2));
    EXPECT_EQ(engine.defineBlock(0, c.type, c.in, c.out, c.par, c.info), c.accepted) << engine.refusal();
    // The text has to agree with the return value in both directions: a reason after a refusal,
    // and an empty string after a success.
    EXPECT_EQ(std::string(engine.refusal()).empty(), c.accepted);
}

// Refused rows for type 42 differ from the accepted Pt1 row (1 input, 1 output, 2 parameters, info
// 0) in a single number, so a failure points at one check. The names become part of the test names
// and therefore have to be unique and free of blanks and punctuation.
INSTANTIATE_TEST_SUITE_P(Table, DefineBlock,
                         ::testing::Values(DefineCase{"Pt1", 42, 1, 1, 2, 0, true},
                                           DefineCase{"Plotter", 2, 1, 0, 0, 0, true},
                                           DefineCase{"Uebertragungsfunktion", 53, 1, 1, 6, 0, true},
                                           DefineCase{"Zaehlereingang", 64, 0, 1, 1, 0, true},
                                           DefineCase{"UnknownType", 99, 1, 1, 0, 0, false},
                                           DefineCase{"TypeZero", 0, 0, 0, 0, 0, false},
                                           DefineCase{"GapInTheNumbers", 26, 1, 1, 0, 0, false},
                                           DefineCase{"WrongInputs", 42, 2, 1, 2, 0, false},
                                           DefineCase{"WrongOutputs", 23, 1, 3, 0, 0, false},
                                           DefineCase{"WrongParameterCount", 42, 1, 1, 3, 0, false},
                                           DefineCase{"EngineInfoNotZero", 42, 1, 1, 2, 1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DefineBlock, RefusesIndicesOutsideTheReservationAndRedefinition) {
    Engine engine;
    EXPECT_FALSE(engine.defineBlock(0, 1, 0, 1, 1, 0)) << "before EngInit";
    ASSERT_TRUE(engine.init(2));
    EXPECT_FALSE(engine.defineBlock(-1, 1, 0, 1, 1, 0));
    // init(2) reserves indices 0 and 1, so 2 is the first one past the end.
    EXPECT_FALSE(engine.defineBlock(2, 1, 0, 1, 1, 0));
    EXPECT_TRUE(engine.defineBlock(1, 1, 0, 1, 1, 0));
    // The arguments are the same as in the accepted call above; a repeated definition is refused
    // even when it would change nothing.
    EXPECT_FALSE(engine.defineBlock(1, 1, 0, 1, 1, 0));
    EXPECT_NE(std::string(engine.refusal()).find("bereits"), std::string::npos);
    engine.start(0.1, false);
    // Index 0 is reserved and still undefined, so neither the range check nor the redefinition
    // check can account for this refusal.
    EXPECT_FALSE(engine.defineBlock(0, 1, 0, 1, 1, 0)) << "after the start";
}

// 32767 is the largest value of a signed 16-bit integer, and 32768 is the first count beyond it.
// The last two calls also show that init may be repeated on the same engine without a release in
// between.
TEST(Init, RefusesCountsOutsideOneTo32767) {
    Engine engine;
    EXPECT_FALSE(engine.init(0));
    EXPECT_FALSE(engine.init(-5));
    EXPECT_FALSE(engine.init(32768));
    EXPECT_TRUE(engine.init(1));
    EXPECT_TRUE(engine.init(32767));
}

struct ParamCase {
    const char* name;
    B type;
    std::vector<std::pair<int, double>> sets;  // applied in order; the last is checked
    bool lastAccepted;
};

void PrintTo(const ParamCase& c, std::ostream* os) { *os << c.name; }

class ParamRefusal : public ::testing::TestWithParam<ParamCase> {};

// Sets up one block of the row's type and applies the pairs in order. Those before the last are
// preparation and must succeed, so that the verdict belongs to the last pair alone. A row needs at
// least one pair, because back() on an empty vector is undefined.
TEST_P(ParamRefusal, RefusesMeaninglessValues) {
    const ParamCase& c = GetParam();
    const BlockType& t = *findBlockType(static_cast<int>(c.type));
    Engine engine;
    ASSERT_TRUE(engine.init(1));
    // The counts come from the engine's own type table, so the definition matches by construction
    // and a row needs to name only the type.
    ASSERT_TRUE(engine.defineBlock(0, static_cast<int>(t.code), t.inCount, t.outCount, t.parCount, 0));
    // Written as i + 1 < size() rather than i < size() - 1, which would wrap around for an empty
    // list because size() is unsigned.
    for (std::size_t i = 0; i + 1 < c.sets.size(); ++i)
        ASSERT_TRUE(engine.setParam(0, c.sets[i].first, c.sets[i].second)) << engine.refusal();
    const auto& last = c.sets.back();
    EXPECT_EQ(engine.setParam(0, last.first, last.second), c.lastAccepted) << engine.refusal();
    if (!c.lastAccepted) {
        EXPECT_NE(std::string(engine.refusal()).find("Block 0"), std::string::npos) << engine.refusal();
    }
}

const double kNan = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Single values are judged at once, combinations only when the set is complete. In
// BegrenzerLowerAboveUpper the 5 is accepted while parameter 1 is unset, and the 3 that completes
// the pair is refused because 5 > 3. In the Tf rows, parameters 0 to 2 are the numerator and 3 to
// 5 the denominator, lowest power first: {1, 0, 1} over {1, 1, 0} has degree 2 over degree 1 and
// is refused, while {1, 0, 0} over {0, 1, 0} is 1/s and is accepted.
INSTANTIATE_TEST_SUITE_P(
    Table, ParamRefusal,
    ::testing::Values(
        ParamCase{"ParameterNumberTooHigh", B::Pt1, {{2, 1.0}}, false},
        ParamCase{"ParameterNumberNegative", B::Pt1, {{-1, 1.0}}, false},
        ParamCase{"NoParametersAtAll", B::Differenz, {{0, 1.0}}, false},
        ParamCase{"NotANumber", B::Verstaerkung, {{0, kNan}}, false},
        ParamCase{"Infinite", B::Konstante, {{0, kInf}}, false},
        ParamCase{"DifferenziererT1Zero", B::Differenzierer, {{1, 0.0}}, false},
        ParamCase{"DifferenziererT1Negative", B::Differenzierer, {{1, -0.1}}, false},
        ParamCase{"PiTiZero", B::PiRegler, {{1, 0.0}}, false},
        ParamCase{"PiTiNegativeIsASign", B::PiRegler, {{1, -2.0}}, true},
        ParamCase{"PidTiZero", B::PidRegler, {{1, 0.0}}, false},
        ParamCase{"AbtastzeitZero", B::AbtastHalteglied, {{0, 0.0}}, false},
        ParamCase{"TotzeitNegative", B::Totzeit, {{0, -0.5}}, false},
        ParamCase{"TotzeitZero", B::Totzeit, {{0, 0.0}}, true},
        ParamCase{"Pt1TimeConstantZeroIsAGain", B::Pt1, {{1, 0.0}}, true},
        ParamCase{"Pt1TimeConstantNegative", B::Pt1, {{1, -1.0}}, false},
        ParamCase{"TastgradAboveOne", B::Rechteck, {{2, 1.5}}, false},
        ParamCase{"StreuungNegative", B::Rauschen, {{1, -1.0}}, false},
        ParamCase{"KanalNotWhole", B::Analogeingang, {{0, 1.5}}, false},
        ParamCase{"KanalAbove255", B::Digitalausgang, {{0, 256.0}}, false},
        ParamCase{"Kanal255", B::Zaehlereingang, {{0, 255.0}}, true},
        // Combinations count once every parameter has been set.
        ParamCase{"BegrenzerLowerAboveUpperWhileDefaultsStand", B::Begrenzer, {{0, 5.0}}, true},
        ParamCase{"BegrenzerLowerAboveUpper", B::Begrenzer, {{0, 5.0}, {1, 3.0}}, false},
        ParamCase{"BegrenzerEqualLimits", B::Begrenzer, {{0, 3.0}, {1, 3.0}}, true},
        ParamCase{"BegrenzerLaterSetChecked", B::Begrenzer, {{0, -1.0}, {1, 1.0}, {0, 2.0}}, false},
        ParamCase{"ZweipunktReversedThresholds", B::Zweipunktglied, {{0, 0.0}, {1, 1.0}, {2, 1.0}, {3, 0.0}}, false},
        ParamCase{"PidDerivativeWithoutFilter", B::PidRegler, {{0, 1.0}, {1, 1.0}, {2, 0.5}, {3, 0.0}}, false},
        ParamCase{"PidNoDerivativeNoFilter", B::PidRegler, {{0, 1.0}, {1, 1.0}, {2, 0.0}, {3, 0.0}}, true},
        ParamCase{"Pdt1DerivativeWithoutLag", B::Pdt1, {{0, 1.0}, {1, 0.5}, {2, 0.0}}, false},
        ParamCase{"TfAllDenominatorZero",
                  B::Uebertragungsfunktion,
                  {{0, 1.0}, {1, 0.0}, {2, 0.0}, {3, 0.0}, {4, 0.0}, {5, 0.0}},
                  false},
        ParamCase{"TfNotProperSecondOverFirst",
                  B::Uebertragungsfunktion,
                  {{0, 1.0}, {1, 0.0}, {2, 1.0}, {3, 1.0}, {4, 1.0}, {5, 0.0}},
                  false},
        ParamCase{"TfNotProperFirstOverConstant",
                  B::Uebertragungsfunktion,
                  {{0, 1.0}, {1, 2.0}, {2, 0.0}, {3, 1.0}, {4, 0.0}, {5, 0.0}},
                  false},
        ParamCase{
            "TfBiproper", B::Uebertragungsfunktion, {{0, 1.0}, {1, 2.0}, {2, 3.0}, {3, 1.0}, {4, 1.0}, {5, 1.0}}, true},
        ParamCase{"TfPureIntegrator",
                  B::Uebertragungsfunktion,
                  {{0, 1.0}, {1, 0.0}, {2, 0.0}, {3, 0.0}, {4, 1.0}, {5, 0.0}},
                  true},
        ParamCase{"VoltmeterRangeIsTheWindowsBusiness", B::Voltmeter, {{0, 5.0}, {1, 1.0}}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SetParam, RefusesUndefinedBlocks) {
    Engine engine;
    EXPECT_FALSE(engine.setParam(0, 0, 1.0));
    ASSERT_TRUE(engine.init(2));
    // Index 1 is reserved but holds no block yet, whereas 7 in the next call lies outside the
    // reservation. Both are refused.
    EXPECT_FALSE(engine.setParam(1, 0, 1.0));
    EXPECT_FALSE(engine.setParam(7, 0, 1.0));
}

// setParam lets the 5 pass because parameter 1 has not been set, so the check of the whole
// combination falls to start, which finds 5 above the default 1. The caller learns of it through
// isStarted() and the fault text, and later steps leave the time at 0.
TEST(SetParam, CombinationLeftBadByMissingSetsStopsTheStart) {
    Engine engine;
    ASSERT_TRUE(engine.init(1));
    ASSERT_TRUE(engine.defineBlock(0, 47, 1, 1, 2, 0));
    ASSERT_TRUE(engine.setParam(0, 0, 5.0));  // upper limit still the default 1
    engine.start(0.1, false);
    EXPECT_FALSE(engine.isStarted());
    std::string text;
    EXPECT_TRUE(engine.fault(&text));
    EXPECT_NE(text.find("Untere Grenze"), std::string::npos) << text;
    engine.stepBlock(0);
    EXPECT_EQ(engine.time(), 0.0);
}

TEST(Connect, RefusesWhatTheWiringRulesForbid) {
    Engine engine;
    ASSERT_TRUE(engine.init(5));
    ASSERT_TRUE(engine.defineBlock(0, 1, 0, 1, 1, 0));   // Konstante
    ASSERT_TRUE(engine.defineBlock(1, 12, 2, 1, 2, 0));  // Summe
    ASSERT_TRUE(engine.defineBlock(2, 1, 0, 1, 1, 0));   // Konstante
    ASSERT_TRUE(engine.defineBlock(3, 2, 1, 0, 0, 0));   // Plotter
    struct Case {
        int src, out, dst, in;
        bool ok;
    };
    // The rows run in order on one engine and build on each other. {0, 0, 1, 0} takes input 0 of
    // block 1, which makes the next row fail, and uses up the output of block 0, which makes {0,
    // 0, 1, 1} fail. {2, 0, 1, 1} then succeeds, which shows that the earlier refusal left the
    // output of block 2 free. The three accepted wires complete the diagram for the start below.
    const Case cases[] = {
        {0, 1, 1, 0, false},                        // no output 1
        {0, -1, 1, 0, false},                       // negative output
        {0, 0, 1, 2, false},                        // no input 2
        {0, 0, 4, 0, false},                        // target reserved, never defined
        {0, 0, 5, 0, false},                        // target out of range
        {-1, 0, 1, 0, false},                       // source out of range
        {3, 0, 1, 0, false},                        // a plotter has no output
        {0, 0, 1, 0, true},   {2, 0, 1, 0, false},  // input already taken
        {0, 0, 1, 1, false},                        // output already used
        {2, 0, 1, 1, true},   {1, 0, 3, 0, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(engine.connect(c.src, c.out, c.dst, c.in), c.ok)
            << c.src << ":" << c.out << " -> " << c.dst << ":" << c.in << " " << engine.refusal();
    engine.start(0.1, false);
    ASSERT_TRUE(engine.isStarted());
    EXPECT_FALSE(engine.connect(0, 0, 3, 0)) << "after the start";
}

TEST(Misuse, CallsInTheWrongOrderDoNothing) {
    Engine engine;
    engine.stepBlock(0);
    EXPECT_EQ(engine.readValue(0, 0), 0.0);
    float f = 1;
    EXPECT_FALSE(engine.readSample(0, f));
    EXPECT_EQ(engine.run(1), 0);
    EXPECT_EQ(engine.run(0), 0);
    engine.start(0.1, false);
    EXPECT_FALSE(engine.isStarted());
    // Releasing an engine that was never initialised, and doing so twice, must be harmless; init
    // afterwards works as on a new engine.
    engine.release();
    engine.release();
    ASSERT_TRUE(engine.init(3));
    ASSERT_TRUE(engine.defineBlock(0, 10, 0, 1, 0, 0));
    engine.stepBlock(0);  // not started yet
    EXPECT_EQ(engine.time(), 0.0);
    // A step that is not positive leaves the engine unstarted but keeps its blocks, so the valid
    // start further down needs no new definition.
    engine.start(0.0, false);
    EXPECT_FALSE(engine.isStarted()) << "step 0";
    engine.start(-1.0, false);
    EXPECT_FALSE(engine.isStarted());
    engine.start(0.5, false);
    ASSERT_TRUE(engine.isStarted());
    // Reserved indices 1 and 2 were never defined: they pass harmlessly.
    for (int sweep = 0; sweep < 3; ++sweep)
        for (int i = -2; i < 5; ++i) engine.stepBlock(i);
    // The first pass computes t = 0, so three passes at step 0.5 end at 1.0, not 1.5. The indices
    // -2, -1, 3 and 4 in the loop lie outside the reservation and must not move the time.
    EXPECT_DOUBLE_EQ(engine.time(), 1.0);
    EXPECT_DOUBLE_EQ(engine.readValue(0, 0), 1.0);
    EXPECT_EQ(engine.readValue(1, 0), 0.0);
    EXPECT_EQ(engine.readValue(0, 1), 0.0);
    EXPECT_EQ(engine.readValue(0, -1), 0.0);
    EXPECT_EQ(engine.readValue(99, 0), 0.0);
    EXPECT_FALSE(engine.readSample(0, f)) << "not a plotter";
    EXPECT_EQ(engine.run(1), 0) << "stepped run";
}

}  // namespace
}  // namespace tavo::test

namespace tavo::test {
namespace {

// The ramp equals the time here. Eleven sweeps at 0.1 reach t = 1.0, so a delay of 0.5 gives 0.5.
// After the change to 0.2 the next sweep is at t = 1.1 and gives 0.9 at once, read from the values
// already stored.
TEST(SetParam, DeadTimeMayShrinkButNotGrowDuringARun) {
    DiagramBuilder d;
    const int ramp = d.add(B::Rampe, {0, 1, 0});
    const int dead = d.add(B::Totzeit, {0.5});
    d.wire(ramp, 0, dead, 0);
    Engine engine;
    d.start(engine, 0.1);
    for (int k = 0; k <= 10; ++k) engine.computeSweep();
    EXPECT_NEAR(engine.readValue(dead, 0), 0.5, 1e-12);
    EXPECT_FALSE(engine.setParam(dead, 0, 0.8)) << "the ring holds only what 0.5 s needs";
    EXPECT_NE(std::string(engine.refusal()).find("Totzeit"), std::string::npos) << engine.refusal();
    EXPECT_TRUE(engine.setParam(dead, 0, 0.2)) << engine.refusal();
    engine.computeSweep();
    EXPECT_NEAR(engine.readValue(dead, 0), 0.9, 1e-12);
}

// The integrator starts at 2 and puts out that value in its first sweep. Four sweeps at 0.5 cover
// 1.5 s and give 3.5. The second start keeps blocks, wires and parameters but resets the state, so
// the output is 2.0 again and then 2.0 + 0.25.
TEST(Start, AgainBeginsAtTimeZeroWithTheInitialStates) {
    DiagramBuilder d;
    const int one = d.add(B::Konstante, {1});
    const int integ = d.add(B::Integrator, {1, 2});
    d.wire(one, 0, integ, 0);
    Engine engine;
    d.start(engine, 0.5);
    for (int k = 0; k < 4; ++k) engine.computeSweep();
    EXPECT_DOUBLE_EQ(engine.readValue(integ, 0), 3.5);
    engine.start(0.25, false);
    EXPECT_EQ(engine.time(), 0.0);
    engine.computeSweep();
    EXPECT_DOUBLE_EQ(engine.readValue(integ, 0), 2.0);
    engine.computeSweep();
    EXPECT_DOUBLE_EQ(engine.readValue(integ, 0), 2.25);
}

// What the C entry points wrap themselves in: an exception becomes the
// entry point's refusal value and goes no further.
TEST(CBoundary, AnExceptionBecomesTheRefusalValue) {
    // The explicit return type is needed because a lambda that only throws would be deduced as
    // returning void.
    EXPECT_EQ(answerOr<int16_t>(0, []() -> int16_t { throw std::bad_alloc(); }), 0);
    EXPECT_EQ(answerOr<int16_t>(0, []() -> int16_t { throw std::runtime_error("x"); }), 0);
    // An int is not derived from std::exception, so this case passes only if the wrapper catches
    // everything.
    EXPECT_EQ(answerOr<int16_t>(0, []() -> int16_t { throw 7; }), 0);
    EXPECT_EQ(answerOr<int16_t>(0, [] { return int16_t{1}; }), 1);
    EXPECT_STREQ(answerOr<const char*>("", []() -> const char* { throw std::bad_alloc(); }), "");
    bool ran = false;
    runGuarded([&] {
        ran = true;
        throw std::logic_error("y");
    });
    // Shows that the body was really entered; a wrapper that never called it would otherwise pass
    // as well.
    EXPECT_TRUE(ran);
    // Checked at compile time. The wrappers must be noexcept because an exception must not travel
    // into a C caller.
    static_assert(noexcept(answerOr<int>(0, [] { return 1; })));
    static_assert(noexcept(runGuarded([] {})));
}

}  // namespace
}  // namespace tavo::test
