// The diagram shapes the engine is measured on (one PID loop with limiter,
// a hundred of them, mixed source units, a thousand small PI loops, ten
// thousand blocks of both, a PT1 chain), as lists of blocks and wires that
// can be set up on an engine directly or written as a .SIM file.
#pragma once

#include <string>
#include <vector>

#include "kalkul/block_codes.h"
#include "engine/block_types.h"
#include "engine/engine.h"

namespace tavo::bench {

struct ShapeBlock {
    BlockCode code;
    std::vector<double> params;  // from the first on; the rest keep their defaults
};

struct ShapeWire {
    int src, srcOut, dst, dstIn;
};

struct Shape {
    std::string name;
    std::vector<ShapeBlock> blocks;
    std::vector<ShapeWire> wires;
    std::vector<int> plotters;  // their block indices
    double step = 0.001;

    int add(BlockCode code, std::vector<double> params = {}) {
        blocks.push_back({code, std::move(params)});
        const int i = static_cast<int>(blocks.size()) - 1;
        if (code == BlockCode::Plotter) plotters.push_back(i);
        return i;
    }
    void wire(int src, int srcOut, int dst, int dstIn) { wires.push_back({src, srcOut, dst, dstIn}); }
};

// Parameters of the loops; the hand loops use the same.
struct PidLoopParams {
    double stepTime = 0.1;
    double kp = 2, ti = 0.5, td = 0.05, t1 = 0.01;
    double lo = -5, hi = 5;
    double k2 = 1, t2 = 0.2, d2 = 0.5;
};

struct MixedUnitParams {
    // Unit i runs its sine at 1 + 0.01 i Hz, so no two units compute the same.
    double sineHz(int unit) const { return 1.0 + 0.01 * unit; }
    double squareAmplitude = 0.5, squareHz = 2, duty = 0.5;
    double stepTime = 0.5;
    double deadTime = 0.05;
    double k = 1, t = 0.1;
    double gain = 2;
};

struct PiLoopParams {
    double stepTime = 0.1;
    double kp = 1, ti = 0.5;
    double k = 1, t = 0.2;
};

inline constexpr int kChainLength = 200;
inline constexpr double kChainT = 0.05;

// Sprung -> Differenz -> PID-Regler -> Begrenzer -> PT2 -> Verzweigung, fed
// back into the Differenz; the other branch ends in a plotter or not.
inline void addPidLoop(Shape& s, bool plotted, const PidLoopParams& p = {}) {
    const int step = s.add(BlockCode::Sprung, {p.stepTime, 0, 1});
    const int diff = s.add(BlockCode::Differenz);
    const int pid = s.add(BlockCode::PidRegler, {p.kp, p.ti, p.td, p.t1});
    const int limit = s.add(BlockCode::Begrenzer, {p.lo, p.hi});
    const int plant = s.add(BlockCode::Pt2, {p.k2, p.t2, p.d2});
    const int branch = s.add(BlockCode::Verzweigung);
    const int end = s.add(plotted ? BlockCode::Plotter : BlockCode::Abschluss);
    s.wire(step, 0, diff, 0);
    s.wire(diff, 0, pid, 0);
    s.wire(pid, 0, limit, 0);
    s.wire(limit, 0, plant, 0);
    s.wire(plant, 0, branch, 0);
    s.wire(branch, 0, diff, 1);
    s.wire(branch, 1, end, 0);
}

// (Sinus + Rechteck) * Sprung -> Totzeit 50 ms -> PT1 -> Verstärkung -> plotter.
inline void addMixedUnit(Shape& s, int unit, bool plotted, const MixedUnitParams& p = {}) {
    const int sine = s.add(BlockCode::Sinus, {1, p.sineHz(unit), 0, 0});
    const int square = s.add(BlockCode::Rechteck, {p.squareAmplitude, p.squareHz, p.duty, 0});
    const int sum = s.add(BlockCode::Summe, {1, 1});
    const int step = s.add(BlockCode::Sprung, {p.stepTime, 0, 1});
    const int product = s.add(BlockCode::Produkt);
    const int dead = s.add(BlockCode::Totzeit, {p.deadTime});
    const int lag = s.add(BlockCode::Pt1, {p.k, p.t});
    const int gain = s.add(BlockCode::Verstaerkung, {p.gain});
    const int end = s.add(plotted ? BlockCode::Plotter : BlockCode::Abschluss);
    s.wire(sine, 0, sum, 0);
    s.wire(square, 0, sum, 1);
    s.wire(sum, 0, product, 0);
    s.wire(step, 0, product, 1);
    s.wire(product, 0, dead, 0);
    s.wire(dead, 0, lag, 0);
    s.wire(lag, 0, gain, 0);
    s.wire(gain, 0, end, 0);
}

// Sprung -> Differenz -> PI-Regler -> PT1 -> Verzweigung, fed back.
inline void addPiLoop(Shape& s, bool plotted, const PiLoopParams& p = {}) {
    const int step = s.add(BlockCode::Sprung, {p.stepTime, 0, 1});
    const int diff = s.add(BlockCode::Differenz);
    const int pi = s.add(BlockCode::PiRegler, {p.kp, p.ti});
    const int lag = s.add(BlockCode::Pt1, {p.k, p.t});
    const int branch = s.add(BlockCode::Verzweigung);
    const int end = s.add(plotted ? BlockCode::Plotter : BlockCode::Abschluss);
    s.wire(step, 0, diff, 0);
    s.wire(diff, 0, pi, 0);
    s.wire(pi, 0, lag, 0);
    s.wire(lag, 0, branch, 0);
    s.wire(branch, 0, diff, 1);
    s.wire(branch, 1, end, 0);
}

inline constexpr int kMaxPlotters = 40;

inline Shape pidLoopShape(int loops, int plotters) {
    Shape s;
    s.name = loops == 1 ? "pid_loop" : "pid_loops_" + std::to_string(loops);
    for (int i = 0; i < loops; ++i) addPidLoop(s, i < plotters);
    return s;
}

inline Shape mixedShape(int units) {
    Shape s;
    s.name = "mixed_" + std::to_string(units);
    for (int i = 0; i < units; ++i) addMixedUnit(s, i, i < kMaxPlotters);
    return s;
}

// One plotter on the first loop, so that a run has something to record.
inline Shape piLoopShape(int loops) {
    Shape s;
    s.name = "pi_loops_" + std::to_string(loops);
    for (int i = 0; i < loops; ++i) addPiLoop(s, i == 0);
    return s;
}

inline constexpr int kLargePidLoops = 715;    // 5,005 blocks
inline constexpr int kLargeMixedUnits = 555;  // 4,995 blocks

// 10,000 blocks: PID loops and mixed units, 20 plotters on each.
inline Shape largeShape() {
    Shape s;
    s.name = "blocks_10000";
    for (int i = 0; i < kLargePidLoops; ++i) addPidLoop(s, i < kMaxPlotters / 2);
    for (int i = 0; i < kLargeMixedUnits; ++i) addMixedUnit(s, i, i < kMaxPlotters / 2);
    return s;
}

inline Shape chainShape() {
    Shape s;
    s.name = "pt1_chain";
    int prev = s.add(BlockCode::Sinus, {1, 1, 0, 0});
    for (int i = 0; i < kChainLength; ++i) {
        const int lag = s.add(BlockCode::Pt1, {1, kChainT});
        s.wire(prev, 0, lag, 0);
        prev = lag;
    }
    s.wire(prev, 0, s.add(BlockCode::Plotter), 0);
    return s;
}

inline std::vector<Shape> allShapes() {
    return {pidLoopShape(1, 1), pidLoopShape(100, kMaxPlotters), mixedShape(10), piLoopShape(1000), largeShape(),
            chainShape()};
}

// Parameters as the run control hands them over: 32-bit floats.
inline double asFloat(double v) { return static_cast<double>(static_cast<float>(v)); }

// Defines, sets and wires the shape on an engine (block i at engine index i)
// and starts a stepped run; false with the engine's refusal on a failure.
inline bool startOnEngine(const Shape& s, Engine& e) {
    if (!e.init(static_cast<int>(s.blocks.size()))) return false;
    for (std::size_t i = 0; i < s.blocks.size(); ++i) {
        const BlockType& t = *findBlockType(code(s.blocks[i].code));
        if (!e.defineBlock(static_cast<int>(i), code(t.code), t.inCount, t.outCount, t.parCount, 0)) return false;
        for (int p = 0; p < t.parCount; ++p) {
            const double v = p < static_cast<int>(s.blocks[i].params.size())
                                 ? s.blocks[i].params[static_cast<std::size_t>(p)]
                                 : t.defaults[static_cast<std::size_t>(p)];
            if (!e.setParam(static_cast<int>(i), p, asFloat(v))) return false;
        }
    }
    for (const ShapeWire& w : s.wires)
        if (!e.connect(w.src, w.srcOut, w.dst, w.dstIn)) return false;
    e.start(s.step, false);
    return e.isStarted();
}

}  // namespace tavo::bench
