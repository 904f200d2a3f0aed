// The potentiometer window's state without pixels: the block's output range,
// the present output, how the knob's 0 to 100 maps onto that range, and the
// three number texts the window shows.
#pragma once

#include <cstdint>
#include <string>

namespace tavo {

class Potentiometer {
public:
    // Sets the window up for one block and returns the knob position 0 to
    // 100 for the start value. An empty range gets the width 1, and the
    // start value is clamped into it; until the knob is turned the present
    // value is that start value exactly.
    std::int16_t InitPoti(float value, float min, float max);

    // The knob, at position k of its 0 to 100, sets the output in steps of
    // one hundredth of the range.
    void KnobTurned(std::int16_t k);

    float PotiValue() const { return CurValue; }

    // "  50.000": fixed point, 3 decimals, at least 8 characters.
    static std::string FormatNumber(float value);
    std::string MinText() const { return FormatNumber(MinValue); }
    std::string CurText() const { return FormatNumber(CurValue); }
    std::string MaxText() const { return FormatNumber(MaxValue); }

    float MaxValue = 100.0f;
    float MinValue = 0.0f;
    float CurValue = 0.0f;
};

}  // namespace tavo
