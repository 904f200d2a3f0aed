/*
 * Copies a plot's presentation settings into an editable value and back, the two number fields
 * travelling as text. Curve names only go outward: on the way back they merely limit how many
 * table entries are copied.
 */
#include "core/plot/plot_look.h"

#include <algorithm>
#include <optional>

#include "core/platform/number_format.h"

namespace tavo {

namespace {

std::optional<std::int16_t> digitsField(const std::string& text) {
    const auto v = parseInteger(text);
    // The range is checked before narrowing: "40000" yields nothing, where the cast alone would
    // give -25536.
    if (!v || *v < INT16_MIN || *v > INT16_MAX) return std::nullopt;
    return static_cast<std::int16_t>(*v);
}

}  // namespace

PlotLook ReadPlotLook(const PlotData& data) {
    PlotLook look;
    // With 60 names only 41 entries are copied; with 5, slots 5 to 40 stay zero and hidden.
    const std::size_t names = std::min<std::size_t>(data.CurveNames.size(), kAttributeCount);
    for (std::size_t i = 0; i < names; ++i) {
        look.CurveNames.push_back(data.CurveNames[i].str());
        look.Colors[i] = data.CurveColor[i];
        look.Visible[i] = data.CurveVisible[i];
        look.Styles[i] = data.CurveStyle[i];
    }
    look.TitleFont = data.TitleFont;
    look.AxisFont = data.AxisFont;
    look.Title = data.Title.str();
    look.MarkPoints = data.MarkPoints;
    look.DrawLines = data.DrawLines;
    look.TotalDigits = std::to_string(data.TotalDigits);
    look.Decimals = std::to_string(data.Decimals);
    return look;
}

PlotLookApplied ApplyPlotLook(const PlotLook& look, PlotData& data) {
    // The plot's present list counts too, so a look with more names leaves slots past that list
    // untouched.
    const std::size_t names = std::min({look.CurveNames.size(), data.CurveNames.size(), std::size_t{kAttributeCount}});
    for (std::size_t i = 0; i < names; ++i) {
        data.CurveColor[i] = look.Colors[i];
        data.CurveVisible[i] = look.Visible[i];
        data.CurveStyle[i] = look.Styles[i];
    }
    data.TitleFont = look.TitleFont;
    data.AxisFont = look.AxisFont;
    data.SetPlotTitle(look.Title);
    data.MarkPoints = look.MarkPoints;
    data.DrawLines = look.DrawLines;
    const auto digits = digitsField(look.TotalDigits);
    if (!digits) return PlotLookApplied::TotalDigitsRefused;
    data.TotalDigits = *digits;
    const auto decimals = digitsField(look.Decimals);
    // TotalDigits is already stored here: "12" with "x" leaves 12 beside the old Decimals.
    if (!decimals) return PlotLookApplied::DecimalsRefused;
    data.Decimals = *decimals;
    return PlotLookApplied::Whole;
}

}  // namespace tavo
