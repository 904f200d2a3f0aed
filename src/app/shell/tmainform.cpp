/*
 * Builds the main window's tool bar, menus and status line and connects them to a MainCommands
 * object, which receives the other windows as forwarding objects because they do not exist yet.
 * Menu and button clicks go to MainCommands; menu states come back through a sink into applyMenus,
 * which writes them to the controls. The constructor has to make the forwarding objects before the
 * commands and the controls before the first state is applied. Attach, SetHelp and SetPrinting
 * later fill in the windows and functions, which the handlers look up at the moment of the click.
 * Refreshes are requested when a menu opens, after a modal dialog and whenever the event loop is
 * about to wait.
 */
#include "app/shell/tmainform.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QMenuBar>
#include <QStatusTipEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/plot/plot_registry.h"
#include "app/plot/txplot.h"
#include "app/shell/file_chooser.h"
#include "app/shell/single_instance.h"
#include "app/shell/tool_pictures.h"
#include "core/platform/io_error.h"
#include "core/platform/ui.h"
#include "core/plot/plot_file.h"
#include "core/settings/settings.h"

namespace tavo {

namespace {

// The windows are created after the main window; until they are handed
// over these stand in, hidden and agreeing to everything.
class WorksheetProxy : public WorksheetView {
public:
    void Show() override {
        if (target) target->Show();
    }
    void Hide() override {
        if (target) target->Hide();
    }
    // Without a target the answer is false, so callers see a hidden window rather than a null
    // pointer.
    bool IsVisible() const override { return target && target->IsVisible(); }
    // The opposite default to the other queries: a worksheet that does not exist yet must not veto
    // closing, so the answer is true.
    bool CloseQuery() override { return !target || target->CloseQuery(); }
    bool Modified() const override { return target && target->Modified(); }
    void DiagramReplaced() override {
        if (target) target->DiagramReplaced();
    }
    void Saved() override {
        if (target) target->Saved();
    }
    void UpdateCaption() override {
        if (target) target->UpdateCaption();
    }
    void SetRunActive(bool active) override {
        if (target) target->SetRunActive(active);
    }
    void EndStep() override {
        if (target) target->EndStep();
    }
    // Set by TMainForm::Attach and not owned. The target has to stay alive as long as calls can
    // still come through here.
    WorksheetView* target = nullptr;
};

// Follows the same pattern as WorksheetProxy: calls before Attach do nothing, and the palette
// counts as hidden.
class PaletteProxy : public PaletteView {
public:
    void Show() override {
        if (target) target->Show();
    }
    void Hide() override {
        if (target) target->Hide();
    }
    bool IsVisible() const override { return target && target->IsVisible(); }
    PaletteView* target = nullptr;
};

// Forwards run control in the same way. StartRun before Attach is silently dropped, so callers get
// no sign that no run began.
class RunProxy : public RunView {
public:
    bool IsVisible() const override { return target && target->IsVisible(); }
    void StartRun() override {
        if (target) target->StartRun();
    }
    void StopRun() override {
        if (target) target->StopRun();
    }
    // True without a target, so a missing run window does not hold up the end of the program.
    bool FormCloseQuery() override { return !target || target->FormCloseQuery(); }
    RunView* target = nullptr;
};

// Plot windows opened from files, each a window of its own.
class RegistryPlotWindows : public PlotWindows {
public:
    // Keeps references, so the registry and the settings must outlive this object.
    RegistryPlotWindows(PlotRegistry& registry, const Settings& settings) : registry_(registry), settings_(settings) {}
    bool OpenPlotFile(const std::string& file) override {
        // The window is made before the file is read, because LoadFile is its own method. No
        // pointer is kept here after success; both failure paths below must delete the window
        // themselves.
        auto* plot = new TXPlot(registry_, settings_.LastFile());
        plot->ResetCurveNames();
        try {
            plot->LoadFile(file);
        } catch (...) {
            // A window that failed to load is removed before the exception goes on to the caller,
            // who thus gets either an error or a result, not a leftover hidden window.
            delete plot;
            throw;
        }
        // A file that loads but holds no curves is reported as false, without an exception, and
        // its window is never shown.
        if (plot->data().CurveCount() == 0) {
            delete plot;
            return false;
        }
        plot->show();
        return true;
    }
    bool HasActivePlot() const override { return registry_.ActivePlot() != nullptr; }
    void SaveActivePlot(const std::string& file) override {
        TXPlot* plot = registry_.ActivePlot();
        // No active plot means nothing is written and no error is raised; HasActivePlot lets a
        // caller ask beforehand.
        if (!plot) return;
        // If saving throws, the exception leaves here and the show() below is skipped.
        SavePlot(plot->data(), file);
        plot->show();
    }

private:
    PlotRegistry& registry_;
    const Settings& settings_;
};

// Adds a menu entry from UTF-8 text, which the umlauts in the literals need. Without a hint the
// status tip stays empty, and ShowHint then falls back to the editor hint.
QAction* item(QMenu* menu, const char* text, const char* hint = nullptr) {
    QAction* a = menu->addAction(QString::fromUtf8(text));
    if (hint) a->setStatusTip(QString::fromUtf8(hint));
    return a;
}

}  // namespace

// The references are kept or passed on to the commands, so the objects behind them must outlive
// the window; the destructor still uses the commands and ui_.
TMainForm::TMainForm(Settings& settings, Diagram& diagram, Library& library, SimParameters& parameters,
                     EngineApi& engine, Ui& ui, PlotRegistry& plots, bool guard, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                              Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      settings_(settings),
      ui_(ui),
      plots_(plots) {
    setObjectName(QStringLiteral("MainForm"));
    setWindowIcon(ProgramIcon());
    // Set before any child exists; child widgets inherit the bold font, and the status line opts
    // out of it in buildToolBar.
    QFont bold = font();
    bold.setBold(true);
    setFont(bold);

    // The commands take these objects by reference, so they come first. The header declares
    // commands_ after them, so it is also destroyed before them; keep that order.
    worksheetProxy_ = std::make_unique<WorksheetProxy>();
    paletteProxy_ = std::make_unique<PaletteProxy>();
    runProxy_ = std::make_unique<RunProxy>();
    plotWindows_ = std::make_unique<RegistryPlotWindows>(plots, settings);
    files_ = std::make_unique<DialogFileChooser>(this);
    commands_ =
        std::make_unique<MainCommands>(ShellParts{settings, diagram, library, parameters, engine, ui, *worksheetProxy_,
                                                  *paletteProxy_, *runProxy_, *plotWindows_, *files_});
    // applyMenus dereferences the buttons and actions, so no state may be reported until
    // buildToolBar and buildMenus have run. FormCreate therefore comes after both.
    commands_->SetMenuSink([this](const MenuState& m) { applyMenus(m); });
    commands_->SetRecentSink([this] { rebuildRecent(); });

    buildToolBar();
    buildMenus();

    // FormCreate
    commands_->FormCreate();
    setWindowTitle(QApplication::applicationFilePath());
    rebuildRecent();
    // The guard is a child of this window and is deleted with it. With `guard` false guard_ stays
    // null, so SingleInstance() can return null.
    if (guard) guard_ = new TSingleInstance(this);

    connect(&plots_, &PlotRegistry::ActivePlotChanged, this, &TMainForm::ActivePlotChanged);
    // The idle moment: whenever the event queue has run empty.
    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this, &TMainForm::AppIdle);
    setProperty("helpContext", kHelpContext);
    // Applies a first state directly, so the controls are right before the event loop has run for
    // the first time.
    applyMenus(tavo::UpdateMenus(commands_->State()));
    fitSize();
}

TMainForm::~TMainForm() {
    // An exception leaving a destructor would end the program abruptly, so a failed write of the
    // settings is turned into a message box instead.
    try {
        commands_->FormDestroy();
    } catch (const IoError& e) {
        ui_.message(MsgKind::Error, "TAVO", e.what());
    }
}

void TMainForm::buildToolBar() {
    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* panel = new QFrame;
    panel->setObjectName(QStringLiteral("ToolBar"));
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Raised);
    panel->setFixedHeight(33);
    struct Button {
        const char* name;
        ToolPicture picture;
        const char* hint;
        bool toggle;
    };
    // The order is a contract: the accessors in the header use fixed indices (Stop2() is
    // buttons_[6]), and kButtonX and longHints_ are indexed the same way. Moving an entry here
    // would connect a button to another one's command.
    const std::array<Button, 7> list = {{
        {"SpeedButton1", ToolPicture::New, "Neue Simulation erzeugen", false},
        {"SpeedButton2", ToolPicture::Open, "Öffnen|", false},
        {"save2", ToolPicture::Save, "", false},
        {"Arbeitsflche2", ToolPicture::Worksheet, "Arbeitsfläche", true},
        {"Objekte2", ToolPicture::Palette, "Objekt Fenster", true},
        {"Start2", ToolPicture::Start, "Simulation starten", false},
        {"Stop2", ToolPicture::Stop, "Simulation beenden", false},
    }};
    for (std::size_t i = 0; i < list.size(); ++i) {
        auto* b = new QToolButton(panel);
        b->setObjectName(QString::fromLatin1(list[i].name));
        b->setIcon(ToolIcon(list[i].picture));
        b->setIconSize(QSize(18, 18));
        // Placed by hand, without a layout: the last button starts at 216 and is 25 wide, so it
        // ends at 241. fitSize repeats the 25 and the panel height of 33, so change them together.
        b->setGeometry(kButtonX[i], 4, 25, 25);
        b->setCheckable(list[i].toggle);
        b->setAutoRaise(false);
        // A hint "short|long": the short part is the tool tip, the long part
        // the status line; without a bar both are the whole hint.
        const QString hint = QString::fromUtf8(list[i].hint);
        // For "Öffnen|" the bar is at index 6: the tool tip becomes "Öffnen" and the long hint is
        // empty, so hovering leaves the editor hint in the status line. "Arbeitsfläche" has no bar
        // and serves as both.
        const qsizetype bar = hint.indexOf(u'|');
        b->setToolTip(bar < 0 ? hint : hint.left(bar));
        longHints_[i] = bar < 0 ? hint : hint.mid(bar + 1);
        // Lets eventFilter see the pointer enter and leave the button, which is when the long hint
        // is shown and withdrawn.
        b->installEventFilter(this);
        buttons_[i] = b;
    }
    Stop2()->setEnabled(false);
    connect(SpeedButton1(), &QToolButton::clicked, this, [this] { commands_->FileNew(); });
    connect(SpeedButton2(), &QToolButton::clicked, this, [this] { commands_->FileOpen(); });
    connect(save2(), &QToolButton::clicked, this, [this] { commands_->FileSave(); });
    // A checkable button flips itself on a click, before the command runs. The next applyMenus
    // sets it to the real visibility; setChecked does not emit clicked, so this cannot start the
    // command again.
    connect(Arbeitsflche2(), &QToolButton::clicked, this, [this] { commands_->Arbeitsflche2Click(); });
    connect(Objekte2(), &QToolButton::clicked, this, [this] { commands_->Objekte2Click(); });
    connect(Start2(), &QToolButton::clicked, this, [this] { commands_->Start1Click(); });
    connect(Stop2(), &QToolButton::clicked, this, [this] { commands_->Stop2Click(); });

