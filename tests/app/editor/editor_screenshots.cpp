// Pictures of the worksheet editor, for looking at them: the PID example on
// the worksheet (worksheet_pid.png), a wire being drawn to the PID block
// (worksheet_wiring.png), the example at 200 % (worksheet_pid_200.png), the
// palette on each of its tabs (palette_<n>.png) and the parameter dialog of
// the PID block (parameter_pid.png).
//
// With --stay after the folder the windows stay open for driving them by
// hand or with xdotool under a real X server.
#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <cstring>

#include "app/editor/mtmimage.h"
#include "app/editor/tcompbar.h"
#include "app/editor/tform3.h"
#include "app/editor/tparameter.h"
#include "core/model/block_model.h"
#include "core/model/object_library.h"
#include "core/model/sim_parameters.h"
#include "core/model/simulation_file.h"
#include "core/platform/ui.h"
#include "core/settings/settings.h"
#include "support/screenshots.h"
#include "support/temp_dir.h"

namespace {

QPixmap windowPicture(QWidget& w) {
    QApplication::processEvents();
    return w.grab();
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const auto folderOrNothing = tavo::test::screenshotFolder(argc, argv);
    if (!folderOrNothing) return 2;
    const QDir& folder = *folderOrNothing;
    const bool stay = argc > 2 && std::strcmp(argv[2], "--stay") == 0;

    const std::string lib = std::string(TAVO_SOURCE_DIR) + "/data/LIB/";
    tavo::test::TempDir dir;
    tavo::Settings settings(dir.path().string() + "/");
    tavo::test::UnattendedUi ui(stderr);
    tavo::Library library;
    tavo::LoadObjectLibrary(library, lib + "DEFAULT.OBD");
    tavo::Diagram diagram;
    tavo::SimParameters params;
    const std::string example = std::string(TAVO_SOURCE_DIR) + "/data/DATA/PID.SIM";
    tavo::LoadSimulation(diagram, params, example, ui);
    settings.SetLastFile(example.substr(example.rfind('/') + 1));
    tavo::PictureCache pictures;
    settings.SetObjectDatabase(lib + "DEFAULT.OBD");

    tavo::TForm3 worksheet(diagram, library, settings, ui, pictures);
    tavo::TParameter dialog(ui);
    worksheet.SetBlockEditor(&dialog);
    worksheet.move(20, 20);
    worksheet.resize(760, 440);
    worksheet.show();
    bool ok = tavo::test::savePicture(windowPicture(worksheet), folder, "worksheet_pid.png");

    worksheet.SetZoomPercent(200);
    ok = tavo::test::savePicture(windowPicture(worksheet), folder, "worksheet_pid_200.png") && ok;
    worksheet.SetZoomPercent(100);

    // Find the PID controller and the block left of it; wire a spare block
    // that has a free output towards the controller's free input.
    const tavo::MObject* pid = nullptr;
    for (const auto& b : diagram.ObjectList()) {
        if (b->RefNumber == 45) pid = b.get();
    }
    tavo::TCompBar palette(library, settings, pictures, ui);
    palette.move(800, 20);
    palette.resize(255, 278);
    palette.show();
    for (int tab = 0; tab < 5; ++tab) {
        palette.TabSet1()->setCurrentIndex(tab);
        const std::string name = "palette_" + std::to_string(tab) + ".png";
        ok = tavo::test::savePicture(windowPicture(palette), folder, name.c_str()) && ok;
    }
    palette.TabSet1()->setCurrentIndex(0);

    if (pid) {
        // A new constant below the diagram, wired with one corner towards
        // the PID block; the pointer rests short of it.
        tavo::MObject* k = tavo::PlaceBlock(diagram, *library.FindRefObject(1), 40, 280);
        worksheet.hide();
        worksheet.show();
        QApplication::processEvents();
        QWidget* surface = worksheet.Surface();
        worksheet.VerbindenAction()->trigger();
        tavo::MTMImage* kc = worksheet.BlockControl(k->Number);
        QTest::mouseClick(kc, Qt::LeftButton, {}, QPoint(k->Outputs[0].DX - 2, k->Outputs[0].DY));
        QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(232, 300));
        QTest::mouseMove(surface, QPoint(236, 200));
        ok = tavo::test::savePicture(windowPicture(worksheet), folder, "worksheet_wiring.png") && ok;
        QTest::keyClick(&worksheet, Qt::Key_Escape);

        // A block whose type the library lacks, beside one it has.
        tavo::Diagram lost;
        tavo::PlaceBlock(lost, *library.FindRefObject(42), 40, 40);
        tavo::MObject* orphan = tavo::PlaceBlock(lost, *library.FindRefObject(42), 140, 40);
        orphan->RefNumber = 999;
        orphan->Name = "Alter Regler";
        tavo::TForm3 other(lost, library, settings, ui, pictures);
        other.resize(300, 140);
        other.show();
        ok = tavo::test::savePicture(windowPicture(other), folder, "worksheet_missing_type.png") && ok;
        other.hide();

        QTimer::singleShot(100, [&] {
            ok = tavo::test::savePicture(windowPicture(dialog), folder, "parameter_pid.png") && ok;
            if (!stay) dialog.BtnCancel()->click();
        });
        dialog.EditBlock(*diagram.FindObject(pid->Number));
    } else {
        std::fprintf(stderr, "no PID block in %s\n", example.c_str());
        ok = false;
    }
    if (stay) return app.exec();
    return ok ? 0 : 1;
}
