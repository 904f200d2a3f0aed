// The oscilloscope window: its controls where the form has them, triggered
// sweeps of a sine drawn where the ring says, the readouts following knobs
// and bars, and bad samples drawn on the edges.
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QRadioButton>
#include <QScrollBar>
#include <QtTest>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>

#include "app/common/font_substitutes.h"
#include "app/instruments/mpoti.h"
#include "app/instruments/tmscope.h"

using tavo::TMScope;
using tavo::TriggerMode;

namespace {

// The trace is black on white; the grey graticule (128) and the light
// fringe of the smoothed line do not count.
bool isTrace(const QColor& c) { return c.red() < 100 && c.green() < 100 && c.blue() < 100; }

// Whether the trace passes through (or right beside) a pixel: the smoothed
// line may lend its brightest share to the neighbour row.
bool traceNear(const QImage& picture, int x, int y) {
    // One row of tolerance each way. The bounds check matters for traces on the edges, where row 0
    // would otherwise ask for row -1 and row 199 for row 200.
    for (int dy = -1; dy <= 1; ++dy) {
        const int yy = y + dy;
        if (yy >= 0 && yy < picture.height() && isTrace(picture.pixelColor(x, yy))) return true;
    }
    return false;
}

// Drags a knob from its centre's top to a point given in its own pixels.
void dragKnob(tavo::MPoti* knob, QPoint to) {
    // Events are sent straight to the knob and handled before sendEvent returns, so callers can
    // read the new value at once. The button arguments follow Qt's convention: a move names no
    // button of its own but lists the left one as held, and a release no longer lists it.
    const QPoint from(knob->width() / 2, 20);
    QMouseEvent press(QEvent::MouseButtonPress, from, knob->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(knob, &press);
    QMouseEvent move(QEvent::MouseMove, to, knob->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(knob, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, to, knob->mapToGlobal(to), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(knob, &release);
}

}  // namespace

// Each test feeds samples or moves a control on a new scope, then compares up to three views of
// the same data: the ring of stored points in state(), the picture drawn from it, and the text of
// the readouts. Samples are thinned on their way into the ring, so tests count in engine samples
// when feeding and in points when checking. A sweep can be drawn from within AddSample or by
// RefreshTrace, and traceDraws() counts the drawings, which is how tests tell whether anything was
// drawn.
class TMScopeTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TMScope> scope;

    // Feeds a sine of `amplitude` units and `period` engine samples until a
    // sweep is drawn; returns false when none came.
    bool feedSineUntilDrawn(double amplitude, int period, double phase = 0.0, int limit = 100000) {
        const int before = scope->traceDraws();
        for (int n = 0; n < limit; ++n) {
            scope->AddSample(static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * n / period + phase)));
            // Stops on the very sample that caused the drawing. Feeding further would move the
            // ring on, and the picture could no longer be compared with it.
            if (scope->traceDraws() != before) return true;
        }
        return false;
    }

    // Every point of the sweep the ring holds shows on the picture.
    void verifyPictureFollowsRing(int delay) {
        // The delay must be the one the picture was drawn with, since it shifts which stored
        // points fall on the screen. QVERIFY2 leaves only this helper on failure; the calling test
        // is marked as failed but carries on.
        const auto rows = scope->state().SweepRows(delay);
        const QImage& picture = scope->picture();
        for (int i = 0; i < tavo::kScopeSweepPoints; ++i) {
            // Points are three pixels apart, so the last of 101 would fall on column 300 of a
            // picture that ends at 299. Rows have the same problem: they run to 200, one past the
            // last pixel row.
            const int x = std::min(3 * i, 299);
            const int y = std::min<int>(rows[i], 199);
            QVERIFY2(traceNear(picture, x, y), qPrintable(QStringLiteral("point %1 at %2,%3").arg(i).arg(x).arg(y)));
        }
    }

private slots:
    void initTestCase() { tavo::InstallFontSubstitutes(); }
    void init() { scope = std::make_unique<TMScope>(); }
    void cleanup() { scope.reset(); }