    auto* statusPanel = new QFrame;
    statusPanel->setFrameShape(QFrame::Panel);
    statusPanel->setFrameShadow(QFrame::Sunken);
    auto* statusLayout = new QVBoxLayout(statusPanel);
    statusLayout->setContentsMargins(4, 1, 4, 1);
    status_ = new QLabel;
    status_->setObjectName(QStringLiteral("StatusLine"));
    // Setting the weight explicitly, even to normal, keeps the window's bold font from being
    // inherited by this label.
    QFont plain = status_->font();
    plain.setBold(false);
    status_->setFont(plain);
    status_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    statusLayout->addWidget(status_);
    layout->addWidget(panel);
    layout->addWidget(statusPanel);
    // The window takes ownership of the central widget, and through the layouts also of the panels
    // and the label that were made without a parent.
    setCentralWidget(central);
}

void TMainForm::buildMenus() {
    QMenuBar* bar = menuBar();
    // Menu bars inside the window on every desktop, as the old program had.
    bar->setNativeMenuBar(false);

    datei_ = bar->addMenu(QStringLiteral("&Datei"));
    QAction* neu = item(datei_, "&Neu", "Eine neue Datei erzeugen");
    connect(neu, &QAction::triggered, this, [this] { commands_->FileNew(); });
    QAction* oeffnen = item(datei_, "Ö&ffnen...", "Eine bestehende Datei öffnen");
    connect(oeffnen, &QAction::triggered, this, [this] { commands_->FileOpen(); });
    speichern_ = item(datei_, "&Speichern");
    connect(speichern_, &QAction::triggered, this, [this] { commands_->FileSave(); });
    speichernUnter_ = item(datei_, "Speichern &Unter...", "Aktuelle Datei unter neuem Namen speichern");
    connect(speichernUnter_, &QAction::triggered, this, [this] { commands_->FileSaveAs(); });
    datei_->addSeparator();
    // windows_.setup is read at the click, not now, when it is still null. Before Attach the item
    // therefore does nothing.
    connect(item(datei_, "&Einstellungen"), &QAction::triggered, this, [this] { showModal(windows_.setup); });
    datei_->addSeparator();
    // "&Einstellungen" has the "e" of this menu: the printer setup takes "r".
    druckereinrichtung_ = item(datei_, "D&ruckereinrichtung...", "Druckereinrichtung ändern");
    connect(druckereinrichtung_, &QAction::triggered, this, [this] {
        // The function stays empty until SetPrinting supplies it, and calling an empty
        // std::function would throw.
        if (print_.printerSetup) print_.printerSetup();
    });
    arbeitsflaecheDrucken_ = item(datei_, "&Arbeitsfläche drucken");
    connect(arbeitsflaecheDrucken_, &QAction::triggered, this, [this] {
        // A half-drawn wire is no part of the diagram to print.
        worksheetProxy_->EndStep();
        if (print_.printWorksheet) print_.printWorksheet();
    });
    messdatenDrucken_ = item(datei_, "&Messdaten drucken");
    connect(messdatenDrucken_, &QAction::triggered, this, [this] {
        // The active plot is checked again at the click, so the item does nothing if there is
        // none, whatever its enabled state says.
        if (print_.printPlot && plots_.ActivePlot()) print_.printPlot();
    });
    datei_->addSeparator();
    beenden_ = item(datei_, "&Beenden", "Diese Anwendung beenden");
    // The common shortcuts beside the menu's letters; FileShortcuts() puts
    // them into the other windows too.
    neu->setShortcut(QKeySequence::New);
    oeffnen->setShortcut(QKeySequence::Open);
    speichern_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    speichernUnter_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    arbeitsflaecheDrucken_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    fileShortcuts_ = {neu, oeffnen, speichern_, speichernUnter_, arbeitsflaecheDrucken_};
    connect(beenden_, &QAction::triggered, this, &TMainForm::FileExit);
    // Refreshes the states just before the menu appears, so its items do not show what was true at
    // the last idle moment.
    connect(datei_, &QMenu::aboutToShow, this, [this] { commands_->UpdateMenus(); });

    ioInterface_ = bar->addMenu(QStringLiteral("&IO-Interface"));
    auswahl_ = item(ioInterface_, "&Auswahl");
    connect(auswahl_, &QAction::triggered, this, [this] { commands_->Auswahl1Click(); });
    einstellung_ = item(ioInterface_, "&Einstellung");
    connect(einstellung_, &QAction::triggered, this, [this] { commands_->Einstellung1Click(); });
    // Disabling the menu's own action greys out its title in the menu bar, so the menu cannot be
    // opened at all.
    ioInterface_->menuAction()->setEnabled(false);
    connect(ioInterface_, &QMenu::aboutToShow, this, [this] { commands_->UpdateMenus(); });

    simulator_ = bar->addMenu(QStringLiteral("&Simulator"));
    parameter_ = item(simulator_, "&Parameter");
    connect(parameter_, &QAction::triggered, this, [this] { showModal(windows_.simParameter); });
    start_ = item(simulator_, "&Start");
    connect(start_, &QAction::triggered, this, [this] { commands_->Start1Click(); });
    // "&Parameter" has the "p" of this menu: the stop item takes "t".
    stop_ = item(simulator_, "S&top");
    connect(stop_, &QAction::triggered, this, [this] { commands_->Stop2Click(); });
    start_->setEnabled(false);
    stop_->setEnabled(false);
    connect(simulator_, &QMenu::aboutToShow, this, [this] { commands_->UpdateMenus(); });

    fenster_ = bar->addMenu(QStringLiteral("&Fenster"));
    // The three arrangement items belong to a window with child windows,
    // which this one is not; they stay disabled.
    item(fenster_, "&Nebeneinander", "Alle Fenster nebeneinander anordnen")->setEnabled(false);
    item(fenster_, "&Übereinander", "Alle Fenster übereinander anordnen")->setEnabled(false);
    item(fenster_, "&Symbole anordnen", "Alle Symbole anordnen")->setEnabled(false);
    fenster_->addSeparator();
    arbeitsflaeche_ = item(fenster_, "&Arbeitsfläche", "Arbeitsfläche");
    arbeitsflaeche_->setCheckable(true);
    connect(arbeitsflaeche_, &QAction::triggered, this, [this] { commands_->Arbeitsflche2Click(); });
    objektFenster_ = item(fenster_, "&Objekt Fenster", "Objekt Fenster");
    objektFenster_->setCheckable(true);
    connect(objektFenster_, &QAction::triggered, this, [this] { commands_->Objekte2Click(); });

    hilfe_ = bar->addMenu(QStringLiteral("&Hilfe"));
    // Takes a pointer to a member of HelpCommands rather than the function itself. The function is
    // looked up in help_ at each click, so items built now work with the commands SetHelp stores
    // later.
    auto helpItem = [this](const char* text, const char* hint, std::function<void()> HelpCommands::*command) {
        QAction* a = item(hilfe_, text, hint);
        connect(a, &QAction::triggered, this, [this, command] {
            if (help_.*command) (help_.*command)();
        });
        // SetHelp addresses these items by position 0 to 3, so the order of the helpItem calls
        // below must match it.
        helpItems_.push_back(a);
        return a;
    };
    helpItem("&Inhalt", "Inhaltsübersicht der Hilfe anzeigen", &HelpCommands::contents);
    helpItem("&Suchen...", "Hilfe zu einem Thema suchen", &HelpCommands::search);
    helpItem("&Hilfe benutzen", "Hilfe zur Benutzung des Hilfesystems", &HelpCommands::howToUse);
    hilfe_->addSeparator();
    helpItem("&Beispiel", nullptr, &HelpCommands::tutorial);
    hilfe_->addSeparator();
    // Made with item(), not helpItem(), so it is not in helpItems_ and stays enabled without a
    // help window.
    connect(item(hilfe_, "Inf&o...", "Programminformationen anzeigen"), &QAction::triggered, this,
            [this] { showModal(windows_.about); });
    for (QAction* a : helpItems_) a->setEnabled(false);
}

