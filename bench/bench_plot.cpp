// The plot window's repaint with 40 curves of 16383 points at 1200 x 800,
// against a reference loop that draws the same polylines (every point, same
// pens, same clip) with no plot logic around them; a zoomed view; and the
// window's own repaint through the widget. With TAVO_PLOT_GRABS naming a
// folder, each repaint benchmark also leaves its picture there, so two
// builds can be compared pixel for pixel.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPolygonF>
#include <QScreen>
#include <QTemporaryDir>
#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "app/common/font_substitutes.h"
#include "app/plot/plot_paint.h"
#include "app/plot/plot_registry.h"
#include "app/plot/txplot.h"
#include "core/platform/ui.h"
#include "core/plot/plot_data.h"
#include "core/plot/plot_view.h"
#include "window_bench_main.h"

namespace tavo {
namespace {

constexpr int kWidth = 1200;
constexpr int kHeight = 800;
constexpr int kCurves = 40;

// 40 curves of 16383 points over 60 s: damped oscillations with a little
// measurement noise, so every pixel column has a spread to keep.
void fill(PlotData& data, Ui& ui) {
    data.ResetCurveNames();
    for (int k = 1; k <= kCurves; ++k) data.SetCurveName(k, "Kurve " + std::to_string(k));
    data.AllocCurves(kCurves + 1, kMaxPoints, ui);
    data.SetTimeAxis(0.0, 60.0);
    std::mt19937 random(42);
    std::normal_distribution<float> noise(0.0f, 0.01f);
    for (int k = 1; k <= kCurves; ++k) {
        for (int i = 0; i < kMaxPoints; ++i) {
            const float t = data.point(0, i);
            const float v = 1.0f + 0.5f * k / kCurves - std::exp(-t / (2.0f + k)) * std::cos(t * (0.5f + 0.05f * k));
            data.SetPoint(k, i, v + noise(random));
        }
    }
    // Curve 40 starts hidden; the benchmark wants all 40 shown.
    data.CurveVisible[kCurves] = true;
    data.RescaleData();
}

struct Scene {
    test::UnattendedUi ui;
    PlotData data;
    PlotView view{data, ui};
    QImage image{kWidth, kHeight, QImage::Format_RGB32};
    QPalette palette = QApplication::palette();

    // `screenWidth` below the width makes the thicker pens of a page.
    explicit Scene(int screenWidth = kWidth) {
        fill(data, ui);
        LayoutPlot(view, &image, kWidth, kHeight, screenWidth);
    }

    void zoomToATenth() {
        const IntRect& r = view.PlotRect;
        view.LeftButtonDown(r.Left + r.width() * 4 / 10, r.Top + r.height() / 4);
        view.LeftButtonUp(r.Left + r.width() * 5 / 10, r.Top + r.height() * 3 / 4);
    }

    void paint() {
        QPainter painter(&image);
        PaintPlot(painter, view, kWidth, kHeight, palette.color(QPalette::Window), palette);
    }

    // The picture, for comparing builds.
    void grab(const char* name) const {
        const QByteArray folder = qgetenv("TAVO_PLOT_GRABS");
        if (!folder.isEmpty()) image.save(QString::fromLocal8Bit(folder) + u'/' + QLatin1String(name));
    }
};

// The same polylines as the curves, every point, built once.
struct RawPolylines {
    std::vector<QPolygonF> lines;
    std::vector<QPen> pens;
    QRect clip;

    explicit RawPolylines(const Scene& s) {
        const IntRect& r = s.view.PlotRect;
        clip = QRect(r.Left, r.Top, r.width(), r.height());
        for (int k = 1; k <= kCurves; ++k) {
            QPolygonF line;
            line.reserve(kMaxPoints);
            for (int i = 0; i < kMaxPoints; ++i)
                line.append(QPointF(std::nearbyint(s.view.DeviceX(s.data.point(0, i))) + 0.5,
                                    std::nearbyint(s.view.DeviceY(s.data.point(k, i))) + 0.5));
            lines.push_back(std::move(line));
            pens.push_back(CurvePen(s.data, k, 1, s.palette));
        }
    }

