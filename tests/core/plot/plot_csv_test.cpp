// The CSV export of the curves.
#include "core/plot/plot_csv.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <clocale>
#include <filesystem>
#include <limits>
#include <locale>
#include <sstream>

#include "core/platform/io_error.h"
#include "core/plot/plot_data.h"
#include "support/recording_ui.h"
#include "support/temp_dir.h"

namespace tavo {
namespace {

using test::readBytes;
using test::RecordingUi;
using test::TempDir;
using test::writeBytes;

// The values here and the text in kSampleCsv belong together and must change together. rows[i][k]
// lands in curve k + 1, because curve 0 holds the times 0, 0.1 and 0.2. The names bring in a
// letter outside ASCII, a comma and quotes.
PlotData samplePlot() {
    RecordingUi ui;
    PlotData plot;
    plot.ResetCurveNames();
    plot.SetCurveName(1, "Regelgröße");
    plot.SetCurveName(2, "Soll, Ist");
    plot.SetCurveName(3, "Der \"Störwert\"");
    // Curve 4 has no name.
    plot.AllocCurves(5, 3, ui);
    plot.SetTimeAxis(0.0, 0.2);
    const float rows[3][4] = {
        {0.1f, -2.5f, 123456789.0f, 1e-7f},
        {0.0f, -0.0f, FLT_MAX, 16383.0f},
        {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
         -std::numeric_limits<float>::infinity(), 1.0f / 3.0f},
    };
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 4; ++k) plot.SetPoint(k + 1, i, rows[i][k]);
    return plot;
}

// Floats are written with up to nine significant digits, enough to tell two different floats
// apart, so 0.1f reads 0.100000001. A name with a comma or quotes is enclosed in quotes and its
// own quotes are doubled. Curve 4 keeps its column without a name, hence the comma that ends the
// header.
const char* const kSampleCsv =
    "Zeit,Regelgröße,\"Soll, Ist\",\"Der \"\"Störwert\"\"\",\n"
    "0,0.100000001,-2.5,123456792,1.00000001e-07\n"
    "0.100000001,0,-0,3.40282347e+38,16383\n"
    "0.200000003,nan,inf,-inf,0.333333343\n";

TEST(PlotCsvTest, HeaderAndRowsInTheExportForm) {
    std::ostringstream out;
    WritePlotCsv(samplePlot(), out);
    EXPECT_EQ(out.str(), kSampleCsv);
}

TEST(PlotCsvTest, NamesWithLineEndsAreQuoted) {
    RecordingUi ui;
    PlotData plot;
    plot.ResetCurveNames();
    plot.SetCurveName(1, "zwei\nZeilen");
    // A name that is a single quote becomes four characters: the quote doubled, inside an
    // enclosing pair.
    plot.SetCurveName(2, "\"");
    plot.SetCurveName(3, "ohne");
    plot.AllocCurves(4, 0, ui);
    std::ostringstream out;
    WritePlotCsv(plot, out);
    EXPECT_EQ(out.str(), "Zeit,\"zwei\nZeilen\",\"\"\"\",ohne\n");
}

// The first heading is the fixed word Zeit, so it appears even without curves or names. With curve
// 0 alone each line holds just its time.
TEST(PlotCsvTest, EmptyPlotsGiveTheHeaderAlone) {
    std::ostringstream none;
    WritePlotCsv(PlotData(), none);
    EXPECT_EQ(none.str(), "Zeit\n");

    RecordingUi ui;
    PlotData timeOnly;
    timeOnly.AllocCurves(1, 2, ui);
    timeOnly.SetTimeAxis(1.0, 2.0);
    std::ostringstream out;
    WritePlotCsv(timeOnly, out);
    EXPECT_EQ(out.str(), "Zeit\n1\n2\n");
}

TEST(PlotCsvTest, TheLocaleDoesNotChangeTheDecimalPoint) {
    const char* old = std::setlocale(LC_ALL, nullptr);
    // The text setlocale returns may be overwritten by the next call, so it is copied before the
    // locale is changed.
    const std::string saved = old != nullptr ? old : "C";
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "no German locale installed";
    std::ostringstream out;
    out.imbue(std::locale(""));
    WritePlotCsv(samplePlot(), out);
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(out.str(), kSampleCsv);
}

TEST(PlotCsvTest, SaveReplacesTheFileAndLeavesNothingBeside) {
    TempDir dir;
    const std::string path = dir.file("mess.csv");
    writeBytes(path, "alter Inhalt, viel laenger als der neue\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n");
    SavePlotCsv(samplePlot(), path);
    EXPECT_EQ(readBytes(path), kSampleCsv);
    // Exactly one entry may remain in the folder, so a temporary file left beside the target would
    // show here.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1);
}

TEST(PlotCsvTest, AFailedSaveRaisesIoError) {
    TempDir dir;
    struct Case {
        std::string path;
        IoErrorCode code;
    };
    // A missing parent folder and a target that is itself a folder must be told apart by their
    // codes.
    const Case cases[] = {
        {dir.file("fehlt/mess.csv"), IoErrorCode::PathNotFound},
        {dir.path().string(), IoErrorCode::AccessDenied},
    };
    for (const Case& c : cases) {
        try {
            SavePlotCsv(samplePlot(), c.path);
            ADD_FAILURE() << c.path;
        } catch (const IoError& e) {
            EXPECT_EQ(e.code(), c.code) << c.path;
        }
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
}  // namespace tavo
