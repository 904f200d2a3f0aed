// Every file the program writes, it reads back: each fixture of the tests,
// each shipped file and each file of the fuzz corpus that loads is saved,
// loads again, and a second save gives the same bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/model/block_model.h"
#include "core/model/sim_parameters.h"
#include "core/model/simulation_file.h"
#include "core/platform/io_error.h"
#include "core/platform/profile.h"
#include "core/plot/plot_data.h"
#include "core/plot/plot_file.h"
#include "support/recording_ui.h"
#include "support/temp_dir.h"

namespace tavo {
namespace {

namespace fs = std::filesystem;

enum class Kind { Simulation, Plot, Profile, Other };

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// The fuzz corpus keeps each reader's inputs in a folder of its own, the
// fixtures and shipped files are known by their endings.
Kind kindOf(const fs::path& file) {
    const std::string folder = file.parent_path().filename().string();
    if (file.parent_path().parent_path().filename() == "corpus") {
        if (folder == "sim") return Kind::Simulation;
        if (folder == "plt") return Kind::Plot;
        if (folder == "profile") return Kind::Profile;
        return Kind::Other;
    }
    const std::string ext = lower(file.extension().string());
    if (ext == ".sim") return Kind::Simulation;
    if (ext == ".plt") return Kind::Plot;
    if (ext == ".ini") return Kind::Profile;
    return Kind::Other;
}

std::vector<fs::path> filesOf(Kind kind) {
    std::vector<fs::path> files;
    for (const char* root : {"tests", "data", "fuzz/corpus"}) {
        const fs::path base = fs::path(TAVO_SOURCE_DIR) / root;
        if (!fs::is_directory(base)) continue;
        for (const auto& e : fs::recursive_directory_iterator(base)) {
            if (e.is_regular_file() && kindOf(e.path()) == kind) files.push_back(e.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Loads `file` into fresh objects and saves them to `out`; false when the
// file does not load.
template <typename Load, typename Save>
bool loadAndSave(const std::string& file, const std::string& out, Load load, Save save) {
    try {
        load(file);
    } catch (const IoError&) {
        return false;
    }
    save(out);
    return true;
}

// The round trip of one reader and its writer over every file of `kind`.
template <typename LoadSave>
void expectRoundTrips(Kind kind, LoadSave loadSave) {
    test::TempDir dir;
    const std::string first = dir.file("first");
    const std::string second = dir.file("second");
    int loaded = 0;
    for (const fs::path& file : filesOf(kind)) {
        SCOPED_TRACE(file.string());
        if (!loadSave(file.string(), first)) continue;
        ++loaded;
        ASSERT_TRUE(loadSave(first, second)) << "what was saved does not load";
        EXPECT_EQ(test::readBytes(second), test::readBytes(first)) << "a second save differs";
    }
    EXPECT_GT(loaded, 0) << "no file of this kind was found to load";
}

TEST(RoundTrip, SimulationFiles) {
    expectRoundTrips(Kind::Simulation, [](const std::string& file, const std::string& out) {
        Diagram diagram;
        SimParameters params;
        // A file without parameters keeps the dialog's texts, which the
        // writer writes as typed ("10.0"); start from the forms a load
        // gives, so that the comparison is about the file.
        params.WriteValues(params.Values());
        test::RecordingUi ui;
        return loadAndSave(
            file, out, [&](const std::string& f) { LoadSimulation(diagram, params, f, ui); },
            [&](const std::string& o) { SaveSimulation(diagram, params, o); });
    });
}

TEST(RoundTrip, PlotFiles) {
    expectRoundTrips(Kind::Plot, [](const std::string& file, const std::string& out) {
        test::RecordingUi ui;
        // A fresh window as the program and tavo-run plot load into.
        PlotData plot;
        plot.ResetCurveNames();
        return loadAndSave(
            file, out, [&](const std::string& f) { LoadPlot(plot, f, ui); },
            [&](const std::string& o) { SavePlot(plot, o); });
    });
}

// A profile file is saved by changing one key in a copy of it; the value
// must read back, and the same change again must leave the bytes alone.
TEST(RoundTrip, ProfileFiles) {
    expectRoundTrips(Kind::Profile, [](const std::string& file, const std::string& out) {
        std::error_code ec;
        if (file != out) fs::copy_file(file, out, fs::copy_options::overwrite_existing, ec);
        if (ec) return false;
        writeProfileString(out, "Rundreise", "Schlüssel", "Wert = 1");
        EXPECT_EQ(getProfileString(out, "Rundreise", "Schlüssel", "fehlt"), "Wert = 1");
        return true;
    });
}

}  // namespace
}  // namespace tavo
