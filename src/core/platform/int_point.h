// A point in whole pixels, shared by every piece of geometry that is decided
// without a window system (instruments, plot, worksheet).
#pragma once

namespace tavo {

struct IntPoint {
    int X = 0;
    int Y = 0;
    friend bool operator==(const IntPoint&, const IntPoint&) = default;
};

}  // namespace tavo