void TMainForm::Attach(const MainFormWindows& windows) {
    windows_ = windows;
    // The casts are sound because the constructor put exactly these types into the members. From
    // here on, calls the commands make on their references reach the real windows.
    static_cast<WorksheetProxy&>(*worksheetProxy_).target = windows.worksheet;
    static_cast<PaletteProxy&>(*paletteProxy_).target = windows.palette;
    static_cast<RunProxy&>(*runProxy_).target = windows.run;
    // Inserted before "&Hilfe", so that help stays the last menu. The wider menu bar is why
    // fitSize has to follow.
    if (windows.worksheetMenu) menuBar()->insertMenu(hilfe_->menuAction(), windows.worksheetMenu);
    fitSize();
}

void TMainForm::SetHelp(HelpCommands help) {
    help_ = std::move(help);
    // An item is enabled only if its function is set, so a partly filled HelpCommands leaves the
    // others grey.
    helpItems_[0]->setEnabled(bool(help_.contents));
    helpItems_[1]->setEnabled(bool(help_.search));
    helpItems_[2]->setEnabled(bool(help_.howToUse));
    helpItems_[3]->setEnabled(bool(help_.tutorial));
}

void TMainForm::SetPrinting(PrintCommands print) {
    print_ = std::move(print);
    // Printing counts as available only with all three functions present; if one is missing, the
    // commands are told that there is no printing.
    commands_->SetPrintingAvailable(print_.printerSetup && print_.printWorksheet && print_.printPlot);
    commands_->UpdateMenus();
}

