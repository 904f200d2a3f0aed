// PlotView: layout, transform and zoom of a plot picture. Sizes are computed
// in wide integers and saturated where they are kept: a digits field of 30000
// or a font read from a damaged file makes a nonsense layout, never an
// overflow.
#include "core/plot/plot_view.h"

#include <algorithm>
#include <limits>

#include "core/platform/number_format.h"
#include "core/platform/short_string.h"
#include "core/platform/ui.h"
#include "core/plot/recorded_at.h"

namespace tavo {

namespace {

// Limits a wide value to a quarter of the int range, about 536 million either way. The headroom
// lets the layout add or subtract a few saturated values in plain int, such as LegendRect.Left -
// LegendGap, without overflowing.
int saturate(long long v) {
    return static_cast<int>(
        std::clamp<long long>(v, std::numeric_limits<int>::min() / 4, std::numeric_limits<int>::max() / 4));
}

// NaN and infinities become 0 here, because they have no integer to round to. Halves go to the
// even neighbour: 2.5 gives 2, 3.5 gives 4.
int roundInt(double v) {
    if (!std::isfinite(v)) return 0;
    return saturate(roundHalfEven(v));
}

// div of the old integer arithmetic: truncates towards zero.
int idiv(long long a, long long b) { return b == 0 ? 0 : saturate(a / b); }

// Tick count of an axis of `length` units with marks `spacing` apart; 0 when
// there is no room or no spacing to divide by.
int tickCount(int length, long long spacing) {
    if (length <= 0 || spacing <= 0) return 0;
    // Rounded, not truncated, so marks can end up slightly closer than `spacing`: length 260 with
    // spacing 100 gives 3 intervals of about 87 units. A length under half the spacing gives 0,
    // which callers handle themselves.
    return roundInt(static_cast<double>(length) / static_cast<double>(spacing));
}

}  // namespace

namespace detail {

// Classifies each end by the guard edges it lies beyond, then moves one end onto one edge per
// pass. An end can be off in x and in y, so two ends need at most four cuts. The arguments are
// changed in place, even when the result is false.
bool clipToGuard(double& ax, double& ay, double& bx, double& by) {
    enum : unsigned { kLeft = 1, kRight = 2, kBelow = 4, kAbove = 8 };
    auto code = [](double x, double y) {
        return (x < -kGuard ? kLeft : 0u) | (x > kGuard ? kRight : 0u) | (y < -kGuard ? kBelow : 0u) |
               (y > kGuard ? kAbove : 0u);
    };
    for (int pass = 0; pass < 4; ++pass) {
        const unsigned ca = code(ax, ay);
        const unsigned cb = code(bx, by);
        if ((ca | cb) == 0) return true;
        // A shared bit means both ends lie beyond the same edge, so the segment cannot cross the
        // box.
        if ((ca & cb) != 0) return false;
        const bool moveA = ca != 0;
        const unsigned c = moveA ? ca : cb;
        double& x = moveA ? ax : bx;
        double& y = moveA ? ay : by;
        const double qx = moveA ? bx : ax;
        const double qy = moveA ? by : ay;
        if (c & (kAbove | kBelow)) {
            const double edge = (c & kAbove) ? kGuard : -kGuard;
            // Similar triangles measured from the other end q: with q at (0, 0), a point at
            // (1048576, 2097152) has factor 0.5 and moves to x = 524288 on the upper edge. The
            // divisor is not zero, since q would otherwise share this edge's bit and the test
            // above would have returned.
            x = qx + (x - qx) * ((edge - qy) / (y - qy));
            y = edge;
        } else {
            const double edge = (c & kRight) ? kGuard : -kGuard;
            y = qy + (y - qy) * ((edge - qx) / (x - qx));
            x = edge;
        }
    }
    // Checked once more because the last pass may have moved an end without testing the result.
    return code(ax, ay) == 0 && code(bx, by) == 0;
}

}  // namespace detail

// The order matters: title height and margins come first, the legend is placed from the right
// edge, the plot takes what is left of it, and the info box hangs below the legend. Transform runs
// last because it reads PlotRect.
void PlotView::Layout(const TextMetrics& title, const TextMetrics& axis, int width, int height, int screenWidth) {
    const long long W = width;
    const long long H = height;
    PenWidth = std::max(1, screenWidth > 0 ? roundInt(static_cast<double>(W) / screenWidth) : 1);
    TitleMetrics = title;
    AxisMetrics = axis;

    TitleHeight = std::max(roundInt(1.5 * title.Height), idiv(H, 10));
    RightMargin = idiv(W, 20);
    LegendGap = idiv(W, 20);

    const long long labelWidth = static_cast<long long>(axis.AveCharWidth) * data_.TotalDigits + 20;
    const long long labelHeight = static_cast<long long>(axis.Height) + 5;
    // With an average width of 7 and 8 digits a label takes 76 units, so an 800 wide surface gets
    // a margin of 152 rather than its tenth, 80.
    LeftMargin = saturate(std::max(W / 10, 2 * labelWidth));
    BottomMargin = saturate(std::max(H / 10, 3 * labelHeight));

    // The legend is sized for at least 18 characters, so short names do not make it narrower.
    // Counting starts at 1 because entry 0 names the axes, not a curve.
    std::size_t longest = 18;
    for (std::size_t i = 1; i < data_.CurveNames.size(); ++i)
        longest = std::max(longest, cp1252Length(data_.CurveNames[i].str()));
    long long legendWidth = roundInt(static_cast<double>(longest) * 1.5 * axis.AveCharWidth);
    // The legend may take at most half of what the margins and gap leave, so long names cannot
    // squeeze the plot below the other half. For W = 800 and a left margin of 152, that limit is
    // (800 - 40 - 152 - 40) / 2 = 284.
    legendWidth = std::min(legendWidth, (W - RightMargin - LeftMargin - LegendGap) / 2);

    LegendRect = {saturate(W - RightMargin - legendWidth), TitleHeight, saturate(W - RightMargin),
                  saturate(H - BottomMargin)};
    PlotRect = {LeftMargin, TitleHeight, LegendRect.Left - LegendGap, saturate(H - BottomMargin)};
    InfoRect = {saturate(static_cast<long long>(data_.TotalDigits / 2) * axis.AveCharWidth + LegendRect.Left),
                LegendRect.Bottom, saturate(W - 2), saturate(H - 2)};
    Transform();
}

// Works on local values and stores the scales and shifts only after the limit check, so a refusal
// cannot leave a half-updated transform.
bool PlotView::Transform() {
    const PlotRange& d = data_.DataRange;
    // A range with no extent in one direction cannot be scaled, so the data range is recomputed
    // before it is used.
    if (d.XMin == d.XMax || d.YMin == d.YMax) data_.RescaleData();

    const double w = PlotRect.width();
    const double h = PlotRect.height();
    if (data_.AutoScale) data_.ViewRange = data_.DataRange;
    const PlotRange& v = data_.ViewRange;

    double sx = 1.0;
    double sy = 1.0;
    if (v.XMax > v.XMin && v.YMax > v.YMin) {
        sx = w / (double{v.XMax} - v.XMin);
        // Negative because device y grows downwards. With values 0 to 10 on a height of 300 the
        // scale is -30 and the shift 300, so 10 lands at 0, the top, and 0 at 300, the bottom.
        sy = -h / (double{v.YMax} - v.YMin);
    }
    // The scales are kept as 32-bit floats; check what is kept.
    const float fsx = static_cast<float>(sx);
    const float fsy = static_cast<float>(sy);
    // The shifts use the narrowed float scales, not sx and sy, so the view's lower left corner
    // maps to the plot's corner with the scale that drawing will use.
    const double ox = -double{v.XMin} * fsx;
    const double oy = h - double{v.YMin} * fsy;

    // The limit is tested on the whole data range, not on the view. With data from 0 to 100 on a
    // width of 500, a view of 0 to 2 puts the far end at 25000 and passes; 0 to 1 puts it at 50000
    // and is refused.
    const PlotRange& r = data_.DataRange;
    const double corners[4] = {r.XMax * double{fsx} + ox, r.YMax * double{fsy} + oy, r.XMin * double{fsx} + ox,
                               r.YMin * double{fsy} + oy};
    bool beyond = !std::isfinite(fsx) || !std::isfinite(fsy);
    // Written as a negated <= so that a NaN corner also counts as beyond.
    for (double c : corners) beyond = beyond || !(std::fabs(c) <= kZoomLimit);
    if (beyond) {
        ui_.message(MsgKind::Warning, "Warnung", kZoomLimitText, MsgButtons::Ok);
        // PrevView is the view LeftButtonUp saved before the zoom.
        data_.ViewRange = data_.PrevView;
        return false;
    }
    ScaleX = fsx;
    ScaleY = fsy;
    ShiftX = std::nearbyint(ox);
    ShiftY = std::nearbyint(oy);
    return true;
}

int PlotView::TickLength() const { return std::min(roundInt(PlotRect.width() / 100.0), AxisMetrics.Height / 2); }

// n intervals give n + 1 marks, both ends included. Spacing uses the widest character so numbers
// keep apart, while centring uses the average width, which is nearer to the real text width.
std::vector<AxisMark> PlotView::TimeMarks() const {
    std::vector<AxisMark> marks;
    const long long labelWidth = static_cast<long long>(AxisMetrics.AveCharWidth) * data_.TotalDigits;
    const long long wideLabel = static_cast<long long>(AxisMetrics.MaxCharWidth) * data_.TotalDigits;
    const int plotWidth = PlotRect.width();
    int n = tickCount(plotWidth, wideLabel);
    // Without a label width to space them by, the axis still shows its ends.
    if (n == 0 && plotWidth > 0) n = 1;
    if (n == 0) return marks;
    // Kept fractional and rounded per mark, so errors do not add up: a width of 379 in 3 intervals
    // puts marks at 0, 126, 253 and 379, the last exactly on the right edge.
    const double step = static_cast<double>(plotWidth) / n;
    const int tick = TickLength();
    const PlotRange& v = data_.ViewRange;
    const int y = PlotRect.Bottom + AxisMetrics.Height / 2;
    marks.reserve(static_cast<std::size_t>(n) + 1);
    for (int i = 0; i <= n; ++i) {
        const double value = i * (double{v.XMax} - v.XMin) / n + v.XMin;
        const int x = PlotRect.Left + roundInt(i * step);
        marks.push_back({data_.AxisLabel(value),
                         {saturate(x - labelWidth / 2), y},
                         {x, PlotRect.Bottom},
                         {x, PlotRect.Bottom + tick}});
    }
    return marks;
}

IntPoint PlotView::TimeCaptionPos() const {
    // The 7 is the number of characters in kTimeCaption; a longer or shorter caption needs another
    // factor to stay centred.
    const int x = idiv(static_cast<long long>(PlotRect.Right) + PlotRect.Left - 7LL * AxisMetrics.AveCharWidth, 2);
    return {x, PlotRect.Bottom + AxisMetrics.Height / 2 + AxisMetrics.Height};
}

std::vector<AxisMark> PlotView::ValueMarks() const {
    std::vector<AxisMark> marks;
    const int plotHeight = PlotRect.height();
    // One mark per two font heights leaves about a blank line between numbers.
    int n = tickCount(plotHeight, 2LL * AxisMetrics.Height);
    if (n == 0 && plotHeight > 0) n = 1;
    if (n == 0) return marks;
    const double step = static_cast<double>(plotHeight) / n;
    const int tick = TickLength();
    const PlotRange& v = data_.ViewRange;
    marks.reserve(static_cast<std::size_t>(n) + 1);
    for (int i = 0; i <= n; ++i) {
        const double value = i * (double{v.YMax} - v.YMin) / n + v.YMin;
        // Subtracted from the bottom edge so that mark 0, the view's YMin, is the lowest.
        const int y = PlotRect.Bottom - roundInt(i * step);
        marks.push_back({data_.AxisLabel(value),
                         {PlotRect.Left - tick - 5, y - AxisMetrics.Height / 2},
                         {PlotRect.Left, y},
                         {PlotRect.Left - tick, y}});
    }
    return marks;
}

std::vector<LegendEntry> PlotView::LegendEntries() const {
    std::vector<LegendEntry> entries;
    const int fh = AxisMetrics.Height;
    const std::size_t names = data_.CurveNames.size() > 0 ? data_.CurveNames.size() - 1 : 0;
    // At least one row, even for a font of height 0 or a legend lower than one line, because the
    // column layout divides by it.
    const long long rows = fh > 0 ? std::max(1, LegendRect.height() / fh) : 1;
    if (static_cast<long long>(names) <= rows) {
        // All names one below the other, as the legend has always been.
        const int sample = LegendRect.width() / 5;
        for (std::size_t i = 1; i <= names; ++i) {
            const long long row = static_cast<long long>(i - 1) * fh + LegendRect.Top;
            const int y = saturate(row + fh / 2);
            entries.push_back({static_cast<int>(i),
                               data_.CurveNames[i].str(),
                               {LegendRect.Left, y},
                               {LegendRect.Left + sample, y},
                               {LegendRect.Left + 5 + sample, saturate(row)},
                               std::nullopt});
        }
        return entries;
    }
    // More names than rows: they would run over the info box below the legend
    // and off the window. Side by side columns instead, each as narrow as
    // leaves a short sample and a few characters; names that find no room
    // even so are left out rather than drawn over something else.
    const long long neededColumns = (static_cast<long long>(names) + rows - 1) / rows;
    const long long narrowest = 5 + 5LL * std::max(1, AxisMetrics.AveCharWidth);
    // A legend 189 wide with average width 7 has room for 189 / 40 = 4 columns. 25 names use only
    // the 3 they need; 50 names would need 5, get 4, and the last 10 are left out.
    const long long columns = std::clamp<long long>(LegendRect.width() / narrowest, 1, neededColumns);
    const int columnWidth = static_cast<int>(LegendRect.width() / columns);
    const int sample = columnWidth / 5;
    const std::size_t shown = static_cast<std::size_t>(std::min<long long>(names, rows * columns));
    for (std::size_t i = 1; i <= shown; ++i) {
        // Fills each column from top to bottom before starting the next.
        const long long column = static_cast<long long>(i - 1) / rows;
        const long long row = (static_cast<long long>(i - 1) % rows) * fh + LegendRect.Top;
        const int left = saturate(LegendRect.Left + column * columnWidth);
        const int y = saturate(row + fh / 2);
        // The text room is the column less the sample, the 5 unit gap and half a character kept
        // free before the next column: 63 - 5 - 12 - 3 = 43 for a column of 63 and average width
        // 7.
        entries.push_back({static_cast<int>(i),
                           data_.CurveNames[i].str(),
                           {left, y},
                           {left + sample, y},
                           {left + 5 + sample, saturate(row)},
                           std::max(0, columnWidth - 5 - sample - std::max(1, AxisMetrics.AveCharWidth / 2))});
    }
    return entries;
}

std::vector<TextLine> PlotView::InfoLines() const {
    const int lineHeight = InfoRect.height() / 3;
    const int x = InfoRect.Left + 2;
    const int top = InfoRect.Top + 1;
    return {{data_.VersionText(), {x, top}},
            {data_.SourceName.str(), {x, top + lineHeight}},
            {FormatRecordedAt(data_.RecordedAt), {x, top + 2 * lineHeight}}};
}

PointRange PlotView::VisiblePoints(int markReach) const {
    const std::vector<float>& time = data_.curve(0);
    const int count = std::min<int>(static_cast<int>(time.size()), data_.PointCount());
    if (count <= 0) return {};
    const double sx = ScaleX;
    const double width = PlotRect.width();
    // Measured from the plot's left edge, so 0 and `width` are the borders; DeviceX adds
    // PlotRect.Left to the same sum.
    auto relX = [&](int i) { return ShiftX + sx * time[static_cast<std::size_t>(i)]; };

    bool rising = true;
    // Equal neighbours still count as rising. A NaN fails the comparison, which rules out the
    // binary searches, as they need sorted times.
    for (int i = 1; i < count && rising; ++i)
        rising = time[static_cast<std::size_t>(i - 1)] <= time[static_cast<std::size_t>(i)];
    rising = rising && std::isfinite(time.front()) && std::isfinite(time.back());

    PointRange range{0, count - 1};
    if (rising && sx > 0.0) {
        // Binary searches on the rising axis: the last point left of the
        // area starts the range, the first one past the area's right edge and
        // the reach of a mark ends it.
        int lo = 0;
        int hi = count;  // first index with relX >= 0
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            if (relX(mid) < 0.0)
                lo = mid + 1;
            else
                hi = mid;
        }
        // One point before the area is kept so the line entering from the left is drawn. For
        // positions -20, -5, 10, 30 with width 25 and reach 0, the first search gives 2 and the
        // range becomes 1 to 3.
        range.First = std::max(0, lo - 1);
        lo = range.First;
        hi = count;  // first index with relX > width + reach
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            if (relX(mid) > width + markReach)
                hi = mid;
            else
                lo = mid + 1;
        }
        // The search ends at `count` when no point lies past the edge, hence the limit to the last
        // index.
        range.Last = std::min(count - 1, lo);
        return range;
    }
    // Any other axis: the rule over all of curve 0.
    int first = -1;
    int last = -1;
    for (int i = 0; i < count; ++i) {
        const double x = relX(i);
        if (x < 0.0) first = i;
        if (x > width) last = i;
    }
    range.First = first < 0 ? 0 : first;
    range.Last = last < 0 ? count - 1 : (last < count - 1 ? last + 1 : last);
    return range;
}

