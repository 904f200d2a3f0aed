// The CSV export. It is not a file of the old program, so it follows today's
// habits (UTF-8, LF) rather than TextWriter's CP1252 and CR LF, but saves the
// same safe way: into a temporary file beside the target, then a rename.
#include "core/plot/plot_csv.h"

#include <charconv>
#include <cstdio>
#include <ostream>
#include <string_view>

#include "core/platform/file_replacement.h"
#include "core/platform/io_error.h"
#include "core/plot/plot_data.h"

namespace tavo {

namespace {

void appendField(std::string& row, std::string_view name) {
    if (name.find_first_of(",\"\r\n") == std::string_view::npos) {
        row.append(name);
        return;
    }
    row.push_back('"');
    for (char ch : name) {
        if (ch == '"') row.push_back('"');
        row.push_back(ch);
    }
    row.push_back('"');
}

void appendValue(std::string& row, float value) {
    // to_chars never looks at the locale; general form with precision 9 is
    // what "%.9g" gives.
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, double{value}, std::chars_format::general, 9);
    row.append(buf, res.ptr);
}

// Hands the text to `emit` a row at a time, so a large plot is never held
// twice in memory.
template <typename Emit>
void emitCsv(const PlotData& plot, Emit&& emit) {
    std::string row = "Zeit";
    for (int k = 1; k < plot.CurveCount(); ++k) {
        row.push_back(',');
        appendField(row, plot.curveName(k));
    }
    row.push_back('\n');
    emit(row);
    if (plot.CurveCount() == 0) return;
    for (int i = 0; i < plot.PointCount(); ++i) {
        row.clear();
        for (int k = 0; k < plot.CurveCount(); ++k) {
            if (k > 0) row.push_back(',');
            appendValue(row, plot.point(k, i));
        }
        row.push_back('\n');
        emit(row);
    }
}

}  // namespace

void WritePlotCsv(const PlotData& plot, std::ostream& out) {
    emitCsv(plot, [&out](std::string_view row) { out.write(row.data(), static_cast<std::streamsize>(row.size())); });
}

void SavePlotCsv(const PlotData& plot, const std::string& file) {
    FileReplacement out(file);
    emitCsv(plot, [&out](std::string_view row) { out.write(row); });
    out.commit();
}

}  // namespace tavo
