/*
 * Checks the rules that turn the facts of a ShellState into the enabled and checked flags of a
 * MenuState, without any window. Small helpers build typical states on top of one another, and a
 * table compares whole results; the other tests change one or two facts and look only at the flags
 * that depend on them. SetStarting is checked separately, as it alters a finished MenuState
 * instead of computing one.
 */
#include "core/shell/menu_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavo {
namespace {

// The facts the main window sees in a few typical moments.
ShellState emptyDiagram() {
    // Only facts that differ from the default state are set, so the other tests can start here and
    // change a single one.
    ShellState s;
    s.RefObjectListEmpty = false;
    s.WorksheetVisible = true;
    s.PaletteVisible = true;
    s.MainWindowShown = true;
    return s;
}

ShellState withBlocks(bool lastFile, bool modified) {
    ShellState s = emptyDiagram();
    s.ObjectListEmpty = false;
    // The parameters say what is there while the field says what is lacking: withBlocks(true,
    // false) is an unmodified diagram that has a file.
    s.LastFileEmpty = !lastFile;
    s.Modified = modified;
    return s;
}

struct Row {
    std::string name;
    ShellState state;
    MenuState expected;
};

// Builds the expected rows one upon the other: each return ends a row, and later rows keep the
// flags set so far. For "file, modified" that is the base, the block items and then Save. A name
// that matches no comparison falls through to the row for a run, so the texts must agree with the
// table exactly.
MenuState expectedFor(const std::string& name) {
    MenuState m;
    m.IOInterfaceEnabled = true;
    m.AuswahlEnabled = m.EinstellungEnabled = true;
    m.ObjektFensterEnabled = m.ObjektFensterChecked = true;
    m.Objekte2Enabled = m.Objekte2Down = true;
    m.ArbeitsflaecheChecked = m.Arbeitsflche2Down = true;
    // The worksheet button stays usable while the worksheet is shown, even
    // where the menu item is disabled.
    m.Arbeitsflche2Enabled = true;
    m.ParameterEnabled = true;
    if (name == "empty diagram") return m;
    m.ArbeitsflaecheEnabled = true;
    m.StartEnabled = m.Start2Enabled = true;
    m.SaveAsEnabled = true;
    // Save needs a file and a change together; these two rows each lack one of them and so look
    // the same.
    if (name == "diagram without file, modified" || name == "file, unmodified") return m;
    m.SaveEnabled = m.Save2Enabled = true;
    if (name == "file, modified") return m;
    // During a run
    m.StartEnabled = m.Start2Enabled = false;
    m.StopEnabled = m.Stop2Enabled = true;
    m.ParameterEnabled = false;
    m.AuswahlEnabled = m.EinstellungEnabled = false;
    return m;
}

TEST(UpdateMenus, FollowsTheTableOfStates) {
    // Starts from a modified diagram with a file, so the row also fixes that Save stays enabled
    // during a run.
    ShellState running = withBlocks(true, true);
    running.RunWindowVisible = true;
    const std::vector<Row> rows = {
        {"empty diagram", emptyDiagram(), expectedFor("empty diagram")},
        {"diagram without file, modified", withBlocks(false, true), expectedFor("diagram without file, modified")},
        {"file, unmodified", withBlocks(true, false), expectedFor("file, unmodified")},
        {"file, modified", withBlocks(true, true), expectedFor("file, modified")},
        {"during a run", running, expectedFor("during a run")},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(UpdateMenus(row.state), row.expected) << row.name;
    }
}

TEST(UpdateMenus, WorksheetButtonOfAnEmptyHiddenWorksheetIsDisabled) {
    ShellState s = emptyDiagram();
    s.WorksheetVisible = false;
    const MenuState m = UpdateMenus(s);
    EXPECT_FALSE(m.ArbeitsflaecheEnabled);
    EXPECT_FALSE(m.Arbeitsflche2Enabled);
    EXPECT_FALSE(m.Arbeitsflche2Down);
}

TEST(UpdateMenus, PaletteButtonFollowsTheLibraryNotTheVisibility) {
    ShellState s = emptyDiagram();
    s.RefObjectListEmpty = true;
    const MenuState m = UpdateMenus(s);
    EXPECT_FALSE(m.ObjektFensterEnabled);
    EXPECT_FALSE(m.Objekte2Enabled);
    // Down still reports the visible palette; an empty library disables the button but does not
    // release it.
    EXPECT_TRUE(m.Objekte2Down);
}

TEST(UpdateMenus, PrintItemsNeedThePrintingCommandsAndSomethingToPrint) {
    struct Case {
        const char* name;
        bool printing;
        bool blocks;
        bool plot;
        bool worksheetItem;
        bool plotItem;
    };
    // After the name come printing, blocks and plot, then the two expected items. In the first row
    // blocks and a plot exist, yet both items are off because printing is not available.
    const Case cases[] = {
        {"no printing, everything there", false, true, true, false, false},
        {"printing, blocks, no plot", true, true, false, true, false},
        {"printing, plot, no blocks", true, false, true, false, true},
        {"printing, both", true, true, true, true, true},
    };
    for (const Case& c : cases) {
        ShellState s = c.blocks ? withBlocks(true, false) : emptyDiagram();
        s.PrintingAvailable = c.printing;
        s.ActivePlotExists = c.plot;
        const MenuState m = UpdateMenus(s);
        EXPECT_EQ(m.PrintWorksheetEnabled, c.worksheetItem) << c.name;
        EXPECT_EQ(m.PrintPlotEnabled, c.plotItem) << c.name;
        // Printer setup depends on printing alone, even when there is nothing to print.
        EXPECT_EQ(m.PrinterSetupEnabled, c.printing) << c.name;
    }
}

TEST(UpdateMenus, IOInterfaceMenuWaitsForTheFirstShow) {
    ShellState s = emptyDiagram();
    s.MainWindowShown = false;
    // The same state with the main window shown enables this menu in the table above, so the one
    // changed fact decides.
    EXPECT_FALSE(UpdateMenus(s).IOInterfaceEnabled);
}

TEST(SetStarting, DisablesStartAndParametersBeforeTheRunIsSetUp) {
    // Start and the parameters are enabled in this state, so the checks below see real changes.
    // RunWindowVisible is not set: SetStarting works before the run has a window.
    MenuState m = UpdateMenus(withBlocks(true, false));
    SetStarting(m);
    EXPECT_TRUE(m.StopEnabled);
    EXPECT_TRUE(m.Stop2Enabled);
    EXPECT_FALSE(m.StartEnabled);
    EXPECT_FALSE(m.Start2Enabled);
    EXPECT_FALSE(m.ParameterEnabled);
}

}  // namespace
}  // namespace tavo
