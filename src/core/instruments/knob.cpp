// The knob's arithmetic. Every store of an angle goes through roundReal48,
// because the knob keeps its angle in the old 6-byte real and a read value
// depends on that rounding where it lies within a hair of a half.
#include "core/instruments/knob.h"

#include <cmath>

#include "core/platform/number_format.h"

namespace tavo {

namespace {

constexpr double kPi = Knob::kPi;

std::int16_t roundToInt16(double value) { return static_cast<std::int16_t>(roundHalfEven(value)); }

// Direction, in degrees counter-clockwise from the right, from the centre of
// the square to a point; the old platform's pies and arcs are given so.
double directionDegrees(const KnobSquare& square, double x, double y) {
    // Halved as a double so that a square with an odd low + high keeps its half-pixel centre.
    const double centre = (square.low + square.high) / 2.0;
    // Screen y grows downwards, so y is subtracted from the centre to make the angle
    // counter-clockwise.
    double degrees = std::atan2(centre - y, x - centre) * 180.0 / kPi;
    if (degrees < 0.0) degrees += 360.0;
    return degrees;
}

// Counter-clockwise from the direction of the first point to that of the
// second.
KnobSweep sweepBetween(const KnobSquare& square, double x1, double y1, double x2, double y2) {
    const double start = directionDegrees(square, x1, y1);
    double span = directionDegrees(square, x2, y2) - start;
    // Wraps past 0 degrees: from 315 to 225 gives -90, hence 270. Equal directions give a full
    // turn, not an empty sweep.
    if (span <= 0.0) span += 360.0;
    return {start, span};
}

}  // namespace

Knob::Knob() : angle_(roundReal48(kMinAngle)) {}

double roundReal48(double value) {
    if (value == 0.0 || !std::isfinite(value)) return value;
    int exponent = 0;
    const double mantissa = std::frexp(std::fabs(value), &exponent);  // [0.5, 1)
    // Scales the mantissa to a 40-bit integer. Working on the magnitude makes halves round away
    // from zero for negative values too; the sign returns below.
    const double rounded = std::floor(std::ldexp(mantissa, 40) + 0.5);
    return std::copysign(std::ldexp(rounded, exponent - 40), value);
}

std::int16_t Knob::Value() const {
    // The angle falls as the value rises, hence the 1.0 minus. With limits 0 and 100, angle pi
    // gives 1 - 0.75 / 1.5 = 0.5, so the value is 50.
    const double t = roundReal48(1.0 - (angle_ - kPi / 4.0) / (3.0 * kPi / 2.0));
    const double p = roundReal48(t * range_);
    value_ = static_cast<std::int16_t>(min_ + roundToInt16(p));
    return value_;
}

void Knob::SetValue(std::int16_t value) {
    if (value > max_) {
        value = max_;
    } else if (value < min_) {
        value = min_;
    }
    value_ = value;
    // range_ is never zero here, because SetMin and SetMax refuse equal limits. For 25 in 0 to
    // 100, t is 0.25 and the angle becomes 1.125 pi + 0.25 pi = 1.375 pi, which Value() turns back
    // into 25.
    const double t = static_cast<double>(value_ - min_) / range_;
    const double a = roundReal48((1.0 - t) * 1.5 * kPi);
    angle_ = roundReal48(a + kPi / 4.0);
}

bool Knob::SetMin(std::int16_t value) {
    // To move both limits upwards past the old Max, raise Max first, or the new Min is refused.
    if (value >= max_) return false;
    min_ = value;
    range_ = static_cast<std::int16_t>(max_ - value);
    // A drag changes only angle_, so the dragged position is what gets written again only if
    // Value() was read since.
    SetValue(value_);
    return true;
}

bool Knob::SetMax(std::int16_t value) {
    if (value <= min_) return false;
    max_ = value;
    range_ = static_cast<std::int16_t>(value - min_);
    SetValue(value_);
    return true;
}

bool Knob::SetBorder(std::int16_t value, int clientHeight) {
    // With height 100, scaleGap_ 8 and potiHeight_ 16 the limit is 50 - 8 - 16 - 10 = 16: 15 is
    // accepted, 16 refused.
    if (value >= clientHeight / 2 - scaleGap_ - potiHeight_ - 10) return false;
    border_ = value;
    return true;
}

bool Knob::SetScaleGap(std::int16_t value, int clientHeight) {
    if (value >= clientHeight / 2 - border_ - potiHeight_ - 10) return false;
    scaleGap_ = value;
    return true;
}

bool Knob::SetPotiHeight(std::int16_t value, int clientHeight) {
    if (value >= clientHeight / 2 - border_ - scaleGap_ - 10) return false;
    potiHeight_ = value;
    return true;
}

void Knob::ButtonDown(bool leftButton) {
    if (leftButton) dragging_ = true;
}

void Knob::ButtonUp(bool leftButton) {
    if (leftButton) dragging_ = false;
}

bool Knob::MouseMove(int x, int y, int clientHeight) {
    if (!dragging_) return false;
    // AngleAt has already limited the angle to the end stops; value_ stays old until Value() is
    // called.
    angle_ = AngleAt(x, y, clientHeight);
    return true;
}

double Knob::AngleAt(int x, int y, int clientHeight) {
    // The height gives the centre on both axes, as the knob is drawn in a square at the left edge.
    const int c = clientHeight / 2;
    const double dx = x - c;
    const double dy = y - c;
    double theta;
    if (dy > 0) {
        // dx over dy measures from straight down. An offset of (-10, 10) gives -pi/4, wrapped
        // below to 7 pi/4, the Min end.
        theta = std::atan(dx / dy);
    } else if (dy < 0) {
        theta = std::atan(dx / dy) + kPi;
    } else {
        // Level with the centre, dy cannot be a divisor. The exact centre counts as left.
        theta = dx > 0 ? kPi / 2.0 : -kPi / 2.0;
    }
    theta = roundReal48(theta);
    if (theta < 0.0) theta = roundReal48(theta + 2.0 * kPi);
    // kMaxAngle is the smaller angle and kMinAngle the larger, since they are named after the
    // values they stand for.
    if (theta < kMaxAngle) theta = roundReal48(kMaxAngle);
    if (theta > kMinAngle) theta = roundReal48(kMinAngle);
    return theta;
}

KnobSquare Knob::Face(int clientHeight) const {
    const int e = border_ + potiHeight_;
    return {e, clientHeight - e};
}

KnobLine Knob::Pointer(int clientHeight) const {
    const int e = border_ + potiHeight_;
    const int d = clientHeight - 2 * border_ - 2 * potiHeight_;
    const double r = roundReal48(d / 2.0 - 1.0);
    // The tip is offset from this rounded origin, not from c. With height 100 and both sizes 16, r
    // is 17 and origin 49, while c is 50.
    const int origin = e + roundToInt16(r);
    const int c = clientHeight / 2;
    return {{c, c}, {origin + roundToInt16(r * std::sin(angle_)), origin + roundToInt16(r * std::cos(angle_))}};
}

KnobLayout Knob::Layout(int clientWidth, int clientHeight) const {
    const int ch = clientHeight;
    KnobLayout layout;
    layout.rim = {border_ + scaleGap_, ch - border_ - scaleGap_};
    layout.rimDarkHalf = sweepBetween(layout.rim, 0, ch, ch, 0);
    layout.rimShadow = sweepBetween(layout.rim, ch / 3, ch, ch, ch / 3);
    layout.scale = {border_, ch - border_};
    // The corners lie at 315 and 225 degrees when width equals height, which gives the 270-degree
    // arc.
    layout.scaleArc = sweepBetween(layout.scale, clientWidth, ch, 0, ch);

    const int c = ch / 2;
    // 0.707 is about sin 45 degrees, placing the end ticks on the diagonals of the end stops. With
    // height 100, border 16 and gap 8, u is 30 and w is 18, so the Min tick runs from (20, 80) to
    // (32, 68).
    const int u = roundToInt16((ch / 2.0 - border_ + scaleGap_) * 0.707);
    const int w = roundToInt16((ch / 2.0 - border_ - scaleGap_) * 0.707);
    layout.ticks = {{{{c - u, c + u}, {c - w, c + w}},
                     {{c + u, c + u}, {c + w, c + w}},
                     {{c, border_ - scaleGap_}, {c, border_ + scaleGap_}}}};
    layout.face = Face(ch);
    layout.pointer = Pointer(ch);
    return layout;
}

}  // namespace tavo
