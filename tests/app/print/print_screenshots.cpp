// Printouts of the PID example for looking at them: its worksheet
// (print_pid_worksheet.pdf and .png) and its measurement
// (print_pid_measurement.pdf and .png), printed through the print commands
// into PDF files, each page turned into a picture by poppler's pdftoppm.
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPrinter>
#include <cstdio>

#include "app/editor/mtmimage.h"
#include "app/editor/tform3.h"
#include "app/plot/plot_registry.h"
#include "app/plot/txplot.h"
#include "app/print/plot_printout.h"
#include "app/print/printing.h"
#include "app/print/worksheet_printout.h"
#include "core/model/block_model.h"
#include "core/model/object_library.h"
#include "core/model/sim_parameters.h"
#include "core/model/simulation_file.h"
#include "core/platform/ui.h"
#include "core/settings/settings.h"
#include "print_test_support.h"
#include "support/screenshots.h"
#include "support/temp_dir.h"

namespace {

// The page as a picture beside its PDF; false when either is missing.
bool pictureOf(const QDir& folder, const QString& base) {
    const QString pdf = folder.filePath(base + QStringLiteral(".pdf"));
    // The base path goes in without a suffix because pdftoppm appends .png itself. The helper does
    // not report a failed tool, so a null image is the only sign that the page is missing.
    const QImage page = tavo::test::pdfPageImage(pdf, 100, folder.filePath(base));
    if (page.isNull()) {
        std::fprintf(stderr, "no page in %s\n", qPrintable(pdf));
        return false;
    }
    std::printf("%s\n%s.png\n", qPrintable(pdf), qPrintable(folder.filePath(base)));
    return true;
}

}  // namespace

// Returns 2 when there is no output folder, 1 when either printout failed and 0 when both pages
// were made. Each printout lives in a scope of its own, so its windows and data are gone before
// the next one starts.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const auto folderOrNothing = tavo::test::screenshotFolder(argc, argv);
    if (!folderOrNothing) return 2;
    const QDir& folder = *folderOrNothing;
    tavo::test::UnattendedUi ui(stderr);
    // Printing gets a reference to ui and a pointer to dialogs, so both are declared before it and
    // outlive it.
    tavo::test::ScriptedPrintDialogs dialogs;
    tavo::Printing printing(ui, &dialogs);
    tavo::test::printIntoFiles(printing);
    bool ok = true;

    {
        const std::string lib = std::string(TAVO_SOURCE_DIR) + "/data/LIB/";
        tavo::test::TempDir dir;
        tavo::Settings settings(dir.path().string() + "/");
        tavo::Library library;
        tavo::LoadObjectLibrary(library, lib + "DEFAULT.OBD");
        tavo::Diagram diagram;
        tavo::SimParameters params;
        tavo::LoadSimulation(diagram, params, std::string(TAVO_SOURCE_DIR) + "/data/DATA/PID.SIM", ui);
        settings.SetLastFile("PID.SIM");
        tavo::PictureCache pictures;
        settings.SetObjectDatabase(lib + "DEFAULT.OBD");
        tavo::TForm3 worksheet(diagram, library, settings, ui, pictures);
        worksheet.UpdateCaption();
        worksheet.resize(760, 440);
        worksheet.show();
        // The answer has to be queued before the print command runs, since an empty queue counts
        // as a cancelled dialog.
        dialogs.prints.push_back({true, folder.filePath(QStringLiteral("print_pid_worksheet.pdf"))});
        ok = tavo::printWorksheet(worksheet, diagram, printing) &&
             pictureOf(folder, QStringLiteral("print_pid_worksheet")) && ok;
    }
    {
        tavo::PlotRegistry registry(ui);
        auto* plot = new tavo::TXPlot(registry);
        // Closing the window must not free it, because the delete below does that.
        plot->setAttribute(Qt::WA_DeleteOnClose, false);
        plot->LoadFile(TAVO_SOURCE_DIR "/tests/app/plot/data/PID.PLT");
        plot->resize(800, 530);
        plot->show();
        dialogs.prints.push_back({true, folder.filePath(QStringLiteral("print_pid_measurement.pdf"))});
        // ok stands last so that the plot is still printed after a failed worksheet, while the
        // earlier failure still reaches the exit code.
        ok = tavo::printPlot(*plot, printing) && pictureOf(folder, QStringLiteral("print_pid_measurement")) && ok;
        // Deleted by hand inside the scope, so the plot goes before the registry it was built
        // with.
        delete plot;
    }
    return ok ? 0 : 1;
}
