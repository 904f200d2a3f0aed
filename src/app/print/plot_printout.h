// "&Messdaten drucken": the measurement of a plot window on one landscape
// page, drawn by the window's own layout and drawing steps.
#pragma once

namespace tavo {

class Printing;
class TXPlot;

// The plot window's print command (its Drucken1Click): the print dialog,
// the hourglass over the window while the page is drawn, the page, and in
// every case, cancelled, printed or failed, the window's data ranges and
// layout anew. A zoomed view stays zoomed on paper. True when printed.
bool printPlot(TXPlot& plot, Printing& printing);

}  // namespace tavo
