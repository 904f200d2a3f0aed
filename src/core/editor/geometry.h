// Worksheet geometry: points and rectangles in worksheet pixels, the grid
// snap, and the conversion between view pixels (what the widget's mouse
// events carry, at any zoom and scroll position) and worksheet pixels (what
// the model stores, as at 100 %).
#pragma once

#include <cstdint>

namespace tavo {

// A point in worksheet pixels. Held in int so that sums never wrap; the
// editor brings values into 16 bits where they enter the model.
struct WPoint {
    int x = 0;
    int y = 0;
    friend bool operator==(const WPoint&, const WPoint&) = default;
};

struct WSize {
    int width = 0;
    int height = 0;
    friend bool operator==(const WSize&, const WSize&) = default;
};

// Left and top inside, right and bottom outside, as the platform's rectangles.
struct WRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    bool isEmpty() const { return right <= left || bottom <= top; }
    bool contains(WPoint p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    bool intersects(const WRect& r) const;
    // The smallest rectangle holding both; an empty one adds nothing.
    WRect united(const WRect& r) const;
    WRect inflated(int by) const { return {left - by, top - by, right + by, bottom + by}; }
    friend bool operator==(const WRect&, const WRect&) = default;
};

// The rectangle a line from a to b covers, grown by `margin` on every side
// (the corner squares and arrowheads reach past the line).
WRect LineBounds(WPoint a, WPoint b, int margin);

// The grid used by the worksheet: below 1 (an edited settings file) it is 1.
int EffectiveGrid(int gridSize);

// ((v + g div 2) div g) * g for each coordinate, with division truncating
// toward zero: with g = 8, 3 -> 0, 4 -> 8, -3 -> 0, -5 -> 0. A result beyond
// the 16-bit range steps one grid back inside it.
WPoint SnapToGrid(WPoint p, int gridSize);

// Saturates into the model's 16-bit range.
std::int16_t ClampToInt16(int v);

inline constexpr int kZoomMinPercent = 25;
inline constexpr int kZoomMaxPercent = 400;

int ClampZoom(int percent);
// The next step of the zoom ladder (25, 33, 50, 67, 75, 100, 125, 150, 200,
// 300, 400) above (direction > 0) or below the given zoom.
int NextZoomStep(int percent, int direction);

// The scroll position (view pixels) at which worksheet point `w` shows at
// view point (viewX, viewY) at `percent`: what a zoom keeps in place, the
// view's centre for the keys and menu, the pointer for the wheel. Never
// below 0, as no scroll bar goes there.
WPoint ScrollKeeping(WPoint w, int viewX, int viewY, int percent);

// The scroll position after a zoom from `oldPercent` to `newPercent` that
// keeps what shows at view point (viewX, viewY) there, to the view pixel
// (computed from the view, so repeated steps do not drift).
WPoint ScrollAfterZoom(WPoint scroll, int viewX, int viewY, int oldPercent, int newPercent);

// The zoom (25 to 400 %) at which `bounds` with `margin` worksheet pixels
// around it fills a view of `view` pixels as far as it can: "Einpassen".
// 100 % for an empty rectangle.
int FitZoomPercent(const WRect& bounds, WSize view, int margin);

// Scroll positions are the scroll bars' values, in view pixels. Worksheet =
// (view + scroll) / zoom, rounded down; view = worksheet * zoom - scroll.
class ViewTransform {
public:
    int ZoomPercent() const { return zoom_; }
    void SetZoomPercent(int percent) { zoom_ = ClampZoom(percent); }
    int ScrollX() const { return scrollX_; }
    int ScrollY() const { return scrollY_; }
    void SetScroll(int x, int y) {
        scrollX_ = x;
        scrollY_ = y;
    }
    // The drawing's scale field: 1.0 at 100 %.
    double Scale() const { return zoom_ / 100.0; }

    WPoint ToWorksheet(int viewX, int viewY) const;
    // A view distance (a client position before the scroll is added) in
    // worksheet pixels; the palette drop snaps this, then adds ScrollOffset.
    WPoint ClientToWorksheet(int viewX, int viewY) const;
    WPoint ScrollOffset() const;

    WPoint ToView(WPoint p) const;
    // Rounded outward, so repainting it covers everything inside `r`.
    WRect ToView(const WRect& r) const;
    // A worksheet extent (the scroll range) in view pixels.
    WSize ToView(WSize s) const;

private:
    int zoom_ = 100;
    int scrollX_ = 0;
    int scrollY_ = 0;
};

}  // namespace tavo
