// A measurement as a picture file, drawn by the plot window's own drawing
// steps: the window's picture as PNG, the printed page as PDF.
#pragma once

#include <QImage>
#include <QSize>
#include <string>

namespace tavo {

class PlotData;
class Ui;

// The width of screen a page is compared with when no screen is at hand:
// it decides the pen width on the page, as a printout does.
inline constexpr int kNominalScreenWidth = 1024;

// For a process that draws plots without the program's windows: the fonts a
// plot names get their stand-ins. Call once the application object exists.
void PrepareFontsForDrawing();

// What the window shows at a client size of `size`, title included. Zoom
// limit warnings go through `ui`.
QImage RenderPlotImage(PlotData& data, QSize size, Ui& ui);

// The picture as PNG, written beside the old file and renamed over it when
// complete; IoError when it cannot be written.
void SavePlotPng(PlotData& data, const std::string& file, QSize size, Ui& ui);

// One landscape A4 page as the printout has it (frame, plot, legend, info
// box, title); IoError when it cannot be written.
void SavePlotPdf(PlotData& data, const std::string& file, Ui& ui);

}  // namespace tavo
