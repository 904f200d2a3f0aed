/*
 * Keeps a bounded reading on a scale and works out the geometry of a dial with arcs, ticks and a
 * needle. SetRange fixes the ends of the scale, and SetValue clamps against them and reports what
 * changed. NeedleAngle and ValueText read the held result. A new range leaves the reading and the
 * lamp as they were until the next SetValue. The dial functions keep no state and work from their
 * arguments alone.
 */
#include "core/instruments/voltmeter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "core/platform/number_format.h"

namespace tavo {

namespace {

constexpr double kPi = std::numbers::pi;

// Counter-clockwise sweep from one direction to another, in (0, 360].
double ccwSpan(double fromDeg, double toDeg) {
    // fmod keeps the sign of the difference, hence the added turn: from 350 to 10 gives -340, then
    // 20. Equal directions give a full turn.
    double span = std::fmod(toDeg - fromDeg, 360.0);
    if (span <= 0.0) span += 360.0;
    return span;
}

DialArc arcThrough(DialArc::Pen pen, int penWidth, double left, double top, double right, double bottom, double fromX,
                   double fromY, double toX, double toY) {
    const double cx = (left + right) / 2.0;
    const double cy = (top + bottom) / 2.0;
    const double start = DirectionDeg(cx, cy, fromX, fromY);
    const double end = DirectionDeg(cx, cy, toX, toY);
    return {pen, penWidth, left, top, right - left, bottom - top, start, ccwSpan(start, end)};
}

int roundInt(double v) { return static_cast<int>(roundHalfEven(v)); }

}  // namespace

void Voltmeter::SetRange(float lower, float upper) {
    if (!std::isfinite(lower)) lower = 0.0f;
    if (!std::isfinite(upper)) upper = lower;
    // Also widens the range when an infinite upper was replaced by lower above: lower 5 gives 5 to
    // 6.
    if (!(lower < upper)) upper = lower + 1.0f;
    // So large a bound that one more unit is lost in the float: widen by
    // the least step that shows.
    if (!(lower < upper)) upper = std::nextafter(lower, std::numeric_limits<float>::infinity());
    s_.Upper = upper;
    s_.Lower = lower;
}

Voltmeter::Change Voltmeter::SetValue(float value) {
    // In double, so a range across the whole float scale keeps its margin.
    const double upper = s_.Upper;
    const double lower = s_.Lower;
    // A scale of 0 to 10 has the margin 1, so 25 is held at 11.
    const double margin = (upper - lower) * 0.1;
    double x = value;
    if (std::isnan(x) || x > upper + margin)
        x = upper + margin;
    else if (x < lower - margin)
        x = lower - margin;
    float held = static_cast<float>(x);
    // The stop itself may lie past the float range; hold at the end then.
    if (std::isinf(held)) held = held > 0 ? s_.Upper : s_.Lower;

    Change change;
    const bool outside = held > s_.Upper || held < s_.Lower;
    if (outside != s_.LampOn) {
        s_.LampOn = outside;
        change.lamp = true;
    }
    change.reading = held != s_.Reading;
    s_.Reading = held;
    return change;
}

double Voltmeter::NeedleAngle() const {
    // Before the first SetRange both ends and the reading are 0, and 0 / 0 gives the NaN caught
    // below.
    const double t = (static_cast<double>(s_.Reading) - s_.Lower) / (static_cast<double>(s_.Upper) - s_.Lower);
    // The held reading never leaves [-0.1, 1.1]; the clamp only keeps a
    // reading set before any range on the dial.
    const double held = std::isnan(t) ? 1.1 : std::clamp(t, -0.1, 1.1);
    // At the upper stop 1.1 gives 0.3 * pi, or 54 degrees from straight up.
    return (held - 0.5) * 0.5 * kPi;
}

std::string Voltmeter::ValueText() const { return formatFixed(s_.Reading, 8, 3); }

double DirectionDeg(double cx, double cy, double px, double py) {
    // Rows grow downwards, so cy - py makes a point above the centre come out at 90 degrees, not
    // 270.
    double deg = std::atan2(cy - py, px - cx) * 180.0 / kPi;
    if (deg < 0.0) deg += 360.0;
    return deg;
}

std::array<DialArc, 4> DialArcs(int w) {
    using Pen = DialArc::Pen;
    // The four circles share the centre (W/2, W/2 + 20). From there (W, 20) and (0, 20) lie at 45
    // and 135 degrees, so the yellow band covers the needle's path from Upper to Lower.
    const double W = w;
    return {
        arcThrough(Pen::Red, 3, 0, 20, W, W + 20, 0, 20, 0, 40),
        arcThrough(Pen::Red, 3, 0, 20, W, W + 20, W, 40, W, 20),
        arcThrough(Pen::Yellow, 3, 0, 20, W, W + 20, W, 20, 0, 20),
        arcThrough(Pen::Black, 1, -5, 15, W + 5, W + 25, W, 40, 0, 40),
    };
}

std::array<DialTick, 11> DialTicks(int w) {
    std::array<DialTick, 11> ticks{};
    const int cx = w / 2;
    const int cy = w / 2 + 20;
    const double inner = w / 2 + 5;
    for (int i = 0; i <= 10; ++i) {
        // The ticks stand 9 degrees apart, from -pi/4 to +pi/4, the needle's angles at Lower and
        // Upper.
        const double a = (i - 5) * kPi / 20.0;
        const bool major = i == 0 || i == 5 || i == 10;
        const double outer = inner + (major ? 4 : 3);
        auto at = [&](double rho) {
            return IntPoint{cx + roundInt(std::sin(a) * rho), cy - roundInt(std::cos(a) * rho)};
        };
        ticks[i] = {at(inner), at(outer), major ? 2 : 1};
    }
    return ticks;
}

// For client width 169 this is (84, 104). The ticks of a picture 151 wide centre on (75, 95), and
// the dial's offset of 8 plus its 1-pixel frame brings them to the same point, so the two widths
// must change together.
IntPoint NeedlePivot(int clientWidth) { return {clientWidth / 2, clientWidth / 2 + 20}; }

IntPoint NeedleTip(double angle, int clientWidth, int pictureWidth) {
    const IntPoint pivot = NeedlePivot(clientWidth);
    const double length = pictureWidth / 2.0;
    return {pivot.X + roundInt(std::sin(angle) * length), pivot.Y - roundInt(std::cos(angle) * length)};
}

}  // namespace tavo
