// The data half of a plot window: recorded curves over a shared time axis,
// their names and display attributes, fonts, number format and data range.
// The plot window is a view over one PlotData; the run and the plot file
// fill it through the operations below.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/platform/short_string.h"

namespace tavo {

class Ui;

// Curve 0 (the time axis) included.
inline constexpr int kMaxCurves = 100;
// One curve array had to fit a 64 KiB segment: 16383 floats = 65532 bytes.
inline constexpr int kMaxPoints = 16383;
// Names set through SetCurveName and the attributes the configuration dialog
// edits cover indices 0..40: a run records at most 40 plotter blocks.
inline constexpr int kAttributeCount = 41;
inline constexpr int kMaxNamedCurve = kAttributeCount - 1;

inline constexpr const char* kPlotFileVersion = "0.994";
inline constexpr std::size_t kFileVersionMax = 10;
inline constexpr const char* kAxesName = "Achsen";
inline constexpr const char* kInitialTitle = "Mini-Plot";
// Axis labels are built in a 30-character string.
inline constexpr std::size_t kAxisLabelMax = 30;

// Pen styles of CurveStyle, numbered as the old pen styles.
enum PenStyle : std::uint8_t { psSolid = 0, psDash = 1, psDot = 2, psDashDot = 3, psDashDotDot = 4 };
inline constexpr int kPenStyleCount = 5;

// Font style bits; the plot file does not store them, so a loaded title
// keeps the italic it was created with.
enum FontStyleBits : std::uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

// A font as the plot keeps it. `Size` is in points (what the file stores);
// the view turns it into device units and must cope with a size <= 0 read
// from a file. `Color` is a colour value 0x00BBGGRR, negative for a system
// colour.
struct FontDesc {
    ShortString Name;
    std::int16_t Size = 0;
    std::uint8_t Style = 0;
    std::int32_t Color = 0;

    friend bool operator==(const FontDesc&, const FontDesc&) = default;
};

struct PlotRange {
    float XMin = 0.0f;
    float XMax = 0.0f;
    float YMin = 0.0f;
    float YMax = 0.0f;

    friend bool operator==(const PlotRange&, const PlotRange&) = default;
};

// Default colour of curve i for i in 0..40 (index 0 = the axes); black
// above index 40.
std::int32_t DefaultCurveColor(int index);

class PlotData {
public:
    // Asked before each allocation with the number of bytes wanted; false
    // makes the allocation fail as an exhausted heap would. Without one only
    // a real std::bad_alloc counts as failure.
    using MemoryCheck = std::function<bool(std::size_t bytes)>;

    // RecordedAt is the present local date and time, SourceName the file
    // name part (after the last '/' or '\') of `currentSimulationFile`.
    explicit PlotData(std::string_view currentSimulationFile = {});

    // ---- curves ------------------------------------------------------------

    std::int16_t CurveCount() const { return static_cast<std::int16_t>(curves_.size()); }
    std::int16_t PointCount() const { return pointCount_; }
    // Curve `index` (0 = time axis); an empty array for an index that is no
    // curve.
    const std::vector<float>& curve(int index) const;
    // Point `index` of `curve`, 0.0 outside the table.
    float point(int curve, int index) const;

    // Frees all curves, then allocates anew with the limits of at most 100
    // curves and 16383 points (warnings through `ui`). A negative curve count
    // allocates nothing; a negative point count is limited like a large one.
    // Allocation stops at the first curve that cannot be had, so the curves
    // held are always 0..CurveCount-1.
    void AllocCurves(int curveCount, int pointCount, Ui& ui);
    // Spreads PointCount times evenly from start to end over curve 0; does
    // nothing with fewer than two points.
    void SetTimeAxis(double start, double end);
    // Stores value when curve and index lie inside the table; the run relies
    // on every other call being dropped.
    void SetPoint(int curve, int index, float value);
    // Keeps only the first `count` points of every curve (0 <= count <
    // PointCount): what a run that ended early really computed.
    void KeepPoints(int count);

    // Recomputes DataRange from the curves: the time axis over all of curve
    // 0, the values over the visible curves widened by 5 %. Non-finite
    // points are left out, so a NaN or an infinity in one sample cannot
    // spoil the axes of the others.
    void RescaleData();

    // ---- names -------------------------------------------------------------

    // Clears the names, then names entry 0 "Achsen".
    void ResetCurveNames();
    // For 0 <= index <= 40: replaces entry index if present, else appends.
    void SetCurveName(int index, std::string_view name);
    // Name `index`, "" when the list has no such entry.
    std::string curveName(int index) const;

    // ---- display attributes ------------------------------------------------

    // Safe lookups for any index: indices outside 0..99 give the attributes
    // of a curve past index 40 (black, solid, hidden).
    std::int32_t curveColor(int index) const;
    bool curveVisible(int index) const;
    std::uint8_t curveStyle(int index) const;

    // ---- title and axis labels ---------------------------------------------

    void SetPlotTitle(std::string_view text) { Title = text; }
    // An axis number: fixed point with Decimals decimals, right-aligned in
    // TotalDigits characters (wider when needed), at most 30 characters.
    std::string AxisLabel(double value) const;
    // The first line of the info box: "TAVO V" and the version.
    std::string VersionText() const { return "TAVO V" + FileVersion; }

    void setMemoryCheck(MemoryCheck check) { memoryCheck_ = std::move(check); }

    // ---- plain fields the window, the dialog and the file edit -------------

    // Entry 0 names the axes. A run sets at most 41 entries; a file may
    // append up to one per curve it holds.
    std::vector<ShortString> CurveNames;
    std::int16_t TotalDigits = 8;
    std::int16_t Decimals = 2;
    bool AutoScale = true;
    PlotRange DataRange;
    PlotRange ViewRange;
    PlotRange PrevView;
    // One entry per possible curve. Entries 0..40 are the display tables with
    // their defaults (40 hidden, like every entry above it); 41..99 hold what
    // a file with that many curves brings, so such a plot is written back as
    // it was read.
    std::array<std::int32_t, kMaxCurves> CurveColor{};
    std::array<bool, kMaxCurves> CurveVisible{};
    std::array<std::uint8_t, kMaxCurves> CurveStyle{};
    bool DrawLines = true;
    bool MarkPoints = false;
    std::string FileVersion = kPlotFileVersion;
    double RecordedAt = 0.0;
    ShortString SourceName;
    ShortString Title = kInitialTitle;
    FontDesc TitleFont;
    FontDesc AxisFont;

private:
    bool mayAllocate(std::size_t bytes) const;

    std::vector<std::vector<float>> curves_;
    std::int16_t pointCount_ = 0;
    MemoryCheck memoryCheck_;
};

}  // namespace tavo
