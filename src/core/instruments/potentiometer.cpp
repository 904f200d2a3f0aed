// The potentiometer's mapping between the knob and the block's range.
#include "core/instruments/potentiometer.h"

#include "core/platform/number_format.h"

namespace tavo {

std::int16_t Potentiometer::InitPoti(float value, float min, float max) {
    // An empty range becomes one wide before the clamping, so value 7 with min and max both 5
    // gives the range 5 to 6, the output 6 and position 100.
    if (min >= max) max = min + 1.0f;
    if (value < min) value = min;
    if (value > max) value = max;
    MaxValue = max;
    MinValue = min;
    CurValue = value;
    const double position = (static_cast<double>(value) - min) / (static_cast<double>(max) - min) * 100.0;
    return static_cast<std::int16_t>(roundHalfEven(position));
}

void Potentiometer::KnobTurned(std::int16_t k) {
    // Position 25 of a range from -10 to 10 gives -10 + 0.25 * 20 = -5.
    CurValue = static_cast<float>(MinValue + k / 100.0 * (static_cast<double>(MaxValue) - MinValue));
}

std::string Potentiometer::FormatNumber(float value) { return formatFixed(value, 8, 3); }

}  // namespace tavo
