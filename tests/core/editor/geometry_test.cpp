// Grid snap, zoom conversion and the hit tests of the worksheet.
#include <gtest/gtest.h>

#include "core/editor/geometry.h"
#include "core/editor/hit_test.h"
#include "core/model/block_model.h"

namespace tavo {
namespace {

struct SnapCase {
    int grid;
    int in;
    int out;
};

// The results follow from adding half the grid and dividing without the remainder: 12 gives 16 / 8
// = 2 and so 16, while -5 gives -1 / 8 = 0 and so 0, although -8 is nearer. A grid of 1, 0 or less
// leaves the value alone. 32767 would round to 32768, which sixteen bits cannot hold, so it stays
// at 32760.
TEST(SnapToGrid, TruncatesTowardZeroInSixteenBits) {
    const SnapCase cases[] = {
        {8, 3, 0},    {8, 4, 8},    {8, 12, 16},       {8, -3, 0},          {8, -5, 0},
        {8, -12, -8}, {8, -13, -8}, {1, 37, 37},       {16, 23, 16},        {16, 24, 32},
        {0, 37, 37},  {-8, 37, 37}, {8, 32767, 32760}, {8, -32768, -32760}, {8, 100000, 32760},
    };
    for (const SnapCase& c : cases) {
        SCOPED_TRACE("grid " + std::to_string(c.grid) + " value " + std::to_string(c.in));
        EXPECT_EQ(SnapToGrid({c.in, c.in}, c.grid), (WPoint{c.out, c.out}));
    }
}

TEST(Zoom, ViewAndWorksheetMeetAtEveryZoom) {
    struct Case {
        int zoom, scrollX, viewX, worksheetX;
    };
    // The scroll counts in view pixels and is added before the zoom is divided out: (20 + 10) *
    // 100 / 25 = 120. Fractions round down even below zero, so -3 at 200 percent gives -2.
    const Case cases[] = {
        {100, 0, 120, 120}, {100, 30, 120, 150}, {25, 0, 30, 120},   {25, 10, 20, 120},
        {400, 0, 480, 120}, {400, 80, 400, 120}, {400, 0, 483, 120}, {200, 0, -3, -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("zoom " + std::to_string(c.zoom) + " view " + std::to_string(c.viewX));
        ViewTransform v;
        v.SetZoomPercent(c.zoom);
        v.SetScroll(c.scrollX, c.scrollX);
        EXPECT_EQ(v.ToWorksheet(c.viewX, c.viewX), (WPoint{c.worksheetX, c.worksheetX}));
        // Back to view pixels: the point lies within one worksheet pixel of the view position.
        const WPoint back = v.ToView(v.ToWorksheet(c.viewX, c.viewX));
        EXPECT_LE(back.x, c.viewX);
        // At 400 percent, view 483 becomes 120 and goes back to 480, and 483 lies below 480 + 4 +
        // 1. Below 100 percent the integer division gives 0, so the point must come back exactly.
        EXPECT_GT(back.x + c.zoom / 100 + 1, c.viewX);
    }
}

TEST(Zoom, RangeAndLadder) {
    ViewTransform v;
    v.SetZoomPercent(10);
    EXPECT_EQ(v.ZoomPercent(), 25);
    v.SetZoomPercent(1000);
    EXPECT_EQ(v.ZoomPercent(), 400);
    EXPECT_EQ(NextZoomStep(100, 1), 125);
    EXPECT_EQ(NextZoomStep(100, -1), 75);
    EXPECT_EQ(NextZoomStep(400, 1), 400);
    EXPECT_EQ(NextZoomStep(25, -1), 25);
    // 110 is not a step of the ladder; going down from there leads to the next lower step, 100.
    EXPECT_EQ(NextZoomStep(110, -1), 100);
}

TEST(Zoom, RepaintRectanglesRoundOutward) {
    ViewTransform v;
    v.SetZoomPercent(33);
    v.SetScroll(5, 7);
    const WRect r = v.ToView(WRect{10, 10, 20, 20});
    // At 33 percent 10 becomes 3.3 and rounds down to 3, and 20 becomes 6.6 and rounds up to 7,
    // before the scroll is taken off. Rounding inward would leave partly covered pixels unpainted.
    EXPECT_EQ(r, (WRect{3 - 5, 3 - 7, 7 - 5, 7 - 7}));
}

class HitTests : public ::testing::Test {
protected:
    void SetUp() override {
        sizes.SetTypeSize(1, {40, 30});
        a = diagram.NewObject();
        a->RefNumber = 1;
        a->X = 100;
        a->Y = 100;
        b = diagram.NewObject();
        b->RefNumber = 99;  // missing from every library: the fallback box
        b->X = 120;
        b->Y = 110;
        MLogCon* w = diagram.NewConnection();
        w->AddSegment({0, 0, 50, 0});
        w->AddSegment({50, 0, 50, 40});
    }
    Diagram diagram;
    BlockSizes sizes;
    MObject* a = nullptr;
    MObject* b = nullptr;
};

TEST_F(HitTests, TheLaterBlockIsOnTopAndAHiddenOneIsSkipped) {
    EXPECT_EQ(BlockAt(diagram, sizes, {101, 101}), a);
    EXPECT_EQ(BlockAt(diagram, sizes, {125, 115}), b);
    // The same point lies in both blocks; with b passed as the hidden one the search goes on to a
    // beneath it.
    EXPECT_EQ(BlockAt(diagram, sizes, {125, 115}, b), a);
    EXPECT_EQ(BlockAt(diagram, sizes, {151, 141}), b);  // 32 x 32 fallback reaches 151
    EXPECT_EQ(BlockAt(diagram, sizes, {152, 141}), nullptr);
    EXPECT_EQ(BlockAt(diagram, sizes, {99, 100}), nullptr);
}

TEST_F(HitTests, SegmentsWithinTolerance) {
    // The tolerance is three pixels and includes the third: y 3 hits the segment at y 0, and y 4
    // misses it.
    EXPECT_EQ(SegmentAt(diagram, {25, 3}), (SegmentHit{0, 0}));
    EXPECT_EQ(SegmentAt(diagram, {53, 20}), (SegmentHit{0, 1}));
    EXPECT_FALSE(SegmentAt(diagram, {25, 4}).has_value());
    EXPECT_FALSE(SegmentAt(diagram, {60, 60}).has_value());
}

TEST_F(HitTests, PortPositionsOnlyForPortsTheBlockHas) {
    a->AllocArrays(1, 1, 0);
    a->SetOutput(1, 40, 15);
    EXPECT_EQ(OutputPosition(*a, 1), (WPoint{140, 115}));
    EXPECT_FALSE(OutputPosition(*a, 2).has_value());
    // Ports count from 1, so 0 is no port even though the block has one input.
    EXPECT_FALSE(InputPosition(*a, 0).has_value());
}

TEST_F(HitTests, ScrollRangeReachesFiftyPastTheOuterBlocks) {
    // The far corner comes from b, at 120 + 32 and 110 + 32. Without blocks only the margin of 50
    // is left.
    EXPECT_EQ(ScrollRange(diagram, sizes), (WSize{152 + 50, 142 + 50}));
    EXPECT_EQ(ScrollRange(Diagram{}, sizes), (WSize{50, 50}));
}

}  // namespace
}  // namespace tavo
