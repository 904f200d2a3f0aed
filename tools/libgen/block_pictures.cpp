/*
 * Paints the picture of each library block with Qt's raster painter and saves the pictures as BMP
 * files or lays them out on one sheet for viewing. PictureRenderer keeps the bytes of two font
 * files; render() makes the image and hands it to a Canvas, which draws the symbol, then the
 * frame, then the port marks. The symbol routines work in fixed pixel positions that suit the
 * sizes in the block catalogue. Port rows come from InputPorts and OutputPorts, so the marks agree
 * with the positions computed from the same description.
 */
#include "libgen/block_pictures.h"

#include <QFile>
#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace tavo::libgen {

namespace {

const QColor kInk(0, 0, 0);
const QColor kAxis(128, 128, 128);
const QColor kCurve(0, 0, 176);
// Also the colour of the pointers on the knob and the dial.
const QColor kSecondCurve(192, 0, 0);
const QColor kFaint(208, 208, 208);

// Returns the raw bytes, from which textPath builds its fonts. The lettering of the pictures
// therefore comes from the given files and not from the fonts installed on the machine.
QByteArray readFont(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("font file missing: " + path.toStdString());
    }
    return file.readAll();
}

// A picture being drawn. Coordinates are pixel indices: (x, y) is the pixel
// in column x and row y, so a line through pixel centres stays one pixel
// wide and crisp.
class Canvas {
public:
    // Starts painting on the image at once and keeps only a reference to the renderer, so both
    // must outlive the Canvas. The painting ends when the Canvas is destroyed.
    Canvas(QImage& image, const PictureRenderer& fonts) : p_(&image), fonts_(fonts) {
        p_.setRenderHint(QPainter::Antialiasing, true);
    }

    // For shapes the helpers below don't cover. Whoever draws through it gets Qt's own
    // coordinates, where whole numbers are pixel edges, and has to add the 0.5 to reach a pixel
    // centre.
    QPainter& painter() { return p_; }

    // Both ends are included, hence the + 1: from 4 to 21 is 18 pixels. Filling whole pixel
    // rectangles keeps the edges sharp even with antialiasing on.
    void hline(int x0, int x1, int y, const QColor& c) { p_.fillRect(QRect(x0, y, x1 - x0 + 1, 1), c); }
    void vline(int x, int y0, int y1, const QColor& c) { p_.fillRect(QRect(x, y0, 1, y1 - y0 + 1), c); }
    void pixel(int x, int y, const QColor& c) { p_.fillRect(QRect(x, y, 1, 1), c); }

    // A dotted line: every other pixel.
    void dottedH(int x0, int x1, int y, const QColor& c) {
        // Counting starts at x0, so the last pixel is set only when x1 is an even distance away.
        for (int x = x0; x <= x1; x += 2) pixel(x, y, c);
    }
    void dottedV(int x, int y0, int y1, const QColor& c) {
        for (int y = y0; y <= y1; y += 2) pixel(x, y, c);
    }

    void polyline(const std::vector<QPointF>& points, const QColor& c, double width = 1.0) {
        QPainterPath path;
        for (std::size_t i = 0; i < points.size(); ++i) {
            // Moves from pixel indices to pixel centres. A line of width 1 along row 16 then
            // covers 16.0 to 17.0, exactly that row; without the shift it would be smeared over
            // rows 15 and 16.
            const QPointF q = points[i] + QPointF(0.5, 0.5);
            if (i == 0)
                path.moveTo(q);
            else
                path.lineTo(q);
        }
        QPen pen(c, width);
        // Flat caps end the stroke at the last point instead of running past it, and mitred joins
        // keep the corners of step curves square.
        pen.setCapStyle(Qt::FlatCap);
        pen.setJoinStyle(Qt::MiterJoin);
        p_.strokePath(path, pen);
    }

    void line(double x0, double y0, double x1, double y1, const QColor& c, double width = 1.0) {
        polyline({{x0, y0}, {x1, y1}}, c, width);
    }

    // An invalid colour, QColor(), switches the outline or the fill off. Pen and brush are set
    // both times because the painter keeps them from one call to the next.
    void circle(double cx, double cy, double r, const QColor& outline, const QColor& fill, double width = 1.0) {
        p_.setPen(outline.isValid() ? QPen(outline, width) : QPen(Qt::NoPen));
        p_.setBrush(fill.isValid() ? QBrush(fill) : QBrush(Qt::NoBrush));
        p_.drawEllipse(QPointF(cx + 0.5, cy + 0.5), r, r);
    }

    void polygon(const std::vector<QPointF>& points, const QColor& fill) {
        QPolygonF poly;
        for (const QPointF& q : points) poly << q + QPointF(0.5, 0.5);
        p_.setPen(Qt::NoPen);
        p_.setBrush(fill);
        p_.drawPolygon(poly);
    }

    // The outline of `text` at `pixelSize`, its origin on the baseline.
    QPainterPath textPath(const QString& text, bool bold, double pixelSize) const {
        // Sets the glyphs one after another by their plain advances, without kerning or shaping,
        // which is enough for the short labels here. The result is an outline and not yet painted,
        // so fillCentred can measure it first.
        const QRawFont font(bold ? fonts_.boldFont() : fonts_.sansFont(), pixelSize, QFont::PreferFullHinting);
        const QList<quint32> glyphs = font.glyphIndexesForString(text);
        const QList<QPointF> advances = font.advancesForGlyphIndexes(glyphs);
        QPainterPath path;
        QPointF pen(0, 0);
        for (qsizetype i = 0; i < glyphs.size(); ++i) {
            path.addPath(font.pathForGlyph(glyphs[i]).translated(pen));
            pen += advances[i];
        }
        return path;
    }

