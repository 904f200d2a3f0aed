// The drawing steps of a plot on any QPainter: the window's paint handler,
// the page and the image export all draw with these, over the geometry a
// PlotView decided.
#pragma once

#include <QColor>
#include <QFont>
#include <cstdint>

#include "core/plot/plot_data.h"
#include "core/plot/plot_view.h"

class QPainter;
class QPaintDevice;
class QPalette;
class QPen;

namespace tavo {

// A colour value 0x00BBGGRR; a negative value names a system colour, taken
// from `palette` (text colours as text, anything else as button face).
QColor WinColor(std::int32_t value, const QPalette& palette);
// The colour value of a colour, 0x00BBGGRR.
std::int32_t WinColorValue(const QColor& color);

// The font a FontDesc names, sized in points so it scales with the surface.
// A size read from a damaged file (0, negative, huge) gives a usable font.
QFont ToQFont(const FontDesc& desc);
// The FontDesc of a chosen font; the colour is kept from `previous`, the
// font dialog choosing none.
FontDesc FromQFont(const QFont& font, const FontDesc& previous);

TextMetrics MeasureFont(const QFont& font, QPaintDevice* device);

// A pen of one of the old pen styles (0..4; 5 draws nothing, others solid).
QPen LinePen(const QColor& color, std::uint8_t style, int width);
// The pen of a curve (or, at index 0, of the axes): its colour and pen style
// at the layout's pen width.
QPen CurvePen(const PlotData& data, int index, int width, const QPalette& palette);

// Layout for a surface: both fonts measured on `device`, then
// PlotView::Layout.
void LayoutPlot(PlotView& view, QPaintDevice* device, int width, int height, int screenWidth);

// The four drawing steps. The painter's font is set to the axis font by each
// that writes. DrawAxes uses the pen of index 0 itself.
void DrawAxes(QPainter& painter, const PlotView& view, const QPalette& palette);
// The ways DrawCurves saves work, each on by default; the tests compare each
// with the plain way.
struct CurveShortcuts {
    // Solid lines thinned to what each pixel column shows: the first and
    // last point, the lowest and the highest (the same pixels).
    bool ThinOut = true;
    // A curve drawn as lines without marks whose every point lies finite on
    // the surface walked in one tight loop (the same pixels).
    bool OneLoop = true;
    // Wide solid lines on a raster surface as square-ended segments instead
    // of stroked outlines with round joins (edge pixels differ a little).
    bool Segments = true;
};

// Draws the visible curves clipped to PlotRect. Marks are filled with `fill`
// (the background).
void DrawCurves(QPainter& painter, const PlotView& view, const QColor& fill, const QPalette& palette,
                CurveShortcuts shortcuts = {});
void DrawLegend(QPainter& painter, const PlotView& view, const QPalette& palette);
void DrawInfoBox(QPainter& painter, const PlotView& view, const QColor& fill, const QPalette& palette);

// The title as the window's label shows it (centred in the title height).
void DrawTitleLabel(QPainter& painter, const PlotView& view, int width, const QPalette& palette);
// The title as a page has it (centred by characters times average width).
void DrawPageTitle(QPainter& painter, const PlotView& view, int width, const QPalette& palette);

// What the paint handler draws, in its order: the background, the axes
// when shown, the curves, the legend and the info box.
void PaintPlot(QPainter& painter, const PlotView& view, int width, int height, const QColor& background,
               const QPalette& palette);

// One page of a printout on `painter` (width x height device units): white,
// a frame, the layout for the page, the plot and the title. The view keeps
// the page's layout afterwards; the caller lays it out for its own surface
// again.
void PaintPlotPage(QPainter& painter, PlotView& view, int width, int height, int screenWidth, const QPalette& palette);

}  // namespace tavo
