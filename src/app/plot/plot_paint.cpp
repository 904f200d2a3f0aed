// Drawing steps of the plot. Coordinates come from PlotView as the old
// integer device coordinates, which name pixels; a one-unit pen is centred on
// a pixel by adding half a unit. Axes, ticks, frames and marks run along the
// pixel grid and are drawn without smoothing, exactly on their pixels; the
// curves are anti-aliased.
#include "app/plot/plot_paint.h"

#include <QFontMetrics>
#include <QLineF>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPalette>
#include <QPen>
#include <QPointF>
#include <QString>
#include <QVector>
#include <algorithm>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/platform/short_string.h"

namespace tavo {

namespace {

QString qs(const std::string& utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

// The dash patterns of the old one-pixel pen styles, in pen widths.
void applyStyle(QPen& pen, std::uint8_t style) {
    switch (style) {
        case psSolid:
            pen.setStyle(Qt::SolidLine);
            break;
        case psDash:
            pen.setDashPattern({18, 6});
            break;
        case psDot:
            pen.setDashPattern({3, 3});
            break;
        case psDashDot:
            pen.setDashPattern({9, 6, 3, 6});
            break;
        case psDashDotDot:
            pen.setDashPattern({9, 3, 3, 3, 3, 3});
            break;
        case 5:
            pen.setStyle(Qt::NoPen);
            break;  // the old "null" pen style
        default:
            pen.setStyle(Qt::SolidLine);
            break;
    }
}

// Half a unit for odd pen widths: the centre of the pixel an integer names.
double pixelOffset(int penWidth) { return penWidth % 2 != 0 ? 0.5 : 0.0; }

void line(QPainter& p, IntPoint a, IntPoint b, double off) {
    p.drawLine(QPointF(a.X + off, a.Y + off), QPointF(b.X + off, b.Y + off));
}

// A rectangle as the old call drew it: right and bottom are outside.
void frameRect(QPainter& p, int l, int t, int r, int b, double off) {
    if (r - l < 1 || b - t < 1) return;
    p.drawRect(QRectF(l + off, t + off, r - l - 1, b - t - 1));
}

// Text with its top left corner at pos, in the pen's colour.
void textAt(QPainter& p, IntPoint pos, const QString& text) {
    p.drawText(QPointF(pos.X, pos.Y + p.fontMetrics().ascent()), text);
}

void textRightAt(QPainter& p, IntPoint pos, const QString& text) {
    const int w = p.fontMetrics().horizontalAdvance(text);
    p.drawText(QPointF(pos.X - w, pos.Y + p.fontMetrics().ascent()), text);
}

void useAxisFont(QPainter& p, const PlotData& data, const QPalette& palette) {
    p.setFont(ToQFont(data.AxisFont));
    p.setPen(QPen(WinColor(data.AxisFont.Color, palette)));
}

void drawMark(QPainter& p, int x, int y, double off) {
    const bool smooth = p.testRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.drawRect(QRectF(x - 2 + off, y - 2 + off, 3, 3));
    p.setRenderHint(QPainter::Antialiasing, smooth);
}

// Wide pens are stroked as outlines, whose cost grows faster than their
// length; solid lines are drawn in pieces of this many segments, joined by
// their round ends.
constexpr int kWideChunk = 16;
// A wide solid line on a raster surface goes as single segments with square
// ends, which the raster engine fills as quadrilaterals without building an
// outline; each square end covers the round join it stands in for.
constexpr int kSegments = -1;

// Whether `painter` fills wide square-ended segments itself: a raster
// surface without scaling or rotation (a printer or PDF file strokes the
// outline as it is given).
bool fillsSegments(const QPainter& painter) {
    const QPaintEngine* engine = painter.paintEngine();
    return engine && engine->type() == QPaintEngine::Raster &&
           painter.deviceTransform().type() <= QTransform::TxTranslate;
}

// A device coordinate on the surface (|v| <= detail::kGuard) rounded to the
// nearest integer, halves to even, as std::nearbyint does in the default
// rounding mode: adding 1.5 * 2^52 leaves no bits below the units.
constexpr double kRoundShift = 6755399441055744.0;

int roundOnSurface(double v) { return static_cast<int>((v + kRoundShift) - kRoundShift); }

// The device x of every point of `range`, once for all curves of a paint
// (they share the time axis), and where each run of equal x ends; false
// when one lies off the surface or is not finite, and the curves take the
// careful walk.
bool deviceColumns(const PlotView& view, const PlotData& data, PointRange range, std::vector<int>& xs,
                   std::vector<std::size_t>& ends) {
    const std::vector<float>& time = data.curve(0);
    if (range.First < 0 || range.Last >= static_cast<int>(time.size()) || range.empty()) return false;
    const double sx = view.ScaleX;
    const double ox = view.ShiftX + view.PlotRect.Left;
    xs.resize(static_cast<std::size_t>(range.Last - range.First + 1));
    for (int i = range.First; i <= range.Last; ++i) {
        const double x = ox + sx * time[static_cast<std::size_t>(i)];
        if (!(std::fabs(x) <= detail::kGuard)) return false;
        xs[static_cast<std::size_t>(i - range.First)] = roundOnSurface(x);
    }
    ends.clear();
    for (std::size_t i = 1; i < xs.size(); ++i)
        if (xs[i] != xs[i - 1]) ends.push_back(i);
    ends.push_back(xs.size());
    return true;
}

// Collects the points of a curve into polylines drawn in one call each. A
// run of points in one pixel column becomes its first, lowest, highest and
// last point: the line covers exactly the same pixels.
class PolylineSink {
public:
    PolylineSink(QPainter& p, double off, bool thinOut, int chunk)
        : p_(p), off_(off), thinOut_(thinOut), chunk_(chunk) {
        buf_.reserve(4096);
    }
    ~PolylineSink() { flush(); }

    void moveTo(int x, int y) {
        flush();
        start(x, y);
    }
    void lineTo(int x, int y) {
        if (!thinOut_) {
            push(x, y);
            return;
        }
        if (x == colX_) {
            if (y < minY_) {
                minY_ = y;
                minSeq_ = ++seq_;
            }
            if (y > maxY_) {
                maxY_ = y;
                maxSeq_ = ++seq_;
            }
            lastY_ = y;
            return;
        }
        closeColumn();
        openColumn(x, y);
        push(x, y);
    }
    void mark(int x, int y) { drawMark(p_, x, y, off_); }

    // moveTo(xs[0], ys[0]), the mark there, and lineTo() for the rest, as
    // one loop over local state: the same points for a fraction of the cost.
    void walk(const int* xs, const int* ys, std::size_t n) {
        if (n == 0) return;
        moveTo(xs[0], ys[0]);
        mark(xs[0], ys[0]);
        if (!thinOut_) {
            for (std::size_t i = 1; i < n; ++i) push(xs[i], ys[i]);
            return;
        }
        // Each point opens a column at most once and closes it with three:
        // room for all, written without a check each.
        const std::size_t used = buf_.size();
        buf_.resize(used + 4 * n);
        QPointF* out = buf_.data() + used;
        int pushedX = pushedX_;
        int pushedY = pushedY_;
        const double off = off_;
        auto put = [&](int x, int y) {
            if (x == pushedX && y == pushedY) return;
            pushedX = x;
            pushedY = y;
            *out++ = QPointF(x + off, y + off);
        };
        int colX = colX_;
        int minY = minY_;
        int maxY = maxY_;
        int lastY = lastY_;
        // Which of the column's lowest and highest came last, as the
        // sequence numbers of lineTo() tell it.
        int minSeq = 0;
        int maxSeq = 0;
        int seq = 0;
        for (std::size_t i = 1; i < n; ++i) {
            const int x = xs[i];
            const int y = ys[i];
            if (x == colX) {
                if (y < minY) {
                    minY = y;
                    minSeq = ++seq;
                }
                if (y > maxY) {
                    maxY = y;
                    maxSeq = ++seq;
                }
                lastY = y;
                continue;
            }
            if (minSeq < maxSeq) {
                put(colX, minY);
                put(colX, maxY);
            } else {
                put(colX, maxY);
                put(colX, minY);
            }
            put(colX, lastY);
            colX = x;
            minY = maxY = lastY = y;
            minSeq = maxSeq = seq = 0;
            put(x, y);
        }
        buf_.resize(static_cast<std::size_t>(out - buf_.data()));
        pushedX_ = pushedX;
        pushedY_ = pushedY;
        colX_ = colX;
        minY_ = minY;
        maxY_ = maxY;
        lastY_ = lastY;
        minSeq_ = minSeq;
        maxSeq_ = maxSeq;
        seq_ = seq;
    }

    // walk() for points in columns: `ends` holds where each run of equal x
    // ends, in order. Each column's lowest and highest are found without a
    // branch per point; which of them came first is looked up only when it
    // matters.
    void walkColumns(const int* xs, const int* ys, const std::vector<std::size_t>& ends) {
        const std::size_t n = ends.empty() ? 0 : ends.back();
        if (n == 0) return;
        if (!thinOut_) {
            walk(xs, ys, n);
            return;
        }
        moveTo(xs[0], ys[0]);
        mark(xs[0], ys[0]);
        const std::size_t used = buf_.size();
        buf_.resize(used + 4 * ends.size());
        QPointF* out = buf_.data() + used;
        int pushedX = pushedX_;
        int pushedY = pushedY_;
        const double off = off_;
        auto put = [&](int x, int y) {
            if (x == pushedX && y == pushedY) return;
            pushedX = x;
            pushedY = y;
            *out++ = QPointF(x + off, y + off);
        };
        std::size_t s = 0;
        for (std::size_t c = 0; c < ends.size(); ++c) {
            const std::size_t e = ends[c];
            const int x = xs[s];
            const int first = ys[s];
            if (c > 0) put(x, first);
            int lo = first;
            int hi = first;
            for (std::size_t i = s + 1; i < e; ++i) {
                lo = std::min(lo, ys[i]);
                hi = std::max(hi, ys[i]);
            }
            // lineTo()'s rule: the lowest goes first when it was reached
            // before the highest; a value the first point already had
            // counts as reached at the start.
            bool lowFirst = false;
            if (hi == first) {
                lowFirst = false;
            } else if (lo == first) {
                lowFirst = true;
            } else {
                std::size_t i = s + 1;
                while (ys[i] != lo && ys[i] != hi) ++i;
                lowFirst = ys[i] == lo;
            }
            const int last = ys[e - 1];
            if (c + 1 == ends.size()) {
                // The last column is closed by flush(), as lineTo() leaves it.
                colX_ = x;
                minY_ = lo;
                maxY_ = hi;
                lastY_ = last;
                minSeq_ = lowFirst ? 1 : 0;
                maxSeq_ = lowFirst ? 2 : 0;
                seq_ = maxSeq_;
                break;
            }
            if (lowFirst) {
                put(x, lo);
                put(x, hi);
            } else {
                put(x, hi);
                put(x, lo);
            }
            put(x, last);
            s = e;
        }
        buf_.resize(static_cast<std::size_t>(out - buf_.data()));
        pushedX_ = pushedX;
        pushedY_ = pushedY;
    }

private:
    void start(int x, int y) {
        openColumn(x, y);
        push(x, y);
    }
    void openColumn(int x, int y) {
        colX_ = x;
        minY_ = maxY_ = lastY_ = y;
        minSeq_ = maxSeq_ = seq_ = 0;
    }
    void closeColumn() {
        if (buf_.empty() || !thinOut_) return;
        if (minSeq_ < maxSeq_) {
            push(colX_, minY_);
            push(colX_, maxY_);
        } else {
            push(colX_, maxY_);
            push(colX_, minY_);
        }
        push(colX_, lastY_);
    }
    void push(int x, int y) {
        // Points are whole units apart or the same: compared as integers.
        if (!buf_.empty() && x == pushedX_ && y == pushedY_) return;
        pushedX_ = x;
        pushedY_ = y;
        buf_.push_back(QPointF(x + off_, y + off_));
    }
    void flush() {
        closeColumn();
        const int n = static_cast<int>(buf_.size());
        if (n >= 2) {
            if (chunk_ == kSegments) {
                lines_.clear();
                for (std::size_t i = 0; i + 1 < buf_.size(); ++i) lines_.emplace_back(buf_[i], buf_[i + 1]);
                p_.drawLines(lines_.data(), static_cast<int>(lines_.size()));
            } else if (chunk_ <= 0) {
                p_.drawPolyline(buf_.data(), n);
            } else {
                for (int i = 0; i < n - 1; i += chunk_) p_.drawPolyline(buf_.data() + i, std::min(chunk_ + 1, n - i));
            }
        }
        buf_.clear();
    }

    QPainter& p_;
    double off_;
    bool thinOut_;
    int chunk_;
    std::vector<QPointF> buf_;
    std::vector<QLineF> lines_;
    int colX_ = 0;
    int minY_ = 0;
    int maxY_ = 0;
    int lastY_ = 0;
    int minSeq_ = 0;
    int maxSeq_ = 0;
    int seq_ = 0;
    int pushedX_ = 0;
    int pushedY_ = 0;
};

// What WalkCurve hands the sink for a curve drawn as lines without marks
// when every point of it lies finite on the surface, in tight loops over the
// columns of deviceColumns(); false (and nothing drawn) otherwise.
bool walkOnSurface(const PlotView& view, const PlotData& data, int curve, PointRange range, const std::vector<int>& xs,
                   const std::vector<std::size_t>& ends, std::vector<int>& ys, PolylineSink& sink) {
    const std::vector<float>& values = data.curve(curve);
    if (range.Last >= static_cast<int>(values.size())) return false;
    const double sy = view.ScaleY;
    const double oy = view.ShiftY + view.PlotRect.Top;
    ys.resize(xs.size());
    // A point off the surface is noticed at the end, so the loop has no
    // branch; two points at a time where the processor has SSE2.
    const float* v = values.data() + range.First;
    int* out = ys.data();
    const std::size_t n = ys.size();
    bool off = false;
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128d scale = _mm_set1_pd(sy);
    const __m128d shift = _mm_set1_pd(oy);
    const __m128d guard = _mm_set1_pd(detail::kGuard);
    const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFF));
    const __m128d units = _mm_set1_pd(kRoundShift);
    int outside = 0;
    for (; i + 2 <= n; i += 2) {
        const __m128d value = _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(v + i))));
        const __m128d y = _mm_add_pd(shift, _mm_mul_pd(scale, value));
        // Not within the guard, NaN included.
        outside |= _mm_movemask_pd(_mm_cmpnle_pd(_mm_and_pd(y, magnitude), guard));
        const __m128d rounded = _mm_sub_pd(_mm_add_pd(y, units), units);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_cvttpd_epi32(rounded));
    }
    off = outside != 0;
