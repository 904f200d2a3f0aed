// A Teilsystem's inside saved as a file of its own and placed again.
#include "core/editor/subsystem_save.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>

#include "core/editor/grouping.h"
#include "core/editor/subsystem_library.h"
#include "core/model/block_model.h"
#include "core/model/simulation_file.h"
#include "core/model/subsystem.h"
#include "core/platform/io_error.h"
#include "editor_fixture.h"
#include "support/sheet_builder.h"

namespace tavo {
namespace {

std::string versionOf(const std::string& bytes) {
    const std::string head = "[VERSION]\r\n";
    if (bytes.compare(0, head.size(), head) != 0) return "";
    return bytes.substr(head.size(), bytes.find("\r\n", head.size()) - head.size());
}

class SubsystemSave : public test::WorksheetTest {
protected:
    // Sprung 1 -> Summierer 3 <- Sprung 2, Summierer -> Plotter 4; the
    // `numbers` grouped, and for a nested case that block grouped again with
    // the plotter.
    MObject& grouped(std::set<std::int16_t> numbers, bool nested = false) {
        drop(1, 16, 16);
        drop(1, 16, 96);
        drop(3, 96, 48);
        drop(2, 176, 48);
        test::sheetWire(diagram, 1, 1, 3, 1);
        test::sheetWire(diagram, 2, 1, 3, 2);
        test::sheetWire(diagram, 3, 1, 4, 1);
        std::string message;
        MObject* inner = GroupBlocks(diagram, numbers, "Summe", 0, message);
        EXPECT_NE(inner, nullptr) << message;
        if (!nested) return *inner;
        MObject* outer = GroupBlocks(diagram, {inner->Number, 4}, "Aussen", 0, message);
        EXPECT_NE(outer, nullptr) << message;
        return *outer;
    }
};

// The file is a diagram of its own, and placed it gives a Teilsystem with
// the saved one's ports and inside.
TEST_F(SubsystemSave, TheSavedInsideLoadsAsADiagramAndPlacesAsTheSameBlock) {
    const struct {
        const char* name;
        std::set<std::int16_t> numbers;
        bool nested;
        // Port blocks make a file a subsystem file as much as Teilsystem
        // blocks do: a program without them must not take it as good.
        const char* version;
        int inputs;
        int outputs;
    } cases[] = {
        {"no wire crosses", {1, 2, 3, 4}, false, kSimulationFileVersion, 0, 0},
        {"ports", {3}, false, kSubsystemFileVersion, 2, 1},
        {"nested", {3}, true, kSubsystemFileVersion, 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        diagram.ClearDiagram();
        const MObject& block = grouped(c.numbers, c.nested);
        const std::string file = dir.file("F" + std::to_string(&c - cases) + ".SIM");
        SaveSubsystemFile(block, file);
        const std::string bytes = test::readBytes(file);
        EXPECT_EQ(versionOf(bytes), c.version);

        Diagram loaded;
        SimParameters loadedParams;
        test::RecordingUi quiet;
        LoadSimulation(loaded, loadedParams, file, quiet);
        EXPECT_TRUE(quiet.texts().empty());
        EXPECT_TRUE(DiagramIsConsistent(loaded, library)) << DiagramInconsistency(loaded, library);
        EXPECT_EQ(loaded.ObjectCount(), block.Inside.Find()->ObjectCount());
        bool nestedLoaded = false;
        for (const auto& b : loaded.ObjectList()) nestedLoaded = nestedLoaded || IsSubsystem(*b);
        EXPECT_EQ(nestedLoaded, c.nested);

        MObject placed;
        std::string message;
        ASSERT_TRUE(LoadSubsystemFile(file, library, 0, placed, message)) << message;
        EXPECT_TRUE(IsSubsystem(placed));
        EXPECT_EQ(placed.InCount(), c.inputs);
        EXPECT_EQ(placed.OutCount(), c.outputs);
        EXPECT_EQ(placed.InCount(), block.InCount());
        EXPECT_EQ(placed.OutCount(), block.OutCount());
        for (std::size_t i = 0; i < block.Inputs.size() && i < placed.Inputs.size(); ++i) {
            EXPECT_EQ(placed.Inputs[i].DX, block.Inputs[i].DX);
            EXPECT_EQ(placed.Inputs[i].DY, block.Inputs[i].DY);
        }
        for (std::size_t i = 0; i < block.Outputs.size() && i < placed.Outputs.size(); ++i) {
            EXPECT_EQ(placed.Outputs[i].DX, block.Outputs[i].DX);
            EXPECT_EQ(placed.Outputs[i].DY, block.Outputs[i].DY);
        }
        // The same inside, nested ones included: saved again, the same bytes.
        const std::string again = dir.file("G" + std::to_string(&c - cases) + ".SIM");
        SaveSubsystemFile(placed, again);
        EXPECT_EQ(test::readBytes(again), bytes);
    }
}

// A save that cannot be made raises the writer's error and leaves the file
// it would have replaced as it was.
TEST_F(SubsystemSave, AFailedSaveRaisesAndKeepsTheOldFile) {
    const MObject& block = grouped({3});
    const std::string locked = dir.file("GESPERRT");
    ASSERT_TRUE(MakeSubsystemFolder(locked));
    const std::string old = locked + "/ALT.SIM";
    test::writeBytes(old, "alt");
    ::chmod(locked.c_str(), 0555);
    const bool rootIgnoresModes = ::access(locked.c_str(), W_OK) == 0;
    const struct {
        const char* name;
        std::string file;
    } cases[] = {
        {"missing folder", dir.file("FEHLT/X.SIM")},
        {"a folder in the way", locked},
        {"folder not writable", old},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (rootIgnoresModes && c.file == old) continue;
        EXPECT_THROW(SaveSubsystemFile(block, c.file), IoError);
    }
    ::chmod(locked.c_str(), 0755);
    EXPECT_EQ(test::readBytes(old), "alt");
}

TEST_F(SubsystemSave, TheFolderIsMadeWhereMissing) {
    const std::string folder = dir.file("LIB/TEILSYS");
    EXPECT_TRUE(MakeSubsystemFolder(folder));
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_TRUE(MakeSubsystemFolder(folder));
    const std::string file = dir.file("DATEI");
    test::writeBytes(file, "x");
    EXPECT_FALSE(MakeSubsystemFolder(file + "/UNTER"));
}

}  // namespace
}  // namespace tavo
