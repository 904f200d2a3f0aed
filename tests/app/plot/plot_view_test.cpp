// The plot geometry without pixels: layout values, the transform and its
// zoom limit, axis numbers, legend and info box places, the point range in
// view, the way curves go onto a surface, and zooming with the mouse.
#include <QTest>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "core/plot/plot_data.h"
#include "core/plot/plot_view.h"
#include "support/numbered.h"
#include "support/recording_ui.h"

using tavo::AxisMark;
using tavo::IntPoint;
using tavo::IntRect;
using tavo::PlotData;
using tavo::PlotRange;
using tavo::PlotView;
using tavo::PointRange;
using tavo::TextMetrics;

// Checks the plot's layout, transform and mouse zooming by comparing computed coordinates with
// numbers worked out by hand, so no window is drawn. A test sets up PlotData, calls Layout on the
// PlotView built from it, and then reads rectangles, axis marks, legend entries or visible points.
// Layout has to come first, since the transform and the places depend on it. Curves are walked
// into a sink that records its calls, and warnings are recorded by the user interface object
// instead of being shown. Most expected values share one standard layout whose plot area is 285
// wide and 309 high.
Q_DECLARE_METATYPE(IntRect)
Q_DECLARE_METATYPE(IntPoint)

namespace {

// Axis font: 12 high, 5 on average, 10 at most; title font twice that.
const TextMetrics kAxis{12, 5, 10};
const TextMetrics kTitle{24, 10, 20};

// One recorded sink call. The defaulted comparison lets a whole sequence be checked against an
// expected vector at once.
struct Call {
    char kind;  // 'M' move, 'L' line, 'X' mark
    int x;
    int y;
    friend bool operator==(const Call&, const Call&) = default;
};

// WalkCurve accepts this type without a common base class, so these three names and signatures are
// what ties it to the curve drawing. The order of `calls` is the order of drawing.
struct RecordingSink {
    std::vector<Call> calls;
    void moveTo(int x, int y) { calls.push_back({'M', x, y}); }
    void lineTo(int x, int y) { calls.push_back({'L', x, y}); }
    void mark(int x, int y) { calls.push_back({'X', x, y}); }
};

// Writes the calls out as text such as "M(120,194) ", so that a failed comparison of sequences
// shows what was really drawn.
QString describe(const std::vector<Call>& calls) {
    QString s;
    for (const Call& c : calls) s += QStringLiteral("%1(%2,%3) ").arg(c.kind).arg(c.x).arg(c.y);
    return s;
}

}  // namespace

class PlotViewTest : public QObject {
    Q_OBJECT

private:
    // Members are destroyed in reverse order, so the view goes before the data and the user
    // interface it was built with. Keep it declared last.
    std::unique_ptr<tavo::test::RecordingUi> ui;
    std::unique_ptr<PlotData> data;
    std::unique_ptr<PlotView> view;

    // One curve over `points` times from 0 to 10.
    void fill(int points, float value = 0.0f) {
        // Curve 0 holds the times and curve 1 the values, hence two curves for one name.
        // SetTimeAxis spreads 0 to 10 over the points: with 5 of them the times are 0, 2.5, 5, 7.5
        // and 10.
        data->ResetCurveNames();
        data->SetCurveName(1, "Kurve");
        data->AllocCurves(2, points, *ui);
        data->SetTimeAxis(0.0, 10.0);
        for (int i = 0; i < points; ++i) data->SetPoint(1, i, value);
    }

    // 600 x 400 on a screen 1000 wide, with the data range 0..10, -1..1.
    void layoutStandard() {
        // The range must be in place before Layout, which derives the scale from it. Tests that
        // want the range worked out from the points call Layout themselves instead.
        data->DataRange = {0.0f, 10.0f, -1.0f, 1.0f};
        view->Layout(kTitle, kAxis, 600, 400, 1000);
    }

    // A drag in plot coordinates (relative to PlotRect's corner).
    bool drag(int x0, int y0, int x1, int y1) {
        // The plot area's corner is added to both ends, because the mouse handlers take window
        // coordinates. The result is that of LeftButtonUp: true when the drag changed the view.
        const IntRect& r = view->PlotRect;
        view->LeftButtonDown(r.Left + x0, r.Top + y0);
        view->MouseMove(r.Left + x1, r.Top + y1);
        return view->LeftButtonUp(r.Left + x1, r.Top + y1);
    }

private slots:
    // QtTest calls this before each test function and each data row, so no zoom, name or message
    // carries over. The view comes last because it is built from the other two.
    void init() {
        ui = std::make_unique<tavo::test::RecordingUi>();
        data = std::make_unique<PlotData>("X.SIM");
        view = std::make_unique<PlotView>(*data, *ui);
    }

