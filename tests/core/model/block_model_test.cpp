// Numbering, ownership, arrays, port search, bulk operations and placing of
// the block model.
#include "core/model/block_model.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdlib>
#include <new>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

// An allocation of exactly this many bytes fails while it is non-zero, so a
// test can make one array of AllocArrays unobtainable and leave the others.
// Otherwise the replacement behaves like the standard one. Kept out of line
// so the compiler does not pair an inlined free with a new-expression.
std::size_t gFailAllocationOfSize = 0;

}  // namespace

// Replaces the global allocation function, so the containers of the code under test get their
// memory here too. Pairs with the deletes below, which hand every block back to free.
[[gnu::noinline]] void* operator new(std::size_t size) {
    // Zero means the switch is off. The first half of the condition keeps a request for zero bytes
    // from matching the idle value and failing.
    if (gFailAllocationOfSize != 0 && size == gFailAllocationOfSize) {
        throw std::bad_alloc();
    }
    // malloc(0) may return null, which would look like exhausted memory here, while operator new
    // must give a valid pointer even for size zero. One byte avoids the confusion.
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}

// The library's temporary buffers (std::stable_sort) take memory through the
// non-throwing form and give it back through the plain delete, so that form
// must come from the same heap.
[[gnu::noinline]] void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (gFailAllocationOfSize != 0 && size == gFailAllocationOfSize) {
        // This form is noexcept and reports failure by a null pointer; throwing bad_alloc from it
        // would end the program.
        return nullptr;
    }
    return std::malloc(size == 0 ? 1 : size);
}

