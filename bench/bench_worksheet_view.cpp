// The worksheet window on a diagram of 500 blocks and 500 wires of four
// segments: a full repaint, a block move (time and repainted area per mouse
// move), loading the file and showing the worksheet, and the same for 5,000
// blocks.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <string>

#include "app/common/font_substitutes.h"
#include "app/editor/mtmimage.h"
#include "app/editor/tform3.h"
#include "core/model/block_model.h"
#include "core/model/object_library.h"
#include "core/model/sim_parameters.h"
#include "core/model/simulation_file.h"
#include "core/platform/ui.h"
#include "core/settings/settings.h"
#include "window_bench_main.h"

namespace tavo {
namespace {

constexpr int kPT1 = 42;
constexpr int kColumns = 25;
constexpr int kPitchX = 112;
constexpr int kPitchY = 72;

// Blocks in rows of 25; wire i runs from block i to the block one row down
// and one column right, right, down, right and down into its input.
void buildDiagram(Diagram& d, const Library& lib, int blocks) {
    const MRefObject& type = *lib.FindRefObject(kPT1);
    for (int i = 0; i < blocks; ++i) {
        PlaceBlock(d, type, static_cast<std::int16_t>(16 + (i % kColumns) * kPitchX),
                   static_cast<std::int16_t>(16 + (i / kColumns) * kPitchY));
    }
    for (int i = 0; i < blocks; ++i) {
        const MObject& a = *d.ObjectList()[i];
        const MObject& b = *d.ObjectList()[(i + kColumns + 1) % blocks];
        MLogCon* w = d.NewConnection();
        w->FromObject = a.Number;
        w->FromPort = 1;
        w->ToObject = b.Number;
        w->ToPort = 1;
        const auto s = [](int v) { return static_cast<std::int16_t>(v); };
        const int ox = a.X + a.Outputs[0].DX, oy = a.Y + a.Outputs[0].DY;
        const int ix = b.X + b.Inputs[0].DX, iy = b.Y + b.Inputs[0].DY;
        const int xm = ox + 12, ym = (oy + iy) / 2, xn = ix - 12;
        w->AddSegment({s(ox), s(oy), s(xm), s(oy)});
        w->AddSegment({s(xm), s(oy), s(xm), s(ym)});
        w->AddSegment({s(xm), s(ym), s(xn), s(ym)});
        w->AddSegment({s(xn), s(ym), s(xn), s(iy)});
    }
}

struct Bench {
    QTemporaryDir dir;
    Settings settings{dir.path().toStdString() + "/"};
    Library library;
    Diagram diagram;
    test::UnattendedUi ui;
    PictureCache pictures;
    std::unique_ptr<TForm3> form;

    Bench() {
        const std::string lib = std::string(TAVO_SOURCE_DIR) + "/data/LIB/";
        LoadObjectLibrary(library, lib + "DEFAULT.OBD");
        settings.SetObjectDatabase(lib + "DEFAULT.OBD");
        form = std::make_unique<TForm3>(diagram, library, settings, ui, pictures);
        form->resize(1280, 1000);
    }
};

// Counts the area the surface repaints.
class PaintArea : public QObject {
public:
    long long pixels = 0;
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) {
            for (const QRect& r : static_cast<QPaintEvent*>(e)->region()) pixels += 1LL * r.width() * r.height();
            ++paints;
        }
        return false;
    }
};

void BM_WorksheetRepaint(benchmark::State& state) {
    Bench b;
    buildDiagram(b.diagram, b.library, 500);
    b.form->show();
    QApplication::processEvents();
    QWidget* surface = b.form->Surface();
    for (auto _ : state) surface->repaint();
    state.counters["blocks"] = b.diagram.ObjectCount();
    state.counters["visible_controls"] = [&] {
        int n = 0;
        for (MTMImage* c : b.form->BlockControls()) n += c->visibleRegion().isEmpty() ? 0 : 1;
        return n;
    }();
}
BENCHMARK(BM_WorksheetRepaint)->Unit(benchmark::kMillisecond);

