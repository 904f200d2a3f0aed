// The main window: the tool bar, the menu bar and its enabling, hints in the
// status line, the close query, the recent files' items and the merged menus.
#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusTipEvent>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "app/editor/mtmimage.h"
#include "app/editor/tform3.h"
#include "app/plot/plot_registry.h"
#include "app/plot/txplot.h"
#include "app/shell/tmainform.h"
#include "app/shell/window_views.h"
#include "core/editor/worksheet.h"
#include "core/model/block_model.h"
#include "core/model/sim_parameters.h"
#include "core/run/run_fakes.h"
#include "core/settings/settings.h"
#include "core/shell/menu_texts.h"
#include "core/shell/recent_files.h"
#include "support/recording_ui.h"
#include "support/temp_dir.h"

using namespace tavo;

namespace {

// Tests flip active directly to pretend that a run began or ended. While it is set, the close
// query reports and refuses; otherwise it agrees silently.
class Run : public RunView {
public:
    explicit Run(Ui& ui) : ui(ui) {}
    bool IsVisible() const override { return active; }
    void StartRun() override { active = true; }
    void StopRun() override { active = false; }
    bool FormCloseQuery() override {
        if (active) ui.message(MsgKind::Information, "Information", "läuft");
        return !active;
    }
    Ui& ui;
    bool active = false;
};

// Lets the event loop run as the program's does, so that it runs empty and
// waits (QTest's waits only poll).
void runEventLoop(int ms) {
    QEventLoop loop;
    // The timer is armed before exec(), which blocks; it fires inside the loop and ends it, so the
    // call returns after about ms milliseconds.
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

QStringList texts(const QMenu* menu) {
    QStringList list;
    // Separators become "-", so one list comparison covers the items, their order and the places
    // of the separators.
    for (const QAction* a : menu->actions()) list << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return list;
}

}  // namespace

// init() gives each case a new folder, settings, message recorder, run and form. The diagram,
// library, parameters and engine are plain members that live through the cases, so a case that
// changes them has to put them back, as the last one does.
class TMainFormTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempDir> dir;
    std::unique_ptr<Settings> settings;
    Diagram diagram;
    Library library;
    SimParameters params;
    test::EventLog engineCalls;
    // The engine is built from engineCalls, so the log has to be declared before it.
    test::FakeEngine engine{engineCalls};
    std::unique_ptr<test::RecordingUi> ui;
    std::unique_ptr<PlotRegistry> plots;
    std::unique_ptr<Run> run;
    std::unique_ptr<TMainForm> form;

private slots:
    void init() {
        dir = std::make_unique<test::TempDir>();
        settings = std::make_unique<Settings>(dir->path().string());
        ui = std::make_unique<test::RecordingUi>();
        plots = std::make_unique<PlotRegistry>(*ui);
        run = std::make_unique<Run>(*ui);
        RecentFiles recent;
        // The file added last is listed first: A.SIM becomes item 1 and this one item 2. Its
        // ampersand tests the escaping in menu texts. Neither file is created, only listed.
        recent.Add(dir->file("B & C.SIM"));
        recent.Add(dir->file("A.SIM"));
        // The list has to be in the profile before the form is built, since the cases expect its
        // items in the menu without any further step.
        recent.Write(settings->IniFile());
        form = std::make_unique<TMainForm>(*settings, diagram, library, params, engine, *ui, *plots, false);
        // Only the run is attached here; a case that needs the worksheet attaches again with its
        // own windows.
        MainFormWindows w;
        w.run = run.get();
        form->Attach(w);
    }
    // The form goes before the plot registry it was built with. The next init() can then replace
    // the settings, recorder and run while no old form refers to them.
    void cleanup() {
        form.reset();
        plots.reset();
    }