// The three deletes must all lead to free, because both forms of new take their memory from
// malloc.
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
// The compiler may choose this sized form; free needs no size, so the argument is dropped.
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }
// The language calls this one when a constructor throws inside a new (std::nothrow) expression.
[[gnu::noinline]] void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace tavo {
namespace {

// Gives the block numbers in list order, so a comparison checks the order as well as which blocks
// are left.
std::vector<int> numbersOf(const Diagram& d) {
    std::vector<int> out;
    for (const auto& b : d.ObjectList()) {
        out.push_back(b->Number);
    }
    return out;
}

// The same for wires, whose numbers start at 0.
std::vector<int> wireNumbersOf(const Diagram& d) {
    std::vector<int> out;
    for (const auto& w : d.ConnectionList()) {
        out.push_back(w->Number);
    }
    return out;
}

// Adds a wire and fills in both ends. The ends are not checked against the blocks, so a test may
// wire a block that does not exist. The result of NewConnection is used unchecked, so a 16-bit
// wire number must still be free, and the arguments must fit 16 bits because the casts would cut
// them.
MLogCon* wire(Diagram& d, int from, int fromPort, int to, int toPort) {
    MLogCon* w = d.NewConnection();
    w->FromObject = static_cast<std::int16_t>(from);
    w->FromPort = static_cast<std::int16_t>(fromPort);
    w->ToObject = static_cast<std::int16_t>(to);
    w->ToPort = static_cast<std::int16_t>(toPort);
    return w;
}

// ---------------------------------------------------------------- numbering

TEST(Numbering, FirstBlockIsOneFirstWireAndFirstTypeAreZero) {
    Diagram d;
    Library lib;
    // Blocks count from 1, wires and types from 0; the two lists of one diagram are numbered
    // independently of each other.
    EXPECT_EQ(d.NewObject()->Number, 1);
    EXPECT_EQ(d.NewObject()->Number, 2);
    EXPECT_EQ(d.NewConnection()->Number, 0);
    EXPECT_EQ(d.NewConnection()->Number, 1);
    EXPECT_EQ(lib.NewRefObject()->Number, 0);
    EXPECT_EQ(lib.NewRefObject()->Number, 1);
    EXPECT_EQ(d.ObjectCount(), 2);
}

TEST(Numbering, OnlyTrailingNumbersAreGivenOutAgain) {
    Diagram d;
    MObject* b1 = d.NewObject();
    MObject* b2 = d.NewObject();
    MObject* b3 = d.NewObject();
    (void)b1;

    // With block 3 gone the last element is number 2, so the next one is 2 + 1 = 3.
    d.DeleteObject(b3);
    EXPECT_EQ(d.NewObject()->Number, 3);  // last one deleted: its number comes back

    // The list is now 1, 3. The new number comes from the last element, 3 + 1 = 4, and 2 stays
    // unused.
    d.DeleteObject(b2);
    EXPECT_EQ(numbersOf(d), (std::vector<int>{1, 3}));
    EXPECT_EQ(d.NewObject()->Number, 4);  // a middle gap is never refilled

    // An empty list has no last element to count from, so numbering starts over at 1.
    d.ClearDiagram();
    EXPECT_EQ(d.NewObject()->Number, 1);
}

TEST(Numbering, FollowsTheLastElementNotTheHighest) {
    // Readers overwrite numbers after creation; the next number still comes
    // from whatever is last in the list.
    Diagram d;
    d.NewObject()->Number = 50;
    // This block was created as 51 and is then renumbered to 7. The next one gets 7 + 1 = 8,
    // although 50 is still in the list.
    d.NewObject()->Number = 7;
    EXPECT_EQ(d.NewObject()->Number, 8);

    MLogCon* w = d.NewConnection();
    // A negative last number is continued like any other: -5 + 1 = -4, with no jump back to 0.
    w->Number = -5;
    EXPECT_EQ(d.NewConnection()->Number, -4);

    Library lib;
    lib.NewRefObject()->Number = 31;
    EXPECT_EQ(lib.NewRefObject()->Number, 32);
}

TEST(Numbering, NothingIsCreatedPastSixteenBits) {
    Diagram d;
    // The last number decides: 32766 allows one more block, 32767, and after that creation returns
    // null and leaves the list as it was. Callers therefore have to expect null.
    d.NewObject()->Number = 32766;
    ASSERT_NE(d.NewObject(), nullptr);  // 32767 still fits
    EXPECT_EQ(d.NewObject(), nullptr);
    EXPECT_EQ(d.ObjectCount(), 2);

    d.NewConnection()->Number = 32767;
    EXPECT_EQ(d.NewConnection(), nullptr);
    EXPECT_EQ(d.ConnectionList().size(), 1u);

    Library lib;
    lib.NewRefObject()->Number = 32767;
    EXPECT_EQ(lib.NewRefObject(), nullptr);
    EXPECT_EQ(lib.RefObjectList().size(), 1u);
}

// ---------------------------------------------------------------- ownership

TEST(Ownership, DeleteRemovesExactlyThatElementWhateverTheNumbers) {
    Diagram d;
    MObject* a = d.NewObject();
    MObject* b = d.NewObject();
    MObject* c = d.NewObject();
    // Three equal numbers make sure that deletion goes by the pointer. A search by number would
    // remove the first block, a, instead of b.
    a->Number = 5;
    b->Number = 5;
    c->Number = 5;
    d.DeleteObject(b);
    ASSERT_EQ(d.ObjectCount(), 2);
    // The addresses handed out at creation must stay valid when a neighbour is deleted; the tests
    // and other holders of these pointers rely on that.
    EXPECT_EQ(d.ObjectList()[0].get(), a);
    EXPECT_EQ(d.ObjectList()[1].get(), c);

    MLogCon* w0 = d.NewConnection();
    MLogCon* w1 = d.NewConnection();
    w1->Number = w0->Number;
    d.DeleteConnection(w1);
    ASSERT_EQ(d.ConnectionList().size(), 1u);
    EXPECT_EQ(d.ConnectionList()[0].get(), w0);

    Library lib;
    MRefObject* t0 = lib.NewRefObject();
    MRefObject* t1 = lib.NewRefObject();
    t0->Number = 9;
    t1->Number = 9;
    // Here the first of two equal types goes, where the wire case above removes the second, so
    // neither end of the list is favoured.
    lib.DeleteRefObject(t0);
    ASSERT_EQ(lib.RefObjectList().size(), 1u);
    EXPECT_EQ(lib.RefObjectList()[0].get(), t1);
}

TEST(Ownership, DeletingSomethingNotInTheListChangesNothing) {
    Diagram d;
    Diagram other;
    d.NewObject();
    d.NewConnection();
    const MObject* stranger = other.NewObject();
    const MLogCon* strangeWire = other.NewConnection();
    // The stranger carries number 1, just like the block in d, and the strange wire carries 0 like
    // the wire in d. Matching by number would delete the wrong element; null is accepted and
    // ignored.
    d.DeleteObject(stranger);
    d.DeleteObject(nullptr);
    d.DeleteConnection(strangeWire);
    EXPECT_EQ(d.ObjectCount(), 1);
    EXPECT_EQ(d.ConnectionList().size(), 1u);
    EXPECT_EQ(other.ObjectCount(), 1);
}

TEST(Ownership, DeletingABlockLeavesItsWires) {
    Diagram d;
    MObject* a = d.NewObject();
    d.NewObject();
    wire(d, 1, 1, 2, 1);
    // The wire from block 1 now names a missing block. Whoever wants the wires gone as well has to
    // call DeleteConnectionsOf.
    d.DeleteObject(a);
    EXPECT_EQ(d.ConnectionList().size(), 1u);
}

TEST(Ownership, ClearRefObjectsEmptiesTheLibrary) {
    Library lib;
    lib.NewRefObject();
    lib.NewRefObject();
    lib.ClearRefObjects();
    EXPECT_TRUE(lib.RefObjectList().empty());
    EXPECT_EQ(lib.NewRefObject()->Number, 0);
}

// ---------------------------------------------------------------- queries

// The lookups go through an index; every operation of the lists must leave
// them answering as a walk of the lists would.
TEST(Queries, AnswerAsTheListsStandAfterEveryOperation) {
    Diagram d;
    // The reference answer: a plain scan from the front, which returns the first match and null
    // when there is none. It is run anew on each call, so it reflects the lists as they are at
    // that moment.
    auto walkObject = [&](int n) -> const MObject* {
        for (const auto& b : d.ObjectList())
            if (b->Number == n) return b.get();
        return nullptr;
    };
    auto walkFrom = [&](int n, int port) -> const MLogCon* {
        for (const auto& w : d.ConnectionList())
            if (w->FromObject == n && w->FromPort == port) return w.get();
        return nullptr;
    };
    auto walkTo = [&](int n, int port) -> const MLogCon* {
        for (const auto& w : d.ConnectionList())
            if (w->ToObject == n && w->ToPort == port) return w.get();
        return nullptr;
    };
    // Compares the index with the scan for a grid of numbers and ports. Besides numbers in use it
    // asks for absent ones and for values beyond 16 bits (40000 and 70000), which must find
    // nothing. The text names the operation just done.
    auto expectAsTheWalk = [&](const char* after) {
        for (int n : {-1, 0, 1, 2, 3, 4, 5, 7, 32767, 40000}) {
            EXPECT_EQ(d.FindObject(n), walkObject(n)) << after << ": block " << n;
            for (int port : {0, 1, 2, 3, 70000}) {
                EXPECT_EQ(d.FindConnectionFrom(n, port), walkFrom(n, port)) << after << ": from " << n << "." << port;
                EXPECT_EQ(d.FindConnectionTo(n, port), walkTo(n, port)) << after << ": to " << n << "." << port;
            }
        }
    };
    for (int i = 0; i < 5; ++i) d.NewObject();
    wire(d, 1, 1, 2, 1);
    wire(d, 2, 1, 3, 1);
    wire(d, 3, 1, 4, 2);
    expectAsTheWalk("building");
    // Created as 6 and renumbered to 2, this block stands behind the original block 2.
    d.NewObject()->Number = 2;  // a duplicate: the first in list order answers
    wire(d, 2, 1, 5, 1);
    expectAsTheWalk("a duplicate appended");
    // FindObject returns the earlier block 2. Once it is deleted, the lookup must not go empty but
    // pass on to the duplicate at the end.
    d.DeleteObject(d.FindObject(2));
    expectAsTheWalk("deleting the first of two");
    d.DeleteConnection(d.FindConnectionFrom(3, 1));
    expectAsTheWalk("deleting a wire");
    // Each wire still in the list touches block 2 at one end, so this also leaves the diagram with
    // blocks but no wires.
    d.DeleteConnectionsOf(2);
    expectAsTheWalk("deleting the wires of a block");
    // After this write 5 must find nothing and 7 must find the block, without a call to Reindex.
    d.FindObject(5)->Number = 7;  // changed where found: the lookup notices
    expectAsTheWalk("a number changed after a lookup");
    MLogCon* moved = wire(d, 4, 1, 5, 1);
    EXPECT_EQ(d.FindConnectionTo(5, 1), moved);
    // The end is changed after the lookup above has already answered for 5.1. The wire now ends at
    // 3.1, and Reindex is called before the next lookups.
    moved->ToObject = 3;
    d.NewObject()->Number = 3;
    d.Reindex();
    expectAsTheWalk("changed wires and Reindex");
    d.ClearDiagram();
    expectAsTheWalk("clearing");
    // Wires must be found even when the diagram holds no blocks at all.
    wire(d, 1, 1, 2, 1);
    expectAsTheWalk("a wire in an empty diagram");
}

TEST(Queries, ReturnTheFirstMatchInListOrder) {
    Diagram d;
    MObject* a = d.NewObject();
    MObject* b = d.NewObject();
    // Both blocks are now number 1, so 2 belongs to nobody.
    b->Number = a->Number;
    EXPECT_EQ(d.FindObject(1), a);
    EXPECT_EQ(d.FindObject(2), nullptr);

    MLogCon* w0 = wire(d, 1, 1, 2, 1);
    MLogCon* w1 = wire(d, 1, 2, 2, 2);
    MLogCon* w2 = wire(d, 3, 1, 1, 2);
    // w0 and w1 both lead from 1 to 2, and the earlier one answers. The pair has a direction, so
    // asking for 2 to 1 finds nothing.
    EXPECT_EQ(d.FindConnection(1, 2), w0);
    EXPECT_EQ(d.FindConnection(2, 1), nullptr);
    EXPECT_EQ(d.FindConnectionFrom(1, 2), w1);
    EXPECT_EQ(d.FindConnectionFrom(1, 3), nullptr);
    // Block 1, port 2 is an output for w1 and an input for w2. The same pair of numbers gives
    // different wires depending on which end is asked for.
    EXPECT_EQ(d.FindConnectionTo(1, 2), w2);
    EXPECT_EQ(d.FindConnectionTo(2, 2), w1);
    EXPECT_EQ(d.FindConnectionTo(3, 1), nullptr);  // 3 is only a source

    // The lookups must also be callable on a const diagram and give the same elements.
    const Diagram& cd = d;
    EXPECT_EQ(cd.FindObject(1), a);
    EXPECT_EQ(cd.FindConnectionFrom(3, 1), w2);
    EXPECT_EQ(cd.FindConnectionTo(2, 1), w0);

    Library lib;
    MRefObject* t0 = lib.NewRefObject();
    MRefObject* t1 = lib.NewRefObject();
    t0->Number = 29;
    t1->Number = 29;
    EXPECT_EQ(lib.FindRefObject(29), t0);
    EXPECT_EQ(std::as_const(lib).FindRefObject(29), t0);
    EXPECT_EQ(lib.FindRefObject(0), nullptr);
    // A number that 16 bits cannot hold matches nothing (no wrap-around).
    EXPECT_EQ(lib.FindRefObject(29 + 65536), nullptr);
}

// ---------------------------------------------------------------- arrays

struct AllocCase {
    // Also becomes the name of the test instance, so it may hold letters, digits and underscores
    // and must be unique.
    const char* name;
    int in, out, par;
    // The sizes expected afterwards: the requested count, or 0 where it is negative or above
    // 32767.
    std::size_t wantIn, wantOut, wantPar;
};

class AllocArraysTest : public ::testing::TestWithParam<AllocCase> {};

TEST_P(AllocArraysTest, CountsFollowTheArraysThatCouldBeMade) {
    const AllocCase& c = GetParam();
    MObject b;
    b.AllocArrays(4, 4, 4);  // what was there before must go
    b.SetInput(1, 7, 7);
    b.SetParam(1, 3.0f, "alt");
    b.AllocArrays(c.in, c.out, c.par);
    EXPECT_EQ(b.Inputs.size(), c.wantIn);
    EXPECT_EQ(b.Outputs.size(), c.wantOut);
    EXPECT_EQ(b.Params.size(), c.wantPar);
    EXPECT_EQ(b.InCount(), static_cast<int>(c.wantIn));
    EXPECT_EQ(b.OutCount(), static_cast<int>(c.wantOut));
    EXPECT_EQ(b.ParCount(), static_cast<int>(c.wantPar));
    // Input 1 held 7, 7 before the second call. A reallocation that kept old elements would show
    // it here, as the "alt" parameter would show below.
    for (const TPortRec& p : b.Inputs) {
        EXPECT_EQ(p.DX, 0);
        EXPECT_EQ(p.DY, 0);
        EXPECT_EQ(p.Tag, 0);
    }
    for (const TParamRec& p : b.Params) {
        EXPECT_EQ(p.Value, 0.0f);
        EXPECT_EQ(p.Name, "noname");
    }
}

// Each count is judged by itself: -1, 2, 1 gives 0, 2, 1, so one bad count does not cost the other
// arrays. 32767 is the last count accepted and 32768 the first refused.
INSTANTIATE_TEST_SUITE_P(Counts, AllocArraysTest,
                         ::testing::Values(AllocCase{"all_zero", 0, 0, 0, 0, 0, 0},
                                           AllocCase{"ordinary", 2, 1, 3, 2, 1, 3},
                                           AllocCase{"negative_inputs_only", -1, 2, 1, 0, 2, 1},
                                           AllocCase{"negative_parameters_only", 1, 1, -32768, 1, 1, 0},
                                           AllocCase{"all_negative", -3, -3, -3, 0, 0, 0},
                                           AllocCase{"largest_sixteen_bit_count", 32767, 0, 0, 32767, 0, 0},
                                           AllocCase{"beyond_sixteen_bits", 32768, 1, INT_MAX, 0, 1, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AllocArrays, AnArrayWhoseMemoryCannotBeHadStaysEmptyAndTheOthersAreMade) {
    MObject b;
    // Arrays that exist already, so that a failed allocation has to end with an empty array and
    // not with the old one.
    b.AllocArrays(1, 1, 1);
    // Inputs and outputs have the same element type and count, so both requests have this byte
    // size and both fail. The three parameters ask for a different size and succeed.
    gFailAllocationOfSize = 777 * sizeof(TPortRec);
    b.AllocArrays(777, 777, 3);
    // Switched off before the checks, because the test framework allocates too and could hit the
    // same size by chance.
    gFailAllocationOfSize = 0;
    EXPECT_EQ(b.InCount(), 0);
    EXPECT_EQ(b.OutCount(), 0);
    EXPECT_EQ(b.ParCount(), 3);
    // The range checks then make the setters harmless.
    b.SetInput(1, 5, 5);
    b.SetOutput(1, 5, 5);
    EXPECT_TRUE(b.Inputs.empty());
    EXPECT_TRUE(b.Outputs.empty());

    // Now the parameters are the ones to fail. The port arrays of 1 and 2 elements ask for other
    // sizes and are made.
    gFailAllocationOfSize = 2 * sizeof(TParamRec);
    b.AllocArrays(1, 2, 2);
    gFailAllocationOfSize = 0;
    EXPECT_EQ(b.InCount(), 1);
    EXPECT_EQ(b.OutCount(), 2);
    EXPECT_EQ(b.ParCount(), 0);
}

TEST(AllocArrays, TypesHaveThemToo) {
    MRefObject t;
    t.AllocArrays(1, 2, 0);
    EXPECT_EQ(t.InCount(), 1);
    EXPECT_EQ(t.OutCount(), 2);
    EXPECT_EQ(t.ParCount(), 0);
}

// ---------------------------------------------------------------- setters

// A number as a test name may hold it: "Minus5" for -5.
std::string signedName(int n) {
    // Test names may not contain a minus sign, so the sign is spelled out.
    std::string name = n < 0 ? "Minus" : "";
    // Negating INT_MIN overflows an int, and the tables below do use INT_MIN. Widened first, it
    // becomes "Minus2147483648".
    name += std::to_string(n < 0 ? -static_cast<long long>(n) : n);
    return name;
}

struct SetterCase {
    // Counts from 1, as the setters do; an array of three accepts 1 to 3.
    int index;
    bool takesEffect;
};

class SettersTest : public ::testing::TestWithParam<SetterCase> {};

TEST_P(SettersTest, CountFromOneAndIgnoreNumbersOutOfRange) {
    const SetterCase& c = GetParam();
    MObject b;
    b.AllocArrays(3, 3, 3);
    for (auto* ports : {&b.Inputs, &b.Outputs}) {
        for (TPortRec& p : *ports) {
            // A mark that differs from the 0 left by AllocArrays. It shows that SetInput and
            // SetOutput write the offsets and leave the tag alone.
            p.Tag = 9;
        }
    }
    // A full copy with its own arrays, so the setters below cannot change what the results are
    // compared with.
    const MObject before = b;

    b.SetInput(c.index, 11, 12);
    b.SetOutput(c.index, 21, 22);
    b.SetParam(c.index, 2.5f, "Verstärkung");

    for (std::size_t k = 0; k < 3; ++k) {
        // k counts from 0 and the setter's index from 1: index 2 must change element 1 and no
        // other.
        const bool hit = c.takesEffect && static_cast<int>(k) + 1 == c.index;
        EXPECT_EQ(b.Inputs[k].DX, hit ? 11 : before.Inputs[k].DX) << k;
        EXPECT_EQ(b.Inputs[k].DY, hit ? 12 : before.Inputs[k].DY) << k;
        EXPECT_EQ(b.Inputs[k].Tag, 9) << k;
        EXPECT_EQ(b.Outputs[k].DX, hit ? 21 : before.Outputs[k].DX) << k;
        EXPECT_EQ(b.Outputs[k].DY, hit ? 22 : before.Outputs[k].DY) << k;
        EXPECT_EQ(b.Outputs[k].Tag, 9) << k;
        EXPECT_EQ(b.Params[k].Value, hit ? 2.5f : 0.0f) << k;
        EXPECT_EQ(b.Params[k].Name, hit ? "Verstärkung" : "noname") << k;
    }
}

// The outer values guard the range check itself. 65537 cut to 16 bits would be 1 and hit the first
// port, and subtracting 1 from INT_MIN before checking would overflow.
INSTANTIATE_TEST_SUITE_P(Indices, SettersTest,
                         ::testing::Values(SetterCase{INT_MIN, false}, SetterCase{-1, false}, SetterCase{0, false},
                                           SetterCase{1, true}, SetterCase{2, true}, SetterCase{3, true},
                                           SetterCase{4, false}, SetterCase{65537, false}),
                         [](const ::testing::TestParamInfo<SetterCase>& info) {
                             return "Index" + signedName(info.param.index);
                         });

// ---------------------------------------------------------------- nearest free port

// Block 4 with inputs at (0,10), (0,30), (0,50) and outputs mirrored at x 40.
class NearestFreeTest : public ::testing::Test {
protected:
    // Three blocks come first so that the block under test has number 4, different from its port
    // numbers 1 to 3. Mixing up block and port in a wire then shows.
    NearestFreeTest() {
        for (int i = 0; i < 3; ++i) {
            d.NewObject();
        }
        block = d.NewObject();
        block->AllocArrays(3, 3, 0);
        for (int i = 1; i <= 3; ++i) {
            // 20 * i - 10 gives 10, 30 and 50 for ports 1, 2 and 3.
            block->SetInput(i, 0, static_cast<std::int16_t>(20 * i - 10));
            block->SetOutput(i, 40, static_cast<std::int16_t>(20 * i - 10));
        }
    }

    Diagram d;
    MObject* block = nullptr;
};

TEST_F(NearestFreeTest, FindsTheClosestPortAndReportsItsOffset) {
    // Squared distances from (3, 28): port 1 has 9 + 324 = 333, port 2 has 9 + 4 = 13. The click
    // is relative to the block, and the hit carries the port's own offset (0, 30), not the point
    // clicked.
    PortHit in = block->NearestFreeInput(d, 3, 28);
    EXPECT_EQ(in.Port, 2);
    EXPECT_EQ(in.DX, 0);
    EXPECT_EQ(in.DY, 30);
    // Port 3 at (40, 50) is nearest with 4 + 25 = 29.
    PortHit out = block->NearestFreeOutput(d, 38, 55);
    EXPECT_EQ(out.Port, 3);
    EXPECT_EQ(out.DX, 40);
    EXPECT_EQ(out.DY, 50);
}

TEST_F(NearestFreeTest, TiesGoToTheLowerNumber) {
    // The click lies 10 pixels from both ports, so an equal distance must not replace the port
    // found first.
    EXPECT_EQ(block->NearestFreeInput(d, 0, 20).Port, 1);    // between 1 and 2
    EXPECT_EQ(block->NearestFreeOutput(d, 40, 40).Port, 2);  // between 2 and 3
}

TEST_F(NearestFreeTest, AWiredPortIsSkippedEvenUnderTheClick) {
    // A wire that ends at input 2 closes that input, and the next one, which starts at output 2,
    // closes that output. Each of the two searches below meets one closed port.
    wire(d, 1, 1, block->Number, 2);
    wire(d, block->Number, 2, 1, 1);
    EXPECT_EQ(block->NearestFreeInput(d, 0, 30).Port, 1);  // 1 and 3 tie at 20 px
    EXPECT_EQ(block->NearestFreeOutput(d, 40, 30).Port, 1);
}

TEST_F(NearestFreeTest, OnlyWiresOfThisBlockAndThisDirectionCount) {
    // Input 2 of another block, and a wire that starts at this block's
    // output 2, must not close this block's input 2.
    wire(d, 1, 1, 2, 2);
    wire(d, block->Number, 2, 3, 1);
    EXPECT_EQ(block->NearestFreeInput(d, 0, 30).Port, 2);
    // Likewise an input wire does not close the output of the same number.
    wire(d, 1, 1, block->Number, 3);
    EXPECT_EQ(block->NearestFreeOutput(d, 40, 50).Port, 3);
}

TEST(NearestFree, OnlyWiredPortsOrNoPortsFindNothing) {
    Diagram d;
    MObject* b = d.NewObject();
    b->AllocArrays(1, 0, 0);
    b->SetInput(1, 0, 16);
    // The source, block 2, does not exist. What closes the input is the wire's end at this block,
    // whatever is at the other end.
    wire(d, 2, 1, b->Number, 1);
    // Ports count from 1, so 0 is free to mean that nothing was found.
    EXPECT_EQ(b->NearestFreeInput(d, 0, 16).Port, 0);
    EXPECT_EQ(b->NearestFreeOutput(d, 0, 16).Port, 0);
}

struct DistanceCase {
    int x, y;
    bool found;
};

class NearestFreeDistanceTest : public ::testing::TestWithParam<DistanceCase> {};

TEST_P(NearestFreeDistanceTest, OnlyPortsCloserThanOneHundredPixelsCount) {
    const DistanceCase& c = GetParam();
    Diagram d;
    MObject* b = d.NewObject();
    b->AllocArrays(1, 1, 0);
    // Input and output sit at the same place, so both searches must give the same answer for every
    // point.
    b->SetInput(1, 10, 20);
    b->SetOutput(1, 10, 20);
    const PortHit in = b->NearestFreeInput(d, c.x, c.y);
    const PortHit out = b->NearestFreeOutput(d, c.x, c.y);
    EXPECT_EQ(in.Port, c.found ? 1 : 0);
    EXPECT_EQ(out.Port, c.found ? 1 : 0);
    if (!c.found) {
        // A miss reports zero offsets along with port 0.
        EXPECT_EQ(in.DX, 0);
        EXPECT_EQ(in.DY, 0);
    }
}

// The limit is strict: a squared distance of 9801 or 9841 is a hit, 10000 is not. For INT_MIN in
// both coordinates the differences are 2^31 + 10 and 2^31 + 20, whose squares add up to slightly
// more than 2^63, beyond even a signed 64-bit number; this too must not come out as a hit.
INSTANTIATE_TEST_SUITE_P(Distances, NearestFreeDistanceTest,
                         ::testing::Values(DistanceCase{10, 20, true},         // on the port
                                           DistanceCase{10 + 99, 20, true},    // d = 99^2
                                           DistanceCase{10 + 100, 20, false},  // d = 100^2
                                           DistanceCase{10, 20 - 100, false},
                                           DistanceCase{10 - 60, 20 + 79, true},   // 3600 + 6241
                                           DistanceCase{10 - 60, 20 + 80, false},  // 3600 + 6400 = 10000
                                           DistanceCase{INT_MAX, INT_MAX, false}, DistanceCase{INT_MIN, INT_MIN, false},
                                           DistanceCase{INT_MIN, 20, false},
                                           // 65536^2 is 2^32, which wraps to 0 in 32 bits: a
                                           // narrow type would report a hit here.
                                           DistanceCase{10 - 65536, 20, false}),
                         [](const ::testing::TestParamInfo<DistanceCase>& info) {
                             return "At" + signedName(info.param.x) + "_" + signedName(info.param.y);
                         });

// ---------------------------------------------------------------- bulk operations

TEST(DeleteConnectionsOf, RemovesEveryWireOfTheBlockAndASelfLoopOnce) {
    Diagram d;
    for (int i = 0; i < 3; ++i) {
        d.NewObject();
    }
    wire(d, 1, 1, 2, 1);  // 0
    wire(d, 2, 1, 2, 2);  // 1: block 2 feeds itself
    wire(d, 3, 1, 1, 1);  // 2
    wire(d, 2, 2, 3, 1);  // 3
    wire(d, 1, 2, 3, 2);  // 4
    // Wires 0 and 3 touch block 2 with one end and wire 1 with both. The self loop must be removed
    // once without taking a neighbour along, which leaves 2 and 4.
    d.DeleteConnectionsOf(2);
    EXPECT_EQ(wireNumbersOf(d), (std::vector<int>{2, 4}));
    EXPECT_EQ(d.ObjectCount(), 3);
    // A number that no wire mentions changes nothing.
    d.DeleteConnectionsOf(9);
    EXPECT_EQ(wireNumbersOf(d), (std::vector<int>{2, 4}));
}

TEST(DeleteConnectionsOf, OnlySelfLoop) {
    Diagram d;
    d.NewObject();
    // The list shrinks to empty while its sole wire matches at both ends.
    wire(d, 1, 1, 1, 1);
    d.DeleteConnectionsOf(1);
    EXPECT_TRUE(d.ConnectionList().empty());
}

TEST(ClearDiagram, EmptiesBothListsAndDoesNothingWhenEmpty) {
    Diagram d;
    d.ClearDiagram();
    EXPECT_EQ(d.ObjectCount(), 0);
    EXPECT_TRUE(d.ConnectionList().empty());

    d.NewObject();
    d.NewObject();
    wire(d, 1, 1, 2, 1)->AddSegment({0, 0, 10, 0});
    d.ClearDiagram();
    EXPECT_EQ(d.ObjectCount(), 0);
    EXPECT_TRUE(d.ConnectionList().empty());
    // After clearing, wires start again at 0, as in a new diagram.
    EXPECT_EQ(d.NewConnection()->Number, 0);
}

class MoveAllTest : public ::testing::Test {
protected:
    // The extremes matter for the tests below: X runs from -5 (block and segment) to 80
    // (segments), Y from 20 (first block) to 316 (segments).
    MoveAllTest() {
        MObject* a = d.NewObject();
        a->X = 10;
        a->Y = 20;
        MObject* b = d.NewObject();
        b->X = -5;
        b->Y = 300;
        MLogCon* w = wire(d, 1, 1, 2, 1);
        w->AddSegment({50, 36, 80, 36});
        w->AddSegment({80, 36, 80, 316});
        w->AddSegment({80, 316, -5, 316});
        wire(d, 2, 1, 1, 1);  // a wire without segments
    }

    // All coordinates as plain ints, so a whole diagram can be compared before and after a move in
    // one step.
    struct Snapshot {
        std::vector<std::array<int, 2>> blocks;
        std::vector<std::array<int, 4>> segments;
        bool operator==(const Snapshot&) const = default;
        // Found by the test framework through argument-dependent lookup; it makes a failed
        // comparison print the coordinates instead of raw bytes.
        friend void PrintTo(const Snapshot& s, std::ostream* os) {
            *os << ::testing::PrintToString(s.blocks) << " " << ::testing::PrintToString(s.segments);
        }
    };

    // Blocks and segments are listed in list order, with the segments of successive wires run
    // together. A wire without segments adds nothing.
    Snapshot snapshot() const {
        Snapshot s;
        for (const auto& b : d.ObjectList()) {
            s.blocks.push_back({b->X, b->Y});
        }
        for (const auto& w : d.ConnectionList()) {
            for (const MGraCon& g : w->Segments) {
                s.segments.push_back({g.X1, g.Y1, g.X2, g.Y2});
            }
        }
        return s;
    }

    Diagram d;
};

TEST_F(MoveAllTest, MovesEveryBlockAndEverySegmentPoint) {
    ASSERT_TRUE(d.MoveAll(100, 100));
    // Both end points of a segment move, so pieces that met before still meet: the first ends at
    // 180, 136, where the second starts.
    const Snapshot want{{{110, 120}, {95, 400}}, {{150, 136, 180, 136}, {180, 136, 180, 416}, {180, 416, 95, 416}}};
    EXPECT_EQ(snapshot(), want);
    ASSERT_TRUE(d.MoveAll(-100, -100));
    const Snapshot back{{{10, 20}, {-5, 300}}, {{50, 36, 80, 36}, {80, 36, 80, 316}, {80, 316, -5, 316}}};
    EXPECT_EQ(snapshot(), back);
}

TEST_F(MoveAllTest, AMoveUpToTheSixteenBitEdgeIsMade) {
    // The largest X, 80, lands exactly on 32767, which is still allowed. The smallest Y, 20,
    // becomes -32743 and stays inside.
    ASSERT_TRUE(d.MoveAll(32767 - 80, -32768 + 5));
    const Snapshot s = snapshot();
    EXPECT_EQ(s.segments[1][0], 32767);
    EXPECT_EQ(s.blocks[0][1], -32768 + 25);
    EXPECT_EQ(s.segments[0][1], -32768 + 41);
}

TEST_F(MoveAllTest, IsRefusedWholeWhenAnyCoordinateWouldLeaveSixteenBits) {
    const Snapshot before = snapshot();
    // The first four miss by one pixel. For example 32767 - 79 = 32688 takes a segment from X 80
    // to 32768, while both blocks would still fit.
    struct Move {
        int dx, dy;
    };
    // In turn a segment X, a segment Y and a block Y cross alone, then a
    // block X together with a segment X, then moves beyond any int sum.
    for (Move m : {Move{32767 - 79, 0}, Move{0, 32767 - 315}, Move{0, -32768 - 21}, Move{-32768 + 4, 0},
                   Move{INT_MAX, 0}, Move{0, INT_MIN}}) {
        EXPECT_FALSE(d.MoveAll(m.dx, m.dy)) << m.dx << "," << m.dy;
        // Nothing may have moved after a refusal, so the coordinates have to be checked before the
        // first one is written. In the first move both blocks fit and would otherwise already be
        // shifted when the segment fails.
        EXPECT_EQ(snapshot(), before) << m.dx << "," << m.dy;
    }
}

TEST(MoveAll, EmptyDiagramMovesTrivially) {
    Diagram d;
    EXPECT_TRUE(d.MoveAll(100, 100));
}

// ---------------------------------------------------------------- placing

MRefObject& gainType(Library& lib) {
    // The type belongs to the library; the reference returned is valid while lib keeps it.
    MRefObject* t = lib.NewRefObject();
    t->Group = 2;
    t->Number = 12;
    t->Name = "Verstärker";
    t->BitmapFile = "GAIN.BMP";
    t->EngineInfo = 3;
    t->AllocArrays(2, 1, 2);
    // The third number is the tag. Types get non-zero ones here, so the zero tags of a placed
    // block prove that they were not copied.
    t->Inputs[0] = {0, 8, 5};
    t->Inputs[1] = {0, 24, 6};
    t->Outputs[0] = {40, 16, 7};
    t->Params[0] = {2.5f, "K"};
    t->Params[1] = {-1.0f, "Offset"};
    return *t;
}

TEST(PlaceBlock, CopiesTheTypeWithZeroTags) {
    Library lib;
    const MRefObject& type = gainType(lib);
    Diagram d;
    // Takes number 1, so the placed block gets 2 from the diagram, clearly different from the
    // type's 12, which goes to RefNumber.
    d.NewObject();
    MObject* b = PlaceBlock(d, type, 120, -40);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(d.ObjectList().back().get(), b);
    EXPECT_EQ(b->Number, 2);
    EXPECT_EQ(b->RefNumber, 12);
    EXPECT_EQ(b->Name, "Verstärker");
    EXPECT_EQ(b->X, 120);
    EXPECT_EQ(b->Y, -40);
    EXPECT_EQ(b->EngineInfo, 3);
    ASSERT_EQ(b->InCount(), 2);
    ASSERT_EQ(b->OutCount(), 1);
    ASSERT_EQ(b->ParCount(), 2);
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(b->Inputs[k].DX, type.Inputs[k].DX);
        EXPECT_EQ(b->Inputs[k].DY, type.Inputs[k].DY);
        EXPECT_EQ(b->Inputs[k].Tag, 0);
        EXPECT_EQ(b->Params[k].Value, type.Params[k].Value);
        EXPECT_EQ(b->Params[k].Name, type.Params[k].Name);
    }
    EXPECT_EQ(b->Outputs[0].DX, 40);
    EXPECT_EQ(b->Outputs[0].DY, 16);
    EXPECT_EQ(b->Outputs[0].Tag, 0);
    // The block has its own arrays.
    b->SetParam(1, 9.0f, "K");
    EXPECT_EQ(type.Params[0].Value, 2.5f);
}

TEST(PlaceBlock, ATypeWithoutInputsGivesNoInputArray) {
    Library lib;
    MRefObject* src = lib.NewRefObject();
    src->Name = "Sprung";
    src->AllocArrays(0, 1, 0);
    Diagram d;
    MObject* b = PlaceBlock(d, *src, 0, 0);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Number, 1);
    EXPECT_EQ(b->InCount(), 0);
    EXPECT_EQ(b->OutCount(), 1);
    // With no inputs, index 1 is already out of range and the call does nothing.
    b->SetInput(1, 5, 5);
    EXPECT_TRUE(b->Inputs.empty());
}

TEST(PlaceBlock, NoNumberLeftMeansNoBlock) {
    Library lib;
    const MRefObject& type = gainType(lib);
    Diagram d;
    // No number follows 32767, so PlaceBlock returns null and the list keeps its one block.
    d.NewObject()->Number = 32767;
    EXPECT_EQ(PlaceBlock(d, type, 0, 0), nullptr);
    EXPECT_EQ(d.ObjectCount(), 1);
}

}  // namespace
}  // namespace tavo

