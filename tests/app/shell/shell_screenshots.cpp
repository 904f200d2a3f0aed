// Pictures of the shell's dialogs for make screenshots: the about box, both
// pages of the setup dialog and the simulation parameter dialog.
#include <QApplication>
#include <QTabWidget>

#include "app/run/tsimparameter.h"
#include "app/shell/taboutbox.h"
#include "app/shell/tsetupdlg.h"
#include "core/model/sim_parameters.h"
#include "core/settings/settings.h"
#include "support/screenshots.h"
#include "support/temp_dir.h"

using namespace tavo;

// Shows each dialog in turn, grabs it into a PNG in the folder taken from the command line, and
// exits with 2 without a folder, 1 if a picture could not be saved, else 0.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const auto folder = test::screenshotFolder(argc, argv);
    if (!folder) return 2;
    test::TempDir dir;
    Settings settings(dir.path().string());
    test::UnattendedUi ui(stderr);
    bool ok = true;

    TAboutBox about;
    about.show();
    // The call stands left of && ok, so a picture is still saved after an earlier one failed, and
    // the failure is kept.
    ok = test::savePicture(about.grab(), *folder, "shell_about.png") && ok;

    TSetupDlg setup(settings, ui, {}, {});
    setup.show();
    ok = test::savePicture(setup.grab(), *folder, "shell_setup_worksheet.png") && ok;
    // Index 1 is the second page; the first was grabbed as opened.
    setup.Notebook()->setCurrentIndex(1);
    ok = test::savePicture(setup.grab(), *folder, "shell_setup_visual_blocks.png") && ok;

    SimParameters parameters;
    TSimParameter simParameter(parameters, settings, ui);
    simParameter.show();
    ok = test::savePicture(simParameter.grab(), *folder, "shell_sim_parameter.png") && ok;
    return ok ? 0 : 1;
}
