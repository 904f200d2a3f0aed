// The rotary knob's arithmetic without pixels: value and pointer angle, the
// rules for its limits and sizes, the drag angle, and where its parts are
// drawn. The knob widget forwards its events here and paints what Layout says.
#pragma once

#include <array>
#include <cstdint>

#include "core/platform/int_point.h"

namespace tavo {

// Rounds to the nearest value with a 40-bit mantissa, halves up in
// magnitude: the old run-time's 6-byte real, which the knob keeps its angle
// in. Zero, NaN and infinities pass unchanged.
double roundReal48(double value);

struct KnobLine {
    IntPoint from;
    IntPoint to;
    friend bool operator==(const KnobLine&, const KnobLine&) = default;
};

// The square (low, low)-(high, high) that an ellipse or arc is drawn in;
// high is the exclusive edge, as for the old platform's ellipses.
struct KnobSquare {
    int low = 0;
    int high = 0;
    friend bool operator==(const KnobSquare&, const KnobSquare&) = default;
};

// A pie slice or arc: start and span in degrees, counter-clockwise as seen
// on screen, 0 pointing right.
struct KnobSweep {
    double startDegrees = 0.0;
    double spanDegrees = 0.0;
};

// Everything the knob draws, in client pixels.
struct KnobLayout {
    KnobSquare rim;                 // lit ellipse, with the dark half and the wedge
    KnobSweep rimDarkHalf;          // the lower right half, in the face colour
    KnobSweep rimShadow;            // the shadow wedge at the lower right
    KnobSquare scale;               // the scale arc's ellipse
    KnobSweep scaleArc;             // 270 degrees over the top, open at the bottom
    std::array<KnobLine, 3> ticks;  // Min end, Max end, top
    KnobSquare face;                // wiped by every pointer redraw
    KnobLine pointer;
};

class Knob {
public:
    // The usable angles: the pointer at angle a points to (sin a, cos a) on
    // screen (y down), so 0 is straight down and the values turn clockwise
    // from the lower left to the lower right over the top.
    static constexpr double kPi = 3.14159265358979323846;
    static constexpr double kMaxAngle = kPi / 4.0;
    static constexpr double kMinAngle = 7.0 * kPi / 4.0;

    // A new knob as it comes out of the toolbox, sized 100 by 100, with the
    // pointer at the Min end.
    Knob();

    // Computed from the pointer angle on every read, and kept as the field
    // that a later change of Min or Max writes again.
    std::int16_t Value() const;
    // Clamps to [Min, Max] and moves the pointer there.
    void SetValue(std::int16_t value);
    // The last value written or read, without reading the pointer.
    std::int16_t StoredValue() const { return value_; }

    std::int16_t Min() const { return min_; }
    std::int16_t Max() const { return max_; }
    std::int16_t Range() const { return range_; }
    // Accepted only when below Max (above Min); then the stored value is
    // written again, which clamps it and moves the pointer.
    bool SetMin(std::int16_t value);
    bool SetMax(std::int16_t value);

    std::int16_t Border() const { return border_; }
    std::int16_t ScaleGap() const { return scaleGap_; }
    std::int16_t PotiHeight() const { return potiHeight_; }
    // Each accepted only when it leaves at least 10 pixels of face radius
    // at the given client height; true when stored (the caller repaints).
    bool SetBorder(std::int16_t value, int clientHeight);
    bool SetScaleGap(std::int16_t value, int clientHeight);
    bool SetPotiHeight(std::int16_t value, int clientHeight);

    bool Scale() const { return scale_; }
    void SetScale(bool scale) { scale_ = scale; }

    double Angle() const { return angle_; }

    bool Dragging() const { return dragging_; }
    // Only the left button starts and ends a drag; the angle stays put on
    // the press.
    void ButtonDown(bool leftButton);
    void ButtonUp(bool leftButton);
    // While dragging: turns the pointer towards (x, y) and returns true, so
    // the caller notifies and redraws the pointer, also when the angle did
    // not change. Outside a drag nothing happens.
    bool MouseMove(int x, int y, int clientHeight);

    // The pointer angle for the mouse at (x, y): the gap at the bottom
    // snaps to the nearer end stop, straight below the centre to Max.
    static double AngleAt(int x, int y, int clientHeight);

    KnobLayout Layout(int clientWidth, int clientHeight) const;
    // Only the face and the pointer, which change while turning.
    KnobSquare Face(int clientHeight) const;
    KnobLine Pointer(int clientHeight) const;

private:
    mutable std::int16_t value_ = 0;
    double angle_;
    std::int16_t min_ = 0;
    std::int16_t max_ = 100;
    std::int16_t range_ = 100;
    std::int16_t border_ = 100 / 6;
    std::int16_t scaleGap_ = (100 / 6) / 2;
    bool scale_ = true;
    std::int16_t potiHeight_ = 100 / 6;
    bool dragging_ = false;
};

}  // namespace tavo
