/*
 * Checks which button a stored grid or cycle value selects, and which values are replaced by a
 * default before use.
 */
#include "core/shell/setup_values.h"

#include <gtest/gtest.h>

namespace tavo {
namespace {

TEST(SetupValues, StoredValuesCheckTheirButtonOrTheDefault) {
    struct Case {
        long value;
        int grid;
        int cycle;
    };
    // Each number goes to both functions, so most rows are foreign to one of them: 100 selects
    // cycle button 0 but falls back to grid button 1, the one for 8.
    const Case cases[] = {{1, 0, 2},   {8, 1, 2},    {16, 2, 2},   {4, 1, 2},   {100, 1, 0}, {200, 1, 1},
                          {500, 1, 2}, {1000, 1, 3}, {2000, 1, 4}, {300, 1, 2}, {0, 1, 2}};
    for (const Case& c : cases) {
        EXPECT_EQ(GridButtonFor(c.value), c.grid) << c.value;
        EXPECT_EQ(CycleButtonFor(c.value), c.cycle) << c.value;
    }
}

TEST(SetupValues, ValuesOutsideTheChoicesStayUnlessUnusable) {
    EXPECT_EQ(UsableGrid(4), 4);
    EXPECT_EQ(UsableCycle(300), 300);
    EXPECT_EQ(UsableGrid(0), 8);
    EXPECT_EQ(UsableGrid(-16), 8);
    EXPECT_EQ(UsableGrid(40000), 8);
    EXPECT_EQ(UsableCycle(0), 500);
    EXPECT_EQ(UsableCycle(-1), 500);
}

}  // namespace
}  // namespace tavo
