// The plot file (.PLT): one measurement as CP1252 text with CR LF lines,
// keyword lines in square brackets followed by their values.
#pragma once

#include <string>

namespace tavo {

class PlotData;
class Ui;

// Writes the measurement. The file is written beside the old one and renamed
// over it when complete, so a failed save raises IoError and leaves the old
// file as it was. A curve without a name gets an empty name line; names
// beyond the curves are not written.
void SavePlot(const PlotData& plot, const std::string& file);

// Reads a file into `plot`, which the caller has created and prepared with
// ResetCurveNames. Messages (other version, AllocCurves' limits) go through
// `ui`. At the end AutoScale is on and DataRange recomputed. A file that
// cannot be read, a count line that is not an integer or a value that is not
// a number raises IoError; `plot` then holds what was read so far and is not
// to be shown.
void LoadPlot(PlotData& plot, const std::string& file, Ui& ui);

}  // namespace tavo
