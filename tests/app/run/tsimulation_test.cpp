// The run window over the real engine: a stepped run of the PID example to
// its automatic end and one stopped by "Simulation beenden", the refusal to
// close during a run, Escape, and the instrument and plot windows.
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include "app/instruments/tmpoti.h"
#include "app/plot/plot_registry.h"
#include "app/plot/txplot.h"
#include "app/run/tsimulation.h"
#include "core/model/block_model.h"
#include "core/model/object_library.h"
#include "core/model/sim_parameters.h"
#include "core/model/simulation_file.h"
#include "core/run/kalkul_engine.h"
#include "core/settings/settings.h"
#include "support/recording_ui.h"
#include "support/temp_dir.h"

using namespace tavo;

namespace {

// Runs the PID example through the real engine and reads the outcome from the window's memo, its
// gauge, its control state and the windows left on screen. StartRun returns only when the run has
// ended, was stopped or could not be set up. A slot that wants to act during a run therefore
// queues a single-shot timer before calling it, and the timer fires from inside that call. init
// builds everything around a new run window, and cleanup takes it down again in a fixed order.
const std::string kData = std::string(TAVO_SOURCE_DIR) + "/data";

// One entry per memo line, so contains() below matches a whole line and not a part of one.
QStringList memoLines(const TSimulation& w) { return w.Memo1()->toPlainText().split(u'\n'); }

// Finds the windows of type W that are on screen. Hidden ones are left out, so a window that was
// closed but not yet destroyed does not count.
template <class W>
QList<W*> topLevel() {
    QList<W*> found;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* t = qobject_cast<W*>(w); t && t->isVisible()) found << t;
    }
    return found;
}

}  // namespace

class TSimulationTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempDir> dir;
    std::unique_ptr<Settings> settings;
    Library library;
    Diagram diagram;
    SimParameters params;
    KalkulEngine engine;
    std::unique_ptr<test::RecordingUi> ui;
    std::unique_ptr<PlotRegistry> plots;
    std::unique_ptr<QWidget> mainForm;
    std::unique_ptr<TSimulation> run;

