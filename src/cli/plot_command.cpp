// tavo-run plot: loads the plot file as the program does, then writes the
// files asked for. Pictures need a GUI application; without a display named
// it runs on the offscreen platform.
#include "cli/plot_command.h"

#include <QGuiApplication>
#include <QSize>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include "app/plot/plot_export.h"
#include "core/platform/number_format.h"
#include "core/plot/plot_csv.h"
#include "core/plot/plot_data.h"
#include "core/plot/plot_file.h"

namespace tavo::cli {

namespace {

// Large enough for a poster, small enough that the image fits in memory.
constexpr int kMaxSide = 8000;
const QSize kDefaultSize(800, 500);

struct PlotArguments {
    std::string input;
    std::string png;
    std::string pdf;
    std::string csv;
    std::optional<QSize> size;
};

QSize parseSize(const std::string& text) {
    const std::size_t x = text.find_first_of("xX");
    if (x != std::string::npos) {
        const auto w = parseInteger(std::string_view(text).substr(0, x));
        const auto h = parseInteger(std::string_view(text).substr(x + 1));
        if (w && h && *w >= 1 && *w <= kMaxSide && *h >= 1 && *h <= kMaxSide)
            return QSize(static_cast<int>(*w), static_cast<int>(*h));
    }
    throw PlotUsageError{"--size: Breite x Höhe von 1 bis " + std::to_string(kMaxSide) + " erwartet: " + text};
}

// Standard error carries the runner's messages, one "Caption: text" line
// each; the platform's notes about its environment (no runtime folder, no
// window manager) are not among them. Errors still get through.
void platformMessage(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtCriticalMsg || type == QtFatalMsg) std::fprintf(stderr, "Qt: %s\n", qPrintable(text));
}

PlotArguments parse(int argc, char** argv) {
    PlotArguments a;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--", 0) != 0) {
            if (!a.input.empty()) throw PlotUsageError{"genau eine Plotdatei erwartet"};
            a.input = arg;
            continue;
        }
        std::string* target = arg == "--png" ? &a.png : arg == "--pdf" ? &a.pdf : arg == "--csv" ? &a.csv : nullptr;
        if (!target && arg != "--size") throw PlotUsageError{"unbekannte Option " + arg};
        if (i + 1 >= argc) throw PlotUsageError{arg + " ohne Wert"};
        const std::string value = argv[++i];
        if (target)
            *target = value;
        else
            a.size = parseSize(value);
    }
    if (a.input.empty()) throw PlotUsageError{"genau eine Plotdatei erwartet"};
    if (a.png.empty() && a.pdf.empty() && a.csv.empty()) throw PlotUsageError{"--png, --pdf oder --csv erwartet"};
    if (a.size && a.png.empty()) throw PlotUsageError{"--size gilt nur mit --png"};
    return a;
}

}  // namespace

int RunPlotCommand(int argc, char** argv, Ui& ui) {
    const PlotArguments a = parse(argc, argv);

    PlotData plot;
    plot.ResetCurveNames();
    LoadPlot(plot, a.input, ui);

    if (!a.csv.empty()) SavePlotCsv(plot, a.csv);
    if (a.png.empty() && a.pdf.empty()) return 0;

    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    qInstallMessageHandler(platformMessage);
    int appArgc = 1;
    char* appArgv[] = {argv[0], nullptr};
    QGuiApplication app(appArgc, appArgv);
    PrepareFontsForDrawing();
    if (!a.png.empty()) SavePlotPng(plot, a.png, a.size.value_or(kDefaultSize), ui);
    if (!a.pdf.empty()) SavePlotPdf(plot, a.pdf, ui);
    return 0;
}

}  // namespace tavo::cli