void TMainForm::showModal(QDialog* dialog) {
    if (!dialog) return;
    // exec() returns once the dialog is closed. What was set in it may change which commands are
    // possible, hence the refresh afterwards.
    dialog->exec();
    commands_->UpdateMenus();
}

// The one place where a reported state reaches the controls. Menu items and tool buttons for the
// same command have separate fields in MenuState, so a new control needs its own line here. The
// copy in menus_ is what Menus() returns.
void TMainForm::applyMenus(const MenuState& m) {
    menus_ = m;
    arbeitsflaeche_->setEnabled(m.ArbeitsflaecheEnabled);
    arbeitsflaeche_->setChecked(m.ArbeitsflaecheChecked);
    objektFenster_->setEnabled(m.ObjektFensterEnabled);
    objektFenster_->setChecked(m.ObjektFensterChecked);
    stop_->setEnabled(m.StopEnabled);
    start_->setEnabled(m.StartEnabled);
    parameter_->setEnabled(m.ParameterEnabled);
    speichern_->setEnabled(m.SaveEnabled);
    speichernUnter_->setEnabled(m.SaveAsEnabled);
    arbeitsflaecheDrucken_->setEnabled(m.PrintWorksheetEnabled);
    messdatenDrucken_->setEnabled(m.PrintPlotEnabled);
    druckereinrichtung_->setEnabled(m.PrinterSetupEnabled);
    ioInterface_->menuAction()->setEnabled(m.IOInterfaceEnabled);
    auswahl_->setEnabled(m.AuswahlEnabled);
    einstellung_->setEnabled(m.EinstellungEnabled);
    Arbeitsflche2()->setEnabled(m.Arbeitsflche2Enabled);
    // The button is touched only when it differs from the state, since this can run at every idle
    // moment.
    if (Arbeitsflche2()->isChecked() != m.Arbeitsflche2Down) Arbeitsflche2()->setChecked(m.Arbeitsflche2Down);
    Objekte2()->setEnabled(m.Objekte2Enabled);
    if (Objekte2()->isChecked() != m.Objekte2Down) Objekte2()->setChecked(m.Objekte2Down);
    Start2()->setEnabled(m.Start2Enabled);
    Stop2()->setEnabled(m.Stop2Enabled);
    save2()->setEnabled(m.Save2Enabled);
}

