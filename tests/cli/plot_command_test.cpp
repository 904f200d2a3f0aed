// tavo-run plot as a script sees it: the pictures and the CSV it writes from
// a plot file, its exit codes and what it says on standard error.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QColor>
#include <QImage>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <sstream>
#include <string>

#include "core/plot/plot_csv.h"
#include "core/plot/plot_data.h"
#include "core/plot/plot_file.h"
#include "support/numbered.h"
#include "support/recording_ui.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace tavo {
namespace {

using Result = test::ProgramResult;

// env drops the three variables for the child process only, so a desktop session around the test
// run cannot change the outcome and the test process keeps its own environment.
Result runTool(const std::string& args, const test::TempDir& dir) {
    // No display and no platform named: the runner must pick one itself.
    return test::runProgram(
        "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " + std::string(TAVO_RUN) + " " + args, dir);
}

const std::string kPidPlot = std::string(TAVO_PLOT_DATA_DIR) + "/PID.PLT";

// Pixels close to this colour: where a line covers a pixel (nearly) fully.
int countColor(const QImage& image, QRgb color) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            // The comparison adds 0 or 1, and each channel must lie within 63 of the wanted one.
            // For red, a pixel (200, 50, 50) counts with differences of 55, 50 and 50, while (255,
            // 128, 128), a red line half covering white, does not because 128 is too far off.
            n += std::abs(qRed(p) - qRed(color)) < 64 && std::abs(qGreen(p) - qGreen(color)) < 64 &&
                 std::abs(qBlue(p) - qBlue(color)) < 64;
        }
    return n;
}

// A plot file with `points` points of one curve, written by the program's
// own writer.
std::string writePlot(const test::TempDir& dir, const std::string& name, int points, float value) {
    test::RecordingUi ui;
    PlotData plot("X.SIM");
    plot.ResetCurveNames();
    plot.SetCurveName(1, "Kurve");
    // Two curves for one plotted line: curve 0 holds the time and curve 1 the values. With points
    // at 0 the loop below does not run and a plot without any point is saved.
    plot.AllocCurves(2, points, ui);
    plot.SetTimeAxis(0.0, 1.0);
    for (int i = 0; i < points; ++i) plot.SetPoint(1, i, value);
    const std::string file = dir.file(name);
    SavePlot(plot, file);
    return file;
}

TEST(TavoRunPlot, PngIsTheWindowPictureAtTheAskedSize) {
    test::TempDir dir;
    const Result r = runTool("plot " + kPidPlot + " --png " + dir.file("pid.png") + " --size 640x400", dir);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const QImage image(QString::fromStdString(dir.file("pid.png")));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(640, 400));
    // The set point is red, the controlled value blue; the flat parts of
    // both cover whole pixels.
    EXPECT_GT(countColor(image, qRgb(255, 0, 0)), 100);
    EXPECT_GT(countColor(image, qRgb(0, 0, 255)), 100);
    // The axes and the info box are black.
    EXPECT_GT(countColor(image, qRgb(0, 0, 0)), 500);
}

TEST(TavoRunPlot, PngWithoutSizeTakesTheDefault) {
    test::TempDir dir;
    const Result r = runTool("plot " + kPidPlot + " --png " + dir.file("pid.png"), dir);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(QImage(QString::fromStdString(dir.file("pid.png"))).size(), QSize(800, 500));
}

TEST(TavoRunPlot, PdfIsOnePage) {
    test::TempDir dir;
    const Result r = runTool("plot " + kPidPlot + " --pdf " + dir.file("pid.pdf"), dir);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::string pdf = test::readBytes(dir.file("pid.pdf"));
    ASSERT_GT(pdf.size(), 1000u);
    EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
    EXPECT_NE(pdf.find("/Count 1"), std::string::npos);
}

TEST(TavoRunPlot, CsvIsWhatTheRunWritesForTheSameCurves) {
    test::TempDir dir;
    const Result r = runTool("plot " + kPidPlot + " --csv " + dir.file("pid.csv"), dir);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    test::RecordingUi ui;
    PlotData plot;
    plot.ResetCurveNames();
    // The expected text is made in this process from the same plot file, with the program's own
    // reader and writer, so the command must match them byte for byte.
    LoadPlot(plot, kPidPlot, ui);
    std::ostringstream expected;
    WritePlotCsv(plot, expected);
    const std::string csv = test::readBytes(dir.file("pid.csv"));
    EXPECT_EQ(csv, expected.str());
    // Both sides of the comparison above come from the same writer and would change together; this
    // line alone pins the column names and their order.
    EXPECT_EQ(csv.substr(0, csv.find('\n')), "Zeit,Sollwert,Regelgröße");
}

TEST(TavoRunPlot, PlotsWithoutPointsOrWithOneDrawAnEmptyFrame) {
    test::TempDir dir;
    for (int points : {0, 1}) {
        const std::string in = writePlot(dir, test::numbered("P", points, ".PLT"), points, 3.0f);
        const std::string png = dir.file(test::numbered("p", points, ".png"));
        // Two exports in one call: the PDF takes the picture's name with .pdf added, and for it
        // the exit code is the only check.
        const Result r = runTool("plot " + in + " --png " + png + " --size 300x200 --pdf " + png + ".pdf", dir);
        EXPECT_EQ(r.exitCode, 0) << points << ": " << r.err;
        EXPECT_EQ(QImage(QString::fromStdString(png)).size(), QSize(300, 200)) << points;
    }
}

