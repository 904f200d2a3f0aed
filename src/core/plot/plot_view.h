// The geometry of a plot picture, decided without any window system: margins
// and rectangles from font metrics and a surface size, the view transform with
// its zoom limit, the axis numbers, the legend and info box positions, the
// point range in view and the rubber band. The window, the page and the image
// export all draw what this decides. (No Qt here.)
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/platform/int_point.h"
#include "core/plot/plot_data.h"

namespace tavo {

class Ui;

// Height, average and maximum character width of a font on a surface, in
// device units.
struct TextMetrics {
    int Height = 0;
    int AveCharWidth = 0;
    int MaxCharWidth = 0;
};

// Left, top, right, bottom as the old rectangles: right and bottom are the
// first column and row outside.
struct IntRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    int width() const { return Right - Left; }
    int height() const { return Bottom - Top; }
    friend bool operator==(const IntRect&, const IntRect&) = default;
};

// One axis number and its tick. For the time axis `Text` starts at `TextPos`
// (left, top); for the value axis `TextPos` is its right end (top).
struct AxisMark {
    std::string Text;
    IntPoint TextPos;
    IntPoint TickFrom;
    IntPoint TickTo;
};

struct LegendEntry {
    int Index = 0;
    std::string Name;
    IntPoint SampleFrom;
    IntPoint SampleTo;
    IntPoint TextPos;
    // The room for the name when the legend is laid out in columns; the name
    // is shortened to it. Nothing: as long as the name is.
    std::optional<int> TextRoom;
};

struct TextLine {
    std::string Text;
    IntPoint Pos;
};

// Inclusive index range of the points a curve draws; empty when Last < First.
struct PointRange {
    int First = 0;
    int Last = -1;
    bool empty() const { return Last < First; }
};

inline constexpr const char* kZoomLimitText = "Die maximale Vergroesserung ist erreicht.";
inline constexpr const char* kTimeCaption = "Zeit[s]";
// A data point may lie at most this far from the plot's corner.
inline constexpr double kZoomLimit = 32000.0;

class PlotView {
public:
    PlotView(PlotData& data, Ui& ui) : data_(data), ui_(ui) {}

    // Lays out a surface of width x height device units. `screenWidth` is the
    // width of the screen the surface is compared with: a page much wider
    // than the screen gets proportionally thicker pens. Ends with Transform.
    void Layout(const TextMetrics& title, const TextMetrics& axis, int width, int height, int screenWidth);

    // The view (the data range while AutoScale) and the transform for
    // PlotRect. A view that would put a corner of the data beyond 32000
    // device units is refused with a warning: the view before the last zoom
    // returns and the transform stays as it was; false then.
    bool Transform();

    // ---- the transform -----------------------------------------------------

    // Device position of a time and of a value, unrounded.
    double DeviceX(double t) const { return ShiftX + double{ScaleX} * t + PlotRect.Left; }
    double DeviceY(double v) const { return ShiftY + double{ScaleY} * v + PlotRect.Top; }

    // ---- what the drawing steps draw ---------------------------------------

    int TickLength() const;
    // The numbers and ticks of the time axis and of the value axis; none
    // when the plot area has no room for them.
    std::vector<AxisMark> TimeMarks() const;
    std::vector<AxisMark> ValueMarks() const;
    // Where "Zeit[s]" goes (left, top).
    IntPoint TimeCaptionPos() const;
    // Every named curve 1..last name, hidden ones included.
    std::vector<LegendEntry> LegendEntries() const;
    // Version, source name and date, each with its top left corner.
    std::vector<TextLine> InfoLines() const;

    // The points of the curves to draw. When the time axis rises, the range
    // starts at the last point left of the plot area and ends just past its
    // right edge, since nothing outside can show; otherwise it is every
    // point. `markReach` is how far beyond the edge a point can still paint
    // (its mark and pen).
    PointRange VisiblePoints(int markReach) const;

    // The title label: centred, and centred in the title height when lower.
    IntPoint TitleLabelPos(int clientWidth, int labelWidth, int labelHeight) const;
    // The title on a page: centred by character count times average width.
    IntPoint PageTitlePos(int pageWidth, int titleChars) const;

    // The window size the resize handler snaps back to: at least 20 axis
    // font lines high and 1.5 times as wide as high.
    IntPoint SnappedWindowSize(int width, int height) const;

    // ---- zoom with the mouse (client coordinates) --------------------------

