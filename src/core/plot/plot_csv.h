// Curves as comma-separated values for other programs: UTF-8, LF line ends,
// a header "Zeit" and the curve names, then one row per point.
#pragma once

#include <iosfwd>
#include <string>

namespace tavo {

class PlotData;

// Writes the header and the rows of curves 0..CurveCount-1 to `out`. Values
// have up to 9 significant digits (every float reads back exactly), a point
// as decimal separator whatever the locale, and "nan", "inf", "-inf" for the
// non-finite ones. A name holding a comma, a quote or a line end is quoted,
// its quotes doubled; a curve without a name gets an empty field.
void WritePlotCsv(const PlotData& plot, std::ostream& out);

// The same into a file, written beside the old one and renamed over it when
// complete; a failure raises IoError and leaves the old file as it was.
void SavePlotCsv(const PlotData& plot, const std::string& file);

}  // namespace tavo
