// "&Arbeitsfläche drucken": the open diagram on one landscape page, the
// window's caption as its title, the wires and block pictures scaled so
// that the worksheet's whole scrollable area fits below it.
#pragma once

class QPainter;

namespace tavo {

class Diagram;
class MTMImage;
class Printing;
class TForm3;
struct WorksheetPage;

// The worksheet's print command (its Drucken1Click): the print dialog
// (cancelled, nothing changes), the worksheet scrolled back to its top-left
// corner, where it stays, the hourglass over it while the page is drawn,
// the page; a hidden worksheet is shown first, so that its blocks are
// there to print. The worksheet's drawing scale and offsets hold the page's
// values only while the page is drawn and its screen values again
// afterwards, also when printing fails. True when printed.
bool printWorksheet(TForm3& worksheet, const Diagram& diagram, Printing& printing);

// "Alles drucken": the worksheet's page as above, then one page for every
// subsystem, its path as the title. True when printed.
bool printAllSheets(TForm3& worksheet, const Diagram& diagram, Printing& printing);

// One block's picture stretched into its scaled rectangle on the page.
void PrintBlock(QPainter& painter, const WorksheetPage& page, MTMImage& block, const Diagram& diagram);

}  // namespace tavo
