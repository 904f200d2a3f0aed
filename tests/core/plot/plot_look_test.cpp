// PlotLook: what the plot configuration dialog shows of a plot, and how an
// edited look is taken back, up to the first field that holds no number.
#include "core/plot/plot_look.h"

#include <gtest/gtest.h>

#include <string>

namespace tavo {
namespace {

// Three named curves with settings that differ from every default.
PlotData examplePlot() {
    PlotData d("PID.SIM");
    d.ResetCurveNames();
    d.SetCurveName(1, "Sollwert");
    d.SetCurveName(2, "Regelgröße");
    d.SetCurveName(3, "Stellgröße");
    d.CurveColor[2] = 0x00FF00;
    d.CurveVisible[3] = false;
    d.CurveStyle[1] = psDot;
    d.TitleFont = {"Arial", 14, fsBold, 0x0000FF};
    d.AxisFont = {"Courier New", 9, 0, 0x000000};
    d.SetPlotTitle("Sprungantwort");
    d.MarkPoints = true;
    d.DrawLines = false;
    d.TotalDigits = 10;
    d.Decimals = 3;
    return d;
}

TEST(PlotLook, ReadsWhatTheDialogShows) {
    const PlotData d = examplePlot();
    const PlotLook look = ReadPlotLook(d);
    ASSERT_EQ(look.CurveNames.size(), 4u);
    EXPECT_EQ(look.CurveNames[2], "Regelgröße");
    EXPECT_EQ(look.Colors[2], 0x00FF00);
    EXPECT_FALSE(look.Visible[3]);
    EXPECT_EQ(look.Styles[1], std::uint8_t{psDot});
    EXPECT_EQ(look.TitleFont, d.TitleFont);
    EXPECT_EQ(look.AxisFont, d.AxisFont);
    EXPECT_EQ(look.Title, "Sprungantwort");
    EXPECT_TRUE(look.MarkPoints);
    EXPECT_FALSE(look.DrawLines);
    EXPECT_EQ(look.TotalDigits, "10");
    EXPECT_EQ(look.Decimals, "3");
}

TEST(PlotLook, OffersNoNamesPastTheTables) {
    PlotData d;
    d.ResetCurveNames();
    for (int i = 1; i < 60; ++i) d.CurveNames.push_back("K" + std::to_string(i));
    EXPECT_EQ(ReadPlotLook(d).CurveNames.size(), std::size_t{kAttributeCount});
}

TEST(PlotLook, ReadAndAppliedUnchangedLeavesThePlotAsItWas) {
    PlotData d = examplePlot();
    EXPECT_EQ(ApplyPlotLook(ReadPlotLook(d), d), PlotLookApplied::Whole);
    const PlotData before = examplePlot();
    EXPECT_EQ(d.CurveColor, before.CurveColor);
    EXPECT_EQ(d.CurveVisible, before.CurveVisible);
    EXPECT_EQ(d.CurveStyle, before.CurveStyle);
    EXPECT_EQ(d.TitleFont, before.TitleFont);
    EXPECT_EQ(d.Title, before.Title);
    EXPECT_EQ(d.TotalDigits, before.TotalDigits);
    EXPECT_EQ(d.Decimals, before.Decimals);
}

// The edited look is taken over field by field; the number fields come last,
// and the first that is refused keeps itself and what follows as they were.
TEST(PlotLook, AppliesUpToTheFirstFieldThatHoldsNoNumber) {
    struct Case {
        const char* name;
        const char* totalDigits;
        const char* decimals;
        PlotLookApplied applied;
        std::int16_t expectedDigits;
        std::int16_t expectedDecimals;
    };
    const Case cases[] = {
        {"both numbers", "6", "0", PlotLookApplied::Whole, 6, 0},
        {"negative numbers", "-4", "-1", PlotLookApplied::Whole, -4, -1},
        {"16-bit limits", "32767", "-32768", PlotLookApplied::Whole, 32767, -32768},
        {"digits no number", "sechs", "1", PlotLookApplied::TotalDigitsRefused, 10, 3},
        {"digits empty", "", "1", PlotLookApplied::TotalDigitsRefused, 10, 3},
        {"digits past 16 bits", "32768", "1", PlotLookApplied::TotalDigitsRefused, 10, 3},
        {"decimals no number", "7", "2,5", PlotLookApplied::DecimalsRefused, 7, 3},
        {"decimals past 16 bits", "7", "-32769", PlotLookApplied::DecimalsRefused, 7, 3},
    };
    for (const Case& c : cases) {
        PlotData d = examplePlot();
        PlotLook look = ReadPlotLook(d);
        look.Colors[1] = 0x800080;
        look.Visible[2] = false;
        look.Styles[3] = psDashDot;
        look.TitleFont.Size = 20;
        look.AxisFont.Name = "Arial";
        look.Title = "Neu";
        look.MarkPoints = false;
        look.DrawLines = true;
        look.TotalDigits = c.totalDigits;
        look.Decimals = c.decimals;

        EXPECT_EQ(ApplyPlotLook(look, d), c.applied) << c.name;
        EXPECT_EQ(d.TotalDigits, c.expectedDigits) << c.name;
        EXPECT_EQ(d.Decimals, c.expectedDecimals) << c.name;
        // What comes before the number fields is taken over in every case.
        EXPECT_EQ(d.CurveColor[1], 0x800080) << c.name;
        EXPECT_FALSE(d.CurveVisible[2]) << c.name;
        EXPECT_EQ(d.CurveStyle[3], std::uint8_t{psDashDot}) << c.name;
        EXPECT_EQ(d.TitleFont.Size, 20) << c.name;
        EXPECT_EQ(d.AxisFont.Name, "Arial") << c.name;
        EXPECT_EQ(d.Title, "Neu") << c.name;
        EXPECT_FALSE(d.MarkPoints) << c.name;
        EXPECT_TRUE(d.DrawLines) << c.name;
    }
}

// A look read from a plot with fewer curves touches no entry past its own.
TEST(PlotLook, LeavesTheEntriesPastItsNamesAlone) {
    PlotData small;
    small.ResetCurveNames();
    small.SetCurveName(1, "Eins");
    PlotLook look = ReadPlotLook(small);
    look.Colors.fill(0x123456);

    PlotData d = examplePlot();
    ApplyPlotLook(look, d);
    EXPECT_EQ(d.CurveColor[0], 0x123456);
    EXPECT_EQ(d.CurveColor[1], 0x123456);
    EXPECT_EQ(d.CurveColor[2], 0x00FF00);
    EXPECT_EQ(d.CurveColor[3], examplePlot().CurveColor[3]);
}

}  // namespace
}  // namespace tavo
