/*
 * Matches stored settings exactly against the button choices and replaces out-of-range values with
 * defaults.
 */
#include "core/shell/setup_values.h"

namespace tavo {

namespace {

template <std::size_t N>
int indexOf(const std::array<long, N>& choices, long value, int fallback) {
    for (std::size_t i = 0; i < N; ++i) {
        if (choices[i] == value) return static_cast<int>(i);
    }
    return fallback;
}

}  // namespace

// Fallback 1 is the index of 8 in kGridChoices, so a stored 10 checks the same button as 8.
int GridButtonFor(long workGrid) { return indexOf(kGridChoices, workGrid, 1); }
int CycleButtonFor(long visualUpdate) { return indexOf(kCycleChoices, visualUpdate, 2); }

// A 16-bit grid as the worksheet holds it.
long UsableGrid(long workGrid) { return workGrid >= 1 && workGrid <= 32767 ? workGrid : 8; }
long UsableCycle(long visualUpdate) { return visualUpdate >= 1 && visualUpdate <= 32767 ? visualUpdate : 500; }

}  // namespace tavo