    // The rectangles follow from the margins: the legend ends at 600 - 30 = 570 and begins 135
    // further left at 435, the plot ends one gap before that at 405, and both reach down to 400 -
    // 51 = 349.
    void layoutFollowsTheMarginRules() {
        layoutStandard();
        QCOMPARE(view->PenWidth, 1);
        QCOMPARE(view->TitleHeight, 40);  // H div 10 beats 1.5 x 24
        QCOMPARE(view->RightMargin, 30);
        QCOMPARE(view->LegendGap, 30);
        QCOMPARE(view->LeftMargin, 120);   // 2 x (5 x 8 + 20)
        QCOMPARE(view->BottomMargin, 51);  // 3 x (12 + 5)
        QCOMPARE(view->LegendRect, (IntRect{435, 40, 570, 349}));
        QCOMPARE(view->PlotRect, (IntRect{120, 40, 405, 349}));
        QCOMPARE(view->InfoRect, (IntRect{455, 349, 598, 398}));
        QVERIFY(ui->messages.empty());
    }

    // The pen width is the page width divided by the screen width, rounded with ties to even and
    // at least 1: 4608 / 1024 = 4.5 gives 4, while 5632 / 1024 = 5.5 gives 6. A screen width of 0
    // must give 1 without a division.
    void penWidthGrowsWithThePage_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("screen");
        QTest::addColumn<int>("pen");
        QTest::newRow("window narrower than the screen") << 600 << 1024 << 1;
        QTest::newRow("page of 4.5 screens rounds to even") << 4608 << 1024 << 4;
        QTest::newRow("page of 5.5 screens rounds to even") << 5632 << 1024 << 6;
        QTest::newRow("no screen width") << 600 << 0 << 1;
    }
    void penWidthGrowsWithThePage() {
        QFETCH(int, width);
        QFETCH(int, screen);
        QFETCH(int, pen);
        view->Layout(kTitle, kAxis, width, 400, screen);
        QCOMPARE(view->PenWidth, pen);
    }

    void legendWidensForLongNamesButKeepsHalfTheRoom_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("legendWidth");
        // 18 characters at 7.5 each, one and a half times the average width of 5, make 135.
        QTest::newRow("short names keep 18 characters") << QStringLiteral("PT1") << 135;
        // 19 characters in code page 1252 (21 bytes of UTF-8): 142.5 rounds
        // to even.
        QTest::newRow("umlauts count as one character") << QStringLiteral("Regelgröße über alles").left(19) << 142;
        // 60 x 7.5 would be 450. The cap leaves the plot as wide as the legend: it runs from 120
        // to 330, which is 210 as well.
        QTest::newRow("very long name is capped") << QString(60, QLatin1Char('x')) << 210;
    }
    void legendWidensForLongNamesButKeepsHalfTheRoom() {
        QFETCH(QString, name);
        QFETCH(int, legendWidth);
        data->ResetCurveNames();
        data->SetCurveName(1, name.toStdString());
        layoutStandard();
        QCOMPARE(view->LegendRect.width(), legendWidth);
        QCOMPARE(view->LegendRect.Right, 570);
        QCOMPARE(view->PlotRect.Right, view->LegendRect.Left - view->LegendGap);
    }

    // The scales are 285 / 10 = 28.5 and -309 / 2 = -154.5, negative because device coordinates
    // grow downwards. The shift is rounded to a whole unit but the scale is not, so the value -1
    // lands at 348.5 and not exactly on the lower edge at 349.
    void transformMapsTheDataRangeOntoThePlotArea() {
        layoutStandard();
        QCOMPARE(view->ScaleX, 28.5f);
        QCOMPARE(view->ScaleY, -154.5f);
        QCOMPARE(view->ShiftX, 0.0);
        QCOMPARE(view->ShiftY, 154.0);  // 154.5 rounds to even
        QCOMPARE(data->ViewRange, data->DataRange);
        QCOMPARE(view->DeviceX(0.0), 120.0);
        QCOMPARE(view->DeviceX(10.0), 405.0);
        QCOMPARE(view->DeviceY(-1.0), 40.0 + 154.0 + 154.5);
    }

    // No range is set here, so Layout has to find it from the points. A constant curve at 5 has no
    // height of its own, and the range is widened by 0.25 on both sides so that there is something
    // to divide by.
    void transformOfANewWindowRecomputesTheRanges() {
        fill(11, 5.0f);
        view->Layout(kTitle, kAxis, 600, 400, 1000);
        QCOMPARE(data->DataRange, (PlotRange{0.0f, 10.0f, 4.75f, 5.25f}));
        QCOMPARE(data->ViewRange, data->DataRange);
    }

    void timeAxisMarks() {
        layoutStandard();
        const std::vector<AxisMark> marks = view->TimeMarks();
        // The positions are rounded from the exact step each time and not summed from rounded
        // steps: 120 + 142.5 = 262.5 gives 262 (ties to even), and 120 + 213.75 = 333.75 gives
        // 334.
        QCOMPARE(view->TickLength(), 3);
        // 285 / (10 x 8) = 3.56: four steps of 71.25.
        const int xs[] = {120, 191, 262, 334, 405};
        // Labels are padded to 8 characters. At 5 units each that is 40, which is why each text
        // starts 20 to the left of its tick.
        const char* texts[] = {"    0.00", "    2.50", "    5.00", "    7.50", "   10.00"};
        QCOMPARE(marks.size(), std::size_t{5});
        for (std::size_t i = 0; i < marks.size(); ++i) {
            QCOMPARE(marks[i].Text, std::string(texts[i]));
            QCOMPARE(marks[i].TextPos, (IntPoint{xs[i] - 20, 355}));
            QCOMPARE(marks[i].TickFrom, (IntPoint{xs[i], 349}));
            QCOMPARE(marks[i].TickTo, (IntPoint{xs[i], 352}));
        }
        QCOMPARE(view->TimeCaptionPos(), (IntPoint{245, 367}));
    }

    void valueAxisMarks() {
        layoutStandard();
        // One step is meant to take two font heights, 24 units. Thirteen steps need fourteen
        // marks, and the real distance is 309 / 13 = 23.77.
        const std::vector<AxisMark> marks = view->ValueMarks();
        // 309 / 24 = 12.9: thirteen steps.
        QCOMPARE(marks.size(), std::size_t{14});
        QCOMPARE(marks.front().Text, std::string("   -1.00"));
        // The text is centred on its tick: 349 less half the font height of 12 is 343.
        QCOMPARE(marks.front().TextPos, (IntPoint{112, 343}));
        QCOMPARE(marks.front().TickFrom, (IntPoint{120, 349}));
        QCOMPARE(marks.front().TickTo, (IntPoint{117, 349}));
        QCOMPARE(marks.back().Text, std::string("    1.00"));
        QCOMPARE(marks.back().TickFrom, (IntPoint{120, 40}));
        QCOMPARE(marks[1].TickFrom.Y, 349 - 24);  // 23.77 rounded
    }

    void noDecimalsWriteNoPoint() {
        data->Decimals = 0;
        layoutStandard();
        // Number texts round a half up, unlike the pixel positions, where ties go to even. The
        // text still fills its 8 characters.
        QCOMPARE(view->TimeMarks()[1].Text, std::string("       3"));  // 2.5 rounds half up
        for (const AxisMark& m : view->ValueMarks()) QVERIFY(m.Text.find('.') == std::string::npos);
    }

    // Layouts that leave nothing to divide by: no mark count from a zero
    // width, no label width from zero digits, no room at all.
    void degenerateLayoutsDivideByNothing_data() {
        QTest::addColumn<int>("digits");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("fontHeight");
        QTest::addColumn<int>("timeMarks");
        QTest::addColumn<int>("valueMarks");
        // An axis with some length but no usable division still shows its two ends, hence the rows
        // with 2 marks. An axis of no length shows none.
        QTest::newRow("zero digits shows both ends") << 0 << 600 << 400 << 12 << 2 << 14;
        QTest::newRow("huge digits leaves no plot width") << 30000 << 600 << 400 << 12 << 0 << 14;
        QTest::newRow("empty surface") << 8 << 0 << 0 << 12 << 0 << 0;
        QTest::newRow("font of no height") << 8 << 600 << 400 << 0 << 5 << 2;
        QTest::newRow("plot narrower than half a label") << 8 << 220 << 400 << 12 << 2 << 14;
    }
    void degenerateLayoutsDivideByNothing() {
        QFETCH(int, digits);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, fontHeight);
        QFETCH(int, timeMarks);
        QFETCH(int, valueMarks);
        fill(50, 1.0f);
        data->TotalDigits = static_cast<std::int16_t>(digits);
        // The point range is computed before Layout, so that the transform works on real data and
        // only the sizes are degenerate.
        data->RescaleData();
        const TextMetrics axis{fontHeight, 5, 10};
        view->Layout(kTitle, axis, width, height, 1000);
        QCOMPARE(static_cast<int>(view->TimeMarks().size()), timeMarks);
        QCOMPARE(static_cast<int>(view->ValueMarks().size()), valueMarks);
        for (const AxisMark& m : view->TimeMarks()) QVERIFY(!m.Text.empty());
        // A division by zero in floating point would not stop the program but leave an infinity or
        // a NaN here, so it has to be looked for.
        QVERIFY(std::isfinite(view->ScaleX) && std::isfinite(view->ScaleY));
        // The rest of the picture and the mouse work on it as well.
        view->LegendEntries();
        view->InfoLines();
        RecordingSink sink;
        tavo::WalkCurve(*view, *data, 1, view->VisiblePoints(4), sink);
        // No result is checked from here on: the calls just have to come back, with a drag that
        // starts and ends wherever the degenerate plot area puts it.
        view->LeftButtonDown(10, 10);
        view->MouseMove(500, 500);
        view->LeftButtonUp(500, 500);
        view->RightButtonDown();
    }

    void legendListsEveryNameHiddenOrNot() {
        data->ResetCurveNames();
        for (int i = 1; i <= 3; ++i) data->SetCurveName(i, tavo::test::numbered("K", i));
        // Hiding a curve must not close the gap in the legend: entry 2 keeps its row and its
        // index.
        data->CurveVisible[2] = false;
        layoutStandard();
        const auto entries = view->LegendEntries();
        QCOMPARE(entries.size(), std::size_t{3});
        QCOMPARE(entries[1].Index, 2);
        QCOMPARE(entries[1].Name, std::string("K2"));
        // The second row starts at 40 + 12 = 52 and its sample line runs through the middle of the
        // row, 6 lower. The text begins 5 after the sample's end: 435 + 27 + 5 = 467.
        QCOMPARE(entries[1].SampleFrom, (IntPoint{435, 12 + 40 + 6}));
        QCOMPARE(entries[1].SampleTo, (IntPoint{435 + 27, 58}));
        QCOMPARE(entries[1].TextPos, (IntPoint{467, 52}));
    }

    // Many names go into columns inside the legend's rectangle: none runs
    // over the info box below it or off the window, none covers another.
    void aLongLegendStaysInsideItsRectangle_data() {
        QTest::addColumn<int>("names");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("listed");
        QTest::newRow("fits in one column") << 20 << 600 << 400 << 20;
        QTest::newRow("forty in two columns") << 40 << 600 << 400 << 40;
        // The title takes 36 and the bottom margin 51, so 200 - 87 = 113 units hold 9 rows of 12,
        // and four columns list 36 of the 40 names.
        QTest::newRow("forty in a low window, four columns") << 40 << 600 << 200 << 36;
        // Here 150 - 87 = 63 units hold 5 rows, so two columns list 10 names.
        QTest::newRow("too small for all, two columns") << 40 << 300 << 150 << 10;
    }

    void aLongLegendStaysInsideItsRectangle() {
        QFETCH(int, names);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, listed);
        data->ResetCurveNames();
        for (int i = 1; i <= names; ++i) data->SetCurveName(i, tavo::test::numbered("Regelgroesse ", i));
        data->DataRange = {0.0f, 10.0f, -1.0f, 1.0f};
        view->Layout(kTitle, kAxis, width, height, 1000);
        const IntRect& legend = view->LegendRect;
        QVERIFY(legend.Bottom <= view->InfoRect.Top);
        const auto entries = view->LegendEntries();
        QCOMPARE(static_cast<int>(entries.size()), listed);

        std::vector<IntRect> boxes;
        for (std::size_t k = 0; k < entries.size(); ++k) {
            const auto& e = entries[k];
            QCOMPARE(e.Index, static_cast<int>(k) + 1);
            // TextRoom is set when the text is limited to a width. Without it the box assumes the
            // widest character, 10 units, for the whole name.
            const int textRight = e.TextRoom ? e.TextPos.X + *e.TextRoom
                                             : e.TextPos.X + static_cast<int>(e.Name.size()) * kAxis.MaxCharWidth;
            const IntRect box{e.SampleFrom.X, e.TextPos.Y, textRight, e.TextPos.Y + kAxis.Height};
            const QString where = QStringLiteral("entry %1 at %2,%3").arg(e.Index).arg(box.Left).arg(box.Top);
            QVERIFY2(box.Top >= legend.Top && box.Bottom <= legend.Bottom, qPrintable(where));
            QVERIFY2(box.Left >= legend.Left, qPrintable(where));
            // Unlimited names are left out of this check because their box is an upper bound: 15
            // characters x 10 = 150 is already wider than the standard legend of 135.
            if (e.TextRoom) QVERIFY2(box.Right <= legend.Right, qPrintable(where));
            for (const IntRect& other : boxes) {
                // Touching edges count as apart, since rows 12 apart with text 12 high meet
                // exactly.
                const bool apart = box.Left >= other.Right || other.Left >= box.Right || box.Top >= other.Bottom ||
                                   other.Top >= box.Bottom;
                QVERIFY2(apart, qPrintable(where));
            }
            boxes.push_back(box);
        }
    }

    void infoBoxLines() {
        data->SourceName = "PID.SIM";
        // The whole part counts days, with 1 January of the year 1 as day 1, and the fraction .5
        // is half a day.
        data->RecordedAt = 728659.5;  // noon, 1 January 1996
        layoutStandard();
        const auto lines = view->InfoLines();
        QCOMPARE(lines.size(), std::size_t{3});
        QCOMPARE(lines[0].Text, std::string("TAVO V0.994"));
        // The text is inset by 2 and 1 from the box's corner at 455, 349. The lines follow each
        // other at 16, the font height plus 4.
        QCOMPARE(lines[0].Pos, (IntPoint{457, 350}));
        QCOMPARE(lines[1].Text, std::string("PID.SIM"));
        QCOMPARE(lines[1].Pos, (IntPoint{457, 366}));
        QCOMPARE(lines[2].Text, std::string("01.01.96  12.00"));
        QCOMPARE(lines[2].Pos, (IntPoint{457, 382}));
    }

    void titlePlaces() {
        layoutStandard();
        QCOMPARE(view->TitleLabelPos(600, 100, 30), (IntPoint{250, 5}));
        // A label of 50 is higher than the title's 40, so centring would give -5. The place is
        // held at 0 to keep its top in the window.
        QCOMPARE(view->TitleLabelPos(600, 100, 50), (IntPoint{250, 0}));
        // Ten characters at the title font's average width of 10 make 100, centred in 600.
        // Vertically (40 - 24) / 2 = 8.
        QCOMPARE(view->PageTitlePos(600, 10), (IntPoint{250, 8}));
    }

    void windowSizeSnapsToTheMinimum_data() {
        QTest::addColumn<IntPoint>("asked");
        QTest::addColumn<IntPoint>("snapped");
        // The height is raised first, and the width then has to be 1.5 times the new height: 240 x
        // 1.5 = 360. Taking the asked height of 100 would have let the width of 300 pass.
        QTest::newRow("too low and too narrow") << IntPoint{300, 100} << IntPoint{360, 240};
        QTest::newRow("too narrow for its height") << IntPoint{400, 300} << IntPoint{450, 300};
        QTest::newRow("large enough") << IntPoint{500, 300} << IntPoint{500, 300};
    }
    void windowSizeSnapsToTheMinimum() {
        QFETCH(IntPoint, asked);
        QFETCH(IntPoint, snapped);
        layoutStandard();
        QCOMPARE(view->SnappedWindowSize(asked.X, asked.Y), snapped);
    }

    void dragOverTheMiddleHalfShowsThatPart() {
        layoutStandard();
        const PlotRange full = data->ViewRange;
        const int w = view->PlotRect.width();
        const int h = view->PlotRect.height();
        // Integer division puts the corners at 71 and 213 of 285, so the times are 71 / 28.5 =
        // 2.49 and 7.47. The tolerances below allow for these whole units.
        QVERIFY(drag(w / 4, h / 4, w * 3 / 4, h * 3 / 4));
        QVERIFY(!data->AutoScale);
        QCOMPARE(data->PrevView, full);
        const PlotRange& v = data->ViewRange;
        QVERIFY(std::fabs(v.XMin - 2.5f) < 0.05f);
        QVERIFY(std::fabs(v.XMax - 7.5f) < 0.05f);
        QVERIFY(std::fabs(v.YMin + 0.5f) < 0.01f);
        QVERIFY(std::fabs(v.YMax - 0.5f) < 0.01f);
        // The part now fills the plot area.
        QVERIFY(std::fabs(view->DeviceX(v.XMin) - view->PlotRect.Left) <= 1.0);
        QVERIFY(std::fabs(view->DeviceX(v.XMax) - view->PlotRect.Right) <= 1.0);
        view->RightButtonDown();
        QVERIFY(data->AutoScale);
        // One right click goes back to the full range and turns automatic scaling on again.
        QCOMPARE(data->ViewRange, full);
        QCOMPARE(view->ScaleX, 28.5f);
        QVERIFY(ui->messages.empty());
    }

    void onlyADragTowardsTheLowerRightZooms_data() {
        QTest::addColumn<int>("dx");
        QTest::addColumn<int>("dy");
        QTest::addColumn<bool>("zooms");
        // Both directions must exceed 5 units. A smaller or reversed drag leaves view, scaling
        // mode and messages as they were, and still ends the drag.
        QTest::newRow("6 by 6") << 6 << 6 << true;
        QTest::newRow("5 across") << 5 << 50 << false;
        QTest::newRow("5 down") << 50 << 5 << false;
        QTest::newRow("towards the left") << -50 << 50 << false;
        QTest::newRow("upwards") << 50 << -50 << false;
        QTest::newRow("a click") << 0 << 0 << false;
    }
    void onlyADragTowardsTheLowerRightZooms() {
        QFETCH(int, dx);
        QFETCH(int, dy);
        QFETCH(bool, zooms);
        layoutStandard();
        const PlotRange before = data->ViewRange;
        QCOMPARE(drag(100, 100, 100 + dx, 100 + dy), zooms);
        QCOMPARE(data->AutoScale, !zooms);
        QCOMPARE(data->ViewRange == before, !zooms);
        QVERIFY(ui->messages.empty());
        QVERIFY(!view->Dragging());
    }

    void theBandIsClampedIntoThePlotArea() {
        layoutStandard();
        // The press lies outside the plot area and is moved to its corner at 120, 40. MouseMove
        // reports whether the band changed, so a move further out past the opposite corner returns
        // false.
        view->LeftButtonDown(0, 0);
        QVERIFY(view->Dragging());
        QVERIFY(view->MouseMove(1000, 1000));
        QCOMPARE(view->DragBand(), (IntRect{120, 40, 405, 349}));
        QVERIFY(!view->MouseMove(2000, 2000));  // still the corner: no change
        QVERIFY(view->LeftButtonUp(2000, 2000));
        QCOMPARE(data->ViewRange.XMin, 0.0f);
        QVERIFY(std::fabs(data->ViewRange.XMax - 10.0f) < 1e-4f);
    }

    void zoomingBeyondTheLimitWarnsAndKeepsTheView() {
        layoutStandard();
        const int w = view->PlotRect.width();
        const int h = view->PlotRect.height();
        PlotRange before;
        float scaleBefore = 0.0f;
        double shiftBefore = 0.0;
        int zooms = 0;
        // The state is saved before each drag, so after the loop it is the state before the
        // refused zoom. The bound of 40 ends the loop should the warning not come.
        while (ui->messages.empty() && zooms < 40) {
            before = data->ViewRange;
            scaleBefore = view->ScaleX;
            shiftBefore = view->ShiftX;
            drag(w / 4, h / 4, w * 3 / 4, h * 3 / 4);
            ++zooms;
        }
        // Each zoom doubles the scale; the far data corner lies at
        // 142.5 x (1 + 2^k) units after k zooms, beyond 32000 from k = 8.
        QCOMPARE(zooms, 8);
        // After 7 zooms the far corner is at 142.5 x 129 = 18382 units, and the eighth would put
        // it at 142.5 x 257 = 36622.
        QCOMPARE(ui->messages.size(), std::size_t{1});
        QCOMPARE(ui->messages[0].kind, tavo::MsgKind::Warning);
        QCOMPARE(ui->messages[0].caption, std::string("Warnung"));
        QCOMPARE(ui->messages[0].text, std::string("Die maximale Vergroesserung ist erreicht."));
        QCOMPARE(ui->messages[0].buttons, tavo::MsgButtons::Ok);
        QCOMPARE(data->ViewRange, before);
        QCOMPARE(view->ScaleX, scaleBefore);
        QCOMPARE(view->ShiftX, shiftBefore);
        // The full view still comes back.
        view->RightButtonDown();
        QCOMPARE(data->ViewRange, data->DataRange);
        QCOMPARE(ui->messages.size(), std::size_t{1});
    }

    void aViewTooSmallForFloatsCountsAsBeyondTheLimit() {
        fill(3);
        data->SetPoint(0, 0, 0.0f);
        // These times are the smallest a float can hold. 285 divided by such a range is about
        // 2e47, past the float limit of 3.4e38, so the scale would become infinite.
        data->SetPoint(0, 1, 1e-45f);
        data->SetPoint(0, 2, 2e-45f);
        data->RescaleData();
        view->Layout(kTitle, kAxis, 600, 400, 1000);
        QCOMPARE(ui->messages.size(), std::size_t{1});
        QCOMPARE(ui->messages[0].text, std::string("Die maximale Vergroesserung ist erreicht."));
        QVERIFY(std::isfinite(view->ScaleX));
    }

    // With 28.5 units per second of time the shift is about -28.5 million. Floats of that size are
    // 2 apart, so a shift held as a float could miss the edge by more than the one unit allowed
    // here.
    void aTimeAxisFarFromZeroKeepsItsShift() {
        fill(11, 1.0f);
        data->SetTimeAxis(1.0e6, 1.0e6 + 10.0);
        data->RescaleData();
        view->Layout(kTitle, kAxis, 600, 400, 1000);
        QVERIFY(ui->messages.empty());
        QVERIFY(std::fabs(view->DeviceX(1.0e6) - view->PlotRect.Left) <= 1.0);
        QVERIFY(std::fabs(view->DeviceX(1.0e6 + 10.0) - view->PlotRect.Right) <= 1.0);
    }

    // On a rising time axis the range ends just past the right edge, and
    // starts where the rule over all of curve 0 starts.
    void visiblePointsOfAZoomedView() {
        fill(1001);
        layoutStandard();
        // The band covers 60 of 285 units, about 2.1 of the time range. With points 0.01 apart
        // some 210 stay in view, which is why fewer than 300 are expected below.
        QVERIFY(drag(100, 50, 160, 150));
        const PointRange range = view->VisiblePoints(4);
        const std::vector<float>& t = data->curve(0);
        auto relX = [&](int i) { return view->ShiftX + double{view->ScaleX} * t[static_cast<std::size_t>(i)]; };
        int literalFirst = 0;
        // The loop deliberately runs to the end: the rule takes the highest index left of the
        // area, not the first one found.
        for (int i = 0; i < 1001; ++i)
            if (relX(i) < 0) literalFirst = i;
        QCOMPARE(range.First, literalFirst);
        QVERIFY(relX(range.First) < 0);
        QVERIFY(relX(range.First + 1) >= 0);
        QVERIFY(range.Last < 1000);
        // The range ends at the first point beyond the right edge plus the margin of 4, so the
        // last segment is drawn out past the edge.
        QVERIFY(relX(range.Last) > view->PlotRect.width() + 4);
        QVERIFY(relX(range.Last - 1) <= view->PlotRect.width() + 4);
        QVERIFY(range.Last - range.First < 300);
    }

    void visiblePointsOfAnAxisThatDoesNotRise() {
        fill(5);
        const float times[] = {0.0f, 8.0f, 2.0f, 12.0f, -3.0f};
        for (int i = 0; i < 5; ++i) data->SetPoint(0, i, times[i]);
        data->DataRange = {0.0f, 10.0f, -1.0f, 1.0f};
        view->Layout(kTitle, kAxis, 600, 400, 1000);
        // Highest index left of 0 is 4; highest right of the area is 3, so
        // the range ends one further, at 4.
        const PointRange range = view->VisiblePoints(4);
        QCOMPARE(range.First, 4);
        QCOMPARE(range.Last, 4);
        data->SetPoint(0, 4, 5.0f);
        // Now no time lies left of 0, and the first point, exactly on the edge, does not count as
        // left. The range falls back to index 0.
        QCOMPARE(view->VisiblePoints(4).First, 0);
        QCOMPARE(view->VisiblePoints(4).Last, 4);
    }

    void visiblePointsOfNoPoints() {
        fill(0);
        layoutStandard();
        QVERIFY(view->VisiblePoints(4).empty());
        RecordingSink sink;
        tavo::WalkCurve(*view, *data, 1, view->VisiblePoints(4), sink);
        QVERIFY(sink.calls.empty());
    }

    void curvesBreakAtValuesThatAreNotFinite_data() {
        QTest::addColumn<float>("bad");
        QTest::newRow("NaN") << std::numeric_limits<float>::quiet_NaN();
        QTest::newRow("infinity") << std::numeric_limits<float>::infinity();
        QTest::newRow("minus infinity") << -std::numeric_limits<float>::infinity();
    }
    void curvesBreakAtValuesThatAreNotFinite() {
        QFETCH(float, bad);
        fill(5);
        layoutStandard();
        const float values[] = {0.0f, 1.0f, bad, 1.0f, 0.0f};
        for (int i = 0; i < 5; ++i) data->SetPoint(1, i, values[i]);
        RecordingSink sink;
        tavo::WalkCurve(*view, *data, 1, {0, 4}, sink);
        const int y0 = 40 + 154;  // value 0
        const int y1 = 40;        // value 1
        // The point after the gap begins with a move, so no line bridges the bad value, and it
        // gets no mark. Value 1 lies at 39.5, rounded to 40.
        const std::vector<Call> expected = {
            {'M', 120, y0}, {'X', 120, y0}, {'L', 191, y1}, {'M', 334, y1}, {'L', 405, y0}};
        QVERIFY2(sink.calls == expected, qPrintable(describe(sink.calls)));
    }

    void marksAndLinesAsConfigured_data() {
        QTest::addColumn<bool>("lines");
        QTest::addColumn<bool>("marks");
        QTest::addColumn<QString>("pattern");
        QTest::newRow("lines only: first point still marked") << true << false << QStringLiteral("MXLL");
        QTest::newRow("lines and marks") << true << true << QStringLiteral("MXLXLX");
        QTest::newRow("marks only") << false << true << QStringLiteral("MXMXMX");
        // Even with nothing to draw, each point is still moved to, and the first one keeps its
        // mark.
        QTest::newRow("neither: the first mark") << false << false << QStringLiteral("MXMM");
    }
    void marksAndLinesAsConfigured() {
        QFETCH(bool, lines);
        QFETCH(bool, marks);
        QFETCH(QString, pattern);
        fill(3, 0.5f);
        layoutStandard();
        data->DrawLines = lines;
        data->MarkPoints = marks;
        RecordingSink sink;
        tavo::WalkCurve(*view, *data, 1, {0, 2}, sink);
        QString kinds;
        for (const Call& c : sink.calls) kinds += QLatin1Char(c.kind);
        QCOMPARE(kinds, pattern);
    }

    // A hidden-range value far beyond any surface: the segments towards it
    // are cut at the guard, keeping their direction, and the line resumes.
    void farPointsAreCutWithoutBendingTheLine() {
        fill(3);
        layoutStandard();
        data->SetPoint(1, 0, 0.0f);
        data->SetPoint(1, 1, 1.0e30f);
        data->SetPoint(1, 2, 0.0f);
        RecordingSink sink;
        tavo::WalkCurve(*view, *data, 1, {0, 2}, sink);
        QVERIFY2(sink.calls.size() == 5, qPrintable(describe(sink.calls)));
        const Call start = sink.calls[0];
        QCOMPARE(start.kind, 'M');
        QCOMPARE(sink.calls[1].kind, 'X');
        const Call exit = sink.calls[2];
        const Call entry = sink.calls[3];
        const Call end = sink.calls[4];
        QCOMPARE(exit.kind, 'L');
        QCOMPARE(entry.kind, 'M');
        QCOMPARE(end.kind, 'L');
        // Both cut ends lie on the guard line, 1048576 units above the surface's origin.
        QCOMPARE(exit.y, -(1 << 20));
        QCOMPARE(entry.y, -(1 << 20));
        // The line from the start towards the far point keeps its slope: at
        // the guard it has moved sideways by (guard distance) / slope.
        const double slope = (view->DeviceY(1.0e30) - view->DeviceY(0.0)) / (view->DeviceX(5.0) - view->DeviceX(0.0));
        const double expectedX = start.x + (exit.y - start.y) / slope;
        QVERIFY(std::fabs(exit.x - expectedX) <= 1.0);
        QCOMPARE(end.x, 405);
        QCOMPARE(end.y, start.y);
    }
};

QTEST_MAIN(PlotViewTest)
#include "plot_view_test.moc"
