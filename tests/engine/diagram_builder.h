// Builds a diagram on an Engine the way the run control does: define every
// block, then per block its parameters and its output wires, then start.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/block_types.h"
#include "engine/engine.h"

namespace tavo::test {

class DiagramBuilder {
public:
    // Adds a block at the next engine index; params override the defaults from the front.
    int add(BlockCode code, std::vector<double> params = {}) {
        Entry s;
        s.type = findBlockType(static_cast<int>(code));
        EXPECT_NE(s.type, nullptr);
        s.params.assign(s.type->defaults.begin(), s.type->defaults.begin() + s.type->parCount);
        std::size_t i = 0;
        for (double p : params) s.params.at(i++) = p;
        entries_.push_back(s);
        return static_cast<int>(entries_.size()) - 1;
    }

    void wire(int src, int srcOut, int dst, int dstIn) { wires_.push_back({src, srcOut, dst, dstIn}); }

    // Defines, sets and wires everything on engine; reserve adds unused indices.
    void build(Engine& engine, int reserve = 0) const {
        ASSERT_TRUE(engine.init(static_cast<int>(entries_.size()) + reserve)) << engine.refusal();
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            const BlockType& t = *entries_[i].type;
            ASSERT_TRUE(
                engine.defineBlock(static_cast<int>(i), static_cast<int>(t.code), t.inCount, t.outCount, t.parCount, 0))
                << engine.refusal();
        }
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            for (std::size_t p = 0; p < entries_[i].params.size(); ++p)
                ASSERT_TRUE(engine.setParam(static_cast<int>(i), static_cast<int>(p), entries_[i].params[p]))
                    << engine.refusal();
            for (const Wire& w : wires_) {
                if (w.src == static_cast<int>(i)) {
                    ASSERT_TRUE(engine.connect(w.src, w.srcOut, w.dst, w.dstIn)) << engine.refusal();
                }
            }
        }
    }

    void start(Engine& engine, double step, int reserve = 0) const {
        build(engine, reserve);
        engine.start(step, false);
        ASSERT_TRUE(engine.isStarted()) << engine.refusal();
    }

private:
    struct Entry {
        const BlockType* type = nullptr;
        std::vector<double> params;
    };
    struct Wire {
        int src, srcOut, dst, dstIn;
    };
    std::vector<Entry> entries_;
    std::vector<Wire> wires_;
};

// The closed loop the accuracy tests share: Sprung 0 -> 1 at 1 s, Differenz,
// PID-Regler (2, 1, 0.1, 0.01), Begrenzer -10..10, PT1 (1, 1), PT1 (1, 0.2),
// fed back through a Verzweigung whose other output goes to a plotter.
// `asFloats` rounds the parameters as the run control hands them over.
struct PidLoop {
    int lag2 = 0;
    int plot = 0;
};

inline PidLoop addPidLoop(DiagramBuilder& d, bool asFloats) {
    auto p = [&](std::vector<double> values) {
        if (asFloats)
            for (double& v : values) v = static_cast<double>(static_cast<float>(v));
        return values;
    };
    const int setpoint = d.add(BlockCode::Sprung, p({1.0, 0, 1}));
    const int diff = d.add(BlockCode::Differenz);
    const int pid = d.add(BlockCode::PidRegler, p({2, 1, 0.1, 0.01}));
    const int limit = d.add(BlockCode::Begrenzer, p({-10, 10}));
    const int lag1 = d.add(BlockCode::Pt1, p({1, 1}));
    PidLoop loop;
    loop.lag2 = d.add(BlockCode::Pt1, p({1, 0.2}));
    const int branch = d.add(BlockCode::Verzweigung);
    loop.plot = d.add(BlockCode::Plotter);
    d.wire(setpoint, 0, diff, 0);
    d.wire(diff, 0, pid, 0);
    d.wire(pid, 0, limit, 0);
    d.wire(limit, 0, lag1, 0);
    d.wire(lag1, 0, loop.lag2, 0);
    d.wire(loop.lag2, 0, branch, 0);
    d.wire(branch, 0, diff, 1);
    d.wire(branch, 1, loop.plot, 0);
    return loop;
}

}  // namespace tavo::test
