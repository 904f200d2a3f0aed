// TMainForm: the program's main window, a slim tool bar window with the menu
// bar, seven tool buttons and a status line. Its commands run in
// MainCommands; this window forwards menu items and buttons there, applies
// the menu states it hands back, merges the worksheet's and the active plot
// window's menus into its menu bar, and ends the program when it closes.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <array>
#include <functional>
#include <memory>

#include "app/shell/main_print_commands.h"
#include "core/shell/file_commands.h"

class QAction;
class QLabel;
class QMenu;
class QToolButton;

namespace tavo {

class PlotRegistry;
class TSingleInstance;
class TXPlot;

// The windows created after the main window, handed over once they exist.
struct MainFormWindows {
    WorksheetView* worksheet = nullptr;
    QMenu* worksheetMenu = nullptr;
    PaletteView* palette = nullptr;
    RunView* run = nullptr;
    QDialog* simParameter = nullptr;
    QDialog* setup = nullptr;
    QDialog* about = nullptr;
};

// The help window's commands, once the help window exists.
struct HelpCommands {
    std::function<void(int)> context;
    std::function<void()> contents;
    std::function<void()> search;
    std::function<void()> howToUse;
    std::function<void()> tutorial;
};

class TMainForm : public QMainWindow {
    Q_OBJECT

public:
    static constexpr int kHelpContext = 1012;
    // The tool buttons' left edges, in the order of ToolButtons().
    static constexpr std::array<int, 7> kButtonX = {8, 40, 72, 112, 144, 184, 216};

    // FormCreate: reads the settings, hands the driver to the engine, reads
    // the recent files. `guard` false leaves out the single-instance guard
    // (tests that make many main windows in one process).
    TMainForm(Settings& settings, Diagram& diagram, Library& library, SimParameters& parameters, EngineApi& engine,
              Ui& ui, PlotRegistry& plots, bool guard = true, QWidget* parent = nullptr);
    // FormDestroy: writes [Path] and [Files].
    ~TMainForm() override;

    void Attach(const MainFormWindows& windows);
    void SetHelp(HelpCommands help);
    void SetPrinting(PrintCommands print);

    MainCommands& Commands() { return *commands_; }
    TSingleInstance* SingleInstance() const { return guard_; }

    // ---- controls, by their names ----------------------------------------
    QToolButton* SpeedButton1() const { return buttons_[0]; }
    QToolButton* SpeedButton2() const { return buttons_[1]; }
    QToolButton* save2() const { return buttons_[2]; }
    QToolButton* Arbeitsflche2() const { return buttons_[3]; }
    QToolButton* Objekte2() const { return buttons_[4]; }
    QToolButton* Start2() const { return buttons_[5]; }
    QToolButton* Stop2() const { return buttons_[6]; }
    const std::array<QToolButton*, 7>& ToolButtons() const { return buttons_; }
    QLabel* StatusLine() const { return status_; }

    QMenu* Datei1() const { return datei_; }
    QMenu* IOInterface1() const { return ioInterface_; }
    QMenu* S1() const { return simulator_; }
    QMenu* Fenster1() const { return fenster_; }
    QMenu* Hilfe1() const { return hilfe_; }
    QAction* Speichern1() const { return speichern_; }
    QAction* SpeichernUnter1() const { return speichernUnter_; }
    QAction* Druckereinrichtung1() const { return druckereinrichtung_; }
    QAction* Arbeitsflaechedrucken1() const { return arbeitsflaecheDrucken_; }
    QAction* Messdatendrucken1() const { return messdatenDrucken_; }
    QAction* Auswahl1() const { return auswahl_; }
    QAction* Einstellung1() const { return einstellung_; }
    QAction* Parameter1() const { return parameter_; }
    QAction* Start1() const { return start_; }
    QAction* Stop1() const { return stop_; }
    QAction* Arbeitsflaeche1() const { return arbeitsflaeche_; }
    QAction* ObjektFenster1() const { return objektFenster_; }
    // The recent files' items at the end of "&Datei".
    const std::vector<QAction*>& RecentItems() const { return recentItems_; }

    // The menu states last applied.
    const MenuState& Menus() const { return menus_; }
    // The file items with shortcuts (Ctrl+N, O, S, Shift+S, P), to be added to
    // the worksheet and the palette so the keys work there as well.
    const std::vector<QAction*>& FileShortcuts() const { return fileShortcuts_; }

public slots:
    void FileExit();
    void AppIdle();
    // The worksheet's hint for its editing mode: the status line shows it
    // whenever no menu item or button hint is shown.
    void ShowEditorHint(const QString& hint);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenus();
    void buildToolBar();
    void applyMenus(const MenuState& m);
    void rebuildRecent();
    void ActivePlotChanged(TXPlot* plot);
    void fitSize();
    void ShowHint(const QString& hint);
    void showModal(QDialog* dialog);

    Settings& settings_;
    Ui& ui_;
    PlotRegistry& plots_;
    std::unique_ptr<WorksheetView> worksheetProxy_;
    std::unique_ptr<PaletteView> paletteProxy_;
    std::unique_ptr<RunView> runProxy_;
    std::unique_ptr<PlotWindows> plotWindows_;
    std::unique_ptr<FileChooser> files_;
    std::unique_ptr<MainCommands> commands_;
    MainFormWindows windows_;
    HelpCommands help_;
    PrintCommands print_;
    TSingleInstance* guard_ = nullptr;
    MenuState menus_;
    bool shown_ = false;

    std::array<QToolButton*, 7> buttons_{};
    std::array<QString, 7> longHints_;
    QLabel* status_ = nullptr;
    QString editorHint_;
    std::vector<QAction*> fileShortcuts_;
    QMenu* datei_ = nullptr;
    QMenu* ioInterface_ = nullptr;
    QMenu* simulator_ = nullptr;
    QMenu* fenster_ = nullptr;
    QMenu* hilfe_ = nullptr;
    QAction* speichern_ = nullptr;
    QAction* speichernUnter_ = nullptr;
    QAction* druckereinrichtung_ = nullptr;
    QAction* arbeitsflaecheDrucken_ = nullptr;
    QAction* messdatenDrucken_ = nullptr;
    QAction* beenden_ = nullptr;
    QAction* auswahl_ = nullptr;
    QAction* einstellung_ = nullptr;
    QAction* parameter_ = nullptr;
    QAction* start_ = nullptr;
    QAction* stop_ = nullptr;
    QAction* arbeitsflaeche_ = nullptr;
    QAction* objektFenster_ = nullptr;
    std::vector<QAction*> helpItems_;
    QAction* recentSeparator_ = nullptr;
    std::vector<QAction*> recentItems_;
    QPointer<QMenu> plotMenu_;
};

}  // namespace tavo
