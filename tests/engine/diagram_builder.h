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

}  // namespace tavo::test