namespace tavo {
namespace {

TEST(Ownership, TakenElementsGoBackWhereTheyWereWithTheirNumbers) {
    Diagram d;
    for (int i = 0; i < 3; ++i) d.NewObject();
    for (int i = 0; i < 3; ++i) d.NewConnection();
    // Takes by position counted from 0, not by number: position 1 holds block 2. Ownership passes
    // to the caller, and the element keeps its number while it is outside the diagram.
    std::unique_ptr<MObject> block = d.TakeObject(1);
    std::unique_ptr<MLogCon> wire = d.TakeConnection(0);
    ASSERT_TRUE(block && wire);
    // The following block has moved up to position 1, still as number 3.
    EXPECT_EQ(d.ObjectList()[1]->Number, 3);
    // Two blocks are left, so position 5 is out of range and gives null.
    EXPECT_EQ(d.TakeObject(5), nullptr);
    // Goes in before the block now at position 1, which restores the order 1, 2, 3. The pointer is
    // handed over, so the diagram owns the block again.
    d.InsertObject(1, std::move(block));
    d.InsertConnection(0, std::move(wire));
    d.InsertObject(9, nullptr);  // nothing to put in
    ASSERT_EQ(d.ObjectCount(), 3);
    EXPECT_EQ(d.ObjectList()[1]->Number, 2);
    EXPECT_EQ(d.ConnectionList()[0]->Number, 0);
    d.InsertObject(99, std::make_unique<MObject>());  // past the end: appended
    EXPECT_EQ(d.ObjectCount(), 4);
}

}  // namespace
}  // namespace tavo