IntPoint PlotView::TitleLabelPos(int clientWidth, int labelWidth, int labelHeight) const {
    const int left = (clientWidth - labelWidth) / 2;
    const int top = labelHeight < TitleHeight ? (TitleHeight - labelHeight) / 2 : 0;
    return {left, top};
}

IntPoint PlotView::PageTitlePos(int pageWidth, int titleChars) const {
    const long long textWidth = static_cast<long long>(titleChars) * TitleMetrics.AveCharWidth;
    return {idiv(pageWidth - textWidth, 2), (TitleHeight - TitleMetrics.Height) / 2};
}

// Only enlarges. The height is settled first because the minimum width follows from it: with an
// axis font of 16, a 300 x 200 window becomes 320 high and then 480 wide.
IntPoint PlotView::SnappedWindowSize(int width, int height) const {
    const int minHeight = saturate(20LL * AxisMetrics.Height);
    if (height < minHeight) height = minHeight;
    const int minWidth = roundInt(1.5 * height);
    if (width < minWidth) width = minWidth;
    return {width, height};
}

// Limits a client position to the plot area and returns it relative to the area's corner, the
// coordinates ShiftX and ShiftY work in.
IntPoint PlotView::clampToPlot(int x, int y) const {
    // Written without std::clamp: a plot area squeezed to nothing has its
    // right edge left of its left one.
    x = std::min(std::max(x, PlotRect.Left), PlotRect.Right);
    y = std::min(std::max(y, PlotRect.Top), PlotRect.Bottom);
    return {x - PlotRect.Left, y - PlotRect.Top};
}

