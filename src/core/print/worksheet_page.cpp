// Worksheet page arithmetic: the old conversions, Trunc toward zero and
// Round to the nearest, halves to even.
#include "core/print/worksheet_page.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tavo {

namespace {

int truncInt(double v) {
    if (!(v == v)) return 0;
    return static_cast<int>(
        std::clamp(std::trunc(v), double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}

}  // namespace

WorksheetPage LayoutWorksheetPage(int pageWidth, int pageHeight, int rangeX, int rangeY) {
    WorksheetPage page;
    page.OffsetX = 0;
    page.OffsetY = truncInt(pageHeight * 0.1);
    // An empty worksheet still has its margin; a range of 0 would only come
    // from a window that was never laid out.
    const double scaleX = double(pageWidth - page.OffsetX) / std::max(1, rangeX);
    const double scaleY = double(pageHeight - page.OffsetY) / std::max(1, rangeY);
    page.Scale = std::min(scaleX, scaleY);
    if (page.Scale > 1.0) page.PenWidth = truncInt(page.Scale);
    page.SquareHalfSize = truncInt(2.0 * page.Scale);
    page.ArrowSize = truncInt(5.0 * page.Scale);
    page.TitleX = static_cast<int>(std::nearbyint(pageWidth * 0.25));
    return page;
}

int WorksheetTitleSize(int fontSize, int pageWidth, int titleWidth) {
    if (titleWidth <= 0) return std::max(1, fontSize);
    return std::max(1, truncInt(double(fontSize) * pageWidth * 0.5 / titleWidth));
}

PageRect ScaleBlockRect(const WorksheetPage& page, int left, int top, int width, int height) {
    const auto x = [&](int v) { return truncInt(v * page.Scale) + page.OffsetX; };
    const auto y = [&](int v) { return truncInt(v * page.Scale) + page.OffsetY; };
    return {x(left), y(top), x(left + width), y(top + height)};
}

}  // namespace tavo