private slots:
    void init() {
        dir = std::make_unique<test::TempDir>();
        settings = std::make_unique<Settings>(dir->path().string());
        ui = std::make_unique<test::RecordingUi>();
        LoadObjectLibrary(library, kData + "/LIB/DEFAULT.OBD");
        LoadSimulation(diagram, params, kData + "/DATA/PID.SIM", *ui);
        // Ends the slot early if the example and the library do not fit together, before a run
        // could fail for that reason.
        QVERIFY(DiagramIsConsistent(diagram, library));
        plots = std::make_unique<PlotRegistry>(*ui);
        mainForm = std::make_unique<QWidget>();
        run = std::make_unique<TSimulation>(diagram, params, engine, *ui, *plots, *settings, mainForm.get());
        QCOMPARE(run->windowTitle(), QStringLiteral("Simulation"));
    }

    void cleanup() {
        run.reset();
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isVisible()) w->close();
        }
        QApplication::processEvents();
        // A closed plot window deletes itself later and then tells the
        // registry; processEvents leaves such deletions for the test's end,
        // when the registry would be gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        plots.reset();
        diagram.ClearDiagram();
    }

    void steppedRunEndsByItselfAndLeavesThePlot() {
        // With the automatic stop in force, this call comes back by itself once the run is over,
        // so the memo below is complete.
        run->StartRun();
        const QStringList lines = memoLines(*run);
        QVERIFY(lines.contains(QStringLiteral("Speicher für 14 Blöcke wird vorbereitet.")));
        QVERIFY(lines.contains(QStringLiteral("Simulation laeuft ...")));
        QVERIFY(lines.contains(QStringLiteral("Simulation beendet !")));
        QCOMPARE(lines.last(), QStringLiteral("Voltmeter schliessen."));
        QCOMPARE(run->Gauge1()->value(), run->Gauge1()->maximum());
        // Without this, a gauge that never got a real range could pass the comparison above.
        QVERIFY(run->Gauge1()->maximum() > 1);
        QVERIFY(!run->isVisible());
        QVERIFY(run->Control().State().Idle);
        QVERIFY(ui->messages.empty());
        // The plot window stays with the recorded curves; the instruments go.
        QVERIFY(plots->ActivePlot() != nullptr);
        QVERIFY(plots->ActivePlot()->isVisible());
        QVERIFY(topLevel<TMPoti>().isEmpty());
        QVERIFY(!run->Lateness()->isVisible());
    }

    void cancelButtonAndEscapeStopARunningStep() {
        // With the automatic stop off, only the button or Escape can end the run.
        params.SetAutostop(false);
        for (const bool byEscape : {false, true}) {
            bool sawRunning = false;
            int potis = 0;
            // Must be queued before StartRun, which does not return while the run goes on. The
            // lambda only notes what it sees; the checks follow afterwards, because a QVERIFY
            // inside it would leave just the lambda.
            QTimer::singleShot(100, run.get(), [&] {
                sawRunning = !run->Control().State().Idle && run->isVisible() && run->CancelButton()->isEnabled();
                potis = int(topLevel<TMPoti>().size());
                if (byEscape) {
                    QTest::keyClick(run.get(), Qt::Key_Escape);
                } else {
                    QTest::mouseClick(run->CancelButton(), Qt::LeftButton);
                }
            });
            run->StartRun();
            QVERIFY2(sawRunning, byEscape ? "Escape" : "button");
            // The instruments were open during the run, which gives the empty list below its
            // meaning.
            QVERIFY(potis >= 1);
            QVERIFY(run->Control().State().Idle);
            QVERIFY(!run->isVisible());
            QVERIFY(memoLines(*run).contains(QStringLiteral("Simulation beendet !")));
            QVERIFY(topLevel<TMPoti>().isEmpty());
        }
    }

    void closingDuringARunIsRefused() {
        params.SetAutostop(false);
        bool stillOpen = false;
        QTimer::singleShot(100, run.get(), [&] {
            run->close();
            stillOpen = run->isVisible() && !run->Control().State().Idle;
            run->CancelButtonClick();
        });
        run->StartRun();
        QVERIFY(stillOpen);
        QCOMPARE(ui->texts(),
                 std::vector<std::string>{"Eine Simulation kann nur mit dem Abbruch-Button beendet werden."});
        QVERIFY(run->FormCloseQuery());
        // The button the message names is the one that reads "Simulation
        // beenden"; its tip calls it by the message's name.
        QCOMPARE(run->CancelButton()->text(), QStringLiteral("Simulation beenden"));
        QVERIFY(run->CancelButton()->toolTip().startsWith(QStringLiteral("Abbruch-Button")));
        // A run brings the main window to the front; the tip shows anyway.
        QVERIFY(run->testAttribute(Qt::WA_AlwaysShowToolTips));
    }

    void failedSetUpKeepsTheWindowUntilTheStop() {
        // An output without a wire.
        MLogCon* wire = diagram.NewConnection();
        QVERIFY(wire);
        diagram.DeleteConnection(wire);
        // Takes the wire off an output of an existing block, so the set-up finds an unconnected
        // output and gives up.
        diagram.DeleteConnection(diagram.FindConnectionFrom(diagram.FindObject(1)->Number, 1));
        run->StartRun();
        QVERIFY(memoLines(*run).contains(QStringLiteral("Fehler: unbelegte Ausgänge.")));
        QCOMPARE(memoLines(*run).last(), QStringLiteral("... Abbruch."));
        // After a failed set-up the window stays, although the control is idle, so that the error
        // can be read. The button then closes it.
        QVERIFY(run->isVisible());
        QVERIFY(run->CancelButton()->isEnabled());
        QVERIFY(run->Control().State().Idle);
        QTest::mouseClick(run->CancelButton(), Qt::LeftButton);
        QVERIFY(!run->isVisible());
        QVERIFY(topLevel<TMPoti>().isEmpty());
    }

    // The lateness line belongs to real-time runs: first it says that there
    // is no figure yet, then it shows the engine's largest and mean lateness.
    // A stepped run has no clock to be late against and never shows it, also
    // after a real-time run.
    void latenessLineShowsInRealTimeRunsOnly() {
        params.SetAutostop(false);
        for (const char* kind : {"stepped", "real time", "stepped after real time"}) {
            const bool realTime = std::string(kind) == "real time";
            params.SetEchtzeit(realTime);
            QVERIFY(params.EchtzeitEnabled());
            bool running = false;
            bool shown = true;
            // A stepped run returns from StartRun only once it has ended.
            QTimer::singleShot(100, run.get(), [&] {
                running = !run->Control().State().Idle;
                shown = run->Lateness()->isVisibleTo(run.get());
                if (!realTime) run->CancelButtonClick();
            });
            run->SetTimerInterval(50);
            run->StartRun();
            if (realTime) {
                QVERIFY(!run->Control().State().Idle);
                QVERIFY(run->Lateness()->isVisibleTo(run.get()));
                QCOMPARE(run->Lateness()->text(), QStringLiteral("Verspätung der Takte: noch keine Messung"));
                QTRY_VERIFY(running);
                const QRegularExpression figures(
                    QStringLiteral("^Verspätung der Takte: größte (\\d+\\.\\d) ms, mittlere (\\d+\\.\\d) ms$"));
                QTRY_VERIFY2(figures.match(run->Lateness()->text()).hasMatch(), qPrintable(run->Lateness()->text()));
                // Numbers are shown with a decimal point, as everywhere in
                // the program's windows.
                const QRegularExpressionMatch m = figures.match(run->Lateness()->text());
                QVERIFY(m.captured(2).toDouble() <= m.captured(1).toDouble());
            } else {
                QTRY_VERIFY(running);
            }
            QVERIFY2(shown == realTime, kind);
            run->CancelButtonClick();
            QVERIFY(run->Control().State().Idle);
        }
    }

    void timerIntervalIsTheUpdateCycle() {
        run->SetTimerInterval(300);
        QCOMPARE(run->TimerInterval(), 300);
        // Setting the interval must not start the timer.
        QVERIFY(!run->Timer1()->isActive());
    }
};

QTEST_MAIN(TSimulationTest)
#include "tsimulation_test.moc"