    // Fills `path` with its ink centred on pixel (cx, cy), moved by whole
    // pixels only so every picture puts the outlines on the same raster.
    void fillCentred(const QPainterPath& path, double cx, double cy, const QColor& c) {
        // Measures the outline itself and not the line height, so a minus sign, which sits well
        // above the baseline, still ends up in the middle. For cx = 24 the target is 24.5; an
        // outline centred at 10.2 is moved by round(14.3) = 14 to 24.2, so the centre can be off
        // by up to half a pixel.
        const QRectF box = path.boundingRect();
        const QPointF offset(std::round(cx + 0.5 - box.center().x()), std::round(cy + 0.5 - box.center().y()));
        p_.fillPath(path.translated(offset), c);
    }

    void text(const QString& s, bool bold, double pixelSize, double cx, double cy, const QColor& c = kInk) {
        fillCentred(textPath(s, bold, pixelSize), cx, cy, c);
    }

private:
    QPainter p_;
    const PictureRenderer& fonts_;
};

// A plot inside a picture: t from 0 to 1 runs from column `left` to
// `right`, v from 0 to 1 from row `bottom` up to row `top`.
struct PlotBox {
    int left;
    int right;
    int top;
    int bottom;

    // Rows count downwards, so v is subtracted from the bottom. The result may be fractional:
    // sampled() keeps it for smooth curves, corners() rounds it.
    QPointF at(double t, double v) const { return {left + t * (right - left), bottom - v * (bottom - top)}; }

    // The same t feeds the function and the column, so a narrower range from t0 to t1 draws only
    // that part of the box instead of stretching it. The function is a plain pointer, so a lambda
    // passed here cannot capture anything.
    std::vector<QPointF> sampled(double (*f)(double), double t0 = 0.0, double t1 = 1.0) const {
        std::vector<QPointF> points;
        // Four points per column: a box from column 8 to 39 gives 124 steps and 125 points. The
        // box must be wider than zero, as the steps are divided by.
        const int steps = 4 * (right - left);
        for (int i = 0; i <= steps; ++i) {
            const double t = t0 + (t1 - t0) * i / steps;
            points.push_back(at(t, f(t)));
        }
        return points;
    }

    // Rounding puts level and upright runs on whole pixels, so they stay one pixel wide. With rows
    // 7 to 24, v = 0.75 gives 24 - 12.75 = 11.25 and is drawn in row 11. On a sloping run only the
    // end points are rounded.
    std::vector<QPointF> corners(const std::vector<QPointF>& unitPoints) const {
        std::vector<QPointF> points;
        for (const QPointF& u : unitPoints) {
            const QPointF q = at(u.x(), u.y());
            points.emplace_back(std::round(q.x()), std::round(q.y()));
        }
        return points;
    }
};

// Axes for a signal over time: a value axis at the left and a time axis at
// the zero line.
void timeAxes(Canvas& c, int left, int right, int top, int bottom, int zeroRow) {
    // The value axis runs the whole height whatever the zero row is, so the same routine serves
    // signals that start at the bottom and those that swing about the middle.
    c.vline(left, top, bottom, kAxis);
    c.hline(left, right, zeroRow, kAxis);
}

// Axes for a characteristic y over u, crossing in the middle.
void crossAxes(Canvas& c, int cx, int cy, int halfW, int halfH) {
    c.hline(cx - halfW, cx + halfW, cy, kAxis);
    c.vline(cx, cy - halfH, cy + halfH, kAxis);
}

// A little more than a pixel gives antialiased slopes enough weight. Step curves on whole pixels
// use the default 1.0, which fills one row or column exactly.
constexpr double kCurveWidth = 1.25;

// Source pictures: 49 x 33, output on the right.
constexpr int kSrcLeft = 8, kSrcRight = 40, kSrcTop = 6, kSrcBottom = 25;

// Takes corner points in unit coordinates. With the zero line at the bottom, v = 0 is drawn in row
// 24, just above the axis in row 25, so the axis stays visible. With it in the middle the box
// spans rows 7 to 25, and v = 0.5 falls on the axis in row 16.
void drawSourceCurve(Canvas& c, const std::vector<QPointF>& unit, bool zeroInMiddle) {
    const int zero = zeroInMiddle ? 16 : kSrcBottom;
    timeAxes(c, kSrcLeft, kSrcRight, 4, 28, zero);
    const PlotBox box{kSrcLeft + 1, kSrcRight - 1, kSrcTop + 1, zeroInMiddle ? 25 : kSrcBottom - 1};
    c.polyline(box.corners(unit), kCurve);
}

// The function must return 0 to 1 with 0.5 as its zero, because 0.5 lands on the axis in row 16;
// sineCurve is shaped for this.
void drawSmoothSourceCurve(Canvas& c, double (*f)(double)) {
    timeAxes(c, kSrcLeft, kSrcRight, 4, 28, 16);
    const PlotBox box{kSrcLeft + 1, kSrcRight - 1, 7, 25};
    c.polyline(box.sampled(f), kCurve, kCurveWidth);
}

// Transfer blocks with a step response: 49 x 33, ports on both sides.
constexpr int kRespLeft = 8, kRespRight = 40, kRespBottom = 25;

