// The worksheet's editing core on a diagram of 500 blocks and 500 wires of 4
// segments: what 1,000 undo steps hold in memory, the hit test, and one
// mouse move while a block or a group of 100 is moved (time and the area it
// asks to repaint).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <random>

#include "core/editor/worksheet.h"
#include "core/model/block_model.h"
#include "core/platform/ui.h"
#include "support/unattended_ui.h"

// Live heap bytes, counted by replacing the global allocation functions (kept
// out of line so the compiler does not pair an inlined free with a new).
namespace {
std::atomic<long long> gLiveBytes{0};
constexpr std::size_t kHeader = alignof(std::max_align_t);
}  // namespace

[[gnu::noinline]] void* operator new(std::size_t size) {
    auto* p = static_cast<unsigned char*>(std::malloc(size + kHeader));
    if (!p) throw std::bad_alloc();
    *reinterpret_cast<std::size_t*>(p) = size;
    gLiveBytes += static_cast<long long>(size);
    return p + kHeader;
}
[[gnu::noinline]] void operator delete(void* ptr) noexcept {
    if (!ptr) return;
    auto* p = static_cast<unsigned char*>(ptr) - kHeader;
    gLiveBytes -= static_cast<long long>(*reinterpret_cast<std::size_t*>(p));
    std::free(p);
}
void operator delete(void* ptr, std::size_t) noexcept { operator delete(ptr); }
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete[](void* ptr) noexcept { operator delete(ptr); }
void operator delete[](void* ptr, std::size_t) noexcept { operator delete(ptr); }

