// The choices of the system setup dialog: which radio button a stored value
// checks, and which value a checked button stands for.
#pragma once

#include <array>

namespace tavo {

inline constexpr std::array<long, 3> kGridChoices = {1, 8, 16};
inline constexpr std::array<long, 5> kCycleChoices = {100, 200, 500, 1000, 2000};

// 0-based button index; a value outside the choices checks the default
// button ("8 Pixel", "0.5 Sekunden").
int GridButtonFor(long workGrid);
int CycleButtonFor(long visualUpdate);

// A grid or cycle the worksheet and the timer can use: an edited settings
// file may hold zero or less, which would make snapping divide by zero or
// the timer spin; those fall back to the defaults.
long UsableGrid(long workGrid);
long UsableCycle(long visualUpdate);

}  // namespace tavo
