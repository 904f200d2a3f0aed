// The plot file: the writer byte for byte, the reader's section rules, and
// damaged files, which must load or fail with IoError but never crash.
#include "core/plot/plot_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/platform/io_error.h"
#include "core/platform/short_string.h"
#include "core/plot/plot_csv.h"
#include "core/plot/plot_data.h"
#include "support/numbered.h"
#include "support/recording_ui.h"
#include "support/temp_dir.h"

namespace tavo {
namespace {

using test::readBytes;
using test::RecordingUi;
using test::TempDir;
using test::writeBytes;

const char* const kOtherVersion = "Achtung die Datei wurde nicht mit dieser TAVO Version erstellt.";

std::string dataFile(const std::string& name) { return std::string(TAVO_TEST_DATA_DIR) + "/" + name; }

std::string crlf(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\r\n";
    return s;
}

// The counterpart of crlf: a line end at the very end of the bytes adds no empty last line, so a
// complete file survives splitting and joining unchanged. A last line without an end is kept as it
// is. A lone carriage return or line feed does not split.
std::vector<std::string> splitLines(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        const std::size_t end = bytes.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(bytes.substr(start));
            break;
        }
        lines.push_back(bytes.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// What the example file holds: one plotter, three samples.
PlotData examplePlot() {
    RecordingUi ui;
    PlotData plot("C:\\TAVO\\DATA\\REGLER.SIM");
    // The constructor puts the current time here, which would make the saved bytes differ on each
    // run, so a fixed day number replaces it. The half is noon.
    plot.RecordedAt = 728659.5;
    plot.ResetCurveNames();
    plot.SetCurveName(1, "Ausgang Ü");
    plot.AllocCurves(2, 3, ui);
    plot.SetTimeAxis(0.0, 1.0);
    // The title is set explicitly because a new plot already carries Mini-Plot, and the stored
    // example holds this one.
    plot.SetPlotTitle("TAVO - Messung");
    plot.SetPoint(1, 0, 0.1f);
    plot.SetPoint(1, 1, -2.5f);
    plot.SetPoint(1, 2, 1e-7f);
    return plot;
}

// A freshly created window's data, prepared for reading as the main window
// does it.
PlotData freshPlot() {
    PlotData plot;
    plot.ResetCurveNames();
    return plot;
}

// What every loaded plot must satisfy, however damaged its file.
void expectConsistent(const PlotData& plot) {
    // A failed ASSERT leaves only this helper, not the test that called it. Callers that go on to
    // use the plot have to ask HasFatalFailure afterwards.
    ASSERT_GE(plot.CurveCount(), 0);
    ASSERT_LE(plot.CurveCount(), kMaxCurves);
    ASSERT_GE(plot.PointCount(), 0);
    ASSERT_LE(plot.PointCount(), kMaxPoints);
    if (plot.CurveCount() == 0) {
        ASSERT_EQ(plot.PointCount(), 0);
    }
    for (int k = 0; k < plot.CurveCount(); ++k) {
        ASSERT_EQ(plot.curve(k).size(), static_cast<std::size_t>(plot.PointCount()));
    }
    // The bound is the largest curve count, not the plot's own, because names can outnumber
    // curves: a plot without curves still holds the name Achsen.
    ASSERT_LE(plot.CurveNames.size(), static_cast<std::size_t>(kMaxCurves));
    ASSERT_LE(plot.FileVersion.size(), kFileVersionMax);
    const PlotRange& r = plot.DataRange;
    ASSERT_TRUE(std::isfinite(r.XMin) && std::isfinite(r.XMax) && std::isfinite(r.YMin) && std::isfinite(r.YMax));
    // The range must have a width even for constant or empty data, which holds because RescaleData
    // replaces a range without one by 0 to 1.
    ASSERT_LT(r.XMin, r.XMax);
    ASSERT_LT(r.YMin, r.YMax);
}

// Compares what the file stores. The font styles are left out since the file has no line for them,
// and so are the version and the data range, which the tests check on their own. The loop runs
// over the curves of a, so a differing count is reported first.
void expectSameMeasurement(const PlotData& a, const PlotData& b) {
    EXPECT_EQ(a.CurveCount(), b.CurveCount());
    EXPECT_EQ(a.PointCount(), b.PointCount());
    for (int k = 0; k < a.CurveCount(); ++k) {
        EXPECT_EQ(a.curve(k), b.curve(k)) << "curve " << k;
        EXPECT_EQ(a.curveColor(k), b.curveColor(k)) << k;
        EXPECT_EQ(a.curveStyle(k), b.curveStyle(k)) << k;
        EXPECT_EQ(a.curveVisible(k), b.curveVisible(k)) << k;
    }
    EXPECT_EQ(a.CurveNames, b.CurveNames);
    // The file holds 15 digits: about 0.1 ms of a day number near 740000.
    EXPECT_NEAR(a.RecordedAt, b.RecordedAt, 1e-9);
    EXPECT_EQ(a.SourceName, b.SourceName);
    EXPECT_EQ(a.Title, b.Title);
    EXPECT_EQ(a.TitleFont.Name, b.TitleFont.Name);
    EXPECT_EQ(a.TitleFont.Size, b.TitleFont.Size);
    EXPECT_EQ(a.TitleFont.Color, b.TitleFont.Color);
    EXPECT_EQ(a.AxisFont.Name, b.AxisFont.Name);
    EXPECT_EQ(a.AxisFont.Size, b.AxisFont.Size);
    EXPECT_EQ(a.AxisFont.Color, b.AxisFont.Color);
}

// Each test gets its own fixture and so an empty folder and an empty message list. Within one test
// the list keeps growing over several loads, so a test that counts messages per load has to clear
// it.
class PlotFileTest : public ::testing::Test {
protected:
    std::string save(const PlotData& plot, const std::string& name = "out.plt") {
        const std::string path = dir.file(name);
        SavePlot(plot, path);
        return readBytes(path);
    }
    // Every load starts from a fresh plot, so nothing from an earlier load in the same test can
    // hide a missing assignment. An IoError passes through to the caller.
    PlotData loadBytes(const std::string& bytes) {
        const std::string path = dir.file("in.plt");
        writeBytes(path, bytes);
        PlotData plot = freshPlot();
        LoadPlot(plot, path, ui);
        return plot;
    }
    IoErrorCode loadError(const std::string& bytes) {
        try {
            loadBytes(bytes);
        } catch (const IoError& e) {
            return e.code();
        }
        ADD_FAILURE() << "loaded without an error";
        // Reached only when the load succeeded and the test has already been marked as failed; the
        // value just satisfies the return type.
        return IoErrorCode::ReadError;
    }

    TempDir dir;
    RecordingUi ui;
};

TEST_F(PlotFileTest, WritesTheExampleByteForByte) {
    EXPECT_EQ(save(examplePlot()), readBytes(dataFile("one_curve_three_points.plt")));
}

TEST_F(PlotFileTest, ReadsTheExampleBack) {
    PlotData plot = freshPlot();
    // Scaling is switched off beforehand so that the check below shows the load switching it on
    // again.
    plot.AutoScale = false;
    LoadPlot(plot, dataFile("one_curve_three_points.plt"), ui);
    EXPECT_TRUE(ui.messages.empty());
    const PlotData want = examplePlot();
    expectSameMeasurement(plot, want);
    EXPECT_EQ(plot.curve(1), (std::vector<float>{0.1f, -2.5f, 1e-7f}));
    EXPECT_EQ(plot.TitleFont.Style, fsItalic);  // not in the file: kept
    EXPECT_EQ(plot.FileVersion, "0.994");
    EXPECT_TRUE(plot.AutoScale);
    // The bounds follow from the points -2.5 and 0.1, each moved outward by five percent of
    // itself. The upper one is computed in double and rounded once to float, and the comparison is
    // exact, so the expected value is worked out the same way.
    EXPECT_EQ(plot.DataRange, (PlotRange{0.0f, 1.0f, -2.625f, static_cast<float>(0.1f + 0.05 * 0.1f)}));
    EXPECT_EQ(save(plot), readBytes(dataFile("one_curve_three_points.plt")));
}

TEST_F(PlotFileTest, RoundTripKeepsEveryStoredField) {
    PlotData plot;
    // Six digits before the point and nine after it are just the 15 the file can hold, so this
    // time is written in full.
    plot.RecordedAt = 739251.123456789;
    plot.SourceName = "";
    // The dash and the euro sign exist in Windows-1252 but not in Latin-1, so a conversion that
    // mixes up the two code pages fails here.
    plot.SetPlotTitle("Sprungantwort «PT2» – 50 €");
    plot.TitleFont = {"Arial", 24, fsBold | fsItalic, 0x00FF00};
    plot.AxisFont = {"Courier New", 10, 0, -2147483640};  // a system colour
    plot.ResetCurveNames();
    plot.SetCurveName(1, "Größe 1");
    plot.SetCurveName(2, "");
    plot.SetCurveName(3, "  führende Blanks");
    // The line after a curve's heading is taken as its name by position, without looking for
    // keywords, so this text must not open another curve.
    plot.SetCurveName(4, "[CURVE]");  // a name looking like a keyword
    plot.AllocCurves(5, 6, ui);
    plot.SetTimeAxis(0.5, 3.0);
    // The extremes of float: negative zero, both limits, the smallest normal number and, with
    // 1e-45f, the smallest number above zero. The nine values are dealt out in turn over the 24
    // points of curves 1 to 4, so the curves start at different places in the list.
    const float values[] = {0.1f, -0.0f, FLT_MAX, -FLT_MAX, FLT_MIN, 1e-45f, 123456789.0f, -2.5f, 1.0f / 3.0f};
    int n = 0;
    for (int k = 1; k < 5; ++k) {
        plot.CurveStyle[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(k);
        plot.CurveColor[static_cast<std::size_t>(k)] = 0x123456 * k;
        plot.CurveVisible[static_cast<std::size_t>(k)] = k % 2 == 0;
        for (int i = 0; i < 6; ++i) plot.SetPoint(k, i, values[n++ % 9]);
    }
    plot.CurveVisible[0] = false;
    plot.CurveStyle[0] = psDot;

    const std::string bytes = save(plot);
    EXPECT_NE(bytes.find("\r\n\r\n[TITLE]"), std::string::npos);  // the empty source name
    PlotData back = loadBytes(bytes);
    EXPECT_TRUE(ui.messages.empty());
    expectSameMeasurement(plot, back);
    // Saving what was loaded must give the same bytes, which also covers lines that the field
    // comparison passes over or checks only to a tolerance.
    EXPECT_EQ(save(back), bytes);
}

TEST_F(PlotFileTest, AFloatPointReadsBackAsTheSameFloat) {
    RecordingUi quiet;
    PlotData plot;
    plot.ResetCurveNames();
    plot.SetCurveName(1, "x");
    // The fixed seed makes a failing value come up again on the next run.
    std::mt19937 rng(7);
    std::uniform_int_distribution<std::uint32_t> bits;
    plot.AllocCurves(2, 2000, quiet);
    for (int i = 0; i < 2000; ++i) {
        float f;
        // Random bit patterns reach very small and very large numbers alike. Infinities and NaN
        // are drawn again, because a NaN is unequal even to itself and would break the comparison
        // of the curves.
        do {
            const std::uint32_t b = bits(rng);
            std::memcpy(&f, &b, sizeof f);
        } while (!std::isfinite(f));
        plot.SetPoint(1, i, f);
    }
    const PlotData back = loadBytes(save(plot));
    EXPECT_EQ(back.curve(1), plot.curve(1));
}

TEST_F(PlotFileTest, ShapesOfPlotsAlwaysGiveCompleteFiles) {
    struct Case {
        const char* name;
        int curves;
        int points;
        int names;  // entries of CurveNames, "Achsen" included
        std::vector<std::string> namesBack;
    };
    const Case cases[] = {
        {"fewer names than curves", 4, 2, 2, {"Achsen", "n1", "", ""}},
        {"more names than curves", 2, 2, 5, {"Achsen", "n1"}},
        {"no names at all", 2, 1, 0, {"Achsen", ""}},
        {"no points", 3, 0, 3, {"Achsen", "n1", "n2"}},
        {"one point", 2, 1, 2, {"Achsen", "n1"}},
        {"no curves", 0, 0, 1, {"Achsen"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlotData plot;
        // With a count of 0 not even Achsen is set, so the writer meets a plot whose name list is
        // empty.
        if (c.names > 0) plot.ResetCurveNames();
        for (int i = 1; i < c.names; ++i) plot.SetCurveName(i, test::numbered("n", i));
        plot.AllocCurves(c.curves, c.points, ui);
        plot.SetTimeAxis(0.0, 1.0);
        // This overwrites the times too, so each curve and point has its own value: curve 2, point
        // 1 holds 21. A mix-up of curves or points would then show.
        for (int k = 0; k < c.curves; ++k)
            for (int i = 0; i < c.points; ++i) plot.SetPoint(k, i, static_cast<float>(k * 10 + i));

        const std::vector<std::string> lines = splitLines(save(plot));
        // The head takes 18 lines up to and including the point count. Each curve adds five, its
        // heading, name, style, colour and visibility, and then one line per point. Four curves of
        // two points give 18 + 4 * 7 = 46 lines.
        ASSERT_EQ(lines.size(), 18u + static_cast<std::size_t>(c.curves) * (5u + static_cast<std::size_t>(c.points)));
        for (int k = 0; k < c.curves; ++k) {
            const std::size_t at = 18 + static_cast<std::size_t>(k) * (5 + static_cast<std::size_t>(c.points));
            EXPECT_EQ(lines[at], "[CURVE]");
            // A curve without a name still gets its line, left empty. The reader counts lines, so
            // dropping it would shift style, colour and all the points by one.
            EXPECT_EQ(lines[at + 1], k < c.names ? plot.curveName(k) : "");
        }
        const PlotData back = loadBytes(crlf(lines));
        EXPECT_EQ(back.CurveCount(), c.curves);
        EXPECT_EQ(back.PointCount(), c.points);
        for (int k = 0; k < c.curves; ++k) EXPECT_EQ(back.curve(k), plot.curve(k));
        std::vector<std::string> names;
        for (const auto& s : back.CurveNames) names.push_back(s.str());
        // The names that come back follow the curves, not the old list: surplus names are lost and
        // missing ones return empty. Index 0 is Achsen even when the file has an empty line there,
        // since the reader does not take the name of curve 0 from the file.
        EXPECT_EQ(names, c.namesBack);
    }
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(PlotFileTest, HundredCurvesKeepTheirAttributesPastForty) {
    PlotData plot;
    plot.ResetCurveNames();
    // SetCurveName ignores anything above 40, so this is as far as a plot can be named by hand.
    for (int i = 1; i <= 40; ++i) plot.SetCurveName(i, test::numbered("k", i));
    plot.AllocCurves(100, 2, ui);
    for (int k = 0; k < 100; ++k) {
        const auto i = static_cast<std::size_t>(k);
        plot.CurveColor[i] = k * 1000;
        plot.CurveStyle[i] = static_cast<std::uint8_t>(k % 5);
        plot.CurveVisible[i] = k % 3 != 0;
        plot.SetPoint(k, 1, static_cast<float>(k));
    }
    const std::string bytes = save(plot);
    const PlotData back = loadBytes(bytes);
    expectSameMeasurement(
        [&] {
            // Names 41..99 were never set: they come back as empty names.
            PlotData want = plot;
            while (want.CurveNames.size() < 100) want.CurveNames.emplace_back("");
            return want;
        }(),
        back);
    EXPECT_EQ(back.curveColor(99), 99000);
    // Curves from 40 on start hidden, so a visible curve 98 can only come from the file.
    EXPECT_TRUE(back.curveVisible(98));
    EXPECT_FALSE(back.curveVisible(99));
    EXPECT_EQ(save(back), bytes);
}

// Writes the file text directly, since a PlotData cannot hold more than 100 curves and so could
// never be saved with 150. The declared count and the number of blocks are independent. Block k
// has the name c followed by k, style 1, colour k, is visible and holds the single point k + 0.5.
std::string fileWithCurves(int declared, int blocks, const char* axisSection = "[Axis]") {
    std::vector<std::string> l = {"[VERSION]", "0.994",   "[INFOBOX]", " 1.00000000000000E+0000",
                                  "",          "[TITLE]", "T",         "Arial",
                                  "12",        "0",       axisSection, "Arial",
                                  "9",         "0",       "[CURVES]",  std::to_string(declared),
                                  "[POINTS]",  "1"};
    for (int k = 0; k < blocks; ++k) {
        for (const std::string& s : {std::string("[CURVE]"), "c" + std::to_string(k), std::string("1"),
                                     std::to_string(k), std::string("1"), std::to_string(k) + ".5"})
            l.push_back(s);
    }
    return crlf(l);
}

TEST_F(PlotFileTest, AFileDeclaring150CurvesLoads100) {
    // The limit of 100 applies to the declared count, and the 50 blocks beyond it are passed over
    // like lines that mean nothing. The load goes on after the warning.
    const PlotData plot = loadBytes(fileWithCurves(150, 150));
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"Die Anzahl der Kurven wird auf 100 begrenzt."});
    EXPECT_EQ(ui.messages[0].kind, MsgKind::Warning);
    EXPECT_EQ(plot.CurveCount(), 100);
    ASSERT_EQ(plot.CurveNames.size(), 100u);
    // The file calls its first curve c0, yet index 0 keeps the name Achsen, while c99 arrives at
    // index 99. The reader thus fills names past 40, where SetCurveName stops.
    EXPECT_EQ(plot.curveName(0), "Achsen");
    EXPECT_EQ(plot.curveName(99), "c99");
    EXPECT_EQ(plot.point(99, 0), 99.5f);
    EXPECT_EQ(plot.curveColor(99), 99);
    EXPECT_EQ(plot.curveStyle(99), psDash);
}

TEST_F(PlotFileTest, NamesNeverOutgrowTheCurves) {
    // Without an "[Axis]" section the names are not reset, so a plot that
    // already has its 41 names gets the file's names appended after them.
    PlotData plot = freshPlot();
    for (int i = 1; i <= 40; ++i) plot.SetCurveName(i, "alt");
    const std::string path = dir.file("noaxis.plt");
    writeBytes(path, fileWithCurves(100, 100, "[keine Achsen]"));
    LoadPlot(plot, path, ui);
    EXPECT_EQ(plot.CurveCount(), 100);
    // The 41 old names leave room for 59 more, so c1 lands at index 41 and c59 at index 99, and
    // the names after it are dropped.
    EXPECT_EQ(plot.CurveNames.size(), 100u);
    EXPECT_EQ(plot.curveName(41), "c1");
}

TEST_F(PlotFileTest, AnotherVersionWarnsAndIsShown) {
    struct Case {
        const char* version;
        const char* shown;
    };
    // A version is kept to ten characters, so "1.0 beta 12345" is shown as "1.0 beta 1". An empty
    // version line also counts as another version and warns.
    const Case cases[] = {{"0.990", "0.990"}, {"", ""}, {"1.0 beta 12345", "1.0 beta 1"}, {"Version Ü", "Version Ü"}};
    const std::string base = readBytes(dataFile("one_curve_three_points.plt"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        std::string bytes = base;
        // The file is in Windows-1252 while the table is UTF-8, so the text is converted before it
        // goes in. The version line comes first in the file, so the first hit is the right one.
        bytes.replace(bytes.find("0.994"), 5, utf8ToCp1252(c.version));
        ui.messages.clear();
        const PlotData plot = loadBytes(bytes);
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].kind, MsgKind::Information);
        EXPECT_EQ(ui.messages[0].caption, "Information");
        EXPECT_EQ(ui.messages[0].text, kOtherVersion);
        EXPECT_EQ(ui.messages[0].buttons, MsgButtons::Ok);
        EXPECT_EQ(plot.FileVersion, c.shown);
        EXPECT_EQ(plot.VersionText(), std::string("TAVO V") + c.shown);
        // Another version only informs; the rest of the file has to load in full.
        expectSameMeasurement(plot, examplePlot());
    }
}

TEST_F(PlotFileTest, LinesThatAreNoKeywordAreSkipped) {
    const std::string base = readBytes(dataFile("one_curve_three_points.plt"));
    // A keyword must match the whole line exactly: another case or a blank before or after it
    // makes the line an ordinary one. That holds only between sections, as lines inside a section
    // are taken by position.
    const std::vector<std::string> extras = {"Kommentar", "", "[curve]", "[CURVE] ", " [Axis]", "[UNBEKANNT]"};
    for (const std::string& extra : extras) {
        SCOPED_TRACE(extra);
        std::string bytes = base;
        for (const char* section : {"[TITLE]", "[CURVES]", "[CURVE]"}) {
            // Each place is searched again because the insertions before it move the text. Looking
            // for [CURVE] does not stop at [CURVES], where an S stands before the bracket.
            const std::size_t at = bytes.find(section);
            bytes.insert(at, extra + "\r\n");
        }
        bytes += extra + "\r\n";
        const PlotData plot = loadBytes(bytes);
        EXPECT_TRUE(ui.messages.empty());
        expectSameMeasurement(plot, examplePlot());
    }
}

TEST_F(PlotFileTest, LineFeedOnlyFilesLoadAlike) {
    std::string bytes = readBytes(dataFile("one_curve_three_points.plt"));
    std::string lf;
    // Dropping each carriage return leaves bare line feeds, which the reader must accept as line
    // ends although the writer never produces them.
    for (char c : bytes)
        if (c != '\r') lf.push_back(c);
    expectSameMeasurement(loadBytes(lf), examplePlot());
}

TEST_F(PlotFileTest, SurplusCurveBlocksAreReadAsOrdinaryLines) {
    // Once the declared number of curves has been read, a further [CURVE] no longer opens a block.
    // Its name, style, colour and points go by as lines without meaning.
    PlotData plot = freshPlot();
    LoadPlot(plot, dataFile("more_curve_blocks_than_declared.plt"), ui);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(plot.CurveCount(), 3);
    EXPECT_EQ(plot.CurveNames, (std::vector<ShortString>{"Achsen", "eins", "zwei"}));
    EXPECT_EQ(plot.curve(2), (std::vector<float>{3.0f, 4.0f}));
    EXPECT_EQ(plot.curveColor(2), 16711680);
    EXPECT_EQ(plot.curveStyle(2), psDot);
    // Slot 3 exists but no curve: the fourth block did not reach it.
    EXPECT_EQ(plot.curveColor(3), DefaultCurveColor(3));
    EXPECT_EQ(plot.curveStyle(3), psSolid);
}

TEST_F(PlotFileTest, PointsBeforeCurvesAllocateNothing) {
    // The point count triggers the allocation with the curve count known by then, which is still 0
    // in this order. The curve count that follows does not make up for it, so the plot stays empty
    // without a warning.
    PlotData plot = freshPlot();
    LoadPlot(plot, dataFile("points_before_curves.plt"), ui);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(plot.CurveCount(), 0);
    EXPECT_EQ(plot.PointCount(), 0);
    EXPECT_EQ(plot.CurveNames, (std::vector<ShortString>{"Achsen"}));
    EXPECT_EQ(plot.DataRange, (PlotRange{0, 1, 0, 1.05f}));  // no values: 0 .. 1 widened
    expectConsistent(plot);
}

TEST_F(PlotFileTest, StyleAndVisibilityKeepTheLowByteColoursAllThirtyTwoBits) {
    PlotData plot = freshPlot();
    LoadPlot(plot, dataFile("attributes_beyond_byte_range.plt"), ui);
    ASSERT_EQ(plot.CurveCount(), 3);
    // Style and visibility are cut to a byte: 260 is 256 + 4 and leaves style 4, while 256 leaves
    // 0 and hides the curve. A visibility of 2 is not 0 and counts as visible. Colours keep their
    // sign, since system colours are negative.
    EXPECT_EQ(plot.curveStyle(1), 4);    // 260
    EXPECT_FALSE(plot.curveVisible(1));  // 256
    EXPECT_TRUE(plot.curveVisible(2));   // 2
    EXPECT_EQ(plot.curveColor(0), -2147483640);
    EXPECT_EQ(plot.curveColor(1), 16711680);
    EXPECT_EQ(plot.curveColor(2), -16777216);
    EXPECT_EQ(plot.point(0, 0), 0.5f);
    EXPECT_EQ(plot.point(1, 0), 2.5f);
    EXPECT_EQ(plot.point(2, 0), -1000.0f);
    // The values written back are those held.
    const std::vector<std::string> lines = splitLines(save(plot));
    // Skips the 18 lines of the head and the six of curve 0, which has one point. Two lines on is
    // the style of curve 1 and four lines on its visibility. They are written as 4 and 0, not as
    // the 260 and 256 once read.
    EXPECT_EQ(lines[18 + 6 + 2], "4");
    EXPECT_EQ(lines[18 + 6 + 4], "0");
}

TEST_F(PlotFileTest, AFileEndingInsideACurveLoadsWithZeros) {
    // The end of the file is no error: a number that is missing there reads as 0, and points never
    // reached keep the zeros of the allocation. An empty line where a number belongs does stop the
    // load.
    PlotData plot = freshPlot();
    LoadPlot(plot, dataFile("truncated_in_curve.plt"), ui);
    ASSERT_EQ(plot.CurveCount(), 2);
    EXPECT_EQ(plot.curveStyle(1), 4);
    EXPECT_EQ(plot.curveColor(1), 255);
    EXPECT_FALSE(plot.curveVisible(1));  // missing: reads as 0
    EXPECT_EQ(plot.curve(1), (std::vector<float>{0, 0, 0}));
    EXPECT_EQ(plot.curve(0), (std::vector<float>{0, 1, 2}));
}

TEST_F(PlotFileTest, ConversionErrorsStopTheLoad) {
    struct Case {
        const char* name;
        const char* from;
        const char* to;
    };
    const std::string base = readBytes(dataFile("one_curve_three_points.plt"));
    // Whole lines must be valid numbers of the expected kind. Style 65536 fails because it does
    // not fit 16 bits, though 260 would pass and be cut. A point of 2.5E+0039 lies above the
    // largest float, about 3.4E+0038. The line ends in the search texts tie each replacement to a
    // full line, so that "2" does not match inside another number.
    const Case cases[] = {
        {"curve count not a number", "[CURVES]\r\n2\r\n", "[CURVES]\r\nzwei\r\n"},
        {"curve count empty", "[CURVES]\r\n2\r\n", "[CURVES]\r\n\r\n"},
        {"curve count with a trailing blank", "[CURVES]\r\n2\r\n", "[CURVES]\r\n2 \r\n"},
        {"curve count beyond 16 bits", "[CURVES]\r\n2\r\n", "[CURVES]\r\n70000\r\n"},
        {"point count real", "[POINTS]\r\n3\r\n", "[POINTS]\r\n3.0\r\n"},
        {"value with a comma", "-2.50000000000000E+0000", "-2,50000000000000E+0000"},
        {"value beyond the float range", "-2.50000000000000E+0000", "-2.50000000000000E+0039"},
        {"value INFINITY", "-2.50000000000000E+0000", " INFINITY"},
        {"value nan in small letters", "-2.50000000000000E+0000", " nan"},
        {"style not a number", "Achsen\r\n0\r\n", "Achsen\r\nsolid\r\n"},
        {"style beyond 16 bits", "Achsen\r\n0\r\n", "Achsen\r\n65536\r\n"},
        {"colour in hex", "\r\n255\r\n", "\r\n0xFF\r\n"},
        {"colour beyond 32 bits", "\r\n255\r\n", "\r\n4294967296\r\n"},
        {"font size not a number", "\r\n16\r\n", "\r\ngross\r\n"},
        {"date not a number", " 7.28659500000000E+0005", "heute"},
        {"date missing", " 7.28659500000000E+0005\r\nREGLER.SIM", "\r\nREGLER.SIM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = base;
        const std::size_t at = bytes.find(c.from);
        // If the example file changes and a search text is no longer found, the test stops here
        // with the case's name instead of failing inside replace.
        ASSERT_NE(at, std::string::npos);
        bytes.replace(at, std::strlen(c.from), c.to);
        EXPECT_EQ(loadError(bytes), IoErrorCode::InvalidNumber);
    }
    try {
        PlotData plot = freshPlot();
        LoadPlot(plot, dataFile("count_not_an_integer.plt"), ui);
        ADD_FAILURE() << "loaded";
    } catch (const IoError& e) {
        EXPECT_STREQ(e.what(), "Ungültige numerische Eingabe");
    }
    PlotData plot = freshPlot();
    EXPECT_THROW(LoadPlot(plot, dataFile("value_not_a_number.plt"), ui), IoError);
}

TEST_F(PlotFileTest, AMissingFileIsAnIoError) {
    PlotData plot = freshPlot();
    try {
        LoadPlot(plot, dir.file("fehlt.plt"), ui);
        ADD_FAILURE() << "loaded";
    } catch (const IoError& e) {
        EXPECT_EQ(e.code(), IoErrorCode::FileNotFound);
        EXPECT_STREQ(e.what(), "Datei nicht gefunden");
    }
    EXPECT_EQ(plot.CurveCount(), 0);
}

TEST_F(PlotFileTest, ASaveThatFailsLeavesNoFile) {
    // The two cases fail for different reasons, a folder that does not exist and a target that is
    // a folder. Neither may leave a partly written or temporary file.
    EXPECT_THROW(SavePlot(examplePlot(), dir.file("kein/ordner.plt")), IoError);
    EXPECT_THROW(SavePlot(examplePlot(), dir.path().string()), IoError);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST_F(PlotFileTest, PointsThatAreNoNumberAreSavedSoThatTheyLoadAgain) {
    PlotData plot = examplePlot();
    plot.SetPoint(1, 0, std::numeric_limits<float>::quiet_NaN());
    plot.SetPoint(1, 1, std::numeric_limits<float>::infinity());
    plot.SetPoint(1, 2, -std::numeric_limits<float>::infinity());
    const std::string bytes = save(plot);
    // The words are in capitals and padded with blanks on the right. The reader takes exactly
    // these forms, while small letters or the long form INFINITY are conversion errors.
    for (const char* line :
         {"\r\n NAN                   \r\n", "\r\n INF                   \r\n", "\r\n-INF                   \r\n"})
        EXPECT_NE(bytes.find(line), std::string::npos) << line;
    const PlotData back = loadBytes(bytes);
    ASSERT_EQ(back.PointCount(), 3);
    // A NaN is unequal to itself, so it needs isnan where the infinities can be compared directly.
    EXPECT_TRUE(std::isnan(back.point(1, 0)));
    EXPECT_EQ(back.point(1, 1), std::numeric_limits<float>::infinity());
    EXPECT_EQ(back.point(1, 2), -std::numeric_limits<float>::infinity());
    EXPECT_EQ(save(back), bytes);
}

// A real file of a few curves, so that cutting and damaging it reaches every
// section and every kind of line.
std::string realFile(TempDir& dir) {
    PlotData plot = examplePlot();
    RecordingUi ui;
    // The example plot has names up to index 1, so 2 and 3 have to follow in this order to land at
    // their own indexes.
    plot.SetCurveName(2, "Stellgröße");
    plot.SetCurveName(3, "Störung");
    // Allocating anew drops the example's three points, so times and values are filled in
    // afterwards. Four curves of five points make 58 lines.
    plot.AllocCurves(4, 5, ui);
    plot.SetTimeAxis(0.0, 2.0);
    for (int k = 1; k < 4; ++k)
        for (int i = 0; i < 5; ++i) plot.SetPoint(k, i, static_cast<float>(k - i) * 0.37f);
    plot.CurveColor[3] = -2147483640;
    plot.CurveStyle[2] = psDashDotDot;
    SavePlot(plot, dir.file("real.plt"));
    return readBytes(dir.file("real.plt"));
}

TEST_F(PlotFileTest, EveryPrefixOfARealFileLoadsOrFails) {
    const std::string bytes = realFile(dir);
    int loaded = 0;
    // Runs from the empty file to the complete one, so both ends are tried as well.
    for (std::size_t n = 0; n <= bytes.size(); ++n) {
        SCOPED_TRACE(n);
        PlotData plot;
        try {
            plot = loadBytes(bytes.substr(0, n));
            ++loaded;
        } catch (const IoError&) {
            // An IoError is a proper answer to a cut file. Any other exception is not caught and
            // fails the test.
            continue;
        }
        expectConsistent(plot);
        if (HasFatalFailure()) return;
        // A plot recovered from a cut file must itself be fit to be saved and loaded again, with
        // the same counts and points.
        const PlotData back = loadBytes(save(plot));
        EXPECT_EQ(back.CurveCount(), plot.CurveCount());
        EXPECT_EQ(back.PointCount(), plot.PointCount());
        for (int k = 0; k < plot.CurveCount(); ++k) EXPECT_EQ(back.curve(k), plot.curve(k));
    }
    // Most cuts land in a place the reader takes as a shorter file.
    EXPECT_GT(loaded, static_cast<int>(bytes.size()) / 2);
}

TEST_F(PlotFileTest, DamagedFilesLoadOrFail) {
    const std::string bytes = realFile(dir);
    const std::vector<std::string> lines = splitLines(bytes);
    // Keywords in the wrong place, counts at and beyond the limits, a number close to the float
    // limit, a line longer than a short string can hold, and the control characters 0x1A and NUL.
    // The last two are built by length, as a plain literal would end at the NUL.
    const std::string noise[] = {"[CURVE]",
                                 "[CURVES]",
                                 "[POINTS]",
                                 "[Axis]",
                                 "[VERSION]",
                                 "[INFOBOX]",
                                 "-1",
                                 "0",
                                 "32767",
                                 "-32768",
                                 "150",
                                 "20000",
                                 "1E+0038",
                                 "x",
                                 "",
                                 std::string(300, '7'),
                                 std::string(1, '\x1A'),
                                 std::string(1, '\0')};
    // The seed repeats the same 1500 rounds on each run. The engine's numbers are fixed by the
    // standard but the distribution's are not, so another standard library may damage the lines
    // differently.
    std::mt19937 rng(20240601);
    // Gives an index from 0 to n - 1. For n = 0 the upper bound would wrap around to the largest
    // value, so callers must rule out empty containers first.
    auto pick = [&rng](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
    for (int round = 0; round < 1500; ++round) {
        std::vector<std::string> l = lines;
        const int changes = 1 + static_cast<int>(pick(3));
        // Deletions could in principle empty the list, and each kind of change draws an index from
        // it, so the loop stops when no lines are left.
        for (int c = 0; c < changes && !l.empty(); ++c) {
            switch (pick(5)) {
                case 0:
                    l[pick(l.size())] = noise[pick(std::size(noise))];
                    break;
                case 1:
                    l.erase(l.begin() + static_cast<long>(pick(l.size())));
                    break;
                case 2:
                    l.insert(l.begin() + static_cast<long>(pick(l.size())), noise[pick(std::size(noise))]);
                    break;
                case 3: {
                    std::string& s = l[pick(l.size())];
                    // The new byte can be any of the 256 values, a line feed included, so one line
                    // may turn into two for the reader.
                    if (!s.empty()) s[pick(s.size())] = static_cast<char>(pick(256));
                    break;
                }
                default:
                    // Both draws may hit the same line, and then this change does nothing.
                    std::swap(l[pick(l.size())], l[pick(l.size())]);
                    break;
            }
        }
        // The damaged text is printed with a failure, so the case can be repeated from the output
        // alone.
        SCOPED_TRACE(crlf(l));
        PlotData plot;
        try {
            plot = loadBytes(crlf(l));
        } catch (const IoError&) {
            continue;
        }
        // Damage may alter counts and points, so there is no expected content to compare with;
        // what must hold is that the plot is consistent and survives another save and load.
        expectConsistent(plot);
        if (HasFatalFailure()) return;
        const PlotData back = loadBytes(save(plot));
        ASSERT_EQ(back.CurveCount(), plot.CurveCount());
    }
}

// Ordinary users, as CTest runs them: both writers of a measurement
// respect a write-protected file and a read-only folder.
class SavePlotAsUser : public ::testing::Test {
protected:
    void SetUp() override {
        // The superuser may write despite the permission bits, so the refusal tested here would
        // not happen.
        if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser; CTest runs this as nobody";
    }
};

// Both writers take the same arguments, so one table of function pointers puts them through the
// same steps. The name tells in a failure which one it was.
const std::pair<const char*, void (*)(const PlotData&, const std::string&)> kPlotWriters[] = {
    {"SavePlot", SavePlot},
    {"SavePlotCsv", SavePlotCsv},
};

TEST_F(SavePlotAsUser, AWriteProtectedFileIsRefusedAndAWritableOneInAReadOnlyFolderWritten) {
    for (const auto& [name, write] : kPlotWriters) {
        // Each writer gets its own folder, so the permissions set for the first do not affect the
        // second.
        TempDir dir;
        const std::string file = dir.file("MESSUNG.PLT");
        writeBytes(file, "alt");
        ::chmod(file.c_str(), 0444);
        try {
            write(examplePlot(), file);
            ADD_FAILURE() << name << " replaced a write-protected file";
        } catch (const IoError& e) {
            EXPECT_STREQ(e.what(), "Zugriff verweigert") << name;
        }
        // The refusal must come before the old content is touched; a file emptied first and then
        // refused would lose the measurement.
        EXPECT_EQ(readBytes(file), "alt") << name;

        ::chmod(file.c_str(), 0644);
        ::chmod(dir.path().c_str(), 0555);
        // In a folder without write permission no file can be created or renamed, so replacing the
        // target by way of a temporary file is impossible. The writer has to write into the
        // existing file, whose own permissions allow it.
        write(examplePlot(), file);
        // The old content was three bytes, so more than 20 shows that the new measurement was
        // written.
        EXPECT_GT(readBytes(file).size(), 20u) << name;
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << name;
        ::chmod(dir.path().c_str(), 0755);
    }
}

}  // namespace
}  // namespace tavo