#endif
    for (; i < n; ++i) {
        const double y = oy + sy * v[i];
        off |= !(std::fabs(y) <= detail::kGuard);
        out[i] = roundOnSurface(std::clamp(y, -detail::kGuard, detail::kGuard));
    }
    if (off) return false;
    sink.walkColumns(xs.data(), ys.data(), ends);
    return true;
}

// Lines and marks in their old order: each mark is drawn over the end of the
// line that leads to it, the next line starts over the mark. The dash
// pattern runs on across the segments as one pen stroke did.
class SegmentSink {
public:
    SegmentSink(QPainter& p, double off, const QPen& pen) : p_(p), off_(off), pen_(pen) {
        dashed_ = pen.style() != Qt::SolidLine && pen.style() != Qt::NoPen;
        unit_ = std::max(1.0, pen.widthF());
    }

    void moveTo(int x, int y) {
        x_ = x;
        y_ = y;
    }
    void lineTo(int x, int y) {
        if (dashed_) {
            pen_.setDashOffset(length_ / unit_);
            p_.setPen(pen_);
        }
        p_.drawLine(QPointF(x_ + off_, y_ + off_), QPointF(x + off_, y + off_));
        if (dashed_) length_ += std::hypot(double(x - x_), double(y - y_));
        x_ = x;
        y_ = y;
    }
    void mark(int x, int y) { drawMark(p_, x, y, off_); }

private:
    QPainter& p_;
    double off_;
    QPen pen_;
    bool dashed_ = false;
    double unit_ = 1.0;
    double length_ = 0.0;
    int x_ = 0;
    int y_ = 0;
};

