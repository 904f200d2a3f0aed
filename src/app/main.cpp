// TAVO1: the program. The start-up sequence creates the long-lived windows
// once, in a fixed order, and runs the message loop until the main window
// closes; on the way out the windows write their settings.
#include <QApplication>
#include <memory>

#include "app/common/translations.h"
#include "app/help/thelp.h"
#include "app/plot/plot_registry.h"
#include "app/plot/txplot.h"
#include "app/run/tsimparameter.h"
#include "app/run/tsimulation.h"
#include "app/shell/message_box_ui.h"
#include "app/shell/taboutbox.h"
#include "app/shell/tmainform.h"
#include "app/shell/tool_pictures.h"
#include "app/shell/tsetupdlg.h"
#include "core/model/block_model.h"
#include "core/run/kalkul_engine.h"
#include "core/run/sim_parameters.h"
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
    Diagram diagram;
    Library library;
    SimParameters parameters;
    KalkulEngine engine;
    MessageBoxUi ui;
    PlotRegistry plots(ui);

    // 5. The windows, in this order; each reads its settings as it is made.
    TMainForm mainForm(settings, diagram, library, parameters, engine, ui, plots);
    TSimulation simulation(diagram, parameters, engine, ui, plots, settings, &mainForm);
    TSimParameter simParameter(parameters, settings, ui);
    TAboutBox about;
    TSetupDlg setup(settings, ui, {}, [&](int ms) { simulation.SetTimerInterval(ms); });

    // The help window answers the help menu, the help buttons and F1.
    THelp help;
    HelpKeyFilter helpKeys(help);
    app.installEventFilter(&helpKeys);
    auto showContext = [&help](int context) { help.ShowContext(context); };
    ui.SetHelp(showContext);
    simParameter.SetHelp(showContext);
    setup.SetHelp(showContext);
    mainForm.SetHelp({showContext, [&help] { help.ShowContents(); }, [&help] { help.ShowSearch(); },
                      [&help] { help.ShowHelpOnHelp(); }, [&help] { help.ShowTutorial(); }});

    MainFormWindows windows;
    windows.run = &simulation;
    windows.simParameter = &simParameter;
    windows.setup = &setup;
    windows.about = &about;
    mainForm.Attach(windows);

    // 6. The main window, then the message loop.
    mainForm.show();
    return QApplication::exec();
}
