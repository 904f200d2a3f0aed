/*
 * Derives the enabled, checked and pressed states of menu items and tool buttons from ShellState
 * alone, without touching a window. UpdateMenus starts from an all-false MenuState and fills it in
 * one pass, where later lines copy the results of earlier ones, so their order matters.
 * FileMenuClick and IOInterface1Click also work alone on an existing MenuState, overwriting just
 * their own group.
 */
#include "core/shell/menu_state.h"

namespace tavo {

void FileMenuClick(const ShellState& state, MenuState& menu) {
    const bool haveBlocks = !state.ObjectListEmpty;
    menu.SaveAsEnabled = haveBlocks;
    menu.PrintWorksheetEnabled = haveBlocks && state.PrintingAvailable;
    menu.SaveEnabled = haveBlocks && !state.LastFileEmpty && state.Modified;
    menu.PrintPlotEnabled = state.ActivePlotExists && state.PrintingAvailable;
    menu.PrinterSetupEnabled = state.PrintingAvailable;
}

void IOInterface1Click(const ShellState& state, MenuState& menu) {
    menu.IOInterfaceEnabled = state.MainWindowShown;
    menu.AuswahlEnabled = !state.RunWindowVisible;
    menu.EinstellungEnabled = menu.AuswahlEnabled;
}

MenuState UpdateMenus(const ShellState& state) {
    MenuState m;
    m.ArbeitsflaecheEnabled = !state.ObjectListEmpty;
    m.ArbeitsflaecheChecked = state.WorksheetVisible;
    // Unlike the menu item, the button stays enabled for a visible worksheet even when the object
    // list is empty.
    m.Arbeitsflche2Enabled = m.ArbeitsflaecheEnabled || state.WorksheetVisible;
    m.Arbeitsflche2Down = m.ArbeitsflaecheChecked;
    m.ObjektFensterEnabled = !state.RefObjectListEmpty;
    m.ObjektFensterChecked = state.PaletteVisible;
    m.Objekte2Enabled = m.ObjektFensterEnabled;
    m.Objekte2Down = m.ObjektFensterChecked;
    m.StopEnabled = state.RunWindowVisible;
    m.StartEnabled = !state.ObjectListEmpty && !m.StopEnabled;
    m.ParameterEnabled = !m.StopEnabled;
    m.Stop2Enabled = m.StopEnabled;
    m.Start2Enabled = m.StartEnabled;
    FileMenuClick(state, m);
    // Must follow FileMenuClick, because SaveEnabled still holds its false default before that
    // call.
    m.Save2Enabled = m.SaveEnabled;
    IOInterface1Click(state, m);
    return m;
}

void SetStarting(MenuState& menu) {
    menu.StopEnabled = true;
    menu.StartEnabled = false;
    menu.ParameterEnabled = false;
    menu.Stop2Enabled = true;
    menu.Start2Enabled = false;
}

}  // namespace tavo