void TMainForm::rebuildRecent() {
    for (QAction* a : recentItems_) {
        datei_->removeAction(a);
        // deleteLater keeps the item alive until control is back in the event loop, so a rebuild
        // started from this item's own triggered signal does not destroy it during the call.
        a->deleteLater();
    }
    recentItems_.clear();
    if (recentSeparator_) {
        datei_->removeAction(recentSeparator_);
        recentSeparator_->deleteLater();
        recentSeparator_ = nullptr;
    }
    const auto& files = commands_->Recent().Files();
    // Without recent files there is no separator either, so the menu does not end in a bare line.
    if (files.empty()) return;
    recentSeparator_ = datei_->addSeparator();
    for (std::size_t i = 0; i < files.size(); ++i) {
        const QString name = QString::fromStdString(files[i]);
        QString text = QFileInfo(name).fileName();
        // A single "&" would be taken as a shortcut mark and vanish. "R&D.txt" as the first file
        // becomes "&1 R&&D.txt" and is shown as "1 R&D.txt" with the 1 as its key.
        text.replace(u'&', QStringLiteral("&&"));
        QAction* a = datei_->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(text));
        a->setStatusTip(name);
        // The item remembers a position, not a name, so the items must be rebuilt whenever the
        // list changes or a click would open a different file.
        connect(a, &QAction::triggered, this, [this, i] { commands_->OpenRecent(i); });
        recentItems_.push_back(a);
    }
}

