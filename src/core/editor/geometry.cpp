/*
 * Does the worksheet's coordinate arithmetic in integers: grid snapping, rectangle tests, zoom
 * steps and the mapping between view and worksheet pixels. ViewTransform multiplies in 64 bits
 * before it divides, then rounds through divideDown or divideUp, which also limit the quotient to
 * int. Zoom values pass through ClampZoom, here or in the setter of ViewTransform, so a zoom used
 * as divisor lies between 25 and 400. ViewTransform holds the zoom and scroll; the free functions
 * keep no state.
 */
#include "core/editor/geometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace tavo {

namespace {

constexpr int kInt16Min = std::numeric_limits<std::int16_t>::min();
constexpr int kInt16Max = std::numeric_limits<std::int16_t>::max();

constexpr std::array<int, 11> kZoomLadder = {25, 33, 50, 67, 75, 100, 125, 150, 200, 300, 400};

int snapCoordinate(int v, int g) {
    // The model's values are 16-bit; the division truncates toward zero.
    const int value = ClampToInt16(v);
    // Near the upper end the rounding can leave 16 bits: with g = 8, 32767 gives 32771 / 8 * 8 =
    // 32768, and one step back makes it 32760.
    int snapped = ((value + g / 2) / g) * g;
    if (snapped > kInt16Max) snapped -= g;
    if (snapped < kInt16Min) snapped += g;
    return snapped;
}

// Rounds down for negative values too, so a point left of the origin does not
// collapse onto it.
int divideDown(long long numerator, int denominator) {
    long long q = numerator / denominator;
    // The division truncates toward zero: -50 / 100 gives 0 with a remainder, so q becomes -1,
    // while -200 / 100 is exact and stays -2.
    if ((numerator % denominator != 0) && ((numerator < 0) != (denominator < 0))) --q;
    return static_cast<int>(std::clamp<long long>(q, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Negating twice turns rounding down into rounding up: 150 / 100 goes through -2 to 2.
int divideUp(long long numerator, int denominator) { return -divideDown(-numerator, denominator); }

}  // namespace

bool WRect::intersects(const WRect& r) const {
    // Rectangles that only share an edge do not intersect, as right and bottom lie outside.
    return !isEmpty() && !r.isEmpty() && left < r.right && r.left < right && top < r.bottom && r.top < bottom;
}

WRect WRect::united(const WRect& r) const {
    if (r.isEmpty()) return *this;
    if (isEmpty()) return r;
    return {std::min(left, r.left), std::min(top, r.top), std::max(right, r.right), std::max(bottom, r.bottom)};
}

WRect LineBounds(WPoint a, WPoint b, int margin) {
    // The extra 1 keeps a level line from being empty: (10, 10) to (20, 10) with margin 0 gives
    // 10, 10, 21, 11.
    return {std::min(a.x, b.x) - margin, std::min(a.y, b.y) - margin, std::max(a.x, b.x) + margin + 1,
            std::max(a.y, b.y) + margin + 1};
}

int EffectiveGrid(int gridSize) { return std::clamp(gridSize, 1, kInt16Max); }

WPoint SnapToGrid(WPoint p, int gridSize) {
    const int g = EffectiveGrid(gridSize);
    return {snapCoordinate(p.x, g), snapCoordinate(p.y, g)};
}

std::int16_t ClampToInt16(int v) { return static_cast<std::int16_t>(std::clamp(v, kInt16Min, kInt16Max)); }

int ClampZoom(int percent) { return std::clamp(percent, kZoomMinPercent, kZoomMaxPercent); }

int NextZoomStep(int percent, int direction) {
    const int z = ClampZoom(percent);
    if (direction > 0) {
        // The zoom need not be on the ladder: from 110 the next step up is 125, the next down 100.
        for (int step : kZoomLadder) {
            if (step > z) return step;
        }
        return kZoomMaxPercent;
    }
    if (direction < 0) {
        for (auto it = kZoomLadder.rbegin(); it != kZoomLadder.rend(); ++it) {
            if (*it < z) return *it;
        }
        return kZoomMinPercent;
    }
    return z;
}

WPoint ScrollKeeping(WPoint w, int viewX, int viewY, int percent) {
    const int z = ClampZoom(percent);
    const long long x = divideDown(static_cast<long long>(w.x) * z, 100) - viewX;
    const long long y = divideDown(static_cast<long long>(w.y) * z, 100) - viewY;
    return {static_cast<int>(std::max(0LL, x)), static_cast<int>(std::max(0LL, y))};
}

WPoint ScrollAfterZoom(WPoint scroll, int viewX, int viewY, int oldPercent, int newPercent) {
    const long long from = ClampZoom(oldPercent), to = ClampZoom(newPercent);
    auto axis = [&](int s, int v) {
        // With scroll 100, view point 50 and a zoom from 100 to 200, the content at 150 moves to
        // 300, so the scroll becomes 250. Half the divisor is added to round to the nearest pixel.
        const long long scaled = (static_cast<long long>(v) + s) * to;
        const long long rounded = (scaled + from / 2) / from;  // non-negative: v and s are
        return static_cast<int>(std::max(0LL, rounded - v));
    };
    return {axis(scroll.x, viewX), axis(scroll.y, viewY)};
}

int FitZoomPercent(const WRect& bounds, WSize view, int margin) {
    if (bounds.isEmpty() || view.width <= 0 || view.height <= 0) return 100;
    const long long w = static_cast<long long>(bounds.right - bounds.left) + 2LL * margin;
    const long long h = static_cast<long long>(bounds.bottom - bounds.top) + 2LL * margin;
    const long long zx = static_cast<long long>(view.width) * 100 / w;
    const long long zy = static_cast<long long>(view.height) * 100 / h;
    // Both quotients were truncated, so the smaller one fits both ways unless the lower zoom limit
    // raises it. The maximum is applied before the cast, while the value is still 64-bit.
    return ClampZoom(static_cast<int>(std::min({zx, zy, static_cast<long long>(kZoomMaxPercent)})));
}

WPoint ViewTransform::ToWorksheet(int viewX, int viewY) const {
    return {divideDown((static_cast<long long>(viewX) + scrollX_) * 100, zoom_),
            divideDown((static_cast<long long>(viewY) + scrollY_) * 100, zoom_)};
}

WPoint ViewTransform::ClientToWorksheet(int viewX, int viewY) const {
    return {divideDown(static_cast<long long>(viewX) * 100, zoom_),
            divideDown(static_cast<long long>(viewY) * 100, zoom_)};
}

WPoint ViewTransform::ScrollOffset() const { return ClientToWorksheet(scrollX_, scrollY_); }

WPoint ViewTransform::ToView(WPoint p) const {
    return {divideDown(static_cast<long long>(p.x) * zoom_, 100) - scrollX_,
            divideDown(static_cast<long long>(p.y) * zoom_, 100) - scrollY_};
}

WRect ViewTransform::ToView(const WRect& r) const {
    return {divideDown(static_cast<long long>(r.left) * zoom_, 100) - scrollX_,
            divideDown(static_cast<long long>(r.top) * zoom_, 100) - scrollY_,
            divideUp(static_cast<long long>(r.right) * zoom_, 100) - scrollX_,
            divideUp(static_cast<long long>(r.bottom) * zoom_, 100) - scrollY_};
}

WSize ViewTransform::ToView(WSize s) const {
    return {divideUp(static_cast<long long>(s.width) * zoom_, 100),
            divideUp(static_cast<long long>(s.height) * zoom_, 100)};
}

}  // namespace tavo
