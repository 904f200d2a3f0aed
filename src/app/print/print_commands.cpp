// The menu's printing commands over the printouts.
#include "app/print/print_commands.h"

#include "app/editor/tform3.h"
#include "app/plot/plot_registry.h"
#include "app/plot/txplot.h"
#include "app/print/plot_printout.h"
#include "app/print/printing.h"
#include "app/print/worksheet_printout.h"

namespace tavo {

PrintCommands MakePrintCommands(Printing& printing, TForm3& worksheet, const Diagram& diagram, PlotRegistry& plots,
                                QWidget* setupParent) {
    PrintCommands commands;
    commands.printerSetup = [&printing, setupParent] { printing.PrinterSetup(setupParent); };
    commands.printWorksheet = [&printing, &worksheet, &diagram] { printWorksheet(worksheet, diagram, printing); };
    // Beside the worksheet's own menu, where the sheets are.
    worksheet.OnPrintAll = [&printing, &worksheet, &diagram] { printAllSheets(worksheet, diagram, printing); };
    // An inside window prints the sheet it shows.
    worksheet.OnPrintSheet = [&printing](TForm3& sheet) { printWorksheet(sheet, sheet.ShownDiagram(), printing); };
    commands.printPlot = [&printing, &plots] {
        if (TXPlot* plot = plots.ActivePlot()) printPlot(*plot, printing);
    };
    return commands;
}

}  // namespace tavo
