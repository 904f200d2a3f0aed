// Wire normalisation: diagonals straightened by the four rules, then
// horizontal and vertical runs merged.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "core/model/block_model.h"

namespace tavo {
namespace {

using Seg = std::array<int, 4>;  // X1, Y1, X2, Y2
using Path = std::vector<Seg>;

MLogCon* addWire(Diagram& d, const Path& path) {
    MLogCon* w = d.NewConnection();
    for (const Seg& s : path) {
        w->AddSegment({static_cast<std::int16_t>(s[0]), static_cast<std::int16_t>(s[1]),
                       static_cast<std::int16_t>(s[2]), static_cast<std::int16_t>(s[3])});
    }
    return w;
}

Path pathOf(const MLogCon& w) {
    Path out;
    for (const MGraCon& s : w.Segments) {
        out.push_back({s.X1, s.Y1, s.X2, s.Y2});
    }
    return out;
}

struct Case {
    const char* name;
    Path in;
    Path want;
};

class NormalizeWiresTest : public ::testing::TestWithParam<Case> {};

TEST_P(NormalizeWiresTest, GivesThePath) {
    Diagram d;
    MLogCon* w = addWire(d, GetParam().in);
    d.NormalizeWires();
    EXPECT_EQ(pathOf(*w), GetParam().want);
}

const Case kCases[] = {
    // Pass 1: a lone diagonal gets zero-length neighbours, both horizontal.
    {"single_diagonal", {{10, 10, 50, 30}}, {{10, 10, 30, 10}, {30, 10, 30, 30}, {30, 30, 50, 30}}},
    {"rule_horizontal_both_sides",
     {{0, 0, 10, 0}, {10, 0, 30, 20}, {30, 20, 40, 20}},
     {{0, 0, 20, 0}, {20, 0, 20, 20}, {20, 20, 40, 20}}},
    {"rule_horizontal_then_vertical",
     {{0, 0, 10, 0}, {10, 0, 30, 20}, {30, 20, 30, 50}},
     {{0, 0, 30, 0}, {30, 0, 30, 50}}},
    {"rule_vertical_then_horizontal",
     {{0, 0, 0, 10}, {0, 10, 20, 30}, {20, 30, 40, 30}},
     {{0, 0, 0, 30}, {0, 30, 40, 30}}},
    {"rule_otherwise_vertical_both_sides",
     {{0, 0, 0, 10}, {0, 10, 20, 31}, {20, 31, 20, 50}},
     {{0, 0, 0, 20}, {0, 20, 20, 20}, {20, 20, 20, 50}}},
    // The inserted zero-length start is horizontal, so the second rule wins
    // over the third and fourth.
    {"zero_length_start_before_vertical", {{10, 10, 50, 30}, {50, 30, 50, 60}}, {{10, 10, 50, 10}, {50, 10, 50, 60}}},
    {"zero_length_end_after_vertical", {{0, 0, 0, 10}, {0, 10, 20, 30}}, {{0, 0, 0, 30}, {0, 30, 20, 30}}},
    // -11 / 2 is -5 (toward zero), not -6.
    {"halving_x_truncates_toward_zero", {{-11, 0, 0, -10}}, {{-11, 0, -5, 0}, {-5, 0, -5, -10}, {-5, -10, 0, -10}}},
    {"halving_y_truncates_toward_zero",
     {{0, 0, 0, -10}, {0, -10, 20, -21}, {20, -21, 20, -40}},
     {{0, 0, 0, -15}, {0, -15, 20, -15}, {20, -15, 20, -40}}},
    // With a diagonal successor only the last rule fits; it bends the
    // horizontal predecessor, which pass 1 does not revisit, and the
    // successor is straightened in its own turn.
    {"last_rule_with_diagonal_successor",
     {{0, 0, 10, 0}, {10, 0, 20, 10}, {20, 10, 40, 30}},
     {{0, 0, 10, 5}, {10, 5, 30, 5}, {30, 5, 30, 30}, {30, 30, 40, 30}}},
    // The inserted start becomes vertical under the last rule; the second
    // diagonal then meets a horizontal and a vertical neighbour.
    {"two_diagonals_in_a_row",
     {{0, 0, 40, 25}, {40, 25, 90, 60}, {90, 60, 90, 100}},
     {{0, 0, 0, 12}, {0, 12, 90, 12}, {90, 12, 90, 100}}},

    {"orthogonal_unchanged",
     {{0, 0, 10, 0}, {10, 0, 10, 20}, {10, 20, 30, 20}},
     {{0, 0, 10, 0}, {10, 0, 10, 20}, {10, 20, 30, 20}}},
    {"no_segments", {}, {}},
    {"one_zero_length_segment", {{7, 7, 7, 7}}, {{7, 7, 7, 7}}},

    // Passes 2 and 3.
    {"horizontal_run_merges", {{0, 0, 10, 0}, {10, 0, 25, 0}, {25, 0, 40, 0}}, {{0, 0, 40, 0}}},
    {"vertical_run_merges", {{5, 0, 5, 10}, {5, 10, 5, 25}, {5, 25, 5, 40}}, {{5, 0, 5, 40}}},
    {"different_heights_stay", {{0, 0, 10, 0}, {10, 5, 30, 5}}, {{0, 0, 10, 0}, {10, 5, 30, 5}}},
    {"different_columns_stay", {{0, 0, 0, 10}, {4, 10, 4, 30}}, {{0, 0, 0, 10}, {4, 10, 4, 30}}},
    // Only the heights are compared and the end is taken from the successor,
    // even when it runs back or leaves a gap.
    {"merge_takes_successors_end", {{0, 0, 30, 0}, {30, 0, 10, 0}}, {{0, 0, 10, 0}}},
    {"merge_ignores_a_gap", {{0, 0, 10, 0}, {20, 0, 30, 0}}, {{0, 0, 30, 0}}},
    {"vertical_merge_ignores_a_gap", {{3, 0, 3, 10}, {3, 20, 3, 30}}, {{3, 0, 3, 30}}},
    // A zero-length segment in a vertical run is not horizontal-collinear
    // with it, so pass 3 swallows it.
    {"zero_length_inside_vertical_run", {{0, 0, 0, 10}, {0, 10, 0, 10}, {0, 10, 0, 30}}, {{0, 0, 0, 30}}},
    // Pass 2 shrinks the first segment to zero length, which pass 3 then
    // merges into the vertical; pass 3 first would leave two segments.
    {"pass_three_sees_pass_two", {{0, 0, 10, 0}, {10, 0, 0, 0}, {0, 0, 0, 20}}, {{0, 0, 0, 20}}},

    // At the 16-bit edge: sums of two coordinates leave 16 bits.
    {"extreme_single_diagonal",
     {{-32768, -32768, 32767, 32767}},
     {{-32768, -32768, 0, -32768}, {0, -32768, 0, 32767}, {0, 32767, 32767, 32767}}},
    {"extreme_midpoint_x",
     {{0, 32767, 32767, 32767}, {32767, 32767, 32765, -32768}, {32765, -32768, 32700, -32768}},
     {{0, 32767, 32766, 32767}, {32766, 32767, 32766, -32768}, {32766, -32768, 32700, -32768}}},
    {"extreme_midpoint_y",
     {{32767, 0, 32767, 32760}, {32767, 32760, -32768, 32767}, {-32768, 32767, -32768, -32768}},
     {{32767, 0, 32767, 32763}, {32767, 32763, -32768, 32763}, {-32768, 32763, -32768, -32768}}},
};

INSTANTIATE_TEST_SUITE_P(Paths, NormalizeWiresTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NormalizeWires, TreatsEveryWireAndKeepsTheirOrderAndFields) {
    Diagram d;
    MLogCon* a = addWire(d, {{10, 10, 50, 30}});
    a->FromObject = 1;
    a->FromPort = 1;
    a->ToObject = 2;
    a->ToPort = 3;
    MLogCon* empty = addWire(d, {});
    MLogCon* b = addWire(d, {{0, 0, 10, 0}, {10, 0, 20, 0}});
    d.NormalizeWires();
    ASSERT_EQ(d.ConnectionList().size(), 3u);
    EXPECT_EQ(d.ConnectionList()[0].get(), a);
    EXPECT_EQ(d.ConnectionList()[1].get(), empty);
    EXPECT_EQ(d.ConnectionList()[2].get(), b);
    EXPECT_EQ(pathOf(*a), (Path{{10, 10, 30, 10}, {30, 10, 30, 30}, {30, 30, 50, 30}}));
    EXPECT_TRUE(empty->Segments.empty());
    EXPECT_EQ(pathOf(*b), (Path{{0, 0, 20, 0}}));
    EXPECT_EQ(a->FromObject, 1);
    EXPECT_EQ(a->ToPort, 3);
}

}  // namespace
}  // namespace tavo