void TMainForm::ActivePlotChanged(TXPlot* plot) {
    QMenu* menu = plot ? plot->Datei1() : nullptr;
    // Switching between windows that yield the same menu, or none, needs no rebuilding of the menu
    // bar.
    if (menu == plotMenu_) return;
    // plotMenu_ is a QPointer and turns null when the plot window's menu is destroyed, so a closed
    // plot leaves no dangling pointer to remove here.
    if (plotMenu_) menuBar()->removeAction(plotMenu_->menuAction());
    plotMenu_ = menu;
    if (menu) menuBar()->insertMenu(hilfe_->menuAction(), menu);
    fitSize();
    commands_->UpdateMenus();
}

void TMainForm::fitSize() {
    // Wide enough for the menu bar on one line, never resizable.
    const int buttonsRight = kButtonX.back() + 25 + 8;
    // The buttons set the lower limit: 216 + 25 + 8 = 249. A wider menu bar wins, so this must run
    // again whenever a menu is added or removed.
    const int width = std::max(menuBar()->sizeHint().width() + 8, buttonsRight);
    const int height = menuBar()->sizeHint().height() + 33 + status_->sizeHint().height() + 6;
    setFixedSize(width, height);
}

// An empty hint means that nothing is pointed at any more, and brings the editor hint back.
void TMainForm::ShowHint(const QString& hint) { status_->setText(hint.isEmpty() ? editorHint_ : hint); }