    void toolButtonsSitWhereTheyBelong() {
        const auto& buttons = form->ToolButtons();
        for (std::size_t i = 0; i < buttons.size(); ++i) {
            // kButtonX runs parallel to ToolButtons(): the button at index i has its left edge at
            // entry i, and all share the top 4 and the size 25 by 25.
            QCOMPARE(buttons[i]->geometry(), QRect(TMainForm::kButtonX[i], 4, 25, 25));
            QVERIFY(!buttons[i]->icon().isNull());
        }
        QCOMPARE(form->SpeedButton2()->toolTip(), QStringLiteral("Öffnen"));
        QVERIFY(form->Arbeitsflche2()->isCheckable());
        QVERIFY(!form->Stop2()->isEnabled());
        // With no diagram opened the title is the path of the running executable, here the test
        // program itself.
        QCOMPARE(form->windowTitle(), QApplication::applicationFilePath());
    }

    void menuBarHasTheItemsInOrder() {
        QStringList bar;
        for (const QAction* a : form->menuBar()->actions()) bar << a->text();
        QCOMPARE(bar, (QStringList{"&Datei", "&IO-Interface", "&Simulator", "&Fenster", "&Hilfe"}));
        // The recent files stand at the very end, after a separator of their own. A doubled
        // ampersand is how Qt shows a literal one, so "B & C.SIM" has to appear as "B && C.SIM"; a
        // single one would mark a shortcut letter.
        QCOMPARE(texts(form->Datei1()),
                 (QStringList{"&Neu", "Ö&ffnen...", "&Speichern", "Speichern &Unter...", "-", "&Einstellungen", "-",
                              "D&ruckereinrichtung...", "&Arbeitsfläche drucken", "&Messdaten drucken", "-", "&Beenden",
                              "-", "&1 A.SIM", "&2 B && C.SIM"}));
        QCOMPARE(texts(form->IOInterface1()), (QStringList{"&Auswahl", "&Einstellung"}));
        QCOMPARE(texts(form->S1()), (QStringList{"&Parameter", "&Start", "S&top"}));
        QCOMPARE(texts(form->Fenster1()), (QStringList{"&Nebeneinander", "&Übereinander", "&Symbole anordnen", "-",
                                                       "&Arbeitsfläche", "&Objekt Fenster"}));
        QCOMPARE(texts(form->Hilfe1()),
                 (QStringList{"&Inhalt", "&Suchen...", "&Hilfe benutzen", "-", "&Beispiel", "-", "Inf&o..."}));
        QCOMPARE(form->SpeichernUnter1()->statusTip(), QStringLiteral("Aktuelle Datei unter neuem Namen speichern"));
    }

    // Alt and a letter reach every item: no two items of one menu, and no two
    // menus of the bar, share their letter. The common shortcuts stand
    // beside the file items.
    void everyMenuLetterIsUniqueAndTheFileShortcutsAreThere() {
        // Separators carry no letter and are left out, so they cannot count as clashes with one
        // another.
        auto letters = [](const QList<QAction*>& actions) {
            std::vector<std::string> items;
            for (const QAction* a : actions) {
                if (!a->isSeparator()) items.push_back(a->text().toStdString());
            }
            return items;
        };
        const auto bar = AcceleratorClashes(letters(form->menuBar()->actions()));
        // The message names the first clashing pair. The conditional guards bar[0], because the
        // message expression can be evaluated even when the check passes and the list is empty.
        QVERIFY2(bar.empty(), bar.empty() ? "" : (bar[0].first + " / " + bar[0].second).c_str());
        for (QMenu* m : {form->Datei1(), form->IOInterface1(), form->S1(), form->Fenster1(), form->Hilfe1()}) {
            const auto clashes = AcceleratorClashes(letters(m->actions()));
            QVERIFY2(clashes.empty(), clashes.empty() ? "" : (clashes[0].first + " / " + clashes[0].second).c_str());
        }
        QStringList keys;
        // toString() gives the portable form by default, so the expected "Ctrl+N" does not depend
        // on the language of the machine.
        for (QAction* a : form->FileShortcuts()) keys << a->text() + " " + a->shortcut().toString();
        QCOMPARE(keys, (QStringList{"&Neu Ctrl+N", "Ö&ffnen... Ctrl+O", "&Speichern Ctrl+S",
                                    "Speichern &Unter... Ctrl+Shift+S", "&Arbeitsfläche drucken Ctrl+P"}));
    }

