// The arithmetic of the worksheet printout: how the worksheet's scrollable
// area is scaled onto a page below a title, how thick its lines become, and
// where a block's picture lands. (No Qt here.)
#pragma once

namespace tavo {

// A page of pw x ph device pixels for a worksheet whose scrollable area is
// rangeX x rangeY worksheet pixels.
struct WorksheetPage {
    // The drawing scale, the same both ways so the diagram keeps its
    // proportions, and the offsets: the top tenth holds the title.
    double Scale = 1.0;
    int OffsetX = 0;
    int OffsetY = 0;
    // The printer pen: Trunc(scale) once the scale is above 1, else the
    // pen the printer has (1).
    int PenWidth = 1;
    // What the worksheet's drawing makes of the scale: segment squares of
    // this half-size, arrowheads of this depth and half-width.
    int SquareHalfSize = 0;
    int ArrowSize = 0;
    // Where the title starts: a quarter in, so a title half the page wide
    // stands centred at the top edge.
    int TitleX = 0;
};

WorksheetPage LayoutWorksheetPage(int pageWidth, int pageHeight, int rangeX, int rangeY);

// The title's font size that makes it about half the page wide, from its
// width `titleWidth` at `fontSize`; at least 1.
int WorksheetTitleSize(int fontSize, int pageWidth, int titleWidth);

// Left, top, right, bottom of a block rectangle on the page.
struct PageRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    friend bool operator==(const PageRect&, const PageRect&) = default;
};

// A block of the given worksheet rectangle on the page, scaled like the
// wires (cut toward zero, then offset).
PageRect ScaleBlockRect(const WorksheetPage& page, int left, int top, int width, int height);

}  // namespace tavo
