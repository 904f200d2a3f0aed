// The printing items of the main window's "&Datei" menu:
// "Drucker&einrichtung...", "&Arbeitsfläche drucken" and "&Messdaten
// drucken", for TMainForm::SetPrinting.
#pragma once

#include "app/shell/main_print_commands.h"

class QWidget;

namespace tavo {

class Diagram;
class PlotRegistry;
class Printing;
class TForm3;

// Everything is borrowed and must outlive the commands. "&Messdaten
// drucken" prints ActivePlot and does nothing while there is none.
PrintCommands MakePrintCommands(Printing& printing, TForm3& worksheet, const Diagram& diagram, PlotRegistry& plots,
                                QWidget* setupParent);

}  // namespace tavo