void TMainForm::ShowEditorHint(const QString& hint) {
    // A menu or button hint being shown stays until the pointer leaves it.
    const bool showingEditor = status_->text() == editorHint_;
    editorHint_ = hint;
    if (showingEditor) status_->setText(hint);
}

bool TMainForm::event(QEvent* event) {
    if (event->type() == QEvent::StatusTip) {
        // Menu items send their hints as status tip events. QMainWindow would show them in a
        // QStatusBar, but the status line here is a plain label, so the event is handled and ends
        // here.
        ShowHint(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return QMainWindow::event(event);
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
        for (std::size_t i = 0; i < buttons_.size(); ++i) {
            // Leaving passes an empty hint, which restores the editor hint. The event is not
            // swallowed: the base class decides the result, so the button still gets its hover
            // handling.
            if (watched == buttons_[i]) ShowHint(event->type() == QEvent::Enter ? longHints_[i] : QString());
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TMainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (shown_) return;
    // Set before FormShow runs, so that a further show event, even one caused by FormShow itself,
    // does not start it a second time.
    shown_ = true;
    // FormShow, once the window is on the screen.
    commands_->FormShow();
}

// Goes through close(), so the menu item asks the same questions as the window's close button.
void TMainForm::FileExit() { close(); }

void TMainForm::closeEvent(QCloseEvent* event) {
    // A refusal ignores the event, which keeps the window open and the program running.
    if (!commands_->FormCloseQuery()) {
        event->ignore();
        return;
    }
    event->accept();
    // The other windows are still open; the main window's end is the
    // program's end. Not quit(): that would ask every plot window's close
    // question first, where the old program simply ended.
    QCoreApplication::exit(0);
}

// Runs each time the event loop is about to wait, which is often, so the work behind it has to
// stay cheap.
void TMainForm::AppIdle() { commands_->UpdateMenus(); }

}  // namespace tavo
