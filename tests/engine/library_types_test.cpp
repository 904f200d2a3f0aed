// Every block type of the shipped DEFAULT.OBD, read by the program's own
// reader, against the engine: the engine knows its code with the same ports,
// parameter names and defaults, accepts its defaults, and computes it. A type
// missing from any step of the engine fails here by its name. The subsystem
// types are described with the others but flattened away by the run, so
// the engine refuses them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/model/block_model.h"
#include "core/model/object_library.h"
#include "engine/block_types.h"
#include "engine/engine.h"

namespace tavo {
namespace {

TEST(LibraryTypes, EveryTypeOfTheDefaultLibraryIsComputed) {
    Library library;
    const ObjectLibraryReport report = LoadObjectLibrary(library, TAVO_LIBRARY_FILE);
    ASSERT_TRUE(ObjectLibraryIsValid(report));
    ASSERT_GE(library.RefObjectList().size(), 48u);
    for (const auto& entry : library.RefObjectList()) {
        const MRefObject& t = *entry;
        SCOPED_TRACE(t.Name.str());
        const BlockType* type = findDescribedBlockType(t.Number);
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(t.Name.str(), type->name);
        EXPECT_EQ(t.InCount(), type->inCount);
        EXPECT_EQ(t.OutCount(), type->outCount);
        ASSERT_EQ(t.ParCount(), type->parCount);
        for (int p = 0; p < type->parCount; ++p) {
            EXPECT_EQ(t.Params[static_cast<std::size_t>(p)].Name.str(), type->parNames[static_cast<std::size_t>(p)]);
            EXPECT_EQ(static_cast<float>(type->defaults[static_cast<std::size_t>(p)]),
                      t.Params[static_cast<std::size_t>(p)].Value);
        }

        // The block with 0.75 on every input (a potentiometer-free source for
        // each) and every output ended, its parameters as the library has them.
        const int in = type->inCount, out = type->outCount;
        Engine engine;
        ASSERT_TRUE(engine.init(1 + in + out));
        if (type->flattenedAway) {
            EXPECT_EQ(findBlockType(t.Number), nullptr);
            EXPECT_FALSE(engine.defineBlock(0, t.Number, in, out, t.ParCount(), t.EngineInfo));
            EXPECT_EQ(engine.refusal(), "Block 0: unbekannter Blocktyp " + std::to_string(t.Number) + ".");
            continue;
        }
        EXPECT_EQ(findBlockType(t.Number), type);
        ASSERT_TRUE(engine.defineBlock(0, t.Number, in, out, t.ParCount(), t.EngineInfo)) << engine.refusal();
        for (int p = 0; p < t.ParCount(); ++p)
            ASSERT_TRUE(engine.setParam(0, p, t.Params[static_cast<std::size_t>(p)].Value)) << engine.refusal();
        for (int k = 0; k < in; ++k) {
            ASSERT_TRUE(engine.defineBlock(1 + k, code(BlockCode::Konstante), 0, 1, 1, 0));
            ASSERT_TRUE(engine.setParam(1 + k, 0, 0.75));
            ASSERT_TRUE(engine.connect(1 + k, 0, 0, k));
        }
        for (int k = 0; k < out; ++k) {
            ASSERT_TRUE(engine.defineBlock(1 + in + k, code(BlockCode::Abschluss), 1, 0, 0, 0));
            ASSERT_TRUE(engine.connect(0, k, 1 + in + k, 0));
        }
        engine.start(0.01, false);
        ASSERT_TRUE(engine.isStarted()) << engine.refusal();
        for (int k = 0; k < 200; ++k) engine.computeSweep();
        EXPECT_FALSE(engine.fault(nullptr));
        EXPECT_NEAR(engine.time(), 1.99, 1e-9);
        // An Abschluss does nothing, a voltmeter is read where it stands and a
        // branch where its input is; everything else is evaluated or has work
        // after the sweep.
        const bool idle = type->code == BlockCode::Abschluss || type->code == BlockCode::Voltmeter || type->passesInput;
        EXPECT_EQ(engine.opsOf(0) > 0, !idle);
        for (int k = 0; k < out; ++k) EXPECT_TRUE(std::isfinite(engine.readValue(0, k)));
        if (type->code == BlockCode::Voltmeter) {
            EXPECT_EQ(engine.readValue(0, 0), 0.75);
        }
        if (type->code == BlockCode::Plotter || type->code == BlockCode::Oszilloskop) {
            float sample = 0;
            ASSERT_TRUE(engine.readSample(0, sample));
            EXPECT_EQ(sample, 0.75f);
        }
    }
}

// Each row is whole: as many parameter names as parameters, defaults its own
// checks accept, and a way to compute every output (ops, a state that is the
// output, or the input passed on).
TEST(LibraryTypes, EveryKindsRowIsComplete) {
    for (const BlockType* type : describedBlockTypes()) {
        SCOPED_TRACE(type->name);
        for (int p = 0; p < kMaxParams; ++p) {
            EXPECT_EQ(type->parNames[static_cast<std::size_t>(p)] != nullptr, p < type->parCount) << p;
        }
        for (int p = 0; p < type->parCount; ++p) {
            EXPECT_EQ(checkParameter(*type, p, type->defaults[static_cast<std::size_t>(p)]), "") << p;
        }
        EXPECT_EQ(checkCombination(*type, type->defaults.data()), "");
        if (type->outCount > 0 && !type->flattenedAway) {
            EXPECT_TRUE(type->emit != nullptr || type->passesInput || type->outputIsState != nullptr);
        }
    }
}

// The other way round: every kind the engine describes is offered by the
// library, in the palette group its description names, once; the computed
// ones are all but the subsystem kinds, in the same order.
TEST(LibraryTypes, EveryKindOfTheEngineIsInTheDefaultLibrary) {
    Library library;
    ASSERT_TRUE(ObjectLibraryIsValid(LoadObjectLibrary(library, TAVO_LIBRARY_FILE)));
    EXPECT_EQ(library.RefObjectList().size(), describedBlockTypes().size());
    std::vector<const BlockType*> computed;
    for (const BlockType* type : describedBlockTypes()) {
        SCOPED_TRACE(type->name);
        const MRefObject* t = library.FindRefObject(code(type->code));
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->Group, type->group);
        EXPECT_EQ(findDescribedBlockType(code(type->code)), type);
        EXPECT_EQ(type->flattenedAway, type->group == 5);
        if (!type->flattenedAway) computed.push_back(type);
    }
    EXPECT_EQ(computed, std::vector<const BlockType*>(allBlockTypes().begin(), allBlockTypes().end()));
}

}  // namespace
}  // namespace tavo
