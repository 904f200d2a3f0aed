// TAVO1: the program. The start-up sequence creates the long-lived windows
// once, in a fixed order, and runs the message loop until the main window
// closes; on the way out the windows write their settings.
#include <QApplication>
#include <QFileInfo>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/common/translations.h"
#include "app/editor/mtmimage.h"
#include "app/editor/tcompbar.h"
#include "app/editor/tform3.h"
#include "app/editor/tparameter.h"
#include "app/editor/window_placement.h"
#include "app/help/thelp.h"
#include "app/plot/plot_registry.h"
#include "app/plot/txplot.h"
#include "app/print/print_commands.h"
#include "app/print/printing.h"
#include "app/run/tsimparameter.h"
#include "app/run/tsimulation.h"
#include "app/shell/file_chooser.h"
#include "app/shell/message_box_ui.h"
#include "app/shell/single_instance.h"
#include "app/shell/taboutbox.h"
#include "app/shell/tmainform.h"
#include "app/shell/tool_pictures.h"
#include "app/shell/tsetupdlg.h"
#include "app/shell/window_views.h"
#include "core/model/block_model.h"
#include "core/model/sim_parameters.h"
#include "core/run/kalkul_engine.h"
#include "core/settings/settings.h"
#include "core/shell/ini_location.h"

