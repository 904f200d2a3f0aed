// The program started with settings that an installation now removed left
// behind: the main window, the worksheet and the palette as main() wires
// them, over a program folder of the test's own.
#include <QDir>
#include <QFile>
#include <QTest>

#include "app/editor/mtmimage.h"
#include "app/editor/tcompbar.h"
#include "app/editor/tform3.h"
#include "app/plot/plot_registry.h"
#include "app/plot/txplot.h"
#include "app/shell/tmainform.h"
#include "app/shell/window_views.h"
#include "core/model/block_model.h"
#include "core/model/sim_parameters.h"
#include "core/platform/profile.h"
#include "core/run/run_fakes.h"
#include "core/settings/settings.h"
#include "support/program_folder.h"
#include "support/recording_ui.h"
#include "support/temp_dir.h"

using namespace tavo;

namespace {

// QStringLiteral builds its data at compile time, so TAVO_PROGRAM_DIR has to be defined as a
// quoted string literal; a variable or a bare path would not compile.
const QString kProgramDir = QStringLiteral(TAVO_PROGRAM_DIR);

// The library with its pictures, one example and the driver's file.
bool makeProgramFolder(const QString& folder) {
    // Both files are needed further down: DATA/PID.SIM is opened through the form's commands, and
    // DUMMY.DRV is the driver the engine must be given instead of the stored one.
    return test::makeProgramFolder(kProgramDir, folder, {QStringLiteral("DATA/PID.SIM"), QStringLiteral("DUMMY.DRV")});
}

// A run that is never active and never objects to closing, so nothing in this test is held up by
// it.
class Run : public RunView {
public:
    bool IsVisible() const override { return false; }
    void StartRun() override {}
    void StopRun() override {}
    bool FormCloseQuery() override { return true; }
};

}  // namespace

// The one case plants three paths to missing places in the profile, builds the windows over a good
// program folder, and follows the fallback in order: the driver after Attach, one warning and a
// filled palette after show, then opening an example. The profile is read again once the windows
// are gone.
class StaleSettingsTest : public QObject {
    Q_OBJECT

private slots:
    void startsWithItsOwnLibraryAndDriverAndKeepsTheStoredPaths() {
        test::TempDir dir;
        const QString folder = QString::fromStdString(dir.file("TAVO"));
        QVERIFY(makeProgramFolder(folder));
        const std::string own = folder.toStdString() + "/";
        // This folder is named but never created, so the paths below it are missing whatever the
        // machine has installed.
        const std::string gone = dir.file("usr/lib/TAVO/");
        Settings settings(own);
        settings.SetIniFile(dir.file("config/TAVO.INI"));
        // The entries below go into config/TAVO.INI, so its folder is made before the first of
        // them is written.
        QDir().mkpath(QString::fromStdString(dir.file("config")));
        writeProfileString(settings.IniFile(), "Path", "RefDataPath", gone + "LIB/");
        writeProfileString(settings.IniFile(), "Files", "Object Database", gone + "LIB/DEFAULT.OBD");
        writeProfileString(settings.IniFile(), "Driver", "Drivername", gone + "DUMMY.DRV");

        Diagram diagram;
        Library library;
        SimParameters params;
        test::EventLog engineCalls;
        test::FakeEngine engine{engineCalls};
        test::RecordingUi ui;
        PlotRegistry plots(ui);
        Run run;
        {
            // The windows live in an inner scope so that the profile is compared after their
            // destruction; a value written back while they close would be caught too.
            TMainForm form(settings, diagram, library, params, engine, ui, plots, false);
            PictureCache pictures;
            TForm3 worksheet(diagram, library, settings, ui, pictures);
            TCompBar palette(library, settings, pictures, ui);
            WorksheetWindow worksheetView(worksheet);
            ToggledWindow paletteView(palette);
            MainFormWindows w;
            w.worksheet = &worksheetView;
            w.palette = &paletteView;
            w.run = &run;
            form.Attach(w);
            // The whole log is compared before the form is shown: one call with the program's own
            // driver. A first try with the stored path would stand here as a second entry.
            QCOMPARE(engineCalls, (test::EventLog{"EngSetDriver(" + own + "DUMMY.DRV)"}));

            form.show();
            QVERIFY(QTest::qWaitForWindowExposed(&form));
            // Three missing paths make one box together, not three.
            QCOMPARE(ui.messages.size(), size_t(1));
            QCOMPARE(ui.messages[0].kind, MsgKind::Warning);
            const std::string& text = ui.messages[0].text;
            for (const std::string& path : {gone + "LIB/DEFAULT.OBD", gone + "LIB/", gone + "DUMMY.DRV"})
                QVERIFY2(text.find("„" + path + "“: Pfad nicht gefunden") != std::string::npos, text.c_str());

            QVERIFY(palette.isVisible());
            // Without this check the loop below would pass on an empty palette.
            QVERIFY(!palette.Items().empty());
            for (const MTMImage* item : palette.Items()) QVERIFY(item->HasPicture());

            // The warning from the start is dropped, so that what is counted next comes from
            // opening the example.
            ui.messages.clear();
            form.Commands().OpenNamed({own + "DATA/PID.SIM"});
            QVERIFY2(ui.messages.empty(), ui.messages.empty() ? "" : ui.messages[0].text.c_str());
            QVERIFY(diagram.ObjectCount() > 0);
            QVERIFY(worksheet.isVisible());
        }
        // The next start, with the share or installation back, finds them.
        QCOMPARE(getProfileString(settings.IniFile(), "Files", "Object Database", ""), gone + "LIB/DEFAULT.OBD");
        QCOMPARE(getProfileString(settings.IniFile(), "Path", "RefDataPath", ""), gone + "LIB/");
        QCOMPARE(getProfileString(settings.IniFile(), "Driver", "Drivername", ""), gone + "DUMMY.DRV");
    }
};

QTEST_MAIN(StaleSettingsTest)
#include "stale_settings_test.moc"