    // The worksheet's hint shows in the status line, and a menu item's hint
    // while the pointer is on it, after which the worksheet's is back.
    void theStatusLineShowsTheEditorsHint() {
        form->ShowEditorHint(QStringLiteral("Ausgang anklicken oder ziehen"));
        QCOMPARE(form->StatusLine()->text(), QStringLiteral("Ausgang anklicken oder ziehen"));
        // Qt sends this event when the pointer moves over a menu item; sending it directly spares
        // the test a real pointer.
        QStatusTipEvent tip(QStringLiteral("Eine neue Datei erzeugen"));
        QCoreApplication::sendEvent(form.get(), &tip);
        QCOMPARE(form->StatusLine()->text(), QStringLiteral("Eine neue Datei erzeugen"));
        // A worksheet hint that arrives while a menu hint is showing is kept but stays hidden, so
        // the line still reads as before.
        form->ShowEditorHint(QStringLiteral("Block anklicken"));
        QCOMPARE(form->StatusLine()->text(), QStringLiteral("Eine neue Datei erzeugen"));
        // An empty tip is what Qt sends when the pointer leaves. The line then shows the latest
        // worksheet hint, "Block anklicken", not the one that was visible before the menu hint.
        QStatusTipEvent none{QString()};
        QCoreApplication::sendEvent(form.get(), &none);
        QCOMPARE(form->StatusLine()->text(), QStringLiteral("Block anklicken"));
    }

    void firstShowEnablesTheInterfaceMenuAndPrintingStaysOff() {
        // Before the first show the interface menu is still off; the same check after the window
        // is exposed proves that showing switches it on.
        QVERIFY(!form->IOInterface1()->menuAction()->isEnabled());
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QVERIFY(form->IOInterface1()->menuAction()->isEnabled());
        // The library file is missing here: one message, the program goes on.
        QCOMPARE(ui->messages.size(), size_t(1));
        QVERIFY(!form->Arbeitsflaechedrucken1()->isEnabled());
        QVERIFY(!form->Druckereinrichtung1()->isEnabled());
        QVERIFY(!form->Start1()->isEnabled());
        // Three functions that do nothing are enough: what turns the printer setup on is that
        // printing has been provided, not what it does.
        form->SetPrinting({[] {}, [] {}, [] {}});
        QVERIFY(form->Druckereinrichtung1()->isEnabled());
    }

    void idleMomentAppliesTheMenuStates() {
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        // The flag is set behind the form's back, with no signal. The stop button is therefore
        // still off in the next check and changes only after the event loop has run idle.
        run->active = true;
        QVERIFY(!form->Stop2()->isEnabled());
        runEventLoop(50);
        QVERIFY(form->Stop2()->isEnabled());
        QVERIFY(!form->Parameter1()->isEnabled());
        QVERIFY(!form->Auswahl1()->isEnabled());
        // The way back is tested as well: the states follow the run's end at the next idle moment,
        // not just its start.
        run->active = false;
        runEventLoop(50);
        QVERIFY(!form->Stop2()->isEnabled());
    }

    void toolButtonHintsGoToTheStatusLine() {
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        // One synthetic Enter event serves both buttons, since sendEvent() does not take ownership
        // of it.
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(form->Start2(), &enter);
        QCOMPARE(form->StatusLine()->text(), QStringLiteral("Simulation starten"));
        QApplication::sendEvent(form->SpeedButton2(), &enter);
        // This button has a tool tip but no hint for the status line, so entering it has to clear
        // the text the previous button left.
        QCOMPARE(form->StatusLine()->text(), QString());
        // The action sends its status tip to the form as hovering would, which takes the same path
        // as the menu hints.
        form->SpeichernUnter1()->showStatusText(form.get());
        QCOMPARE(form->StatusLine()->text(), QStringLiteral("Aktuelle Datei unter neuem Namen speichern"));
    }

