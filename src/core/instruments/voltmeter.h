// The voltmeter's arithmetic, free of pixels: the scale's range, the held
// reading, the lamp, the needle's angle, the value text, and the geometry of
// the dial the window draws once.
#pragma once

#include <array>
#include <string>

#include "core/platform/int_point.h"

namespace tavo {

struct VoltState {
    float Lower = 0.0f;    // value at the left end of the scale
    float Upper = 0.0f;    // value at the right end
    float Reading = 0.0f;  // value shown
    bool LampOn = false;   // red: the value is outside the scale
};

class Voltmeter {
public:
    const VoltState& State() const { return s_; }

    // An empty or reversed range becomes one unit wide from `lower`. A
    // bound that is not finite is dropped (lower 0, upper one unit above
    // lower), so the dial always has a scale to stand on.
    void SetRange(float lower, float upper);

    struct Change {
        bool lamp = false;     // the lamp switched
        bool reading = false;  // the held reading differs from the last
    };
    // Holds the value within a tenth of the range beyond either end; NaN is
    // held at the upper stop, like a value too large. The lamp is red
    // outside the scale.
    Change SetValue(float value);

    // Needle angle in radians from straight up, positive to the right:
    // -pi/4 at Lower, +pi/4 at Upper, never past the stops.
    double NeedleAngle() const;

    // The value box: the reading in 8 characters with 3 decimals.
    std::string ValueText() const;

private:
    VoltState s_;
};

// The window and its parts: client 169 x 103, dial box 153 x 65 at 8,8
// (the picture inside its 1-pixel frame), value box 65 x 17 at 52,80.
inline constexpr int kVoltClientWidth = 169;
inline constexpr int kVoltClientHeight = 103;
inline constexpr int kVoltDialLeft = 8, kVoltDialTop = 8, kVoltDialWidth = 153, kVoltDialHeight = 65;
inline constexpr int kVoltBoxLeft = 52, kVoltBoxTop = 80, kVoltBoxWidth = 65, kVoltBoxHeight = 17;
inline constexpr int kVoltPictureWidth = kVoltDialWidth - 2;
inline constexpr int kVoltPictureHeight = kVoltDialHeight - 2;

// An arc of a circle, drawn counter-clockwise: its bounding box and the
// angles in degrees counter-clockwise from three o'clock, as painters take
// them. The angles come from the directions of two points, as the old
// arc call took them.
struct DialArc {
    enum class Pen { Red, Yellow, Black };
    Pen pen;
    int penWidth;
    double left, top, width, height;
    double startDeg;
    double spanDeg;
};

// The arcs of the dial picture of width `w`, in drawing order: the two red
// end zones, the yellow scale band, the thin black line outside them.
std::array<DialArc, 4> DialArcs(int w);

// Direction of the point (px, py) seen from (cx, cy), in degrees
// counter-clockwise from three o'clock (screen rows grow downwards).
double DirectionDeg(double cx, double cy, double px, double py);

struct DialTick {
    IntPoint from;
    IntPoint to;
    int penWidth;
};
// The eleven ticks, i = 0 (Lower) to 10 (Upper), in picture coordinates.
std::array<DialTick, 11> DialTicks(int w);

// The needle's tip in window coordinates for a client width and picture
// width, from the pivot (clientWidth div 2, clientWidth div 2 + 20).
IntPoint NeedlePivot(int clientWidth);
IntPoint NeedleTip(double angle, int clientWidth, int pictureWidth);

}  // namespace tavo
