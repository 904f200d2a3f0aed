// The enabling of the main window's menu items and tool buttons, decided from
// a few facts about the program; the window only applies the result.
#pragma once

namespace tavo {

// What the menu rules look at.
struct ShellState {
    bool ObjectListEmpty = true;
    bool RefObjectListEmpty = true;
    bool WorksheetVisible = false;
    bool PaletteVisible = false;
    bool RunWindowVisible = false;
    bool LastFileEmpty = true;
    bool Modified = false;
    bool ActivePlotExists = false;
    // "&IO-Interface" is enabled once the main window has been shown.
    bool MainWindowShown = false;
    // The printing commands are there; until they are wired up the items
    // stay disabled whatever the state.
    bool PrintingAvailable = false;
};

struct MenuState {
    // "&Fenster"
    bool ArbeitsflaecheEnabled = false;
    bool ArbeitsflaecheChecked = false;
    bool ObjektFensterEnabled = false;
    bool ObjektFensterChecked = false;
    // "&Simulator"
    bool StopEnabled = false;
    bool StartEnabled = false;
    bool ParameterEnabled = false;
    // "&Datei"
    bool SaveEnabled = false;
    bool SaveAsEnabled = false;
    bool PrintWorksheetEnabled = false;
    bool PrintPlotEnabled = false;
    bool PrinterSetupEnabled = false;
    // "&IO-Interface"
    bool IOInterfaceEnabled = false;
    bool AuswahlEnabled = false;
    bool EinstellungEnabled = false;
    // Tool buttons
    bool Arbeitsflche2Enabled = false;
    bool Arbeitsflche2Down = false;
    bool Objekte2Enabled = false;
    bool Objekte2Down = false;
    bool Start2Enabled = false;
    bool Stop2Enabled = false;
    bool Save2Enabled = false;

    bool operator==(const MenuState&) const = default;
};

// The file menu rules (what opening "&Datei" runs).
void FileMenuClick(const ShellState& state, MenuState& menu);
// The "&IO-Interface" rules (what opening that menu runs).
void IOInterface1Click(const ShellState& state, MenuState& menu);
// Every rule in order: window items and buttons, simulator items and
// buttons, file menu, IO-Interface menu.
MenuState UpdateMenus(const ShellState& state);
// The states the start command sets before the run is set up: stop enabled,
// start and parameters disabled, the buttons alike.
void SetStarting(MenuState& menu);

}  // namespace tavo
