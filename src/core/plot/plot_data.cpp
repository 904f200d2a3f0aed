// PlotData: curve allocation with the old segment limits, the data range
// rules and the name list.
#include "core/plot/plot_data.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <new>

#include "core/platform/number_format.h"
#include "core/platform/ui.h"
#include "core/plot/recorded_at.h"

namespace tavo {

namespace {

constexpr std::array<std::int32_t, 15> kDefaultColors = {
    0x000000,  // axes: black
    0x0000FF,  // red
    0xFF0000,  // blue
    0x008000,  // green
    0x008080,  // olive
    0xFFFFFF,  // white
    0x000080,  // maroon
    0x800000,  // navy
    0x800080,  // purple
    0x808000,  // teal
    0x00FF00,  // lime
    0xFF00FF,  // fuchsia
    0xFFFF00,  // aqua
    0x808080,  // gray
    0xC0C0C0,  // silver
};

// The sizes the old heap was asked for: a far pointer per curve, a 32-bit
// float per point.
constexpr std::size_t kPointerBytes = 4;
constexpr std::size_t kPointBytes = 4;

// Start values of the range search: any real sample lies inside them.
constexpr float kRangeStart = 1.0E11f;

void warn(Ui& ui, const std::string& text) { ui.message(MsgKind::Warning, "Warnung", text, MsgButtons::Ok); }

// Widening can carry a bound near the float limit past it, and a time axis
// may be asked for beyond the float range; both stay finite floats so the
// view transform never divides by infinity.
float toFiniteFloat(double v) { return static_cast<float>(std::clamp(v, -double{FLT_MAX}, double{FLT_MAX})); }

std::string fileNamePart(std::string_view path) {
    const std::size_t cut = path.find_last_of("/\\");
    return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

const std::vector<float> kNoCurve;

}  // namespace

std::int32_t DefaultCurveColor(int index) {
    return index >= 0 && index < static_cast<int>(kDefaultColors.size())
               ? kDefaultColors[static_cast<std::size_t>(index)]
               : 0x000000;
}

PlotData::PlotData(std::string_view currentSimulationFile)
    : RecordedAt(RecordedNow()), SourceName(fileNamePart(currentSimulationFile)) {
    for (int i = 0; i < kMaxCurves; ++i) {
        const auto k = static_cast<std::size_t>(i);
        CurveColor[k] = DefaultCurveColor(i);
        CurveVisible[k] = i < kMaxNamedCurve;  // 0..39 shown, 40 and above hidden
        CurveStyle[k] = psSolid;
    }
    TitleFont = {"Times New Roman", 16, fsItalic, 0x000000};
    AxisFont = {"Times New Roman", 8, 0, 0x000000};
}

const std::vector<float>& PlotData::curve(int index) const {
    if (index < 0 || index >= CurveCount()) return kNoCurve;
    return curves_[static_cast<std::size_t>(index)];
}

float PlotData::point(int curve, int index) const {
    if (curve < 0 || curve >= CurveCount() || index < 0 || index >= pointCount_) return 0.0f;
    return curves_[static_cast<std::size_t>(curve)][static_cast<std::size_t>(index)];
}

// Called inside the allocation's try block: a check may also report
// exhaustion by throwing std::bad_alloc, as the allocation itself would.
bool PlotData::mayAllocate(std::size_t bytes) const { return !memoryCheck_ || memoryCheck_(bytes); }

void PlotData::AllocCurves(int curveCount, int pointCount, Ui& ui) {
    curves_.clear();
    curves_.shrink_to_fit();
    pointCount_ = 0;

    if (curveCount > kMaxCurves) {
        warn(ui, "Die Anzahl der Kurven wird auf 100 begrenzt.");
        curveCount = kMaxCurves;
    }
    if (pointCount < 0 || pointCount > kMaxPoints) {
        warn(ui, "Die Anzahl der Punkte wird auf 16383 begrenzt.");
        pointCount = kMaxPoints;
    }
    if (curveCount <= 0) return;

    const auto wanted = static_cast<std::size_t>(curveCount);
    bool tableOk = false;
    try {
        tableOk = mayAllocate(wanted * kPointerBytes);
        if (tableOk) curves_.reserve(wanted);
    } catch (const std::bad_alloc&) {
        tableOk = false;
    }
    if (!tableOk) {
        warn(ui, "Nicht genug Speicher für die Pointer.");
        return;
    }

    // The run addresses curve k by its plotter number, so a curve held after
    // a missing one would take a wrong number: the first failure ends the
    // allocation and the curves held stay 0..CurveCount-1.
    const auto points = static_cast<std::size_t>(pointCount);
    for (int i = 0; i < curveCount; ++i) {
        bool ok = false;
        try {
            ok = mayAllocate(points * kPointBytes);
            if (ok) curves_.emplace_back(points, 0.0f);
        } catch (const std::bad_alloc&) {
            ok = false;
        }
        if (!ok) {
            warn(ui, "Nicht genug Speicher für Kurve " + std::to_string(i) + ".");
            break;
        }
        pointCount_ = static_cast<std::int16_t>(pointCount);
    }
}

void PlotData::SetTimeAxis(double start, double end) {
    if (pointCount_ <= 1 || curves_.empty()) return;
    std::vector<float>& time = curves_.front();
    const double last = pointCount_ - 1;
    for (int i = 0; i < pointCount_; ++i)
        time[static_cast<std::size_t>(i)] = toFiniteFloat(start + i * (end - start) / last);
}

void PlotData::KeepPoints(int count) {
    if (count < 0 || count >= pointCount_) return;
    for (std::vector<float>& c : curves_) c.resize(static_cast<std::size_t>(count));
    pointCount_ = static_cast<std::int16_t>(count);
}

void PlotData::SetPoint(int curve, int index, float value) {
    if (curve < 0 || curve >= CurveCount() || index < 0 || index >= pointCount_) return;
    curves_[static_cast<std::size_t>(curve)][static_cast<std::size_t>(index)] = value;
}

void PlotData::RescaleData() {
    // The comparisons are the old ones ("min >= v", "not max > v"); only the
    // non-finite points are skipped, which those comparisons would let in.
    auto widen = [](float& lo, float& hi, const std::vector<float>& values) {
        for (float v : values) {
            if (!std::isfinite(v)) continue;
            if (lo >= v) lo = v;
            if (!(hi > v)) hi = v;
        }
    };

    float xMin = 0.0f;
    float xMax = 1.0f;
    if (CurveCount() > 0 && pointCount_ > 0) {
        xMin = kRangeStart;
        xMax = -kRangeStart;
        widen(xMin, xMax, curves_.front());
    }
    if (xMin >= xMax) {
        xMin = 0.0f;
        xMax = 1.0f;
    }

    float yMin = 0.0f;
    float yMax = 1.0f;
    if (CurveCount() > 1 && pointCount_ > 0) {
        yMin = kRangeStart;
        yMax = -kRangeStart;
        for (std::size_t k = 1; k < curves_.size(); ++k) {
            if (CurveVisible[k]) widen(yMin, yMax, curves_[k]);
        }
    }
    yMin = toFiniteFloat(double{yMin} - std::fabs(0.05 * yMin));
    yMax = toFiniteFloat(double{yMax} + std::fabs(0.05 * yMax));
    if (yMin >= yMax) {
        yMin = 0.0f;
        yMax = 1.0f;
    }

    DataRange = {xMin, xMax, yMin, yMax};
}

void PlotData::ResetCurveNames() {
    CurveNames.clear();
    SetCurveName(0, kAxesName);
}

void PlotData::SetCurveName(int index, std::string_view name) {
    if (index < 0 || index > kMaxNamedCurve) return;
    const auto k = static_cast<std::size_t>(index);
    if (k < CurveNames.size())
        CurveNames[k] = name;
    else
        CurveNames.emplace_back(name);
}

std::string PlotData::curveName(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= CurveNames.size()) return {};
    return CurveNames[static_cast<std::size_t>(index)].str();
}

std::int32_t PlotData::curveColor(int index) const {
    return index >= 0 && index < kMaxCurves ? CurveColor[static_cast<std::size_t>(index)] : 0x000000;
}

bool PlotData::curveVisible(int index) const {
    return index >= 0 && index < kMaxCurves && CurveVisible[static_cast<std::size_t>(index)];
}

std::uint8_t PlotData::curveStyle(int index) const {
    return index >= 0 && index < kMaxCurves ? CurveStyle[static_cast<std::size_t>(index)] : std::uint8_t{psSolid};
}

std::string PlotData::AxisLabel(double value) const {
    // The old Str wrote into a 255-character string; bounding width and
    // decimals there keeps a digits field typed as 30000 from building a
    // huge text only to cut it.
    const int width = std::clamp<int>(TotalDigits, 0, 255);
    const int decimals = std::clamp<int>(Decimals, 0, 255);
    std::string text = formatFixed(value, width, decimals);
    if (text.size() > kAxisLabelMax) text.resize(kAxisLabelMax);
    return text;
}

}  // namespace tavo