// The widest character of code page 1252, as the old metrics measured a
// font's maximum width over the characters it held.
int maxCp1252Width(const QFontMetrics& fm) {
    static const QString chars = [] {
        std::string all;
        for (int c = 0x20; c <= 0xFF; ++c) {
            if (c == 0x7F || c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D) continue;
            all.push_back(static_cast<char>(c));
        }
        return qs(cp1252ToUtf8(all));
    }();
    int widest = 0;
    for (const QChar ch : chars) widest = std::max(widest, fm.horizontalAdvance(ch));
    return widest;
}

}  // namespace

QColor WinColor(std::int32_t value, const QPalette& palette) {
    if (value < 0) {
        // The old system colour numbers that name text colours.
        switch (value & 0xFF) {
            case 5:
                return palette.color(QPalette::Base);  // window
            case 6:                                    // window frame
            case 7:                                    // menu text
            case 8:
                return palette.color(QPalette::WindowText);  // window text
            case 9:                                          // caption text
            case 14:
                return palette.color(QPalette::HighlightedText);  // highlighted text
            case 13:
                return palette.color(QPalette::Highlight);
            case 16:
                return palette.color(QPalette::Dark);  // button shadow
            case 17:
                return palette.color(QPalette::Disabled, QPalette::Text);  // grey text
            case 18:
                return palette.color(QPalette::ButtonText);
            case 20:
                return palette.color(QPalette::Light);  // button highlight
            default:
                return palette.color(QPalette::Button);  // button face and the rest
        }
    }
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

std::int32_t WinColorValue(const QColor& color) {
    const QColor c = color.toRgb();
    return static_cast<std::int32_t>(c.red() | (c.green() << 8) | (c.blue() << 16));
}

QFont ToQFont(const FontDesc& desc) {
    QFont font(qs(desc.Name.str()));
    int size = desc.Size;
    if (size < 0) size = -size;  // the old negative sizes are cell heights
    if (size == 0) size = 8;
    font.setPointSize(std::min(size, 500));
    font.setBold((desc.Style & fsBold) != 0);
    font.setItalic((desc.Style & fsItalic) != 0);
    font.setUnderline((desc.Style & fsUnderline) != 0);
    font.setStrikeOut((desc.Style & fsStrikeOut) != 0);
    return font;
}

FontDesc FromQFont(const QFont& font, const FontDesc& previous) {
    FontDesc desc = previous;
    desc.Name = font.family().toStdString();
    double points = font.pointSizeF();
    if (points <= 0 && font.pixelSize() > 0) points = font.pixelSize() * 72.0 / 96.0;
    desc.Size = static_cast<std::int16_t>(std::clamp(std::lround(points), 1L, 32767L));
    desc.Style = static_cast<std::uint8_t>((font.bold() ? fsBold : 0) | (font.italic() ? fsItalic : 0) |
                                           (font.underline() ? fsUnderline : 0) | (font.strikeOut() ? fsStrikeOut : 0));
    return desc;
}

TextMetrics MeasureFont(const QFont& font, QPaintDevice* device) {
    const QFontMetrics fm = device ? QFontMetrics(font, device) : QFontMetrics(font);
    return {fm.height(), fm.averageCharWidth(), maxCp1252Width(fm)};
}

QPen LinePen(const QColor& color, std::uint8_t style, int width) {
    QPen pen(color);
    pen.setWidth(std::max(1, width));
    pen.setCapStyle(width > 1 ? Qt::RoundCap : Qt::FlatCap);
    pen.setJoinStyle(width > 1 ? Qt::RoundJoin : Qt::MiterJoin);
    applyStyle(pen, style);
    return pen;
}

QPen CurvePen(const PlotData& data, int index, int width, const QPalette& palette) {
    return LinePen(WinColor(data.curveColor(index), palette), data.curveStyle(index), width);
}

void LayoutPlot(PlotView& view, QPaintDevice* device, int width, int height, int screenWidth) {
    const PlotData& data = view.data();
    view.Layout(MeasureFont(ToQFont(data.TitleFont), device), MeasureFont(ToQFont(data.AxisFont), device), width,
                height, screenWidth);
}

void DrawAxes(QPainter& painter, const PlotView& view, const QPalette& palette) {
    const PlotData& data = view.data();
    const QPen axisPen = CurvePen(data, 0, view.PenWidth, palette);
    const double off = pixelOffset(view.PenWidth);
    const IntRect& r = view.PlotRect;

    const std::vector<AxisMark> time = view.TimeMarks();
    const std::vector<AxisMark> values = view.ValueMarks();
    useAxisFont(painter, data, palette);
    for (const AxisMark& m : time) textAt(painter, m.TextPos, qs(m.Text));
    textAt(painter, view.TimeCaptionPos(), QString::fromLatin1(kTimeCaption));
    for (const AxisMark& m : values) textRightAt(painter, m.TextPos, qs(m.Text));

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(axisPen);
    for (const AxisMark& m : time) line(painter, m.TickFrom, m.TickTo, off);
    for (const AxisMark& m : values) line(painter, m.TickFrom, m.TickTo, off);
    line(painter, {r.Left, r.Bottom}, {r.Left, r.Top}, off);
    line(painter, {r.Left, r.Bottom}, {r.Right, r.Bottom}, off);
    painter.restore();
}

void DrawCurves(QPainter& painter, const PlotView& view, const QColor& fill, const QPalette& palette,
                CurveShortcuts shortcuts) {
    const PlotData& data = view.data();
    const IntRect& r = view.PlotRect;
    if (r.width() <= 0 || r.height() <= 0 || data.CurveCount() < 2) return;
    painter.save();
    painter.setClipRect(QRect(r.Left, r.Top, r.width(), r.height()));
    painter.setBrush(fill);
    const double off = pixelOffset(view.PenWidth);
    const PointRange range = view.VisiblePoints(3 + view.PenWidth);
    const bool segments = shortcuts.Segments && view.PenWidth > 1 && fillsSegments(painter);
    std::vector<int> xs;
    std::vector<int> ys;
    std::vector<std::size_t> ends;
    const bool columns =
        shortcuts.OneLoop && data.DrawLines && !data.MarkPoints && deviceColumns(view, data, range, xs, ends);
    for (int k = 1; k < data.CurveCount(); ++k) {
        if (!data.curveVisible(k)) continue;
        QPen pen = CurvePen(data, k, view.PenWidth, palette);
        if (pen.style() == Qt::NoPen) continue;
        const bool solid = pen.style() == Qt::SolidLine;
        if (solid && segments) pen.setCapStyle(Qt::SquareCap);
        painter.setPen(pen);
        if (data.MarkPoints && data.DrawLines) {
            SegmentSink sink(painter, off, pen);
            WalkCurve(view, data, k, range, sink);
        } else {
            // Thinning keeps the pixels of a solid line; a dash pattern runs
            // along the path and would shift.
            PolylineSink sink(painter, off, shortcuts.ThinOut && solid,
                              solid && view.PenWidth > 1 ? (segments ? kSegments : kWideChunk) : 0);
            if (!columns || !walkOnSurface(view, data, k, range, xs, ends, ys, sink))
                WalkCurve(view, data, k, range, sink);
        }
    }
    painter.restore();
}

void DrawLegend(QPainter& painter, const PlotView& view, const QPalette& palette) {
    const PlotData& data = view.data();
    const double off = pixelOffset(view.PenWidth);
    const std::vector<LegendEntry> entries = view.LegendEntries();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (const LegendEntry& e : entries) {
        painter.setPen(CurvePen(data, e.Index, view.PenWidth, palette));
        line(painter, e.SampleFrom, e.SampleTo, off);
    }
    painter.restore();
    useAxisFont(painter, data, palette);
    for (const LegendEntry& e : entries) {
        const QString name = qs(e.Name);
        textAt(painter, e.TextPos,
               e.TextRoom ? painter.fontMetrics().elidedText(name, Qt::ElideMiddle, *e.TextRoom) : name);
    }
}

void DrawInfoBox(QPainter& painter, const PlotView& view, const QColor& fill, const QPalette& palette) {
    const IntRect& r = view.InfoRect;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(fill);
    frameRect(painter, r.Left, r.Top, r.Right, r.Bottom, 0.5);
    painter.restore();
    useAxisFont(painter, view.data(), palette);
    for (const TextLine& t : view.InfoLines()) textAt(painter, t.Pos, qs(t.Text));
}

void DrawTitleLabel(QPainter& painter, const PlotView& view, int width, const QPalette& palette) {
    const PlotData& data = view.data();
    painter.setFont(ToQFont(data.TitleFont));
    painter.setPen(QPen(WinColor(data.TitleFont.Color, palette)));
    const QString title = qs(data.Title.str());
    const QFontMetrics fm = painter.fontMetrics();
    textAt(painter, view.TitleLabelPos(width, fm.horizontalAdvance(title), fm.height()), title);
}

void DrawPageTitle(QPainter& painter, const PlotView& view, int width, const QPalette& palette) {
    const PlotData& data = view.data();
    painter.setFont(ToQFont(data.TitleFont));
    painter.setPen(QPen(WinColor(data.TitleFont.Color, palette)));
    const int chars = static_cast<int>(cp1252Length(data.Title.str()));
    textAt(painter, view.PageTitlePos(width, chars), qs(data.Title.str()));
}

void PaintPlot(QPainter& painter, const PlotView& view, int width, int height, const QColor& background,
               const QPalette& palette) {
    painter.fillRect(QRect(0, 0, width, height), background);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setBrush(background);
    if (view.data().curveVisible(0)) DrawAxes(painter, view, palette);
    DrawCurves(painter, view, background, palette);
    DrawLegend(painter, view, palette);
    DrawInfoBox(painter, view, background, palette);
}

void PaintPlotPage(QPainter& painter, PlotView& view, int width, int height, int screenWidth, const QPalette& palette) {
    painter.fillRect(QRect(0, 0, width, height), Qt::white);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::NoBrush);
    painter.setRenderHint(QPainter::Antialiasing, false);
    frameRect(painter, 2, 2, width - 2, height - 2, 0.5);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const PlotRange asked = view.data().ViewRange;
    LayoutPlot(view, painter.device(), width, height, screenWidth);
    // A zoom too deep for the larger page gave way to the view before it,
    // which still needs the page's transform; when the page refuses that
    // one too, the page shows everything.
    if (view.data().ViewRange != asked && !view.Transform()) view.RightButtonDown();  // the full view
    painter.setBrush(Qt::white);
    if (view.data().curveVisible(0)) DrawAxes(painter, view, palette);
    DrawCurves(painter, view, Qt::white, palette);
    DrawLegend(painter, view, palette);
    DrawInfoBox(painter, view, Qt::white, palette);
    DrawPageTitle(painter, view, width, palette);
}

}  // namespace tavo