    void draw(QImage& image) const {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setClipRect(clip);
        for (std::size_t k = 0; k < lines.size(); ++k) {
            painter.setPen(pens[k]);
            painter.drawPolyline(lines[k]);
        }
    }
};

void BM_PlotRepaint(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) {
        scene.paint();
        benchmark::DoNotOptimize(scene.image.constBits());
    }
    scene.grab("plot_repaint.png");
}
BENCHMARK(BM_PlotRepaint)->Unit(benchmark::kMillisecond);

void BM_PlotRepaintZoomed(benchmark::State& state) {
    Scene scene;
    scene.zoomToATenth();
    for (auto _ : state) {
        scene.paint();
        benchmark::DoNotOptimize(scene.image.constBits());
    }
    scene.grab("plot_repaint_zoomed.png");
}
BENCHMARK(BM_PlotRepaintZoomed)->Unit(benchmark::kMillisecond);

// Pens two units wide, as on a page twice the screen's width.
void BM_PlotRepaintWidePens(benchmark::State& state) {
    Scene scene(kWidth / 2);
    for (auto _ : state) {
        scene.paint();
        benchmark::DoNotOptimize(scene.image.constBits());
    }
    state.counters["pen"] = scene.view.PenWidth;
    scene.grab("plot_repaint_wide_pens.png");
}
BENCHMARK(BM_PlotRepaintWidePens)->Unit(benchmark::kMillisecond);

void BM_RawPolylines(benchmark::State& state) {
    Scene scene;
    const RawPolylines raw(scene);
    for (auto _ : state) {
        raw.draw(scene.image);
        benchmark::DoNotOptimize(scene.image.constBits());
    }
}
BENCHMARK(BM_RawPolylines)->Unit(benchmark::kMillisecond);

// The repaint and the reference timed side by side, as a ratio.
void BM_PlotRepaintToRawRatio(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    Scene scene;
    const RawPolylines raw(scene);
    double plotS = 0.0;
    double rawS = 0.0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        scene.paint();
        benchmark::DoNotOptimize(scene.image.constBits());
        const auto t1 = Clock::now();
        raw.draw(scene.image);
        benchmark::DoNotOptimize(scene.image.constBits());
        const auto t2 = Clock::now();
        plotS += std::chrono::duration<double>(t1 - t0).count();
        rawS += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["plot_ms"] = benchmark::Counter(1000.0 * plotS, benchmark::Counter::kAvgIterations);
    state.counters["raw_ms"] = benchmark::Counter(1000.0 * rawS, benchmark::Counter::kAvgIterations);
    state.counters["plot/raw"] = plotS / rawS;
}
BENCHMARK(BM_PlotRepaintToRawRatio)->Unit(benchmark::kMillisecond)->Iterations(20);

// The window itself: the picture is drawn anew and copied to the screen.
void BM_WindowRepaint(benchmark::State& state) {
    test::UnattendedUi ui;
    PlotRegistry registry(ui);
    auto plot = std::make_unique<TXPlot>(registry);
    fill(plot->data(), ui);
    plot->resize(kWidth, kHeight);
    plot->show();
    plot->Relayout();
    QApplication::processEvents();
    for (auto _ : state) {
        plot->Transform();  // the picture is out of date
        plot->repaint();
    }
    plot->setAttribute(Qt::WA_DeleteOnClose, false);
    plot->hide();
    state.counters["pen"] = plot->view().PenWidth;
    state.counters["screen"] = plot->screen()->geometry().width();
}
BENCHMARK(BM_WindowRepaint)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavo

int main(int argc, char** argv) { return tavo::bench::RunWindowBenchmarks(argc, argv); }
