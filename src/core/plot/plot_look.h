// PlotLook: how a plot window presents its measurement, as the plot
// configuration dialog edits it (title and fonts, marks and lines, the axis
// number format, each curve's visibility, pen style and colour), read from a
// plot and taken back into it by the dialog's rule.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/plot/plot_data.h"

namespace tavo {

struct PlotLook {
    // The entries the dialog offers (index 0 = the axes): a plot's first
    // kAttributeCount names; the tables below hold one entry for each.
    std::vector<std::string> CurveNames;
    std::array<std::int32_t, kAttributeCount> Colors{};
    std::array<bool, kAttributeCount> Visible{};
    std::array<std::uint8_t, kAttributeCount> Styles{};
    FontDesc TitleFont;
    FontDesc AxisFont;
    std::string Title;
    bool MarkPoints = false;
    bool DrawLines = true;
    // The two fields of the axis number format as typed.
    std::string TotalDigits;
    std::string Decimals;
};

// The look of `data`. Names past the tables (only a file brings those) are
// not offered.
PlotLook ReadPlotLook(const PlotData& data);

// How far ApplyPlotLook took the look over.
enum class PlotLookApplied { Whole, TotalDigitsRefused, DecimalsRefused };

// Takes `look` over into `data` in the dialog's order: the curves' entries,
// the fonts, the title, marks and lines, then "Gesamtstellen" and
// "Nachkommastellen". A field that holds no 16-bit number stops it there:
// what came before is taken over, the rest keeps its value, and the caller
// reports the number error and leaves the layout as it was.
PlotLookApplied ApplyPlotLook(const PlotLook& look, PlotData& data);

}  // namespace tavo