    void LeftButtonDown(int x, int y);
    // True when the rubber band changed.
    bool MouseMove(int x, int y);
    // Zooms into the band when it was dragged towards the lower right by more
    // than 5 units both ways; true when it zoomed.
    bool LeftButtonUp(int x, int y);
    // Back to the full view.
    void RightButtonDown();
    bool Dragging() const { return dragging_; }
    // The band in client coordinates, start and end corner.
    IntRect DragBand() const;

    // ---- layout values (device units) --------------------------------------

    TextMetrics TitleMetrics;
    TextMetrics AxisMetrics;
    int LeftMargin = 50;
    int BottomMargin = 40;
    int TitleHeight = 0;
    int RightMargin = 0;
    int LegendGap = 10;
    int PenWidth = 1;
    IntRect PlotRect;
    IntRect LegendRect;
    IntRect InfoRect;

    // View transform: device units per data unit and the shifts. The shifts
    // are whole numbers kept in doubles: a time axis far from zero needs
    // shifts beyond 16 bits.
    float ScaleX = 0.0f;
    float ScaleY = 0.0f;
    double ShiftX = 0.0;
    double ShiftY = 0.0;

    const PlotData& data() const { return data_; }

private:
    IntPoint clampToPlot(int x, int y) const;

    PlotData& data_;
    Ui& ui_;
    IntPoint dragStart_;
    IntPoint dragEnd_;
    bool dragging_ = false;
};

// The way a curve's points go onto a surface, shared by every drawing of
// curves. For i in `range` the sink gets moveTo/lineTo calls and marks, with
// coordinates rounded as the drawing calls take them. A point whose time or
// value is not finite breaks the line (the next point starts anew); a
// segment reaching far outside the surface is cut on the way so no
// coordinate grows beyond what a drawing call handles, its visible part
// unchanged.
//
// Sink: void moveTo(int x, int y); void lineTo(int x, int y);
// void mark(int x, int y).
template <class Sink>
void WalkCurve(const PlotView& view, const PlotData& data, int curve, PointRange range, Sink& sink);

// ---- implementation of the template ---------------------------------------

namespace detail {

// Farther out than any surface reaches; points beyond are cut back to it.
inline constexpr double kGuard = 1 << 20;

inline bool insideGuard(double x, double y) { return std::fabs(x) <= kGuard && std::fabs(y) <= kGuard; }

inline int roundCoord(double v) { return static_cast<int>(std::nearbyint(v)); }

// Cuts the segment a->b to the guard box, moving the ends that lie outside
// onto its edge; false when none of it lies inside. Each cut is measured from
// the other end, so a point at 1e30 does not drown the one near the surface.
bool clipToGuard(double& ax, double& ay, double& bx, double& by);

}  // namespace detail

template <class Sink>
void WalkCurve(const PlotView& view, const PlotData& data, int curve, PointRange range, Sink& sink) {
    const std::vector<float>& time = data.curve(0);
    const std::vector<float>& values = data.curve(curve);
    const int count = static_cast<int>(std::min(time.size(), values.size()));
    if (range.First < 0) range.First = 0;
    if (range.Last >= count) range.Last = count - 1;
    if (range.empty()) return;

    const bool lines = data.DrawLines;
    const bool marks = data.MarkPoints;
    const double sx = view.ScaleX;
    const double sy = view.ScaleY;
    const double ox = view.ShiftX + view.PlotRect.Left;
    const double oy = view.ShiftY + view.PlotRect.Top;

    bool havePrev = false;  // the previous point was finite
    bool prevInside = false;
    double px = 0.0;
    double py = 0.0;
    for (int i = range.First; i <= range.Last; ++i) {
        const double x = ox + sx * time[static_cast<std::size_t>(i)];
        const double y = oy + sy * values[static_cast<std::size_t>(i)];
        if (!std::isfinite(x) || !std::isfinite(y)) {
            havePrev = false;
            continue;
        }
        const bool inside = detail::insideGuard(x, y);
        if (!lines || !havePrev) {
            if (inside) sink.moveTo(detail::roundCoord(x), detail::roundCoord(y));
        } else if (inside && prevInside) {
            sink.lineTo(detail::roundCoord(x), detail::roundCoord(y));
        } else {
            double ax = px, ay = py, bx = x, by = y;
            if (detail::clipToGuard(ax, ay, bx, by)) {
                if (!prevInside) sink.moveTo(detail::roundCoord(ax), detail::roundCoord(ay));
                sink.lineTo(detail::roundCoord(bx), detail::roundCoord(by));
            }
        }
        // The first point always carries a mark, whatever MarkPoints says.
        if (inside && (marks || i == range.First)) sink.mark(detail::roundCoord(x), detail::roundCoord(y));
        havePrev = true;
        prevInside = inside;
        px = x;
        py = y;
    }
}

}  // namespace tavo