int main(int argc, char** argv) {
    using namespace tavo;
    // 1. The run-time and the class library.
    QApplication app(argc, argv);
    InstallGermanTranslations(app);
    // 2., 3. The old platform's checks for its 3-D controls library and for
    // an 80386 processor have no counterpart here; they are left out.
    // 4. The name is the base of the single-instance guard's socket.
    QApplication::setApplicationName(QStringLiteral("TAVO"));
    QApplication::setWindowIcon(ProgramIcon());

    Settings settings(CurrentProgramDir());
    settings.SetIniFile(ChooseIniFile(settings.ProgramDir()));
    settings.SetDefaultUseDataPath(ChooseUseDataPath(settings.ProgramDir()));
    Diagram diagram;
    Library library;
    SimParameters parameters;
    KalkulEngine engine;
    MessageBoxUi ui;
    // The engine library the loader found must speak the program's interface.
    if (!LoadedEngineFits(ui)) return 1;
    PlotRegistry plots(ui);

    // 5. The windows, in this order; each reads its settings as it is made.
    TMainForm mainForm(settings, diagram, library, parameters, engine, ui, plots);
    // The worksheet and the palette load each block picture once.
    PictureCache pictures;
    TForm3 worksheet(diagram, library, settings, ui, pictures);
    TCompBar palette(library, settings, pictures, ui);
    // The palette opens as wide as its tabs, wider than its stored default,
    // and on a first start it would hide the worksheet's default place.
    worksheet.move(OutFromUnder(QRect(worksheet.pos(), worksheet.size()), QRect(palette.pos(), palette.size())));
    TParameter parameter(ui);
    worksheet.SetBlockEditor(&parameter);
    TSimulation simulation(diagram, parameters, engine, ui, plots, settings, &mainForm);
    TSimParameter simParameter(parameters, settings, ui);
    TAboutBox about;
    // The plot configuration dialog comes with the plot registry above.
    TSetupDlg setup(
        settings, ui, [&](int grid) { worksheet.SetGridSize(grid); }, [&](int ms) { simulation.SetTimerInterval(ms); });
    WorksheetWindow worksheetView(worksheet);
    ToggledWindow paletteView(palette);
    // The editing mode's hint in the main window's status line; the file
    // shortcuts work in the worksheet and the palette as well.
    QObject::connect(&worksheet, &TForm3::StatusHintChanged, &mainForm, &TMainForm::ShowEditorHint);
    mainForm.ShowEditorHint(worksheet.StatusHint());
    for (QAction* a : mainForm.FileShortcuts()) {
        worksheet.addAction(a);
        palette.addAction(a);
    }
    worksheet.OnBringMainToFront = [&mainForm] {
        mainForm.raise();
        mainForm.activateWindow();
    };

    // The help window answers the help menu, the help buttons and F1.
    THelp help;
    HelpKeyFilter helpKeys(help);
    app.installEventFilter(&helpKeys);
    auto showContext = [&help](int context) { help.ShowContext(context); };
    ui.SetHelp(showContext);
    worksheet.OnHelp = showContext;
    simParameter.SetHelp(showContext);
    setup.SetHelp(showContext);
    setup.OnSubsystemFolderChanged = [&palette] { palette.ReloadSubsystems(); };
    // "Teilsystem speichern..." asks with the program's file dialog; a file
    // saved into the palette's folder shows in its tab at once.
    DialogFileChooser subsystemFiles(&worksheet);
    worksheet.SetFileChooser(&subsystemFiles);
    worksheet.OnSubsystemSaved = [&palette](const std::string& folder) {
        const QFileInfo saved(QString::fromStdString(folder));
        if (saved.canonicalFilePath() == QFileInfo(palette.SubsystemFolder()).canonicalFilePath())
            palette.ReloadSubsystems();
    };
    plots.SetHelp(showContext);
    mainForm.SetHelp({showContext, [&help] { help.ShowContents(); }, [&help] { help.ShowSearch(); },
                      [&help] { help.ShowHelpOnHelp(); }, [&help] { help.ShowTutorial(); }});

    // The printer and the three printing items of "&Datei".
    Printing printing(ui);
    mainForm.SetPrinting(MakePrintCommands(printing, worksheet, diagram, plots, &mainForm));

    MainFormWindows windows;
    windows.worksheet = &worksheetView;
    windows.worksheetMenu = worksheet.form3Menu();
    windows.palette = &paletteView;
    windows.run = &simulation;
    windows.simParameter = &simParameter;
    windows.setup = &setup;
    windows.about = &about;
    mainForm.Attach(windows);

    // 6. The main window, then the message loop. Files named on the command
    // line (QApplication has taken its own options out of argv) open once
    // the loop runs, so that the windows are on the screen before any
    // message about them.
    mainForm.show();
    const std::vector<std::string> named(argv + 1, argv + argc);
    TSingleInstance* guard = mainForm.SingleInstance();
    if (guard && !guard->IsFirst()) {
        // This copy ends once the running one answers; that one opens the
        // files, so they are named in full, from this copy's working folder.
        QStringList full;
        for (const std::string& name : named) full << QFileInfo(QString::fromStdString(name)).absoluteFilePath();
        guard->HandFiles(full);
    } else if (!named.empty()) {
        QTimer::singleShot(0, &mainForm, [&mainForm, named] { mainForm.Commands().OpenNamed(named); });
    }
    if (guard) {
        // Files handed over during a run or while a dialog waits for an
        // answer open once the person is done there, as File Open would.
        auto openHanded = std::make_shared<std::function<void(std::vector<std::string>)>>();
        *openHanded = [&mainForm, weak = std::weak_ptr(openHanded)](std::vector<std::string> files) {
            if (QApplication::activeModalWidget() || mainForm.Commands().State().RunWindowVisible) {
                QTimer::singleShot(500, &mainForm, [weak, files] {
                    if (auto again = weak.lock()) (*again)(files);
                });
                return;
            }
            mainForm.Commands().OpenNamed(files);
        };
        QObject::connect(guard, &TSingleInstance::FilesHanded, &mainForm, [openHanded](const QStringList& names) {
            std::vector<std::string> files;
            for (const QString& name : names) files.push_back(name.toStdString());
            (*openHanded)(files);
        });
    }
    const int code = QApplication::exec();
    // Plot windows free themselves once closed; those still open go now,
    // while the registry they report to is still there.
    // Collected first: a window takes its menus, top-level widgets too,
    // with it.
    QList<QPointer<TXPlot>> open;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* plot = qobject_cast<TXPlot*>(window)) open << plot;
    }
    for (const QPointer<TXPlot>& plot : open) delete plot.data();
    return code;
}