    void closingDuringARunIsRefused() {
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        // The first show reports the missing library file; that message is dropped so the
        // comparison below sees the refusal alone.
        ui->messages.clear();
        run->active = true;
        // close() returns false when the close event was ignored, and the window then has to be
        // still visible.
        QVERIFY(!form->close());
        QVERIFY(form->isVisible());
        QCOMPARE(ui->texts(), std::vector<std::string>{"läuft"});
    }

    void recentFileThatIsGoneIsTakenOff() {
        // The front item is A.SIM, which exists in the list but not on disk, so opening it fails
        // and the entry is removed.
        form->RecentItems().front()->trigger();
        QVERIFY(ui->texts().back().find("A.SIM") != std::string::npos);
        QCOMPARE(form->RecentItems().size(), size_t(1));
        // The remaining file moves up and is renumbered, from "&2" to "&1".
        QCOMPARE(form->RecentItems().front()->text(), QStringLiteral("&1 B && C.SIM"));
    }

    void activePlotMenuStandsBeforeHelp() {
        // The plot is made on the heap because the case deletes it halfway, to see its menu leave
        // the bar again.
        auto* plot = new TXPlot(*plots);
        plot->show();
        QVERIFY(QTest::qWaitForWindowExposed(plot));
        // The menu may be merged some time after the window is exposed, so the count is polled.
        // Five menus of the form plus one make six: the plot's at index 4 and help at index 5.
        QTRY_COMPARE(form->menuBar()->actions().size(), 6);
        QCOMPARE(form->menuBar()->actions().at(4)->text(), plot->Datei1()->title());
        QCOMPARE(form->menuBar()->actions().at(5)->text(), QStringLiteral("&Hilfe"));
        delete plot;
        QTRY_COMPARE(form->menuBar()->actions().size(), 5);
    }

    // A run started while a wire is being drawn runs without it, and the
    // worksheet is out of the step as after Escape.
    void startEndsTheWorksheetsStepFirst() {
        MRefObject* source = library.NewRefObject();
        // A source type without inputs and with one output is enough to place a block and begin a
        // wire. The arrays have to be allocated before Outputs[0] is set.
        source->Name = "Quelle";
        source->AllocArrays(0, 1, 0);
        source->Outputs[0] = {32, 16, 0};
        PictureCache pictures;
        TForm3 sheet(diagram, library, *settings, *ui, pictures);
        WorksheetWindow sheetView(sheet);
        MainFormWindows w;
        w.run = run.get();
        w.worksheet = &sheetView;
        form->Attach(w);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        sheet.show();
        Worksheet& core = sheet.Core();
        // The three calls bring the worksheet into the middle of a step: a block is placed by its
        // type's number, wiring is chosen, and a press on the block begins the wire.
        QVERIFY(core.FormDragDrop(source->Number, 40, 40));
        core.Verbinden1Click();
        core.BlockMouseDown(diagram.ObjectList().front()->Number, {1, 1}, MouseButton::Left);
        QCOMPARE(core.EditMode(), EditState::esWireEnd);
        // The unfinished wire is already in the diagram's list, so a run started now would meet it
        // unless the step is ended first.
        QCOMPARE(diagram.ConnectionList().size(), size_t(1));
        // Start gets its enabled state at an idle moment, so the loop has to run before the item
        // is triggered.
        runEventLoop(50);
        QVERIFY(form->Start1()->isEnabled());

        form->Start1()->trigger();
        QVERIFY(run->active);
        QCOMPARE(core.EditMode(), EditState::esIdle);
        QVERIFY(diagram.ConnectionList().empty());
        // Only the half-drawn wire is taken back; the block placed before it stays.
        QCOMPARE(diagram.ObjectCount(), 1);
        // The sheet and its view are locals and die before the form does in cleanup(), so the form
        // is given a set of windows without them.
        form->Attach(MainFormWindows{.run = run.get()});
        // The diagram and the library outlive this case, so both are emptied for the cases that
        // follow.
        diagram.ClearDiagram();
        library = Library();
    }
};

QTEST_MAIN(TMainFormTest)
#include "tmainform_test.moc"
