// A diagram with subsystems runs as the same diagram drawn flat: the example
// PID loop, grouped in three ways, gives the flat run's memo and CSV.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/editor/grouping.h"
#include "core/model/block_model.h"
#include "core/model/simulation_file.h"
#include "core/model/sim_parameters.h"
#include "support/recording_ui.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace tavo {
namespace {

struct Grouping {
    const char* name;
    // Each step groups these block numbers of the sheet reached through
    // `into` (Teilsystem numbers from the top level; empty: the top level).
    struct Step {
        std::vector<std::int16_t> into;
        std::set<std::int16_t> blocks;
        const char* name;
    };
    std::vector<Step> steps;
};

Diagram* sheetAt(Diagram& top, const std::vector<std::int16_t>& into) {
    Diagram* sheet = &top;
    for (std::int16_t n : into) sheet = sheet->FindObject(n)->Inside.Find();
    return sheet;
}

test::ProgramResult run(const std::string& sim, const std::string& csv, const test::TempDir& dir) {
    return test::runProgram("timeout 120 " + std::string(TAVO_RUN) + " run " + sim + " --csv " + csv, dir);
}

TEST(SubsystemRun, PidGroupedThreeWaysRunsAsDrawnFlat) {
    test::TempDir dir;
    const std::string pid = std::string(TAVO_PROGRAM_DIR) + "/DATA/PID.SIM";
    const test::ProgramResult flat = run(pid, dir.file("flat.csv"), dir);
    ASSERT_EQ(flat.exitCode, 0) << flat.out << flat.err;
    const std::string flatCsv = test::readBytes(dir.file("flat.csv"));
    ASSERT_GT(flatCsv.size(), 1000u);

    // Blocks of PID.SIM: 1 Sollwert, 2 Verzweigung, 3 Regelabweichung, 4
    // PID-Regler, 5 Stellbegrenzung, 6 Verzweigung, 7 Störaddition, 8
    // Störgröße (potentiometer), 9 Regelstrecke, 10 Verzweigung 3, 11 and 13
    // plotters, 12 scope, 14 voltmeter.
    const std::vector<Grouping> groupings = {
        {"controller", {{{}, {3, 4, 5}, "Regler"}}},
        {"plant with its instruments", {{{}, {7, 8, 9, 10, 12, 13, 14}, "Regelstrecke"}}},
        {"nested three deep",
         {{{}, {4, 5}, "PI"},
          {{}, {3, 15}, "Regler"},
          {{}, {2, 16, 6, 7, 8, 9}, "Schleife"},
          {{17, 16, 15}, {5}, "Begrenzung"}}},
    };
    for (const Grouping& g : groupings) {
        SCOPED_TRACE(g.name);
        Library library;
        Diagram d;
        SimParameters params;
        test::RecordingUi ui;
        LoadSimulation(d, params, pid, ui);
        for (const Grouping::Step& step : g.steps) {
            std::string message;
            ASSERT_NE(GroupBlocks(*sheetAt(d, step.into), step.blocks, step.name, static_cast<int>(step.into.size()),
                                  message),
                      nullptr)
                << message;
        }
        const std::string sim = dir.file("grouped.SIM");
        SaveSimulation(d, params, sim);
        const std::string text = test::readBytes(sim);
        std::size_t sections = 0;
        for (std::size_t at = text.find("[SUBSYSTEM]"); at != std::string::npos;
             at = text.find("[SUBSYSTEM]", at + 1)) {
            ++sections;
        }
        EXPECT_EQ(sections, g.steps.size());
        const test::ProgramResult grouped = run(sim, dir.file("grouped.csv"), dir);
        ASSERT_EQ(grouped.exitCode, 0) << grouped.out << grouped.err;
        EXPECT_EQ(grouped.out, flat.out);
        EXPECT_EQ(grouped.err, flat.err);
        EXPECT_EQ(test::readBytes(dir.file("grouped.csv")), flatCsv);
    }
}

}  // namespace
}  // namespace tavo
