// The printing items of the main window's "&Datei" menu over the
// printouts: enabled by the menu rules once connected, the page setup's
// choice used by both printouts, "&Messdaten drucken" only with a plot
// window to print.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QPageSize>
#include <QPrinter>
#include <QTest>
#include <memory>

#include "app/common/font_substitutes.h"
#include "app/editor/mtmimage.h"
#include "app/editor/tform3.h"
#include "app/plot/plot_registry.h"
#include "app/plot/txplot.h"
#include "app/print/print_commands.h"
#include "app/print/printing.h"
#include "app/shell/tmainform.h"
#include "core/model/block_model.h"
#include "core/model/object_library.h"
#include "core/model/sim_parameters.h"
#include "core/run/run_fakes.h"
#include "core/settings/settings.h"
#include "print_test_support.h"
#include "support/recording_ui.h"
#include "support/temp_dir.h"

namespace tavo {

// Drives the real main window's print actions with a scripted dialog, then reads the written PDF
// files back to judge what was printed.
class PrintCommandsTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<test::TempDir> dir;
    std::unique_ptr<Settings> settings;
    Library library;
    Diagram diagram;
    SimParameters params;
    test::EventLog log;
    std::unique_ptr<test::FakeEngine> engine;
    std::unique_ptr<test::RecordingUi> ui;
    std::unique_ptr<PlotRegistry> plots;
    std::unique_ptr<PictureCache> pictures;
    std::unique_ptr<test::ScriptedPrintDialogs> dialogs;
    // Is given the dialogs as a raw pointer while the fixture keeps ownership. Declared after
    // them, it is destroyed before them.
    std::unique_ptr<Printing> printing;
    std::unique_ptr<TMainForm> form;
    std::unique_ptr<TForm3> worksheet;

    QString file(const char* name) const { return QString::fromStdString(dir->path().string() + "/" + name); }

private slots:
    void initTestCase() { InstallFontSubstitutes(); }

    // The order matters: the registry, settings and printing objects are passed to the windows, so
    // they must exist before the windows are built.
    void init() {
        dir = std::make_unique<test::TempDir>();
        settings = std::make_unique<Settings>(dir->path().string() + "/");
        const std::string lib = std::string(TAVO_SOURCE_DIR) + "/data/LIB/";
        LoadObjectLibrary(library, lib + "DEFAULT.OBD");
        diagram = Diagram();
        // One placed object, so that the worksheet is not empty.
        MObject* b = diagram.NewObject();
        b->RefNumber = 1;
        b->X = 40;
        b->Y = 40;
        engine = std::make_unique<test::FakeEngine>(log);
        ui = std::make_unique<test::RecordingUi>();
        plots = std::make_unique<PlotRegistry>(*ui);
        pictures = std::make_unique<PictureCache>();
        dialogs = std::make_unique<test::ScriptedPrintDialogs>();
        printing = std::make_unique<Printing>(*ui, dialogs.get());
        test::printIntoFiles(*printing);
        form = std::make_unique<TMainForm>(*settings, diagram, library, params, *engine, *ui, *plots, false);
        // After the main window has read the settings file.
        settings->SetObjectDatabase(lib + "DEFAULT.OBD");
        worksheet = std::make_unique<TForm3>(diagram, library, *settings, *ui, *pictures);
        worksheet->show();
        // Needs the worksheet, so it cannot move above its construction.
        form->SetPrinting(MakePrintCommands(*printing, *worksheet, diagram, *plots, form.get()));
        // Run by hand, because the test checks the enabled states without waiting for the event
        // loop to become idle.
        form->AppIdle();
    }

    // The windows and the registry were built on the settings, engine and ui, so they go before
    // those objects are replaced or destroyed.
    void cleanup() {
        worksheet.reset();
        form.reset();
        plots.reset();
    }

    // The paper is chosen once, through the page setup. Both prints follow without another choice,
    // so an A5 page in each file shows that they share the setting.
    void bothPrintoutsUseThePaperOfThePageSetup() {
        QVERIFY(form->Druckereinrichtung1()->isEnabled());
        QVERIFY(form->Arbeitsflaechedrucken1()->isEnabled());
        QVERIFY(!form->Messdatendrucken1()->isEnabled());

        dialogs->setups.push_back(QPageSize::A5);
        form->Druckereinrichtung1()->trigger();
        QCOMPARE(dialogs->setupAsked, 1);

        // Answers are queued before the trigger that uses them: true accepts the dialog, and the
        // path is the file to print into.
        dialogs->prints.push_back({true, file("blatt.pdf")});
        form->Arbeitsflaechedrucken1()->trigger();
        QVERIFY(test::pdfText(file("blatt.pdf")).contains(QStringLiteral("Arbeitsoberfläche")));

        // No plot window: the command does nothing, not even ask.
        form->Messdatendrucken1()->trigger();
        // Still 1, from the worksheet print above.
        QCOMPARE(dialogs->printAsked, 1);

        auto* plot = new TXPlot(*plots, "/daten/PID.SIM");
        // The test deletes the plot itself, so closing the window must not delete it as well.
        plot->setAttribute(Qt::WA_DeleteOnClose, false);
        plot->LoadFile(TAVO_SOURCE_DIR "/tests/app/plot/data/PID.PLT");
        plot->show();
        QVERIFY(QTest::qWaitForWindowExposed(plot));
        // The action was disabled without a plot, so the menu state has to be refreshed before it
        // is triggered.
        form->AppIdle();
        QVERIFY(form->Messdatendrucken1()->isEnabled());
        dialogs->prints.push_back({true, file("messung.pdf")});
        form->Messdatendrucken1()->trigger();
        QCOMPARE(dialogs->printAsked, 2);
        // Deleted here, while the registry it was built on still exists.
        delete plot;

        for (const char* name : {"blatt.pdf", "messung.pdf"}) {
            // A5 is 210 x 148 mm. At 72 points per 25.4 mm that gives 595.3 x 419.5, and the 1
            // point tolerance absorbs rounding in the file.
            const test::PdfInfo info = test::pdfInfo(file(name));
            QCOMPARE(info.pages, 1);
            // A5 across: 595 x 420 points.
            QVERIFY2(std::abs(info.pageSize.width() - 595.3) < 1 && std::abs(info.pageSize.height() - 419.5) < 1, name);
        }
        // The first message serves as the failure text. The inner check stays because front() on
        // an empty list is undefined, and the text may be evaluated even when the test passes.
        QVERIFY2(ui->messages.empty(), ui->messages.empty() ? "" : ui->messages.front().text.c_str());
    }
};

}  // namespace tavo

QTEST_MAIN(tavo::PrintCommandsTest)
#include "print_commands_test.moc"