// Unlike the source curves, the box starts on the axes themselves, so a response can rise out of
// the origin at column 8, row 25. The function should stay near 0 to 1, as 1 is row 7. The caller
// places the label where its curve leaves room: low on the right under a rising curve, high for
// the falling PDT1.
void drawResponse(Canvas& c, double (*f)(double), const QString& label, double labelX, double labelY) {
    timeAxes(c, kRespLeft, kRespRight, 4, 28, kRespBottom);
    const PlotBox box{kRespLeft, kRespRight - 1, 7, kRespBottom};
    c.polyline(box.sampled(f), kCurve, kCurveWidth);
    c.text(label, true, 8.5, labelX, labelY);
}

// The time constant is a sixth of the width, so the curve reaches 0.998 at the right edge and
// looks settled.
double pt1Curve(double t) { return 1.0 - std::exp(-6.0 * t); }
double pt2Curve(double t) {
    // Damping 0.35: an overshoot that says "second order" at a glance.
    const double d = 0.35, w = 14.0, wd = w * std::sqrt(1.0 - d * d);
    // The unit step response of a second-order lag with natural frequency w and damping d. At t =
    // 0 the bracket is 1, so y starts at 0.
    const double y = 1.0 - std::exp(-d * w * t) * (std::cos(wd * t) + d / std::sqrt(1.0 - d * d) * std::sin(wd * t));
    // With this damping y peaks at about 1.31. The factor brings that to about 1.02, which keeps
    // the top of the curve near row 7; drawPlot divides it out again.
    return 0.78 * y;
}
// The proportional part shows as the start at 0.3, the integral part as the straight climb to
// 0.92.
double piCurve(double t) { return 0.3 + 0.62 * t; }
// Starts at 1.0 from the derivative kick, dips to about 0.46 near t = 0.2 and then climbs with the
// integral part to 0.9.
double pidCurve(double t) { return 0.3 + 0.6 * t + 0.7 * std::exp(-14.0 * t); }
// Falls from 1.0 towards the lasting proportional part of 0.35.
double pdt1Curve(double t) { return 0.35 + 0.65 * std::exp(-7.0 * t); }
double sineCurve(double t) { return 0.5 + 0.5 * std::sin(2.0 * std::numbers::pi * t); }

void drawPortMarks(Canvas& c, const BlockDesc& b) {
    // Inputs: a wedge standing on the left edge, pointing in. Outputs: a
    // wedge pointing out, its tip on the right edge. Both are symmetric about
    // the port row, so the port is the middle of the mark's edge.
    for (const PortPos& p : InputPorts(b)) {
        // Column 0 is 7 pixels high and column 3 a single pixel. Symbols that draw a lead from the
        // input begin it in column 4, directly behind this mark.
        for (int k = 0; k <= 3; ++k) c.vline(p.dx + k, p.dy - (3 - k), p.dy + (3 - k), kInk);
    }
    for (const PortPos& p : OutputPorts(b)) {
        // Runs inwards from the edge: one pixel at k = 0, 7 pixels at k = 3.
        for (int k = 0; k <= 3; ++k) c.vline(p.dx - k, p.dy - k, p.dy + k, kInk);
        // A fifth column of full height makes the output mark deeper than the input mark. On a
        // picture 49 wide it takes columns 44 to 48, which is why leads to the output end at 43.
        c.vline(p.dx - 4, p.dy - 3, p.dy + 3, kInk);
    }
}

void drawFrame(Canvas& c, const BlockDesc& b) {
    c.hline(0, b.width - 1, 0, kInk);
    c.hline(0, b.width - 1, b.height - 1, kInk);
    c.vline(0, 0, b.height - 1, kInk);
    c.vline(b.width - 1, 0, b.height - 1, kInk);
}

// Small signs beside the inputs of a summing block.
void drawInputSigns(Canvas& c, const BlockDesc& b, const std::vector<QString>& signs) {
    const std::vector<PortPos> in = InputPorts(b);
    // Stops at the shorter of the two lists, so a sum can pass three signs and a block with two
    // inputs uses the first two.
    for (std::size_t i = 0; i < in.size() && i < signs.size(); ++i) {
        c.text(signs[i], true, 9.0, 9, in[i].dy);
    }
}

void drawClock(Canvas& c) {
    const double cx = 23, cy = 16, r = 12;
    c.circle(cx, cy, r, kInk, Qt::white, 1.25);
    for (int h = 0; h < 12; ++h) {
        // Angles in the round pictures count clockwise from straight up, hence sine for the column
        // and minus cosine for the row.
        const double a = h * std::numbers::pi / 6.0;
        // The quarter-hour ticks start at radius 8, the others at 9.5; they share the outer radius
        // 11.
        const double r0 = h % 3 == 0 ? r - 4 : r - 2.5;
        c.line(cx + r0 * std::sin(a), cy - r0 * std::cos(a), cx + (r - 1) * std::sin(a), cy - (r - 1) * std::cos(a),
               kInk, h % 3 == 0 ? 1.25 : 0.8);
    }
    // Ten past ten: both hands clear of each other and of the ticks.
    const double ah = -60.0 * std::numbers::pi / 180.0, am = 60.0 * std::numbers::pi / 180.0;
    c.line(cx, cy, cx + 5.5 * std::sin(ah), cy - 5.5 * std::cos(ah), kInk, 1.6);
    c.line(cx, cy, cx + 8.5 * std::sin(am), cy - 8.5 * std::cos(am), kInk, 1.2);
    // Drawn after the hands so that it covers the place where they meet.
    c.circle(cx, cy, 1.2, QColor(), kInk);
}