    void controlsSitWhereTheFormHasThem() {
        QCOMPARE(scope->size(), QSize(421, 253));
        QCOMPARE(scope->Data()->geometry(), QRect(16, 16, 300, 200));
        QCOMPARE(scope->picture().size(), QSize(300, 200));
        QCOMPARE(scope->MPoti1()->geometry(), QRect(320, 8, 100, 100));
        QCOMPARE(scope->MPoti2()->geometry(), QRect(320, 88, 100, 100));
        // The range of 3 to 12 counts time steps, not seconds. Step 7 stands for 20 engine samples
        // a point and ten points a division.
        QCOMPARE(scope->MPoti1()->Min(), 3);
        QCOMPARE(scope->MPoti1()->Max(), 12);
        QCOMPARE(scope->MPoti1()->Value(), 7);
        QCOMPARE(scope->MPoti2()->Min(), -9);
        QCOMPARE(scope->MPoti2()->Max(), 9);
        QCOMPARE(scope->MPoti2()->Value(), 0);
        QCOMPARE(scope->TriggerBar()->geometry(), QRect(320, 16, 9, 201));
        QCOMPARE(scope->TriggerBar()->orientation(), Qt::Vertical);
        QCOMPARE(scope->TriggerBar()->maximum(), 100);
        QCOMPARE(scope->TriggerBar()->value(), 50);
        QCOMPARE(scope->DelayBar()->geometry(), QRect(16, 220, 300, 9));
        QCOMPARE(scope->DelayBar()->orientation(), Qt::Horizontal);
        QCOMPARE(scope->DelayBar()->value(), 0);
        QCOMPARE(scope->TriggerPos()->pos(), QPoint(344, 184));
        QCOMPARE(scope->TriggerNeg()->pos(), QPoint(344, 200));
        QCOMPARE(scope->TriggerCont()->pos(), QPoint(344, 216));
        QCOMPARE(scope->TriggerPos()->text(), QStringLiteral("Positiv"));
        QCOMPARE(scope->TriggerNeg()->text(), QStringLiteral("Negativ"));
        QCOMPARE(scope->TriggerCont()->text(), QStringLiteral("Kont."));
        QVERIFY(scope->TriggerCont()->isChecked());
        QCOMPARE(scope->TimeLabel()->pos(), QPoint(128, 232));
        QCOMPARE(scope->AmpLabel()->pos(), QPoint(16, 232));
        QCOMPARE(scope->TrigLabel()->pos(), QPoint(240, 232));
        for (const char* name : {"Label1", "Label2", "Label3"}) {
            QVERIFY2(scope->findChild<QLabel*>(QString::fromLatin1(name)), name);
        }
        QCOMPARE(scope->findChild<QLabel*>(QStringLiteral("Label1"))->text(), QStringLiteral("Time"));
        QCOMPARE(scope->findChild<QLabel*>(QStringLiteral("Label2"))->text(), QStringLiteral("Ampl."));
        QCOMPARE(scope->findChild<QLabel*>(QStringLiteral("Label3"))->text(), QStringLiteral("Trig."));
    }

    void aNewScopeShowsTheZeroLineAndItsReadouts() {
        // Ten points of 20 samples make 200 samples a division, so 10 s means that a new scope
        // assumes 0.05 s a sample.
        QCOMPARE(scope->TimeLabel()->text(), QStringLiteral("Time [ 10.000s/Div]"));
        QCOMPARE(scope->AmpLabel()->text(), QStringLiteral("Ampl. [  1.000/Div]"));
        QCOMPARE(scope->TrigLabel()->text(), QStringLiteral("Trig. [0.0 Div]"));
        const QImage& picture = scope->picture();
        // The zero line is row 100, the middle of 200 rows. Columns go in threes because that is
        // the distance between points.
        for (int x = 0; x < 300; x += 3) QVERIFY(traceNear(picture, x, 100));
        QVERIFY(!isTrace(picture.pixelColor(150, 50)));
        QVERIFY(!isTrace(picture.pixelColor(150, 150)));
    }

    void paintingCopiesThePicture() {
        QVERIFY(feedSineUntilDrawn(3.0, 400));
        const QImage shown = scope->Data()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // QImage equality also compares the pixel format, so both sides are brought to the same
        // one first.
        QCOMPARE(shown, scope->picture().convertToFormat(QImage::Format_RGB32));
    }