namespace tavo {
namespace {

constexpr int kBlocks = 500;
constexpr int kColumns = 25;
constexpr int kPitch = 96;

// One type with an input at (0,16), an output at (32,16) and two parameters;
// 500 blocks in 20 rows of 25; wire i runs from block i to block i+1 (the
// last back to the first) in 4 segments: right, down, left or right, down.
struct Bench {
    Bench() {
        MRefObject* t = library.NewRefObject();
        t->Number = 40;
        t->Name = "Integrator";
        t->AllocArrays(1, 1, 2);
        t->Inputs[0] = {0, 16, 0};
        t->Outputs[0] = {32, 16, 0};
        for (int i = 0; i < kBlocks; ++i) {
            PlaceBlock(diagram, *t, static_cast<std::int16_t>(16 + (i % kColumns) * kPitch),
                       static_cast<std::int16_t>(16 + (i / kColumns) * kPitch));
        }
        for (int i = 0; i < kBlocks; ++i) {
            const MObject& a = *diagram.ObjectList()[static_cast<std::size_t>(i)];
            const MObject& b = *diagram.ObjectList()[static_cast<std::size_t>((i + 1) % kBlocks)];
            MLogCon* w = diagram.NewConnection();
            w->FromObject = a.Number;
            w->FromPort = 1;
            w->ToObject = b.Number;
            w->ToPort = 1;
            const std::int16_t ox = static_cast<std::int16_t>(a.X + 32), oy = static_cast<std::int16_t>(a.Y + 16);
            const std::int16_t ix = b.X, iy = static_cast<std::int16_t>(b.Y + 16);
            const std::int16_t mx = static_cast<std::int16_t>(ox + 16), my = static_cast<std::int16_t>(oy + 40);
            w->AddSegment({ox, oy, mx, oy});
            w->AddSegment({mx, oy, mx, my});
            w->AddSegment({mx, my, ix, my});
            w->AddSegment({ix, my, ix, iy});
        }
        sheet.Sizes().SetTypeSize(40, {32, 32});
    }
    Library library;
    Diagram diagram;
    test::UnattendedUi ui;
    Worksheet sheet{diagram, library, ui};
};

class ValueEditor : public BlockEditor {
public:
    void EditBlock(MObject& block) override { block.Params[0].Value += 1.0f; }
};

void BM_UndoMemoryOf1000Steps(benchmark::State& state) {
    for (auto _ : state) {
        const long long before = gLiveBytes.load();
        Bench b;
        // For comparison: what one copy of the diagram (with the library and
        // the worksheet) takes.
        const long long diagramBytes = gLiveBytes.load() - before;
        std::mt19937 rng(7);
        std::uniform_int_distribution<int> block(1, kBlocks);
        std::uniform_int_distribution<int> place(0, 2300);
        ValueEditor editor;
        int moves = 0, params = 0, shifts = 0;
        for (int step = 0; step < 1000; ++step) {
            const int kind = step % 10;
            if (kind == 9) {
                // Shifts cancel out: everything stays in the 16-bit range.
                b.sheet.MoveAll1Click();
                ++shifts;
            } else if (kind == 8) {
                b.sheet.BlockMouseDown(block(rng), {2, 2}, MouseButton::Left);
                b.sheet.Parametrisieren1Click(editor);
                ++params;
            } else {
                const WPoint to{place(rng), place(rng)};
                b.sheet.BlockMouseDown(block(rng), {2, 2}, MouseButton::Right);
                b.sheet.FormMouseMove(to);
                b.sheet.FormMouseDown(to, MouseButton::Left);
                ++moves;
            }
        }
        const long long withHistory = gLiveBytes.load();
        const std::size_t steps = b.sheet.History().UndoCount();
        b.sheet.ResetHistory();
        const long long historyBytes = withHistory - gLiveBytes.load();
        state.counters["steps"] = static_cast<double>(steps);
        state.counters["diagram_bytes"] = static_cast<double>(diagramBytes);
        state.counters["moves"] = moves;
        state.counters["parametrise"] = params;
        state.counters["platz_schaffen"] = shifts;
        state.counters["history_bytes"] = static_cast<double>(historyBytes);
        state.counters["bytes_per_step"] = static_cast<double>(historyBytes) / static_cast<double>(steps);
    }
}
BENCHMARK(BM_UndoMemoryOf1000Steps)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_HitTestBlock(benchmark::State& state) {
    Bench b;
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> coord(0, 2400);
    for (auto _ : state) {
        const MObject* hit = BlockAt(b.diagram, b.sheet.Sizes(), {coord(rng), coord(rng)});
        benchmark::DoNotOptimize(hit);
    }
}
BENCHMARK(BM_HitTestBlock);

void BM_HitTestSegment(benchmark::State& state) {
    Bench b;
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> coord(0, 2400);
    for (auto _ : state) {
        auto hit = SegmentAt(b.diagram, {coord(rng), coord(rng)});
        benchmark::DoNotOptimize(hit);
    }
}
BENCHMARK(BM_HitTestSegment);

// The timed pointer moves of a move under way, over 64 places in turn: the
// mean area each move asks to repaint.
double timedMoves(benchmark::State& state, Worksheet& sheet) {
    int i = 0;
    double area = 0;
    long long moves = 0;
    for (auto _ : state) {
        const int x = 1000 + (i++ % 64) * 3;
        sheet.MouseMove(x, 900);
        const EditorFeedback f = sheet.TakeFeedback();
        for (const WRect& r : f.Repaint) area += static_cast<double>(r.right - r.left) * (r.bottom - r.top);
        ++moves;
    }
    return area / static_cast<double>(moves);
}

// The pointer moving while a block is moved: the hit test of the mouse
// event, the frame and the two stretched wire ends.
void BM_MoveMouseMove(benchmark::State& state) {
    Bench b;
    b.sheet.BlockMouseDown(250, {2, 2}, MouseButton::Right);
    b.sheet.TakeFeedback();
    state.counters["repaint_px_per_move"] = timedMoves(state, b.sheet);
}
BENCHMARK(BM_MoveMouseMove);

// The drop that ends a move (normalising all 500 wires and recording the
// step), with the undo that takes it back so every round starts alike.
void BM_MoveDropAndUndo(benchmark::State& state) {
    Bench b;
    for (auto _ : state) {
        b.sheet.BlockMouseDown(250, {2, 2}, MouseButton::Right);
        b.sheet.FormMouseMove({1200, 1000});
        b.sheet.FormMouseDown({1200, 1000}, MouseButton::Left);
        b.sheet.Undo();
        b.sheet.TakeFeedback();
    }
}
BENCHMARK(BM_MoveDropAndUndo)->Unit(benchmark::kMicrosecond);

// A group of 100 blocks (four rows of 25) dragged with the left button: one
// pointer move, with the hit test, the 100 frames and every wire at the
// group (those inside moved along, those leaving it stretched). The target
// is under 5 ms per move.
void BM_GroupMoveMouseMove(benchmark::State& state) {
    Bench b;
    b.sheet.SelectInRect({0, 0, 2400, 16 + 4 * kPitch - 40});
    if (b.sheet.Selection().Size() != 100) state.SkipWithError("the band should hold 100 blocks");
    const MObject& grip = *b.diagram.FindObject(30);
    b.sheet.MouseDown(grip.X + 4, grip.Y + 4, MouseButton::Left);
    b.sheet.MouseMove(grip.X + 40, grip.Y + 40);
    if (b.sheet.EditMode() != EditState::esMove) state.SkipWithError("no group move");
    b.sheet.TakeFeedback();
    state.counters["repaint_px_per_move"] = timedMoves(state, b.sheet);
    state.counters["blocks"] = static_cast<double>(b.sheet.HiddenBlocks().size());
}
BENCHMARK(BM_GroupMoveMouseMove)->Unit(benchmark::kMicrosecond);

// The release that drops those 100 blocks (normalising every wire and
// recording one step), with the undo that takes it back.
void BM_GroupDropAndUndo(benchmark::State& state) {
    Bench b;
    b.sheet.SelectInRect({0, 0, 2400, 16 + 4 * kPitch - 40});
    const MObject& grip = *b.diagram.FindObject(30);
    for (auto _ : state) {
        b.sheet.MouseDown(grip.X + 4, grip.Y + 4, MouseButton::Left);
        b.sheet.MouseMove(grip.X + 200, grip.Y + 300);
        b.sheet.MouseUp(grip.X + 200, grip.Y + 300, MouseButton::Left);
        b.sheet.Undo();
        b.sheet.TakeFeedback();
    }
}
BENCHMARK(BM_GroupDropAndUndo)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tavo

BENCHMARK_MAIN();
