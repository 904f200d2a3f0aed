// Plot file writer and reader. The reader takes the sections in any order and
// skips every line it does not know, so hand-edited files load as far as
// their keywords go.
#include "core/plot/plot_file.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "core/platform/io_error.h"
#include "core/platform/number_format.h"
#include "core/platform/short_string.h"
#include "core/platform/text_file.h"
#include "core/platform/ui.h"
#include "core/plot/plot_data.h"

namespace tavo {

namespace {

bool isSeparator(char c) { return static_cast<unsigned char>(c) <= 0x20; }

// TextReader reads integers of 16 bits only; a colour takes 32. This is the
// token rule rebuilt on whole lines: separators are skipped, empty lines
// included, the token ends at the next separator and the rest of its line is
// skipped, which is how every colour in the file is followed. At the end of
// the file a missing token reads as 0.
std::int32_t readInt32(TextReader& in) {
    for (;;) {
        if (in.eof()) return 0;
        const std::string line = in.readLine();
        std::size_t begin = 0;
        while (begin < line.size() && isSeparator(line[begin])) ++begin;
        if (begin == line.size()) continue;
        std::size_t end = begin;
        while (end < line.size() && !isSeparator(line[end])) ++end;
        const auto v = parseInteger(std::string_view(line).substr(begin, end - begin));
        if (!v || *v < INT32_MIN || *v > INT32_MAX) throw IoError(IoErrorCode::InvalidNumber);
        return static_cast<std::int32_t>(*v);
    }
}

// A 16-bit integer followed by the rest of its line.
std::int16_t readInt16Line(TextReader& in) {
    const std::int16_t v = in.readInt16();
    in.skipLine();
    return v;
}

// A point value: a real token stored as a 32-bit float, or one of the forms
// the writer gives a value that is no number ("NAN", "INF", "-INF"), so that
// a measurement the program wrote always loads again. A finite number beyond
// the float range is refused rather than stored as an infinity.
float readPoint(TextReader& in) {
    const std::string token = in.readWord();
    in.skipLine();
    if (token.empty()) return 0.0f;
    if (token == "NAN") return std::numeric_limits<float>::quiet_NaN();
    if (token == "INF") return std::numeric_limits<float>::infinity();
    if (token == "-INF") return -std::numeric_limits<float>::infinity();
    const auto v = token.size() <= kShortStringMax ? parseReal(token) : std::nullopt;
    if (!v) throw IoError(IoErrorCode::InvalidNumber);
    const auto f = static_cast<float>(*v);
    if (std::isinf(f)) throw IoError(IoErrorCode::InvalidNumber);
    return f;
}

// A count line converted as a whole; anything that is not a 16-bit integer is
// a conversion error.
int readCount(TextReader& in) {
    const auto v = parseInteger(in.readLine());
    if (!v || *v < INT16_MIN || *v > INT16_MAX) throw IoError(IoErrorCode::InvalidNumber);
    return static_cast<int>(*v);
}

void readFont(TextReader& in, FontDesc& font) {
    font.Name = in.readLine();
    font.Size = readInt16Line(in);
    font.Color = readInt32(in);
}

void writeFont(TextWriter& out, const FontDesc& font) {
    out.writeLine(font.Name.str());
    out.writeLine(long{font.Size});
    out.writeLine(long{font.Color});
}

}  // namespace

void SavePlot(const PlotData& plot, const std::string& file) {
    TextWriter out(file);
    out.writeLine("[VERSION]");
    out.writeLine(kPlotFileVersion);
    out.writeLine("[INFOBOX]");
    out.writeLine(formatReal23(plot.RecordedAt));
    out.writeLine(plot.SourceName.str());
    out.writeLine("[TITLE]");
    out.writeLine(plot.Title.str());
    writeFont(out, plot.TitleFont);
    out.writeLine("[Axis]");
    writeFont(out, plot.AxisFont);
    out.writeLine("[CURVES]");
    out.writeLine(long{plot.CurveCount()});
    out.writeLine("[POINTS]");
    out.writeLine(long{plot.PointCount()});
    for (int i = 0; i < plot.CurveCount(); ++i) {
        out.writeLine("[CURVE]");
        out.writeLine(plot.curveName(i));
        out.writeLine(long{plot.curveStyle(i)});
        out.writeLine(long{plot.curveColor(i)});
        out.writeLine(plot.curveVisible(i) ? 1L : 0L);
        for (float v : plot.curve(i)) out.writeLine(formatReal23(v));
    }
    out.commit();
}

void LoadPlot(PlotData& plot, const std::string& file, Ui& ui) {
    TextReader in(file);
    // A "[POINTS]" before any "[CURVES]" allocates no curves.
    int declaredCurves = 0;
    int c = 0;
    while (!in.eof()) {
        const std::string line = in.readLine();
        if (line == "[VERSION]") {
            const std::string version = in.readLine();
            if (version != kPlotFileVersion) {
                ui.message(MsgKind::Information, "Information",
                           "Achtung die Datei wurde nicht mit dieser TAVO Version erstellt.", MsgButtons::Ok);
            }
            plot.FileVersion = shortString(version, kFileVersionMax);
        } else if (line == "[INFOBOX]") {
            plot.RecordedAt = in.readReal();
            in.skipLine();
            plot.SourceName = in.readLine();
        } else if (line == "[TITLE]") {
            plot.Title = in.readLine();
            readFont(in, plot.TitleFont);
        } else if (line == "[Axis]") {
            readFont(in, plot.AxisFont);
            plot.ResetCurveNames();
        } else if (line == "[CURVES]") {
            declaredCurves = readCount(in);
        } else if (line == "[POINTS]") {
            const int points = readCount(in);
            plot.AllocCurves(declaredCurves, points, ui);
        } else if (line == "[CURVE]" && c < plot.CurveCount()) {
            // The name of curve 0 in the file is not used: entry 0 is always
            // the axes. Names stay within one per possible curve, so every
            // name has attribute slots.
            std::string name = in.readLine();
            if (c > 0 && plot.CurveNames.size() < static_cast<std::size_t>(kMaxCurves))
                plot.CurveNames.emplace_back(name);
            const auto k = static_cast<std::size_t>(c);
            plot.CurveStyle[k] = static_cast<std::uint8_t>(readInt16Line(in) & 0xFF);
            plot.CurveColor[k] = readInt32(in);
            plot.CurveVisible[k] = (readInt16Line(in) & 0xFF) != 0;
            for (int j = 0; j < plot.PointCount(); ++j) plot.SetPoint(c, j, readPoint(in));
            ++c;
        }
    }
    plot.AutoScale = true;
    plot.RescaleData();
}

}  // namespace tavo