    // A sweep that follows the last laid frame too soon waits for the
    // frame's end; the repaint then shows it.
    void screenLaysAtMostOneFrameAtATime() {
        QVERIFY(feedSineUntilDrawn(3.0, 400));
        const QImage first = scope->screenPicture().copy();
        // The phase of 1.0 makes the second sweep differ from the first; with equal pictures the
        // wait below could not see the change.
        QVERIFY(feedSineUntilDrawn(3.0, 400, 1.0));
        QCOMPARE(scope->screenPicture(), first);
        // The held-back frame needs the event loop, which has not run since the first sweep. This
        // macro runs it while it polls, for up to a second.
        QTRY_VERIFY_WITH_TIMEOUT(scope->screenPicture() != first, 1000);
        QCOMPARE(scope->screenPicture(), scope->picture());
    }

    void triggeredSineSweep_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("levelBar");
        QTest::addColumn<int>("delay");
        QTest::addColumn<double>("phase");
        QTest::newRow("rising through zero") << int(TriggerMode::Positive) << 50 << 0 << 0.0;
        // Bar positions count from the top, two picture rows each, and a division is 20 rows.
        // Position 40 is therefore row 80, one division above the zero line at row 100.
        QTest::newRow("rising through one division up") << int(TriggerMode::Positive) << 40 << 0 << 0.0;
        QTest::newRow("rising, starting on the way down") << int(TriggerMode::Positive) << 50 << 0 << 2.0;
        QTest::newRow("falling through zero") << int(TriggerMode::Negative) << 50 << 0 << 0.0;
        // Position 70 is row 140, two divisions below zero. The sine reaches three, so it does
        // cross this level.
        QTest::newRow("falling through two divisions down") << int(TriggerMode::Negative) << 70 << 0 << 1.0;
        QTest::newRow("rising with 30 points before the trigger") << int(TriggerMode::Positive) << 50 << 30 << 0.0;
    }

    void triggeredSineSweep() {
        QFETCH(int, mode);
        QFETCH(int, levelBar);
        QFETCH(int, delay);
        QFETCH(double, phase);
        (mode == int(TriggerMode::Positive) ? scope->TriggerPos() : scope->TriggerNeg())->setChecked(true);
        // Checking the radio button must already have switched the mode, before any sample is fed.
        QCOMPARE(int(scope->state().Mode()), mode);
        scope->TriggerBar()->setValue(levelBar);
        scope->DelayBar()->setValue(delay);
        const int level = scope->state().State().TrigLevel;
        QCOMPARE(level, 2 * levelBar);

        // 20 engine samples a point (time knob 7), 40 points a period: a
        // sweep of 101 points holds two and a half periods.
        QVERIFY(feedSineUntilDrawn(3.0, 800, phase));
        const tavo::ScopeState& s = scope->state().State();
        // A finished sweep leaves the trigger released and its counter at zero, ready to catch the
        // next crossing.
        QVERIFY(!s.Triggered);
        QCOMPARE(s.PostCount, 0);
        // The point that triggered sits `delay` points in, its predecessor
        // on the other side of the level.
        const auto rows = scope->state().SweepRows(delay);
        // SweepStart marks the trigger point itself, not the left edge. Its predecessor is one
        // slot back whatever the delay is, while SweepRows(delay) places the trigger point at
        // index delay.
        const int before = s.Trace[tavo::RingBack(s.SweepStart, 1)];
        if (mode == int(TriggerMode::Positive)) {
            // Rows grow downwards, so a rising signal means a falling row number. The comparison
            // is strict on one side only: a point exactly on the level counts as not yet across,
            // and the next one beyond it triggers.
            QVERIFY(rows[delay] < level);
            QVERIFY(before >= level);
        } else {
            QVERIFY(rows[delay] > level);
            QVERIFY(before <= level);
        }
        // The sweep ends on the point before the newest.
        QCOMPARE(tavo::RingBack(s.WritePos, 2), (s.SweepStart + 100) % 201);
        verifyPictureFollowsRing(delay);
        // The sine's three-division peaks and troughs are on the screen.
        int top = 200, bottom = 0;
        for (auto r : rows) {
            top = std::min<int>(top, r);
            bottom = std::max<int>(bottom, r);
        }
        // Three units at one unit a division are 60 rows either side of row 100. With 40 points a
        // period some point lies within 4.5 degrees of each peak, less than a quarter of a row
        // short of it.
        QCOMPARE(top, 40);
        QCOMPARE(bottom, 160);
    }

    void risingTriggerWithoutARiseLeavesThePictureAlone() {
        scope->TriggerPos()->setChecked(true);
        const QImage before = scope->picture().copy();
        const int draws = scope->traceDraws();
        for (int n = 0; n < 20000; ++n) {
            // The signal swings between -1.5 and -0.5, so it does rise, but it never crosses the
            // level at zero. At 20 samples a point the loop stores 1000 points, several times
            // round the ring, without a drawing from either AddSample or RefreshTrace.
            scope->AddSample(-1.0f - 0.5f * std::sin(n / 50.0f));  // always below zero
            scope->RefreshTrace();
        }
        QCOMPARE(scope->traceDraws(), draws);
        QCOMPARE(scope->picture(), before);
    }

    void freeRunningRefreshShowsTheNewestPoints() {
        dragKnob(scope->MPoti1(), QPoint(20, 80));  // lower left end stop: 3
        QCOMPARE(scope->state().State().SamplesPerPoint, 1);
        for (int n = 0; n < 251; ++n) scope->AddSample(static_cast<float>(2.0 * std::sin(n / 8.0)));
        // At one sample a point, 251 points go once round the 201 slots and end with the next
        // write at 251 - 201 = 50.
        QCOMPARE(scope->state().State().WritePos, 50);
        // Counted after feeding, so that only drawings made by RefreshTrace are measured.
        const int draws = scope->traceDraws();
        scope->RefreshTrace();
        QCOMPARE(scope->traceDraws(), draws + 1);
        // The newest point is in slot 49, and a sweep reaches 100 points back from it: 49 - 100 +
        // 201 = 150. Unlike a triggered sweep, this one includes the newest point.
        QCOMPARE(scope->state().State().SweepStart, 150);
        verifyPictureFollowsRing(0);
        // Nothing was stored since the last drawing, so a second refresh must not draw again.
        scope->RefreshTrace();
        QCOMPARE(scope->traceDraws(), draws + 1);
    }

    void knobsSetStepsAndReadouts_data() {
        QTest::addColumn<bool>("timeKnob");
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("readout");
        // At 0.05 s a sample, 500 s a division is 10000 samples, or 1000 for each of its ten
        // points.
        QTest::newRow("time to its upper end") << true << QPoint(80, 80) << 12 << QStringLiteral("Time [500.000s/Div]");
        QTest::newRow("time to its lower end") << true << QPoint(20, 80) << 3 << QStringLiteral("Time [  0.500s/Div]");
        // The nine steps on either side of 1 span three decades, from 0.001 to 1000.
        QTest::newRow("amplitude to its lower end")
            << false << QPoint(20, 80) << -9 << QStringLiteral("Ampl. [  0.001/Div]");
        QTest::newRow("amplitude to its upper end")
            << false << QPoint(80, 80) << 9 << QStringLiteral("Ampl. [1000.000/Div]");
        QTest::newRow("amplitude to the top") << false << QPoint(50, 5) << 0 << QStringLiteral("Ampl. [  1.000/Div]");
    }

    void knobsSetStepsAndReadouts() {
        QFETCH(bool, timeKnob);
        QFETCH(QPoint, to);
        QFETCH(int, value);
        QFETCH(QString, readout);
        tavo::MPoti* knob = timeKnob ? scope->MPoti1() : scope->MPoti2();
        dragKnob(knob, to);
        QCOMPARE(int(knob->Value()), value);
        QCOMPARE((timeKnob ? scope->TimeLabel() : scope->AmpLabel())->text(), readout);
        if (timeKnob)
            QCOMPARE(scope->state().State().SamplesPerPoint, tavo::TimeSpan(value) / 10);
        else
            QCOMPARE(scope->state().State().AmplPerDiv, tavo::AmplitudeStep(value));
    }

    void turnedKnobSnapsToItsStep() {
        // Between two steps, right of the top: the pointer lands on a whole
        // value's angle.
        dragKnob(scope->MPoti2(), QPoint(62, 12));
        // The ends -9 and 9 are 18 steps apart on 270 degrees, so a step is 15 degrees. The target
        // is 12 pixels right of and 38 above the centre, about 17.5 degrees from the top and thus
        // between two steps.
        const double step = 1.5 * std::numbers::pi / scope->MPoti2()->Range();
        const double fromMax = scope->MPoti2()->Angle() - std::numbers::pi / 4;
        // The angle must be a whole number of steps away from the upper end stop; the tolerance
        // only absorbs floating-point error.
        QVERIFY(std::abs(fromMax / step - std::round(fromMax / step)) < 1e-6);
    }

    void sampleTimeMovesTheTimeReadoutAndThinning() {
        scope->SetSampleTime(0.1f);
        // 200 samples a division at 0.1 s each make 20 s. The knob has not moved, so thinning
        // stays at 20 samples a point, and the 20th sample is the first to store one.
        QCOMPARE(scope->TimeLabel()->text(), QStringLiteral("Time [ 20.000s/Div]"));
        for (int n = 0; n < 19; ++n) scope->AddSample(1.0f);
        QCOMPARE(scope->state().State().WritePos, 0);
        scope->AddSample(1.0f);
        QCOMPARE(scope->state().State().WritePos, 1);
    }

    void triggerBarReadout_data() {
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("readout");
        QTest::newRow("top") << 0 << QStringLiteral("Trig. [5.0 Div]");
        QTest::newRow("bottom") << 100 << QStringLiteral("Trig. [-5.0 Div]");
        // The readout is (50 - position) / 10, positive upwards although the bar counts downwards:
        // (50 - 45) / 10 = 0.5.
        QTest::newRow("half a division up") << 45 << QStringLiteral("Trig. [0.5 Div]");
    }

    void triggerBarReadout() {
        QFETCH(int, position);
        QFETCH(QString, readout);
        scope->TriggerBar()->setValue(position);
        QCOMPARE(scope->TrigLabel()->text(), readout);
        QCOMPARE(int(scope->state().State().TrigLevel), 2 * position);
    }

    void badSamplesAreDrawnOnTheEdges_data() {
        QTest::addColumn<float>("value");
        QTest::addColumn<int>("edgeRow");
        QTest::newRow("NaN") << std::numeric_limits<float>::quiet_NaN() << 0;
        QTest::newRow("plus infinity") << std::numeric_limits<float>::infinity() << 0;
        // Rows are held between 0 and 200. Converting such a float to an integer without holding
        // it first is undefined in C++, so the limit has to come before the conversion.
        QTest::newRow("minus infinity") << -std::numeric_limits<float>::infinity() << 200;
        QTest::newRow("largest float") << std::numeric_limits<float>::max() << 0;
    }

    void badSamplesAreDrawnOnTheEdges() {
        QFETCH(float, value);
        QFETCH(int, edgeRow);
        const int draws = scope->traceDraws();
        // 20 samples a point times 201 slots overwrites the whole ring, so no point from the
        // initial zero line can remain in the sweep.
        for (int n = 0; n < 20 * 201; ++n) scope->AddSample(value);
        scope->RefreshTrace();
        QVERIFY(scope->traceDraws() > draws);
        // The frame is black too, so the edge is checked on the rows drawn.
        const auto rows = scope->state().SweepRows(0);
        for (std::int16_t row : rows) QCOMPARE(int(row), edgeRow);
        // The middle of the screen must be free of the zero line that a new scope shows.
        QVERIFY(!isTrace(scope->picture().pixelColor(150, 100)));
    }

    void closingHidesTheWindow() {
        scope->SetCaption("Regelgröße");
        QCOMPARE(scope->windowTitle(), QStringLiteral("Regelgröße"));
        scope->SetPosition(226, 125);
        scope->Show();
        QVERIFY(scope->isVisible());
        // Closing hides the window but keeps the object, which the fixture owns until cleanup().
        // The sample that follows must therefore still be accepted.
        scope->Close();
        QVERIFY(!scope->isVisible());
        scope->AddSample(1.0f);  // the run may still feed it until it frees it
    }
};

QTEST_MAIN(TMScopeTest)
#include "tmscope_test.moc"