// Every block and wire of the scrollable area at once, as a printout needs
// them: 2,800 x 1,440 pixels.
void BM_WholeSurfaceRender(benchmark::State& state) {
    Bench b;
    buildDiagram(b.diagram, b.library, 500);
    b.form->show();
    QApplication::processEvents();
    QWidget* surface = b.form->Surface();
    QImage image(surface->size(), QImage::Format_RGB32);
    for (auto _ : state) {
        surface->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["width"] = surface->width();
    state.counters["height"] = surface->height();
}
BENCHMARK(BM_WholeSurfaceRender)->Unit(benchmark::kMillisecond);

// A block in the middle of the visible area, taken with the right button
// and moved back and forth one grid step at a time; each move is handled
// and painted before the next.
void BM_BlockMove(benchmark::State& state) {
    Bench b;
    buildDiagram(b.diagram, b.library, 500);
    b.form->show();
    QApplication::processEvents();
    QWidget* surface = b.form->Surface();
    const MObject* block = b.diagram.ObjectList()[5 * kColumns + 5].get();
    MTMImage* control = b.form->BlockControl(block->Number);
    QTest::mousePress(control, Qt::RightButton, {}, QPoint(5, 5));
    QApplication::processEvents();
    PaintArea area;
    surface->installEventFilter(&area);
    const QPoint base(block->X + 40, block->Y + 60);
    int step = 0;
    for (auto _ : state) {
        const QPoint at = base + QPoint(8 * (step % 6), 8 * ((step / 6) % 4));
        ++step;
        QMouseEvent move(QEvent::MouseMove, QPointF(at), surface->mapToGlobal(QPointF(at)), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(surface, &move);
        QApplication::processEvents();
    }
    surface->removeEventFilter(&area);
    state.counters["px_per_move"] = benchmark::Counter(static_cast<double>(area.pixels) / state.iterations());
    state.counters["window_px"] =
        surface->visibleRegion().boundingRect().width() * surface->visibleRegion().boundingRect().height();
    state.counters["paints"] = area.paints;
}
BENCHMARK(BM_BlockMove)->Unit(benchmark::kMicrosecond);

// 100 selected blocks (four rows) dragged with the left button, as the
// pointer moves one grid step at a time; each move is handled and painted
// before the next. The target is under 5 ms per move.
void BM_GroupMove(benchmark::State& state) {
    Bench b;
    buildDiagram(b.diagram, b.library, 500);
    b.form->show();
    QApplication::processEvents();
    QWidget* surface = b.form->Surface();
    b.form->Core().SelectInRect({0, 0, 16 + kColumns * kPitchX, 16 + 4 * kPitchY - 8});
    b.form->Core().TakeFeedback();
    if (b.form->Core().Selection().Size() != 100) state.SkipWithError("the band should hold 100 blocks");
    const MObject* block = b.diagram.ObjectList()[2 * kColumns + 5].get();
    MTMImage* control = b.form->BlockControl(block->Number);
    QTest::mousePress(control, Qt::LeftButton, {}, QPoint(5, 5));
    const QPoint base(block->X + 40, block->Y + 60);
    QMouseEvent start(QEvent::MouseMove, QPointF(base), surface->mapToGlobal(QPointF(base)), Qt::NoButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(surface, &start);
    QApplication::processEvents();
    if (b.form->Core().HiddenBlocks().size() != 100) state.SkipWithError("no group move");
    PaintArea area;
    surface->installEventFilter(&area);
    int step = 0;
    for (auto _ : state) {
        const QPoint at = base + QPoint(8 * (step % 6), 8 * ((step / 6) % 4));
        ++step;
        QMouseEvent move(QEvent::MouseMove, QPointF(at), surface->mapToGlobal(QPointF(at)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(surface, &move);
        QApplication::processEvents();
    }
    surface->removeEventFilter(&area);
    state.counters["blocks"] = static_cast<double>(b.form->Core().HiddenBlocks().size());
    state.counters["px_per_move"] = benchmark::Counter(static_cast<double>(area.pixels) / state.iterations());
}
BENCHMARK(BM_GroupMove)->Unit(benchmark::kMicrosecond);

// Reading the saved diagram and showing the worksheet until it is painted.
void BM_LoadAndShow(benchmark::State& state) {
    Bench b;
    buildDiagram(b.diagram, b.library, static_cast<int>(state.range(0)));
    SimParameters params;
    const std::string file = b.dir.filePath(QStringLiteral("BIG.SIM")).toStdString();
    SaveSimulation(b.diagram, params, file);
    for (auto _ : state) {
        // The old diagram's controls go as they do when the program opens
        // another file: hidden, then freed by the event loop.
        b.form->hide();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        LoadSimulation(b.diagram, params, file, b.ui);
        b.form->show();
        // Until the events the new controls posted are handled and the
        // window is painted, as the program's event loop does.
        QApplication::processEvents();
        b.form->Surface()->repaint();
    }
    state.counters["blocks"] = b.diagram.ObjectCount();
    state.counters["wires"] = static_cast<double>(b.diagram.ConnectionList().size());
}
BENCHMARK(BM_LoadAndShow)->Arg(500)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavo

int main(int argc, char** argv) { return tavo::bench::RunWindowBenchmarks(argc, argv); }
