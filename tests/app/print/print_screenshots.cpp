// Printouts of the PID example for looking at them: its measurement
// (print_pid_measurement.pdf and .png) printed through the print command
// into PDF files, each page turned into a picture by poppler's pdftoppm.
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPrinter>
#include <cstdio>

#include "app/plot/plot_registry.h"
#include "app/plot/txplot.h"
#include "app/print/plot_printout.h"
#include "app/print/printing.h"
#include "core/platform/ui.h"
#include "print_test_support.h"
#include "support/screenshots.h"

namespace {

// The page as a picture beside its PDF; false when either is missing.
bool pictureOf(const QDir& folder, const QString& base) {
    const QString pdf = folder.filePath(base + QStringLiteral(".pdf"));
    const QImage page = tavo::test::pdfPageImage(pdf, 100, folder.filePath(base));
    if (page.isNull()) {
        std::fprintf(stderr, "no page in %s\n", qPrintable(pdf));
        return false;
    }
    std::printf("%s\n%s.png\n", qPrintable(pdf), qPrintable(folder.filePath(base)));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const auto folderOrNothing = tavo::test::screenshotFolder(argc, argv);
    if (!folderOrNothing) return 2;
    const QDir& folder = *folderOrNothing;
    tavo::test::StderrUi ui;
    tavo::test::ScriptedPrintDialogs dialogs;
    tavo::Printing printing(ui, &dialogs);
    bool ok = true;

    {
        tavo::PlotRegistry registry(ui);
        auto* plot = new tavo::TXPlot(registry);
        plot->setAttribute(Qt::WA_DeleteOnClose, false);
        plot->LoadFile(TAVO_SOURCE_DIR "/tests/app/plot/data/PID.PLT");
        plot->resize(800, 530);
        plot->show();
        dialogs.prints.push_back({true, folder.filePath(QStringLiteral("print_pid_measurement.pdf"))});
        ok = tavo::printPlot(*plot, printing) && pictureOf(folder, QStringLiteral("print_pid_measurement")) && ok;
        delete plot;
    }
    return ok ? 0 : 1;
}
