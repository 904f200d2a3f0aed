// The measurement printout of 40 curves of 16383 points into a PDF file,
// through the print command as the person starts it: print dialog (answered
// with the file), page layout, curves thinned to the page's pixel columns,
// the file written, the window laid out again, on a screen 1920 pixels
// wide (which decides the page's pen width). The file's size is reported
// beside the time.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFileInfo>
#include <QPrinter>
#include <QTemporaryDir>
#include <cmath>
#include <memory>
#include <random>

#include "app/plot/plot_registry.h"
#include "app/plot/txplot.h"
#include "app/print/plot_printout.h"
#include "app/print/printing.h"
#include "core/platform/ui.h"
#include "core/plot/plot_data.h"
#include "window_bench_main.h"

namespace tavo {
namespace {

constexpr int kCurves = 40;

// The print dialog chooses the one file, every time.
class IntoFile : public PrintDialogs {
public:
    explicit IntoFile(QString file) : file_(std::move(file)) {}
    bool print(QPrinter& printer, QWidget*) override {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file_);
        return true;
    }
    bool pageSetup(QPrinter&, QWidget*) override { return false; }

private:
    QString file_;
};

// Step responses with measurement noise over 60 s: every page column has
// a spread of values to keep.
void record(TXPlot& plot) {
    plot.ResetCurveNames();
    for (int k = 1; k <= kCurves; ++k) plot.SetCurveName(k, "Regelgroesse " + std::to_string(k));
    plot.AllocCurves(kCurves + 1, kMaxPoints);
    plot.SetTimeAxis(0.0, 60.0);
    std::mt19937 random(7);
    std::normal_distribution<float> noise(0.0f, 0.02f);
    for (int k = 1; k <= kCurves; ++k) {
        const float zeta = 0.1f + 0.02f * k;
        for (int i = 0; i < kMaxPoints; ++i) {
            const float t = plot.data().point(0, i);
            const float step = 1.0f - std::exp(-zeta * t) * std::cos(t * (0.3f + 0.02f * k));
            plot.SetPoint(k, i, 0.05f * k + step + noise(random));
        }
    }
    plot.data().CurveVisible[kCurves] = true;
    plot.SetPlotTitle("40 Kurven zu 16383 Punkten");
    plot.Rescale();
}

void BM_PrintPlotToPdf(benchmark::State& state) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("messung.pdf"));
    test::UnattendedUi ui;
    IntoFile dialogs(file);
    PlotRegistry registry(ui);
    Printing printing(ui, &dialogs);
    auto* plot = new TXPlot(registry, "/daten/PID.SIM");
    plot->setAttribute(Qt::WA_DeleteOnClose, false);
    record(*plot);
    plot->resize(1000, 660);
    for (auto _ : state) {
        if (!printPlot(*plot, printing)) {
            state.SkipWithError("the page was not printed");
            break;
        }
    }
    state.counters["pdf_MB"] = double(QFileInfo(file).size()) / 1e6;
    delete plot;
}
BENCHMARK(BM_PrintPlotToPdf)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace tavo

int main(int argc, char** argv) { return tavo::bench::RunWindowBenchmarks(argc, argv); }