void drawKnob(Canvas& c) {
    const double cx = 22, cy = 25;
    // Scale from -135 to +135 degrees around the knob.
    for (int i = 0; i <= 10; ++i) {
        // Eleven ticks 27 degrees apart: i = 0 is -135, i = 5 is straight up and i = 10 is +135.
        // These three are drawn longer and heavier.
        const double a = (-135.0 + 27.0 * i) * std::numbers::pi / 180.0;
        const double r0 = i % 5 == 0 ? 14.0 : 15.0;
        c.line(cx + r0 * std::sin(a), cy - r0 * std::cos(a), cx + 18.0 * std::sin(a), cy - 18.0 * std::cos(a), kInk,
               i % 5 == 0 ? 1.25 : 0.9);
    }
    c.circle(cx, cy, 11.0, kInk, QColor(216, 216, 216), 1.25);
    c.circle(cx, cy, 7.5, QColor(96, 96, 96), QColor(236, 236, 236), 1.0);
    // The pointer stands at two thirds of the scale: (45 + 135) / 270.
    const double a = 45.0 * std::numbers::pi / 180.0;
    c.line(cx + 2.0 * std::sin(a), cy - 2.0 * std::cos(a), cx + 10.0 * std::sin(a), cy - 10.0 * std::cos(a),
           kSecondCurve, 2.0);
}

void drawPlot(Canvas& c) {
    // Paper with a grid, two curves.
    const int l = 10, r = 48, t = 6, btm = 42;
    c.painter().fillRect(QRect(l, t, r - l + 1, btm - t + 1), QColor(252, 252, 240));
    // The grid is counted from the two axes outwards, and the axes are drawn after it, so they
    // cover its ends.
    for (int x = l + 6; x <= r; x += 6) c.vline(x, t, btm, kFaint);
    for (int y = btm - 6; y >= t; y -= 6) c.hline(l, r, y, kFaint);
    c.vline(l, t, btm, kInk);
    c.hline(l, r, btm, kInk);
    // Leaves out the axis column and row, so a curve at zero runs beside the axis and not on top
    // of it.
    const PlotBox box{l + 1, r, t + 4, btm - 1};
    c.polyline(box.corners({{0.0, 0.0}, {0.12, 0.0}, {0.12, 0.75}, {1.0, 0.75}}), kSecondCurve);
    // The response waits for the step at 0.12 and then follows pt2Curve. Dividing by 0.78 undoes
    // the scaling there, so the curve settles at 0.75, level with the red step; its peak of about
    // 1.31 * 0.75 = 0.98 still fits the box.
    c.polyline(box.sampled([](double t) { return t < 0.12 ? 0.0 : pt2Curve((t - 0.12) * 1.1) / 0.78 * 0.75; }), kCurve,
               kCurveWidth);
}

void drawScope(Canvas& c) {
    // The half pixels are written out because the path goes straight to the painter: the outline
    // then runs through the centres of columns 7 and 44 and rows 6 and 37.
    const QRectF screen(7.5, 6.5, 37, 31);
    QPainterPath path;
    path.addRoundedRect(screen, 3, 3);
    c.painter().fillPath(path, QColor(16, 40, 24));
    c.painter().strokePath(path, QPen(kInk, 1.0));
    const QColor grid(48, 104, 64);
    for (int x = 12; x <= 40; x += 7) c.dottedV(x, 9, 35, grid);
    for (int y = 11; y <= 34; y += 7) c.dottedH(10, 42, y, grid);
    const PlotBox box{9, 42, 11, 32};
    // One and a half periods, swinging between 0.05 and 0.95 so that the trace stays clear of the
    // box's limits.
    c.polyline(box.sampled([](double t) { return 0.5 + 0.45 * std::sin(2.0 * std::numbers::pi * 1.5 * t); }),
               QColor(96, 255, 120), 1.25);
    // Two knobs beside the screen.
    c.circle(50, 13, 3.0, kInk, QColor(200, 200, 200));
    c.circle(50, 25, 3.0, kInk, QColor(200, 200, 200));
    // A smaller green dot without an outline, below the knobs.
    c.circle(50, 36, 1.5, QColor(), QColor(0, 192, 0));
}

void drawDial(Canvas& c) {
    const double cx = 28, cy = 34, r = 21;
    QPainterPath face;
    face.addRoundedRect(QRectF(5.5, 4.5, 46, 40), 3, 3);
    c.painter().fillPath(face, QColor(248, 248, 232));
    c.painter().strokePath(face, QPen(kAxis, 1.0));
    // Scale over 100 degrees, ticks inward.
    QPainterPath arc;
    // Qt measures arc angles counter-clockwise from three o'clock, so 140 is the upper left and a
    // sweep of -100 ends at 40. These match the -50 and +50 degrees from straight up that the
    // ticks use. Moving to the start first avoids a line from the path's origin to the arc.
    arc.arcMoveTo(QRectF(cx + 0.5 - (r - 3), cy + 0.5 - (r - 3), 2 * (r - 3), 2 * (r - 3)), 140);
    arc.arcTo(QRectF(cx + 0.5 - (r - 3), cy + 0.5 - (r - 3), 2 * (r - 3), 2 * (r - 3)), 140, -100);
    c.painter().strokePath(arc, QPen(kInk, 1.0));
    for (int i = 0; i <= 10; ++i) {
        const double a = (-50.0 + 10.0 * i) * std::numbers::pi / 180.0;
        const double r1 = i % 5 == 0 ? r : r - 1.5;
        // Each tick starts on the arc at radius 18 and ends at 19.5, or at 21 for the first,
        // middle and last, so a change of the arc's radius has to be made here too.
        c.line(cx + (r - 3) * std::sin(a), cy - (r - 3) * std::cos(a), cx + r1 * std::sin(a), cy - r1 * std::cos(a),
               kInk, i % 5 == 0 ? 1.2 : 0.8);
    }
    // 18 degrees right of the middle is 68 hundredths of the scale.
    const double a = 18.0 * std::numbers::pi / 180.0;
    c.line(cx, cy, cx + (r - 2) * std::sin(a), cy - (r - 2) * std::cos(a), kSecondCurve, 1.3);
    c.circle(cx, cy, 2.0, QColor(), kInk);
    c.text(QStringLiteral("V"), true, 9.0, 14, 37);
}

