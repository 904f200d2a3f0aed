// The worksheet page arithmetic against worked examples: which way the
// scale is limited, the thicker lines of a fine printer, the title's size
// and place, and where a block lands.
#include "core/print/worksheet_page.h"

#include <gtest/gtest.h>

#include <string>

namespace tavo {
namespace {

struct PageCase {
    std::string name;
    int pw, ph, rangeX, rangeY;
    double scale;
    int offsetY, pen, square, arrow, titleX;
};

void PrintTo(const PageCase& c, std::ostream* os) { *os << c.name; }

class WorksheetPageTest : public ::testing::TestWithParam<PageCase> {};

TEST_P(WorksheetPageTest, ScalesTheScrollableAreaOntoThePage) {
    const PageCase& c = GetParam();
    const WorksheetPage page = LayoutWorksheetPage(c.pw, c.ph, c.rangeX, c.rangeY);
    EXPECT_DOUBLE_EQ(page.Scale, c.scale);
    EXPECT_EQ(page.OffsetX, 0);
    EXPECT_EQ(page.OffsetY, c.offsetY);
    EXPECT_EQ(page.PenWidth, c.pen);
    EXPECT_EQ(page.SquareHalfSize, c.square);
    EXPECT_EQ(page.ArrowSize, c.arrow);
    EXPECT_EQ(page.TitleX, c.titleX);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, WorksheetPageTest,
    ::testing::Values(
        // 3000 wide / 1000 = 3.0; (2000 - 200) / 500 = 3.6: the width limits.
        PageCase{"wider_than_high_is_scaled_by_its_width", 3000, 2000, 1000, 500, 3.0, 200, 3, 6, 15, 750},
        // (2000 - 200) / 900 = 2.0 below 3000 / 600 = 5.0.
        PageCase{"higher_than_wide_is_scaled_by_its_height", 3000, 2000, 600, 900, 2.0, 200, 2, 4, 10, 750},
        // 2.6 both ways: lines Trunc(2.6) = 2 wide, squares 5, arrows 13.
        PageCase{"a_scale_of_2_6", 2600, 1000, 1000, 346, 2.6, 100, 2, 5, 13, 650},
        // A page smaller than the worksheet keeps the pen of 1; squares
        // and arrows shrink with the scale.
        PageCase{"smaller_than_the_worksheet", 500, 400, 1000, 1000, 0.36, 40, 1, 0, 1, 125},
        // The title's place rounds halves to even: 1250 x 0.25 = 312.5.
        PageCase{"title_place_rounds_halves_to_even", 1250, 1000, 1250, 900, 1.0, 100, 1, 2, 5, 312}),
    [](const ::testing::TestParamInfo<PageCase>& info) { return info.param.name; });

TEST(WorksheetTitleSize, MakesTheTitleAboutHalfThePageWide) {
    // 10 points measure 400 pixels; half of 6000 wants 7.5 times that.
    EXPECT_EQ(WorksheetTitleSize(10, 6000, 400), 75);
    EXPECT_EQ(WorksheetTitleSize(8, 1000, 3000), 1);  // cut to 1, never 0
    EXPECT_EQ(WorksheetTitleSize(10, 6000, 0), 10);   // nothing measured: as it was
}

TEST(ScaleBlockRect, CutsTowardZeroThenOffsets) {
    WorksheetPage page;
    page.Scale = 2.6;
    page.OffsetY = 100;
    // 15 x 2.6 = 39, 17 x 2.6 = 44.2, (15 + 33) x 2.6 = 124.8, (17 + 20) x 2.6 = 96.2
    EXPECT_EQ(ScaleBlockRect(page, 15, 17, 33, 20), (PageRect{39, 144, 124, 196}));
    EXPECT_EQ(ScaleBlockRect(page, 0, 0, 0, 0), (PageRect{0, 100, 0, 100}));
}

}  // namespace
}  // namespace tavo