TEST(TavoRunPlot, TinyAndHugeSizesStillDraw) {
    test::TempDir dir;
    // The width 8000 must still be accepted, while BadUsageAndFileErrorsEndWithTwo expects 9000
    // and 0 to be refused. A changed limit has to be carried into both tests.
    for (const char* size : {"1x1", "8x5", "8000x20"}) {
        const Result r = runTool("plot " + kPidPlot + " --png " + dir.file("s.png") + " --size " + size, dir);
        EXPECT_EQ(r.exitCode, 0) << size << ": " << r.err;
    }
}

TEST(TavoRunPlot, MessagesOfTheFileGoToStandardError) {
    test::TempDir dir;
    std::string text = test::readBytes(kPidPlot);
    // Old and new text are both five characters long, so nothing else in the file shifts. If the
    // plot file no longer contained 0.994, find would return npos and replace would throw, which
    // fails the test instead of letting it pass unnoticed.
    text.replace(text.find("0.994"), 5, "0.993");
    test::writeBytes(dir.file("OLD.PLT"), text);
    const Result r = runTool("plot " + dir.file("OLD.PLT") + " --csv " + dir.file("old.csv"), dir);
    // The note about the version counts as information and not as an error, so the command still
    // ends with 0.
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "Information: Achtung die Datei wurde nicht mit dieser TAVO Version erstellt.\n");
}

// Every export respects a write-protected file and writes through a link.
TEST(TavoRunPlotAsUser, ExportsRespectTheFileTheyReplace) {
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser; CTest runs this as nobody";
    test::TempDir dir;
    for (const char* kind : {"png", "pdf", "csv"}) {
        const std::string file = dir.file(std::string("ALT.") + kind);
        test::writeBytes(file, "alt");
        ::chmod(file.c_str(), 0444);
        Result r = runTool("plot " + kPidPlot + " --" + kind + " " + file, dir);
        EXPECT_EQ(r.exitCode, 2) << kind;
        EXPECT_EQ(r.err, "TAVO: Zugriff verweigert\n") << kind;
        // A writer that emptied the file before noticing the refusal would be caught here.
        EXPECT_EQ(test::readBytes(file), "alt") << kind;

        ::chmod(file.c_str(), 0640);
        const std::string link = dir.file(std::string("LINK.") + kind);
        std::filesystem::create_symlink(file, link);
        r = runTool("plot " + kPidPlot + " --" + kind + " " + link, dir);
        EXPECT_EQ(r.exitCode, 0) << kind << r.err;
        // Saving by renaming a new file over the name would turn the link into a plain file.
        // Together with the size check below this shows that the bytes went through to the target,
        // which held only the three bytes of alt.
        EXPECT_TRUE(std::filesystem::is_symlink(link)) << kind;
        EXPECT_GT(test::readBytes(file).size(), 100u) << kind;
        // The target was set to 0640 just before; a file deleted and created anew would normally
        // come out with other permissions.
        EXPECT_EQ(std::filesystem::status(file).permissions(), std::filesystem::perms(0640)) << kind;
    }
}

TEST(TavoRunPlot, BadUsageAndFileErrorsEndWithTwo) {
    test::TempDir dir;
    struct Case {
        std::string args;
        std::string err;  // start of standard error
    };
    // Where an expected text stops after a colon and a blank, only the start is fixed and the
    // reason that follows may be worded freely.
    const Case cases[] = {
        {"plot", "tavo-run: genau eine Plotdatei erwartet\n"},
        {"plot " + kPidPlot, "tavo-run: --png, --pdf oder --csv erwartet\n"},
        {"plot " + kPidPlot + " " + kPidPlot + " --csv x.csv", "tavo-run: genau eine Plotdatei erwartet\n"},
        {"plot " + kPidPlot + " --png", "tavo-run: --png ohne Wert\n"},
        {"plot " + kPidPlot + " --gif a.gif", "tavo-run: unbekannte Option --gif\n"},
        {"plot " + kPidPlot + " --png a.png --size 0x10", "tavo-run: --size: "},
        {"plot " + kPidPlot + " --png a.png --size 640", "tavo-run: --size: "},
        {"plot " + kPidPlot + " --png a.png --size 9000x10", "tavo-run: --size: "},
        {"plot " + kPidPlot + " --csv a.csv --size 64x64", "tavo-run: --size gilt nur mit --png\n"},
        {"plot " + dir.file("FEHLT.PLT") + " --csv " + dir.file("a.csv"), "TAVO: Datei nicht gefunden\n"},
        {"plot " + kPidPlot + " --png " + dir.file("fehlt/a.png"), "TAVO: "},
        {"plot " + kPidPlot + " --pdf " + dir.file("fehlt/a.pdf"), "TAVO: "},
    };
    for (const Case& c : cases) {
        const Result r = runTool(c.args, dir);
        EXPECT_EQ(r.exitCode, 2) << c.args;
        // substr from position 0 accepts a length beyond the end, so a message that is too short
        // fails the comparison instead of throwing. The whole of standard error is printed with
        // it.
        EXPECT_EQ(r.err.substr(0, c.err.size()), c.err) << c.args << "\n" << r.err;
    }
    // The usage lists the command.
    EXPECT_NE(runTool("plot", dir).err.find("tavo-run plot EIN.PLT --csv AUS.csv"), std::string::npos);
}

}  // namespace
}  // namespace tavo