// Three bars of 19, 13 and 7 pixels, each centred on row 16 where the lead arrives, like an earth
// symbol lying on its side.
void drawTerminator(Canvas& c) {
    c.hline(4, 21, 16, kInk);
    c.painter().fillRect(QRect(22, 7, 2, 19), kInk);
    c.painter().fillRect(QRect(27, 10, 2, 13), kInk);
    c.painter().fillRect(QRect(32, 13, 2, 7), kInk);
}

// Follows the port rows, so one routine serves both branch types: the upright line joins the first
// and last output, at rows 8 and 24 or 8 and 40. The block must have at least one input and one
// output, since the first of each is taken without a check.
void drawBranch(Canvas& c, const BlockDesc& b) {
    const int in = InputPorts(b).front().dy;
    const std::vector<PortPos> outs = OutputPorts(b);
    const int jx = 14;
    c.hline(4, jx, in, kInk);
    c.vline(jx, outs.front().dy, outs.back().dy, kInk);
    // Ends at width - 6, the column before the output mark, which is 5 columns deep.
    for (const PortPos& o : outs) c.hline(jx, b.width - 6, o.dy, kInk);
    c.circle(jx, in, 2.5, QColor(), kInk);
}

void drawGain(Canvas& c) {
    c.hline(4, 9, 16, kInk);
    QPainterPath tri;
    // Half-pixel corners lie on pixel centres. The tip is pixel (38, 16), and the lead to the
    // output goes on from column 39 in the same row.
    tri.moveTo(10.5, 4.5);
    tri.lineTo(38.5, 16.5);
    tri.lineTo(10.5, 28.5);
    tri.closeSubpath();
    c.painter().strokePath(tri, QPen(kInk, 1.25, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    c.hline(39, 43, 16, kInk);
    // Left of the triangle's middle, where it is still high enough for the letter.
    c.text(QStringLiteral("K"), true, 12.0, 19, 16);
}

// Expects three inputs, from top to bottom the first contact, the control input and the second
// contact. With height 49 they are at rows 8, 24 and 40, and the single output is level with the
// control input.
void drawSwitch(Canvas& c, const BlockDesc& b) {
    const std::vector<PortPos> in = InputPorts(b);
    const int y1 = in[0].dy, y2 = in[1].dy, y3 = in[2].dy;
    const int out = OutputPorts(b).front().dy;
    c.hline(4, 13, y1, kInk);
    c.hline(4, 13, y3, kInk);
    c.circle(16, y1, 2.0, kInk, Qt::white);
    c.circle(16, y3, 2.0, kInk, Qt::white);
    c.hline(36, 43, out, kInk);
    c.circle(34, out, 2.0, kInk, kInk);
    // The blade rests on the first contact; the control input acts on it.
    c.line(34, out, 17.5, y1 + 1.5, kInk, 1.5);
    for (int x = 4; x <= 25; x += 3) c.hline(x, x + 1, y2, kInk);
    // Turns the dashed control line upwards at column 26 and stops at row 18, just under the
    // blade, which crosses that column at about row 17.
    for (int y = y2 - 2; y >= 18; y -= 3) c.vline(26, y - 1, y, kInk);
}

// The side of the strip also decides where the label and the signal go: their centre is column 27
// beside a strip on the left and column 20 beside one on the right. A kind of 0 draws a wave, 1 a
// pulse, and other values the digits.
void drawConnector(Canvas& c, bool onLeft, const QString& label, int kind) {
    // A terminal strip on the side of the card, the direction in the label.
    const int x0 = onLeft ? 4 : 37;
    c.painter().fillRect(QRect(x0, 7, 8, 19), QColor(64, 64, 64));
    // Four contacts, at rows 9, 13, 17 and 21, each with a short lead to the frame.
    for (int y = 9; y <= 23; y += 4) {
        c.painter().fillRect(QRect(x0 + 2, y, 4, 2), QColor(224, 192, 64));
        if (onLeft)
            c.hline(1, x0 - 1, y, kInk);
        else
            c.hline(x0 + 8, 47, y, kInk);
    }
    const int cx = onLeft ? 27 : 20;
    c.text(label, true, 12.0, cx, 12);
    // What kind of signal: a wave, a pulse or a count.
    if (kind == 0) {
        const PlotBox box{cx - 7, cx + 7, 20, 26};
        c.polyline(box.sampled(sineCurve), kCurve, 1.1);
    } else if (kind == 1) {
        const PlotBox box{cx - 7, cx + 7, 20, 26};
        c.polyline(box.corners({{0, 0}, {0.3, 0}, {0.3, 1}, {0.7, 1}, {0.7, 0}, {1, 0}}), kCurve);
    } else {
        c.text(QStringLiteral("123"), false, 7.5, cx, 23, kCurve);
    }
}

// A port of a subsystem's inside: an arrow into the sheet or out of it, and
// the port's number (the library's default one).
void drawPort(Canvas& c, const BlockDesc& b, bool input) {
    // The same formula as the middle in PortRows, so the arrow is level with a single port.
    const int y = (b.height - 1) / 2;
    const int from = input ? 6 : 22;
    const int to = input ? 20 : 36;
    c.hline(from, to - 5, y, kInk);
    // The head narrows from 9 pixels to 1 over five columns, beginning at the shaft's last column.
    for (int k = 0; k <= 4; ++k) c.vline(to - 5 + k, y - (4 - k), y + (4 - k), kInk);
    // Shows the default of the first parameter, cut to a whole number, or 1 for a block without
    // parameters.
    const double number = b.params.empty() ? 1.0 : b.params.front().value;
    c.text(QString::number(static_cast<int>(number)), true, 13.0, input ? 33 : 15, y);
}

// A block that holds blocks: a second frame inside, and its name.
void drawSubsystem(Canvas& c, const BlockDesc& b) {
    c.hline(3, b.width - 4, 3, kInk);
    c.hline(3, b.width - 4, b.height - 4, kInk);
    c.vline(3, 3, b.height - 4, kInk);
    c.vline(b.width - 4, 3, b.height - 4, kInk);
    c.text(QString::fromStdString(b.name), false, 9.0, (b.width - 1) / 2, (b.height - 1) / 2);
}

void drawSymbol(Canvas& c, const BlockDesc& b) {
    using S = Symbol;
    // There is no default case, so a compiler that checks enum switches can report a new Symbol
    // left out here. Until it has a case, such a block shows only its frame and port marks.
    switch (b.symbol) {
        case S::Constant:
            drawSourceCurve(c, {{0, 0.75}, {1, 0.75}}, false);
            c.text(QStringLiteral("konst"), true, 8.0, 26, 18);
            break;
        case S::Step:
            drawSourceCurve(c, {{0, 0}, {0.35, 0}, {0.35, 1}, {1, 1}}, false);
            break;
        case S::Ramp:
            drawSourceCurve(c, {{0, 0}, {0.3, 0}, {1, 1}}, false);
            break;
        case S::Sine:
            drawSmoothSourceCurve(c, sineCurve);
            break;
        case S::SquareWave:
            // Two periods. Each jump is two points with the same t, which makes the edge upright.
            drawSourceCurve(c, {{0, 1}, {0.25, 1}, {0.25, 0}, {0.5, 0}, {0.5, 1}, {0.75, 1}, {0.75, 0}, {1, 0}}, true);
            break;
        case S::TriangleWave:
            drawSourceCurve(c, {{0, 0.5}, {0.125, 1}, {0.375, 0}, {0.625, 1}, {0.875, 0}, {1, 0.5}}, true);
            break;
        case S::Noise: {
            // A fixed pseudo-random sequence, so the picture never changes.
            timeAxes(c, kSrcLeft, kSrcRight, 4, 28, 16);
            std::vector<QPointF> pts;
            unsigned state = 12345u;
            for (int x = kSrcLeft + 1; x <= kSrcRight - 1; x += 2) {
                // A linear congruential generator. It relies on unsigned arithmetic wrapping
                // round, which the language defines; a signed state would overflow without a
                // defined result.
                state = state * 1103515245u + 12345u;
                // The upper bits are used because the low bits of such a generator repeat after
                // short periods. The 15 bits give v from 0 to 1, which the next step spreads over
                // rows 7 to 25 about the axis in row 16.
                const double v = static_cast<double>((state >> 16) & 0x7fff) / 32767.0;
                pts.emplace_back(x, 16.0 + (v - 0.5) * 18.0);
            }
            c.polyline(pts, kCurve, 1.0);
            break;
        }
        case S::Pulse:
            drawSourceCurve(c, {{0, 0}, {0.4, 0}, {0.4, 1}, {0.6, 1}, {0.6, 0}, {1, 0}}, false);
            break;
        case S::Clock:
            drawClock(c);
            break;
        case S::Knob:
            drawKnob(c);
            break;
        case S::Plot:
            drawPlot(c);
            break;
        case S::Scope:
            drawScope(c);
            break;
        case S::Dial:
            drawDial(c);
            break;
        case S::Terminator:
            drawTerminator(c);
            break;
        case S::Sum: {
            const bool three = b.inCount == 3;
            // The larger sign goes with the taller three-input picture, and its row is 16 or 24,
            // depending on the height.
            c.text(QStringLiteral("Σ"), true, three ? 24.0 : 20.0, 26, (b.height - 1) / 2);
            drawInputSigns(c, b, {QStringLiteral("+"), QStringLiteral("+"), QStringLiteral("+")});
            break;
        }
        case S::Difference:
            c.text(QStringLiteral("−"), true, 24.0, 26, 16);
            // From the top: the first input counts positive, the second is subtracted.
            drawInputSigns(c, b, {QStringLiteral("+"), QStringLiteral("−")});
            break;
        case S::Product:
            c.text(QStringLiteral("×"), true, 22.0, 25, 16);
            break;
        case S::Division:
            c.text(QStringLiteral("÷"), true, 22.0, 25, 16);
            break;
        case S::Gain:
            drawGain(c);
            break;
        case S::Abs:
            c.text(QStringLiteral("|u|"), true, 14.0, 24, 16);
            break;
        case S::Sign:
            c.text(QStringLiteral("sgn"), true, 13.0, 24, 16);
            break;
        case S::Squared:
            c.text(QStringLiteral("u²"), true, 15.0, 24, 16);
            break;
        case S::Root:
            c.text(QStringLiteral("√u"), true, 15.0, 24, 16);
            break;
        case S::Min:
            c.text(QStringLiteral("min"), true, 12.0, 25, 16);
            break;
        case S::Max:
            c.text(QStringLiteral("max"), true, 12.0, 25, 16);
            break;
        case S::Branch:
            drawBranch(c, b);
            break;
        case S::Integrator:
            c.text(QStringLiteral("∫"), true, 24.0, 24, 16);
            break;
        case S::Derivative:
            // Set as a fraction: the texts are 7 rows above and below the bar in row 16.
            c.text(QStringLiteral("du"), true, 10.0, 24, 9);
            c.hline(15, 33, 16, kInk);
            c.text(QStringLiteral("dt"), true, 10.0, 24, 23);
            break;
        case S::PT1:
            drawResponse(c, pt1Curve, QStringLiteral("PT1"), 31, 19);
            break;
        case S::PT2:
            drawResponse(c, pt2Curve, QStringLiteral("PT2"), 31, 19);
            break;
        case S::PI:
            drawResponse(c, piCurve, QStringLiteral("PI"), 32, 19);
            break;
        case S::PID:
            drawResponse(c, pidCurve, QStringLiteral("PID"), 31, 19);
            break;
        case S::PDT1:
            drawResponse(c, pdt1Curve, QStringLiteral("PDT1"), 29, 9);
            break;
        case S::DeadTime: {
            timeAxes(c, kRespLeft, kRespRight, 4, 28, kRespBottom);
            const PlotBox box{kRespLeft, kRespRight - 1, 7, kRespBottom};
            // The step comes at half the width, in column 24, which leaves the space to its left
            // for the label.
            c.polyline(box.corners({{0, 0}, {0.5, 0}, {0.5, 0.85}, {1, 0.85}}), kCurve);
            c.text(QStringLiteral("Tt"), true, 8.5, 17, 12);
            break;
        }
        case S::Limiter: {
            crossAxes(c, 24, 16, 16, 12);
            // Its middle is (24, 16), where the axes cross, so the unit point (0.5, 0.5) is the
            // origin of the characteristic.
            const PlotBox box{9, 39, 6, 26};
            c.polyline(box.corners({{0, 0.15}, {0.32, 0.15}, {0.68, 0.85}, {1, 0.85}}), kCurve, kCurveWidth);
            break;
        }
        case S::Hysteresis: {
            crossAxes(c, 24, 16, 16, 12);
            const PlotBox box{9, 39, 6, 26};
            // The lower branch runs right and switches up at 0.68; the second line is the way
            // back, which switches down only at 0.32. The gap between the two, columns 19 to 29,
            // is the hysteresis.
            c.polyline(box.corners({{0, 0.2}, {0.68, 0.2}, {0.68, 0.8}, {1, 0.8}}), kCurve);
            c.polyline(box.corners({{0.68, 0.8}, {0.32, 0.8}, {0.32, 0.2}}), kCurve);
            break;
        }
        case S::DeadZone: {
            crossAxes(c, 24, 16, 16, 12);
            const PlotBox box{9, 39, 6, 26};
            // The flat part lies at v = 0.5, on the horizontal axis, and covers its dead band
            // there.
            c.polyline(box.corners({{0, 0.05}, {0.35, 0.5}, {0.65, 0.5}, {1, 0.95}}), kCurve, kCurveWidth);
            break;
        }
        case S::SampleHold: {
            timeAxes(c, kRespLeft, kRespRight, 4, 28, kRespBottom);
            const PlotBox box{kRespLeft, kRespRight - 1, 7, kRespBottom};
            // The continuous signal goes first in a faint colour, so the held values are drawn
            // over it.
            c.polyline(box.sampled([](double t) { return 0.15 + 0.75 * std::sin(0.5 * std::numbers::pi * t); }), kFaint,
                       kCurveWidth);
            std::vector<QPointF> stairs;
            for (int k = 0; k < 6; ++k) {
                const double t0 = k / 6.0, t1 = (k + 1) / 6.0;
                // Sampled at the start of the interval and held to its end, so the stairs lag
                // behind the rising signal. The next step begins at the same t, and the line
                // between the two points is the riser.
                const double v = 0.15 + 0.75 * std::sin(0.5 * std::numbers::pi * t0);
                stairs.emplace_back(t0, v);
                stairs.emplace_back(t1, v);
            }
            c.polyline(box.corners(stairs), kCurve);
            break;
        }
        case S::Switch:
            drawSwitch(c, b);
            break;
        case S::TransferFunction:
            c.text(QStringLiteral("b(s)"), true, 10.0, 24, 9);
            c.hline(12, 36, 16, kInk);
            c.text(QStringLiteral("a(s)"), true, 10.0, 24, 23);
            break;
        case S::UnitDelay: {
            c.text(QStringLiteral("z"), true, 17.0, 20, 18);
            c.text(QStringLiteral("−1"), true, 9.0, 30, 10);
            break;
        }
        case S::AnalogIn:
            drawConnector(c, true, QStringLiteral("AE"), 0);
            break;
        case S::AnalogOut:
            drawConnector(c, false, QStringLiteral("AA"), 0);
            break;
        case S::DigitalIn:
            drawConnector(c, true, QStringLiteral("DE"), 1);
            break;
        case S::DigitalOut:
            drawConnector(c, false, QStringLiteral("DA"), 1);
            break;
        case S::CounterIn:
            drawConnector(c, true, QStringLiteral("ZE"), 2);
            break;
        case S::InPort:
            drawPort(c, b, true);
            break;
        case S::OutPort:
            drawPort(c, b, false);
            break;
        case S::Subsystem:
            drawSubsystem(c, b);
            break;
    }
}

}  // namespace

// Both files are read once and kept for the renderer's life. A missing one throws here, so no
// renderer exists without its fonts.
PictureRenderer::PictureRenderer(const QString& fontDir)
    : sans_(readFont(fontDir + QStringLiteral("/DejaVuSans.ttf"))),
      bold_(readFont(fontDir + QStringLiteral("/DejaVuSans-Bold.ttf"))) {}

QImage PictureRenderer::render(const BlockDesc& block) const {
    // Opaque pixels without an alpha channel. A new QImage has undefined contents, so it must be
    // filled before anything is drawn.
    QImage image(block.width, block.height, QImage::Format_RGB32);
    image.fill(Qt::white);
    // 96 dots per inch; the BMP header carries it, and it must not depend on
    // the screen of the machine that draws.
    image.setDotsPerMeterX(3780);
    // 96 / 0.0254 m is 3779.5, rounded up.
    image.setDotsPerMeterY(3780);
    {
        // The braces end the Canvas, and with it the painter, before the image is returned. The
        // order inside counts too: frame and port marks come last and stay whole where a symbol
        // reaches under them.
        Canvas c(image, *this);
        drawSymbol(c, block);
        drawFrame(c, block);
        drawPortMarks(c, block);
    }
    return image;
}

void WritePictures(const std::vector<BlockDesc>& blocks, const PictureRenderer& renderer, const QString& dir) {
    for (const BlockDesc& b : blocks) {
        const QString file = dir + QLatin1Char('/') + QString::fromStdString(b.bitmapFile);
        // The format is named outright and not taken from the file's suffix. The folder must
        // exist, as saving does not create it. The first failure throws and leaves the pictures
        // written before it in place.
        if (!renderer.render(b).save(file, "BMP")) {
            throw std::runtime_error("cannot write " + file.toStdString());
        }
    }
}

QImage ContactSheet(const std::vector<BlockDesc>& blocks, const PictureRenderer& renderer, int scale) {
    // Each cell: the picture enlarged, beside it at its real size as the
    // palette shows it, and under both the number, name, file and size.
    constexpr int perRow = 6, maxW = 57, maxH = 49, textH = 34, headH = 28, margin = 8;
    const int cellW = maxW * scale + maxW + 3 * margin;
    const int cellH = maxH * scale + textH + 2 * margin;
    int rows = 0;
    for (int g = 0; g <= 4; ++g) {
        int n = 0;
        for (const BlockDesc& b : blocks) n += b.group == g ? 1 : 0;
        // Rounds up to whole rows: 19 blocks give (19 + 5) / 6 = 4. Each group starts a row of its
        // own, so the rows are counted per group and not over the whole list.
        rows += (n + perRow - 1) / perRow;
    }
    const QStringList tabs = {QStringLiteral("Quellen"), QStringLiteral("Senken"), QStringLiteral("Arithmetik"),
                              QStringLiteral("Standard"), QStringLiteral("I/O")};
    QImage sheet(perRow * cellW + 2 * margin, rows * cellH + 5 * headH + 2 * margin, QImage::Format_RGB32);
    sheet.fill(QColor(212, 208, 200));
    QPainter p(&sheet);
    // The captions use a font looked up by name among those installed, unlike the lettering inside
    // the pictures, so they can look different on another machine.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(12);
    int y = margin;
    for (int g = 0; g <= 4; ++g) {
        font.setBold(true);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(QRect(margin, y, 400, headH), Qt::AlignVCenter, tabs[g]);
        font.setBold(false);
        p.setFont(font);
        y += headH;
        int col = 0;
        for (const BlockDesc& b : blocks) {
            if (b.group != g) continue;
            // Wraps before a cell is drawn and not after it, so a group that exactly fills its row
            // adds no empty one: six blocks stay on one row and the seventh starts the next.
            if (col == perRow) {
                col = 0;
                y += cellH;
            }
            const QImage pic = renderer.render(b);
            const int x = margin + col * cellW;
            // The default scaling repeats pixels without smoothing, so single pixels can be
            // checked in the enlarged picture.
            p.drawImage(x + margin, y + margin, pic.scaled(pic.width() * scale, pic.height() * scale));
            p.drawImage(x + 2 * margin + maxW * scale, y + margin, pic);
            const int ty = y + margin + maxH * scale + 2;
            p.drawText(QRect(x, ty, cellW, 16), Qt::AlignLeft,
                       QStringLiteral("  %1  %2").arg(b.number).arg(QString::fromStdString(b.name)));
            p.drawText(
                QRect(x, ty + 15, cellW, 16), Qt::AlignLeft,
                QStringLiteral("  %1  %2×%3").arg(QString::fromStdString(b.bitmapFile)).arg(b.width).arg(b.height));
            ++col;
        }
        // Steps past the group's last row, which the wrap above has not counted yet.
        y += cellH;
    }
    return sheet;
}

}  // namespace tavo::libgen