void PlotView::LeftButtonDown(int x, int y) {
    // Both corners start at the same point, so the band is empty until the mouse moves.
    dragStart_ = dragEnd_ = clampToPlot(x, y);
    dragging_ = true;
}

bool PlotView::MouseMove(int x, int y) {
    if (!dragging_) return false;
    const IntPoint p = clampToPlot(x, y);
    // Compared after clamping, so movement outside the plot that maps to the same border point
    // reports no change.
    if (p == dragEnd_) return false;
    dragEnd_ = p;
    return true;
}

bool PlotView::LeftButtonUp(int x, int y) {
    const IntPoint p = clampToPlot(x, y);
    const bool wasDragging = dragging_;
    // Cleared before any return, so the drag ends even when the band is too small to zoom.
    dragging_ = false;
    if (!wasDragging) return false;
    const int dx = p.X - dragStart_.X;
    const int dy = p.Y - dragStart_.Y;
    // The scales are 0 until a Transform has succeeded, and the inverse below divides by them.
    if (ScaleX == 0.0f || ScaleY == 0.0f || dx <= 5 || dy <= 5) return false;
    // Must be off before Transform, which would otherwise replace the new view with the data
    // range.
    data_.AutoScale = false;
    // Saved before `v` is overwritten; Transform returns to it when the zoom goes too far.
    data_.PrevView = data_.ViewRange;
    PlotRange& v = data_.ViewRange;
    v.XMin = static_cast<float>((dragStart_.X - ShiftX) / ScaleX);
    v.XMax = static_cast<float>((p.X - ShiftX) / ScaleX);
    // The lower edge of the band is the smaller value because ScaleY is negative. With scale -30
    // and shift 300, a drag from y 60 to 150 gives YMin = 5 and YMax = 8.
    v.YMin = static_cast<float>((p.Y - ShiftY) / ScaleY);
    v.YMax = static_cast<float>((dragStart_.Y - ShiftY) / ScaleY);
    Transform();
    return true;
}

// Drops an unfinished drag, so a later button release does not zoom. With AutoScale on, Transform
// takes the view from DataRange.
void PlotView::RightButtonDown() {
    dragging_ = false;
    data_.AutoScale = true;
    Transform();
}

// Adds back the plot corner that clampToPlot subtracted.
IntRect PlotView::DragBand() const {
    return {dragStart_.X + PlotRect.Left, dragStart_.Y + PlotRect.Top, dragEnd_.X + PlotRect.Left,
            dragEnd_.Y + PlotRect.Top};
}

}  // namespace tavo
