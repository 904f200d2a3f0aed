// The plot window as the person uses it: zooming by dragging, the full view
// by a right click, the zoom limit, the close question, ActivePlot, fonts by
// double click, the minimum size, and what it draws from good and from bad
// data.
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPicture>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <limits>
#include <memory>

#include "app/common/font_substitutes.h"
#include "app/plot/plot_export.h"
#include "app/plot/plot_paint.h"
#include "app/plot/plot_registry.h"
#include "app/plot/plot_sink.h"
#include "app/plot/tplotcfg.h"
#include "app/plot/txplot.h"
#include "plot_test_support.h"
#include "support/numbered.h"
#include "support/recording_ui.h"

using tavo::IntRect;
using tavo::PlotData;
using tavo::PlotRange;
using tavo::TXPlot;
using tavo::test::countNear;

namespace {

// Compared as a std::string, byte for byte, so the umlaut and the ß here must have the same
// encoding as in the text the window sends.
const char* const kCloseQuestion = "Die Meßdaten werden aus dem Speicher gelöscht. Jetzt schließen?";
const char* const kZoomLimit = "Die maximale Vergroesserung ist erreicht.";

// A curve's pixels outside the plot area and the legend are garbage.
int strayPixels(const QImage& image, const TXPlot& plot, QColor color) {
    // Both counts are subtracted from the total, so the result is right only while plot area and
    // legend do not overlap. A shared curve pixel would be taken off twice and push the result
    // below zero, which the tests' comparison with 0 would also catch.
    const IntRect& p = plot.view().PlotRect;
    const IntRect& l = plot.view().LegendRect;
    int n = countNear(image, color);
    // Right and Bottom of the plot area are one past its last pixel, while a QRect built from two
    // points includes both corners, hence the minus one. The legend below is taken with its edge
    // included.
    n -= countNear(image, color, QRect(QPoint(p.Left, p.Top), QPoint(p.Right - 1, p.Bottom - 1)));
    // The legend's sample lines, one axis-font line each.
    n -= countNear(image, color, QRect(QPoint(l.Left, l.Top), QPoint(l.Right, l.Bottom)));
    return n;
}

}  // namespace

class TXPlotTest : public QObject {
    Q_OBJECT

private:
    // The registry holds on to ui and dialogs, so it is declared after them and destroyed before
    // them.
    std::unique_ptr<tavo::test::RecordingUi> ui;
    std::unique_ptr<tavo::test::AnsweredDialogs> dialogs;
    std::unique_ptr<tavo::PlotRegistry> registry;
    // A QPointer because a window closed with Yes deletes itself. The pointer then turns null,
    // which the tests check and which keeps cleanup from deleting twice.
    QPointer<TXPlot> plot;
    // Further windows a test opens, freed with the fixture.
    QList<QPointer<TXPlot>> others;

    // The window comes back unshown and without an owner. The caller puts it in plot or others for
    // cleanup to free, or closes it with Yes so that it frees itself.
    TXPlot* newPlot() {
        auto* p = new TXPlot(*registry, "/daten/PID.SIM");
        p->ResetCurveNames();
        return p;
    }

    // Two curves over 0..10 s: a ramp 0..1 in red and a sine in blue.
    void fillRampAndSine(TXPlot* p, int points = 201) {
        // Curve numbers start at 1 for the measured curves because curve 0 is the time axis. That
        // is why two curves need AllocCurves(3, ...) and why CurveCount() gives 3 later on.
        p->SetCurveName(1, "Rampe");
        p->SetCurveName(2, "Sinus");
        p->AllocCurves(3, points);
        p->SetTimeAxis(0.0, 10.0);
        for (int i = 0; i < points; ++i) {
            // The samples run from 0 to 10 with both ends included. With 201 points the step is
            // 0.05, so i = 200 gives exactly 10.0. At least two points are needed, since the
            // divisor is points - 1.
            const double t = 10.0 * i / (points - 1);
            p->SetPoint(1, i, static_cast<float>(t / 10.0));
            p->SetPoint(2, i, static_cast<float>(std::sin(t)));
        }
        p->SetPlotTitle("TAVO - Messung");
        // Comes after the points, because the data range and the full view are worked out from
        // what is stored at that moment.
        p->Rescale();
    }

    void showAt(TXPlot* p, int w, int h) {
        p->resize(w, h);
        p->show();
        // A failing QVERIFY leaves only this helper, not the test that called it. The test is
        // still marked as failed but runs on.
        QVERIFY(QTest::qWaitForWindowExposed(p));
    }

    // A drag in plot coordinates.
    void drag(QPoint from, QPoint to) {
        // The origin is worked out once, before the press, so that press, move and release share
        // one reference point even if the release zooms and lays the plot out anew.
        const IntRect& r = plot->view().PlotRect;
        const QPoint origin(r.Left, r.Top);
        QTest::mousePress(plot, Qt::LeftButton, Qt::NoModifier, origin + from);
        QTest::mouseMove(plot, origin + to);
        QTest::mouseRelease(plot, Qt::LeftButton, Qt::NoModifier, origin + to);
    }

    // A window closed with Yes is only queued for deletion. This delivers the queued deletions at
    // once, for every object that has one, without running the rest of the event loop.
    static void deleteLaterNow() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

private slots:
    // Runs once, before init makes the first window, so that every window's fonts are looked up
    // with the substitutes in place.
    void initTestCase() { tavo::InstallFontSubstitutes(); }

    // Runs before each test and before each row of a data table, so no messages, answers or window
    // places carry over from one to the next.
    void init() {
        ui = std::make_unique<tavo::test::RecordingUi>();
        dialogs = std::make_unique<tavo::test::AnsweredDialogs>();
        registry = std::make_unique<tavo::PlotRegistry>(*ui, dialogs.get());
        plot = newPlot();
    }

    void cleanup() {
        // The main window joins the list so that one loop frees them all. It may be null by now if
        // the test closed it.
        others << plot;
        for (const QPointer<TXPlot>& p : std::as_const(others)) {
            if (!p) continue;
            // Deleting directly replaces the deletion on close. With the attribute off, a close on
            // the way out does not queue a second one.
            p->setAttribute(Qt::WA_DeleteOnClose, false);
            delete p.data();
        }
        others.clear();
        // Goes last, since the windows were built on a reference to the registry and must be gone
        // before it.
        registry.reset();
    }

    void theFormAsDelivered() {
        QCOMPARE(plot->windowTitle(), QStringLiteral("Messdaten"));
        QCOMPARE(plot->objectName(), QStringLiteral("XPlot"));
        QCOMPARE(plot->pos(), QPoint(281, 137));
        QCOMPARE(plot->font().family(), QStringLiteral("Times New Roman"));
        QCOMPARE(plot->font().pointSize(), 8);
        QCOMPARE(plot->Title()->text(), QStringLiteral("Mini-Plot"));
        QVERIFY(plot->Title()->font().italic());
        QCOMPARE(plot->Title()->font().pointSize(), 16);
        QCOMPARE(plot->Datei1()->title(), QStringLiteral("&Messdaten"));
        QCOMPARE(plot->Konfigurieren1()->text(), QStringLiteral("&Konfigurieren"));
        // Building a window neither shows it nor makes it the ActivePlot. That happens only when
        // it is shown or activated.
        QVERIFY(!plot->isVisible());
        QCOMPARE(registry->ActivePlot(), nullptr);
    }

    // Where a new window goes among those already standing: a table of
    // screens 1000 x 700 with windows 400 x 300.
    void cascadePositions_data() {
        QTest::addColumn<QList<QPoint>>("taken");
        QTest::addColumn<QPoint>("expected");
        // The same point as the form's own position, checked in theFormAsDelivered. One step of
        // the cascade adds 30 to both coordinates, so the next place is (311, 167).
        const QPoint home(281, 137);
        QTest::newRow("nothing there: its own place") << QList<QPoint>{} << home;
        QTest::newRow("others elsewhere") << QList<QPoint>{{0, 0}, {600, 400}} << home;
        QTest::newRow("one on its place: a step down and right") << QList<QPoint>{home} << QPoint(311, 167);
        QTest::newRow("a few pixels off still hides the title")
            << QList<QPoint>{home + QPoint(3, 2)} << QPoint(311, 167);
        // The second window stands two steps down, at 281 + 60 and 137 + 60. The first free step
        // is taken, not the one after the last window.
        QTest::newRow("a gap in the cascade is filled") << QList<QPoint>{home, {341, 197}} << QPoint(311, 167);
        // From y = 137 a 300-pixel window fits 9 steps down (to 377); the
        // tenth starts a cascade one step further right, from the top.
        QList<QPoint> column;
        // Fills steps 0 to 8. The last has y = 137 + 240 = 377 and ends at 677, within 700. A
        // tenth at 407 would end at 707, so the search goes back to y = 137 with x moved on by 30.
        for (int n = 0; n < 9; ++n) column << home + QPoint(30 * n, 30 * n);
        QTest::newRow("the bottom edge starts the next cascade") << column << QPoint(311, 137);
        QList<QPoint> everywhere;
        // The grid is laid so that it meets the cascade's places exactly: 11 + 9 * 30 = 281 and
        // 107 + 30 = 137. No step in any column is left free, and the search has to fall back on
        // the home position.
        for (int x = 0; x < 1000; x += 30)
            for (int y = 107; y < 700; y += 30) everywhere << QPoint(x + 11, y);
        QTest::newRow("every place taken: its own place") << everywhere << home;
    }

    void cascadePositions() {
        QFETCH(QList<QPoint>, taken);
        QFETCH(QPoint, expected);
        QCOMPARE(tavo::CascadePosition({281, 137}, {400, 300}, {0, 0, 1000, 700}, taken), expected);
    }

    // Six runs, six windows: each in view and none on another's place, the
    // second a step below and to the right of the first; a window moved
    // away gives its place to the next.
    void windowsOfSuccessiveRunsCascade() {
        QList<QPointer<TXPlot>> windows{plot};
        fillRampAndSine(plot);
        plot->show();
        // Each window is shown before the next is made, so that its place counts as taken when the
        // next one looks for its own.
        for (int n = 1; n < 6; ++n) {
            TXPlot* p = newPlot();
            others << p;
            fillRampAndSine(p);
            p->show();
            windows << p;
        }
        const QRect screen = plot->screen()->availableGeometry();
        // The whole frame with its title bar has to be on the screen, not just the client area.
        // Every pair is compared once. Neighbouring places in a cascade are 30 + 30 = 60 apart in
        // Manhattan length, and the starts of two neighbouring cascades are 30 apart, which is the
        // limit used here.
        for (int n = 0; n < 6; ++n) {
            QVERIFY2(screen.contains(windows[n]->frameGeometry()), qPrintable(QString::number(n)));
            for (int m = 0; m < n; ++m)
                QVERIFY2((windows[n]->pos() - windows[m]->pos()).manhattanLength() >= 30,
                         qPrintable(QStringLiteral("%1 on %2").arg(n).arg(m)));
        }
        QCOMPARE(windows[0]->pos(), QPoint(281, 137));
        QCOMPARE(windows[1]->pos(), QPoint(311, 167));
        // Frees the home position while the other five stay, so the seventh window must come back
        // to the first place instead of going on behind the sixth.
        windows[0]->move(10, 10);
        TXPlot* seventh = newPlot();
        others << seventh;
        fillRampAndSine(seventh);
        seventh->show();
        QCOMPARE(seventh->pos(), QPoint(281, 137));
        // Shown again after being hidden, a window keeps its place.
        const QPoint place = windows[3]->pos();
        // The place is looked for on the first showing only. Another search here could move the
        // window although nothing stands on it.
        windows[3]->hide();
        windows[3]->show();
        QCOMPARE(windows[3]->pos(), place);
    }

    void dragZoomsIntoTheDraggedPart() {
        fillRampAndSine(plot);
        showAt(plot, 600, 400);
        const QImage full = plot->grab().toImage();
        const IntRect& r = plot->view().PlotRect;
        const int w = r.width();
        const int h = r.height();
        // From one quarter to three quarters in both directions selects the middle half. On the
        // time axis of 0 to 10 that is about 2.5 to 7.5. The tolerances below allow for the
        // corners falling on whole pixels.
        drag({w / 4, h / 4}, {w * 3 / 4, h * 3 / 4});
        QVERIFY(!plot->data().AutoScale);
        const PlotRange& v = plot->data().ViewRange;
        const PlotRange& d = plot->data().DataRange;
        const double midX = (d.XMin + d.XMax) / 2.0;
        const double midY = (d.YMin + d.YMax) / 2.0;
        QVERIFY(std::fabs(v.XMin - (midX - (d.XMax - d.XMin) / 4)) < 0.05);
        QVERIFY(std::fabs(v.XMax - (midX + (d.XMax - d.XMin) / 4)) < 0.05);
        QVERIFY(std::fabs(v.YMin - (midY - (d.YMax - d.YMin) / 4)) < 0.02);
        QVERIFY(std::fabs(v.YMax - (midY + (d.YMax - d.YMin) / 4)) < 0.02);
        // The view before the zoom is kept. After the first zoom that is the full data range.
        QCOMPARE(plot->data().PrevView, d);
        QVERIFY(plot->grab().toImage() != full);
        QVERIFY(ui->messages.empty());

        // The right button brings the full view back, picture and all.
        QTest::mousePress(plot, Qt::RightButton, Qt::NoModifier, QPoint(r.Left + 10, r.Top + 10));
        QVERIFY(plot->data().AutoScale);
        QCOMPARE(plot->data().ViewRange, d);
        // Compared pixel for pixel, so margins, tick numbers and curves must all return to what
        // they were, not only the range.
        QCOMPARE(plot->grab().toImage(), full);
    }

    void shortOrBackwardDragsOnlyRepaint() {
        fillRampAndSine(plot);
        showAt(plot, 600, 400);
        const QImage full = plot->grab().toImage();
        // The first drag is only 5 pixels wide, the second only 5 high and the third runs up and
        // to the left. One short side is enough to refuse a zoom, however long the other is.
        drag({100, 100}, {105, 200});
        drag({100, 100}, {200, 105});
        drag({200, 200}, {100, 100});
        QVERIFY(plot->data().AutoScale);
        QCOMPARE(plot->data().ViewRange, plot->data().DataRange);
        // Also shows that the rubber band leaves no trace once such a drag is over.
        QCOMPARE(plot->grab().toImage(), full);
        QVERIFY(ui->messages.empty());
    }

    void theRubberBandInvertsWhatItCovers() {
        fillRampAndSine(plot);
        showAt(plot, 600, 400);
        const QImage before = plot->grab().toImage();
        const IntRect& r = plot->view().PlotRect;
        const QPoint a(r.Left + 40, r.Top + 30);
        const QPoint b(r.Left + 200, r.Top + 150);
        QTest::mousePress(plot, Qt::LeftButton, Qt::NoModifier, a);
        QTest::mouseMove(plot, b);
        QVERIFY(plot->view().Dragging());
        const QImage band = plot->grab().toImage();
        // Every other pixel of the band's top edge is inverted.
        int inverted = 0;
        // The band is 160 pixels wide, so about 80 inverted ones are expected and 78 to 82
        // accepted. An unchanged pixel cannot be counted by mistake, because no whole number c
        // equals 255 - c.
        for (int x = a.x(); x < b.x(); ++x) {
            const QRgb was = before.pixel(x, a.y());
            const QRgb now = band.pixel(x, a.y());
            inverted += now == qRgb(255 - qRed(was), 255 - qGreen(was), 255 - qBlue(was));
        }
        QVERIFY2(std::abs(inverted - (b.x() - a.x()) / 2) <= 2, qPrintable(QString::number(inverted)));
        // Inside the band nothing changes.
        QCOMPARE(band.copy(a.x() + 5, a.y() + 5, 100, 80), before.copy(a.x() + 5, a.y() + 5, 100, 80));
        QTest::mouseRelease(plot, Qt::LeftButton, Qt::NoModifier, b);
        QVERIFY(!plot->view().Dragging());
    }

    void zoomingBeyondTheLimitWarnsThroughUi() {
        fillRampAndSine(plot);
        showAt(plot, 600, 400);
        const IntRect& r = plot->view().PlotRect;
        PlotRange before;
        int zooms = 0;
        // Each drag halves the range in both directions until one is refused with a message. The
        // bound of 40 ends the loop should no message come.
        while (ui->messages.empty() && zooms < 40) {
            // Taken before every drag, so after the loop it holds the view in which the last zoom
            // was refused.
            before = plot->data().ViewRange;
            drag({r.width() / 4, r.height() / 4}, {r.width() * 3 / 4, r.height() * 3 / 4});
            ++zooms;
        }
        // More than one zoom means that the first drag was accepted. Fewer than 40 means that the
        // loop ended by the warning and not by its bound.
        QVERIFY(zooms > 1 && zooms < 40);
        QCOMPARE(ui->messages.size(), std::size_t{1});
        QCOMPARE(ui->messages[0].kind, tavo::MsgKind::Warning);
        QCOMPARE(ui->messages[0].text, std::string(kZoomLimit));
        QCOMPARE(ui->messages[0].buttons, tavo::MsgButtons::Ok);
        // The refused zoom leaves the last accepted view in place and does not fall back to the
        // full one.
        QCOMPARE(plot->data().ViewRange, before);
        QVERIFY(!plot->data().AutoScale);
    }

    void closeAnsweredNoKeepsTheWindowAndItsData() {
        fillRampAndSine(plot);
        showAt(plot, 600, 400);
        ui->answers = {tavo::MsgAnswer::No};
        QVERIFY(!plot->close());
        // Were a deletion queued in spite of the answer No, it would be carried out here and the
        // next check would find a null pointer.
        deleteLaterNow();
        QVERIFY(plot);
        QVERIFY(plot->isVisible());
        QCOMPARE(plot->data().CurveCount(), std::int16_t{3});
        QCOMPARE(registry->ActivePlot(), plot.data());
        QCOMPARE(ui->messages.size(), std::size_t{1});
        QCOMPARE(ui->messages[0].kind, tavo::MsgKind::Information);
        QCOMPARE(ui->messages[0].caption, std::string("Information"));
        QCOMPARE(ui->messages[0].text, std::string(kCloseQuestion));
        QCOMPARE(ui->messages[0].buttons, tavo::MsgButtons::YesNo);
    }

    void closeAnsweredYesFreesTheWindow() {
        fillRampAndSine(plot);
        showAt(plot, 600, 400);
        // Taken while the window lives and kept beyond it, as a run does that is still writing
        // when the person closes its window.
        const std::shared_ptr<tavo::PlotSink> sink = plot->Sink();
        // Set up after the window was shown, so the one signal counted is the change to no active
        // window and not the one from showing it.
        QSignalSpy changed(registry.get(), &tavo::PlotRegistry::ActivePlotChanged);
        ui->answers = {tavo::MsgAnswer::Yes};
        QVERIFY(plot->close());
        // ActivePlot is cleared by the close itself, before the deferred deletion runs, so no one
        // can get hold of a window that is about to go.
        QCOMPARE(registry->ActivePlot(), nullptr);
        QCOMPARE(changed.count(), 1);
        deleteLaterNow();
        QVERIFY(plot.isNull());
        // The run's handle falls on nothing now.
        sink->AllocCurves(2, 10);
        sink->SetPoint(1, 1, 1.0f);
        sink->Rescale();
        sink->Show();
        sink->Close();
        // Still the one message from the first close. Close() on the handle of a dead window must
        // not ask again.
        QCOMPARE(ui->messages.size(), std::size_t{1});
    }

    // A run that ended with errors closes the window it never showed.
    void closingAHiddenWindowAsksToo() {
        fillRampAndSine(plot);
        const std::shared_ptr<tavo::PlotSink> sink = plot->Sink();
        ui->answers = {tavo::MsgAnswer::Yes};
        sink->Close();
        QCOMPARE(ui->texts(), std::vector<std::string>{kCloseQuestion});
        deleteLaterNow();
        QVERIFY(plot.isNull());
    }

    void theSinkForwardsWhileTheWindowLives() {
        const std::shared_ptr<tavo::PlotSink> sink = plot->Sink();
        sink->ResetCurveNames();
        sink->SetCurveName(1, "Regelgröße");
        sink->AllocCurves(2, 11);
        sink->SetTimeAxis(0.0, 10.0);
        sink->SetPlotTitle("TAVO - Messung");
        // The 11 points have the indices 0 to 10, so the first and the last call lie just outside
        // the table. They must change nothing, neither the curve nor the range checked below.
        for (std::int16_t i = -1; i <= 11; ++i) sink->SetPoint(1, i, 5.0f);
        sink->Rescale();
        QCOMPARE(plot->data().curveName(1), std::string("Regelgröße"));
        // Curve 0 holds the times: 11 points over 0 to 10 make the last one 10.0.
        QCOMPARE(plot->data().point(0, 10), 10.0f);
        // All values are 5, which would leave a view without height. The range is opened by 0.25
        // to each side, 5 percent of the value, giving 4.75 to 5.25.
        QCOMPARE(plot->data().DataRange, (PlotRange{0.0f, 10.0f, 4.75f, 5.25f}));
        QCOMPARE(plot->Title()->text(), QStringLiteral("TAVO - Messung"));
        sink->Show();
        QVERIFY(plot->isVisible());
        QCOMPARE(registry->ActivePlot(), plot.data());
    }

    void activePlotIsTheWindowShownOrActivatedLast() {
        fillRampAndSine(plot);
        QPointer<TXPlot> second = newPlot();
        fillRampAndSine(second);
        showAt(plot, 500, 300);
        QCOMPARE(registry->ActivePlot(), plot.data());
        showAt(second, 500, 300);
        QCOMPARE(registry->ActivePlot(), second.data());
        plot->activateWindow();
        // The window system carries out the activation on its own time, so ActivePlot can be
        // checked only after the window has become active.
        QVERIFY(QTest::qWaitForWindowActive(plot));
        QCOMPARE(registry->ActivePlot(), plot.data());
        // Closing the one that is not active leaves ActivePlot alone.
        ui->answers = {tavo::MsgAnswer::Yes};
        QVERIFY(second->close());
        deleteLaterNow();
        QVERIFY(second.isNull());
        QCOMPARE(registry->ActivePlot(), plot.data());
    }

    void doubleClicksChangeTheFonts() {
        fillRampAndSine(plot);
        showAt(plot, 600, 400);
        const int axisHeightBefore = plot->view().AxisMetrics.Height;
        QFont big(QStringLiteral("Times New Roman"), 14);
        big.setBold(true);
        // The font the dialog will answer with. fontsAsked records the font each dialog was opened
        // with, which has to be the one in use: first the 8 points of the form, later the title's
        // italic 16.
        dialogs->fonts = {big};
        const IntRect& r = plot->view().PlotRect;
        QTest::mouseDClick(plot, Qt::LeftButton, Qt::NoModifier, QPoint(r.Left + 20, r.Top + 20));
        QCOMPARE(dialogs->fontsAsked.size(), std::size_t{1});
        QCOMPARE(dialogs->fontsAsked[0].pointSize(), 8);
        QCOMPARE(plot->data().AxisFont, (tavo::FontDesc{"Times New Roman", 14, tavo::fsBold, 0}));
        // The metrics must follow the new font at once, because the margins and the minimum size
        // of the window depend on them.
        QVERIFY(plot->view().AxisMetrics.Height > axisHeightBefore);
        // The zoom the first click of the double click began is no zoom.
        QVERIFY(plot->data().AutoScale);

        QFont title(QStringLiteral("Times New Roman"), 24);
        dialogs->fonts = {title};
        QTest::mouseDClick(plot->Title(), Qt::LeftButton);
        QCOMPARE(dialogs->fontsAsked.size(), std::size_t{2});
        QVERIFY(dialogs->fontsAsked[1].italic());
        QCOMPARE(dialogs->fontsAsked[1].pointSize(), 16);
        QCOMPARE(plot->data().TitleFont, (tavo::FontDesc{"Times New Roman", 24, 0, 0}));
        // With x on the left and plot width - x - label width on the right, the sum is the
        // difference of the two gaps. It may be 1 when the space left over is odd.
        QCOMPARE(plot->Title()->font().pointSize(), 24);
        // Still centred.
        QVERIFY(std::abs(plot->Title()->x() * 2 + plot->Title()->width() - plot->width()) <= 1);

        // Cancelling keeps the font.
        QTest::mouseDClick(plot->Title(), Qt::LeftButton);
        QCOMPARE(plot->data().TitleFont.Size, std::int16_t{24});
    }

    void theWindowSnapsToItsMinimumSize() {
        fillRampAndSine(plot);
        showAt(plot, 600, 400);
        // The minimum is 20 lines of the axis font high and one and a half times as wide. A line
        // of 15 pixels would give 300 by 450. It therefore grows with the font.
        const int minHeight = 20 * plot->view().AxisMetrics.Height;
        plot->resize(200, 100);
        // The correction may arrive only after some turns of the event loop, so this retries until
        // the height fits or the time runs out.
        QTRY_COMPARE(plot->height(), minHeight);
        QCOMPARE(plot->width(), static_cast<int>(std::lround(1.5 * minHeight)));
        QCOMPARE(plot->view().PlotRect.Bottom, plot->height() - plot->view().BottomMargin);
    }

    void theWindowDrawsWhatTheExportDraws() {
        fillRampAndSine(plot);
        showAt(plot, 640, 400);
        // QImage's comparison looks at the pixel format too, so the grabbed picture is brought to
        // the format of the exported one.
        const QImage window = plot->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // The export works on its own copy of the data, so drawing it cannot change what the
        // window shows.
        PlotData copy = plot->data();
        const QImage exported = tavo::RenderPlotImage(copy, plot->size(), *ui);
        // The title is the label in one and drawn text in the other; below it
        // the pictures are the same pixels.
        const int top = plot->view().TitleHeight;
        QCOMPARE(window.copy(0, top, 640, 400 - top), exported.copy(0, top, 640, 400 - top));
        QVERIFY(countNear(window, Qt::red) > 200);
        QVERIFY(countNear(window, Qt::blue) > 200);
    }

    void hiddenAxesLeaveOutAxesTicksAndNumbers() {
        fillRampAndSine(plot);
        showAt(plot, 600, 400);
        const QImage shown = plot->grab().toImage();
        // A copy, because leaving out the axes may change the layout. Both pictures are to be
        // searched in the same two strips.
        const IntRect r = plot->view().PlotRect;
        const QRect belowAxis(0, r.Bottom, r.Right + 20, plot->height() - r.Bottom);
        const QRect leftOfAxis(0, r.Top, r.Left + 1, r.height());
        QVERIFY(countNear(shown, Qt::black, belowAxis) > 50);
        QVERIFY(countNear(shown, Qt::black, leftOfAxis) > 50);
        // Curve 0 is the time axis, and its visible flag switches axes, ticks and numbers
        // together. The other curves keep their own flags.
        plot->data().CurveVisible[0] = false;
        plot->Rescale();
        const QImage hidden = plot->grab().toImage();
        QCOMPARE(countNear(hidden, Qt::black, belowAxis), 0);
        QCOMPARE(countNear(hidden, Qt::black, leftOfAxis), 0);
        // Legend and info box stay.
        const IntRect& info = plot->view().InfoRect;
        QCOMPARE(hidden.pixel(info.Left, info.Top), qRgb(0, 0, 0));
        QVERIFY(countNear(hidden, Qt::red) > 100);
    }

    void theFirstDrawnPointAlwaysCarriesAMark() {
        plot->SetCurveName(1, "Konstante");
        plot->AllocCurves(2, 50);
        plot->SetTimeAxis(0.0, 10.0);
        // A constant curve gives a level line, so any red two pixels above it can come only from a
        // mark.
        for (int i = 0; i < 50; ++i) plot->SetPoint(1, i, 1.0f);
        plot->Rescale();
        showAt(plot, 600, 400);
        QVERIFY(!plot->data().MarkPoints);
        const QImage image = plot->grab().toImage();
        const int x = static_cast<int>(std::lround(plot->view().DeviceX(0.0)));
        const int y = static_cast<int>(std::lround(plot->view().DeviceY(1.0)));
        // The mark's frame reaches two pixels above the line; nowhere else
        // along the line is there red above it.
        QVERIFY(tavo::test::near(image.pixel(x + 1, y - 2), Qt::red));
        QVERIFY(!tavo::test::near(image.pixel(x + 40, y - 2), Qt::red));
    }

    // Bad input and limits: each draws without touching beyond a table and
    // without putting curve pixels outside the plot area and the legend.
    void badDataDrawsNoGarbage_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("no points") << 0;
        QTest::newRow("one point") << 1;
        QTest::newRow("100 curves") << 2;
        QTest::newRow("more names than curves") << 3;
        QTest::newRow("more curves than names") << 4;
        QTest::newRow("zero digits") << 5;
        QTest::newRow("NaN and infinities in a curve") << 6;
        QTest::newRow("values far beyond the float range of a view") << 7;
        QTest::newRow("a time axis that runs back") << 8;
    }
    void badDataDrawsNoGarbage() {
        QFETCH(int, kind);
        PlotData& d = plot->data();
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const float inf = std::numeric_limits<float>::infinity();
        // Only the case without points expects no curve at all. The others must leave some red in
        // the plot area, so that an empty picture does not pass as a clean one.
        bool drawsRed = true;
        switch (kind) {
            case 0:
                plot->SetCurveName(1, "A");
                plot->AllocCurves(2, 0);
                drawsRed = false;
                break;
            case 1:
                plot->SetCurveName(1, "A");
                plot->AllocCurves(2, 1);
                plot->SetPoint(1, 0, 3.0f);
                break;
            case 2:
                // Starts the table empty so that name i belongs to curve i, with entry 0 for the
                // time axis. Without this the new names would go behind those already there.
                d.CurveNames.clear();
                for (int i = 0; i < 100; ++i) d.CurveNames.emplace_back(tavo::test::numbered("K", i));
                plot->AllocCurves(100, 300);
                plot->SetTimeAxis(0.0, 1.0);
                for (int k = 1; k < 100; ++k)
                    for (int i = 0; i < 300; ++i) plot->SetPoint(k, i, float(k) + std::sin(i * 0.1f));
                break;
            case 3:
                // Names 1 to 30 exist, but only curve 1 has data. The legend and the curve loop
                // must not run to the length of the longer table.
                for (int i = 1; i <= 30; ++i) plot->SetCurveName(i, "Name " + std::to_string(i));
                plot->AllocCurves(2, 20);
                plot->SetTimeAxis(0.0, 1.0);
                for (int i = 0; i < 20; ++i) plot->SetPoint(1, i, float(i));
                break;
            case 4:
                plot->AllocCurves(8, 20);
                plot->SetTimeAxis(0.0, 1.0);
                for (int k = 1; k < 8; ++k)
                    for (int i = 0; i < 20; ++i) plot->SetPoint(k, i, float(i * k));
                break;
            case 5:
                plot->SetCurveName(1, "A");
                plot->AllocCurves(2, 20);
                plot->SetTimeAxis(0.0, 1.0);
                for (int i = 0; i < 20; ++i) plot->SetPoint(1, i, float(i));
                d.TotalDigits = 0;
                break;
            case 6:
                plot->SetCurveName(1, "A");
                plot->AllocCurves(2, 40);
                plot->SetTimeAxis(0.0, 1.0);
                for (int i = 0; i < 40; ++i)
                    plot->SetPoint(1, i, i % 7 == 3 ? nan : i % 11 == 5 ? inf : i == 20 ? -inf : float(i));
                break;
            case 7:
                plot->SetCurveName(1, "A");
                plot->AllocCurves(2, 40);
                plot->SetTimeAxis(0.0, 1.0);
                // Each value fits into a float, whose largest is about 3.4e38, but the span of
                // 6e38 does not. Range and scaling have to cope with a difference that overflows.
                for (int i = 0; i < 40; ++i) plot->SetPoint(1, i, i % 2 ? 3.0e38f : -3.0e38f);
                break;
            case 8:
                plot->SetCurveName(1, "A");
                plot->AllocCurves(2, 40);
                for (int i = 0; i < 40; ++i) {
                    // Writes the times directly into curve 0 instead of using SetTimeAxis. They go
                    // 0, 17, 34, 11, 28 and so on. Since 17 and 40 share no factor, each time from
                    // 0 to 39 comes up once, but out of order.
                    plot->SetPoint(0, i, float((i * 17) % 40));
                    plot->SetPoint(1, i, float(i));
                }
                break;
        }
        plot->Rescale();
        showAt(plot, 600, 400);
        const QImage image = plot->grab().toImage();
        // Red is the colour of curve 1, so this check follows that one curve, also in the cases
        // with several.
        QCOMPARE(strayPixels(image, *plot, Qt::red), 0);
        const IntRect& p = plot->view().PlotRect;
        const int inPlot = countNear(image, Qt::red, QRect(QPoint(p.Left, p.Top), QPoint(p.Right - 1, p.Bottom - 1)));
        QCOMPARE(inPlot > 0, drawsRed);
        // Zooming and the full view work on it as well.
        drag({10, 10}, {p.width() / 2, p.height() / 2});
        QTest::mousePress(plot, Qt::RightButton, Qt::NoModifier, QPoint(p.Left + 5, p.Top + 5));
        QCOMPARE(strayPixels(plot->grab().toImage(), *plot, Qt::red), 0);
    }

    // Thinning a curve to what each pixel column shows keeps its picture.
    void thinnedCurvesLookTheSame() {
        plot->SetCurveName(1, "Rauschen");
        // More than 20 points fall on each of the 800 columns at most, so there is plenty to thin
        // out. The slow sine shapes the curve and the fast one makes neighbouring points jump.
        plot->AllocCurves(2, 16383);
        plot->SetTimeAxis(0.0, 100.0);
        for (int i = 0; i < 16383; ++i) plot->SetPoint(1, i, std::sin(i * 0.01f) + 0.3f * std::sin(i * 1.7f));
        plot->Rescale();
        PlotData& d = plot->data();
        tavo::PlotView view(d, *ui);
        QImage thin(800, 500, QImage::Format_RGB32);
        QImage whole(800, 500, QImage::Format_RGB32);
        tavo::LayoutPlot(view, &thin, 800, 500, 800);
        // Both pictures use the same view and layout and differ only in ThinOut, so every
        // differing pixel comes from the thinning.
        for (auto [image, thinOut] : {std::pair{&thin, true}, std::pair{&whole, false}}) {
            image->fill(Qt::white);
            QPainter painter(image);
            painter.setRenderHint(QPainter::Antialiasing);
            tavo::CurveShortcuts shortcuts;
            shortcuts.ThinOut = thinOut;
            tavo::DrawCurves(painter, view, Qt::white, QApplication::palette(), shortcuts);
        }
        int differ = 0;
        int maxDelta = 0;
        for (int y = 0; y < 500; ++y)
            for (int x = 0; x < 800; ++x) {
                const QRgb a = thin.pixel(x, y);
                const QRgb b = whole.pixel(x, y);
                if (a == b) continue;
                ++differ;
                maxDelta = std::max({maxDelta, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                     std::abs(qBlue(a) - qBlue(b))});
            }
        const int red = countNear(whole, Qt::red);
        QVERIFY(red > 5000);
        qInfo("thinned picture: %d of %d red pixels differ, by at most %d", differ, red, maxDelta);
        // At most one differing pixel for every hundred red ones. With 6000 red pixels 60 may
        // differ, and by no more than 64 of 255 in a channel, which leaves room for antialiased
        // edges but not for a missing piece of curve.
        QVERIFY(differ * 100 <= red);
        QVERIFY(maxDelta <= 64);
    }

    // Curves of every kind drawn with the one-loop walk and with the plain
    // walk give the same pixels.
    void theOneLoopWalkDrawsTheSamePixels_data() {
        QTest::addColumn<int>("shape");
        QTest::newRow("noise on 16383 points") << 0;
        QTest::newRow("steps and flat runs") << 1;
        QTest::newRow("zoomed: most points far outside the plot") << 2;
        QTest::newRow("a curve with gaps beside clean ones") << 3;
        QTest::newRow("time running backwards") << 4;
        QTest::newRow("one point") << 5;
    }

    void theOneLoopWalkDrawsTheSamePixels() {
        QFETCH(int, shape);
        const int points = shape == 5 ? 1 : 16383;
        for (int k = 1; k <= 3; ++k) plot->SetCurveName(k, tavo::test::numbered("K", k));
        plot->AllocCurves(4, points);
        if (shape == 4)
            plot->SetTimeAxis(50.0, 0.0);
        else
            plot->SetTimeAxis(0.0, 50.0);
        const float nan = std::numeric_limits<float>::quiet_NaN();
        for (int k = 1; k <= 3; ++k)
            for (int i = 0; i < points; ++i) {
                float v = std::sin(i * 0.002f * k) + 0.2f * std::sin(i * 1.3f + k);
                // Rounds down to quarters, so 0.6 becomes 0.5. Neighbouring points often get the
                // same value, which gives level runs with upright steps between them.
                if (shape == 1) v = std::floor(v * 4.0f) / 4.0f;
                // Only curve 2 gets gaps, 17 single points from index 5 on, one every 997. Curves
                // 1 and 3 stay whole, so both kinds are drawn in one picture.
                if (shape == 3 && k == 2 && i % 997 == 5) v = nan;
                plot->SetPoint(k, i, v);
            }
        plot->Rescale();
        tavo::PlotView view(plot->data(), *ui);
        QImage oneLoop(800, 500, QImage::Format_RGB32);
        QImage plain(800, 500, QImage::Format_RGB32);
        tavo::LayoutPlot(view, &oneLoop, 800, 500, 800);
        // Zooms through the view itself, without a window or mouse events. The strip is only 40
        // pixels wide, so most of the points lie to the left or right of the plot. It must come
        // after LayoutPlot, which sets the PlotRect used here.
        if (shape == 2) {
            const IntRect& r = view.PlotRect;
            view.LeftButtonDown(r.Left + r.width() / 2, r.Top + r.height() / 3);
            QVERIFY(view.LeftButtonUp(r.Left + r.width() / 2 + 40, r.Top + r.height() / 2));
        }
        for (auto [image, fast] : {std::pair{&oneLoop, true}, std::pair{&plain, false}}) {
            image->fill(Qt::white);
            QPainter painter(image);
            painter.setRenderHint(QPainter::Antialiasing);
            tavo::CurveShortcuts shortcuts;
            shortcuts.OneLoop = fast;
            tavo::DrawCurves(painter, view, Qt::white, QApplication::palette(), shortcuts);
        }
        // A single point need not leave a pixel near enough to pure red, so that shape is excused.
        // For the others this rules out two equal but empty pictures.
        QVERIFY(countNear(plain, Qt::red) > 0 || points == 1);
        // No tolerance here, unlike with thinning: the quicker walk must give exactly the same
        // picture.
        QCOMPARE(oneLoop, plain);
    }

    // Pens two units wide, as on a page: on a raster surface the curves go
    // as square-ended segments, which differ from the stroked outline only
    // in a few edge pixels; a surface that records (a printer, a PDF file)
    // still gets the stroked polylines.
    void wideLinesAsSegmentsLookLikeTheStroke() {
        plot->SetCurveName(1, "Rauschen");
        plot->AllocCurves(2, 16383);
        plot->SetTimeAxis(0.0, 100.0);
        for (int i = 0; i < 16383; ++i) plot->SetPoint(1, i, std::sin(i * 0.01f) + 0.3f * std::sin(i * 1.7f));
        plot->Rescale();
        tavo::PlotView view(plot->data(), *ui);
        QImage segments(800, 500, QImage::Format_RGB32);
        QImage stroked(800, 500, QImage::Format_RGB32);
        // The last argument sets the scale of the pen: a picture 800 wide against 400 gives a
        // width of 2. The page of 2400 against 1200 in aPageWithoutAxesHasNoAxes gives 2 as well.
        tavo::LayoutPlot(view, &segments, 800, 500, 400);
        QCOMPARE(view.PenWidth, 2);
        // The painter ends with each call, so the device is finished when its pixels are read or
        // its recording is played.
        auto draw = [&](QPaintDevice* device, bool asSegments) {
            QPainter painter(device);
            painter.setRenderHint(QPainter::Antialiasing);
            tavo::CurveShortcuts shortcuts;
            shortcuts.Segments = asSegments;
            tavo::DrawCurves(painter, view, Qt::white, QApplication::palette(), shortcuts);
        };
        segments.fill(Qt::white);
        stroked.fill(Qt::white);
        draw(&segments, true);
        draw(&stroked, false);
        int differ = 0;
        int maxDelta = 0;
        for (int y = 0; y < 500; ++y)
            for (int x = 0; x < 800; ++x) {
                const QRgb a = segments.pixel(x, y);
                const QRgb b = stroked.pixel(x, y);
                if (a == b) continue;
                ++differ;
                maxDelta = std::max({maxDelta, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                     std::abs(qBlue(a) - qBlue(b))});
            }
        const int red = countNear(stroked, Qt::red);
        QVERIFY(red > 10000);
        qInfo("segments: %d of %d red pixels differ, by at most %d", differ, red, maxDelta);
        // Up to 3 differing pixels for every hundred red ones, and up to 128 of 255 in a channel.
        // That is looser than for thinning, because the joints and ends of wide lines are shaped
        // differently.
        QVERIFY(differ * 100 <= 3 * red);
        QVERIFY(maxDelta <= 128);

        QPicture recorded;
        // Segments are asked for, but a QPicture records drawing commands instead of pixels. The
        // replay must therefore equal the stroked picture exactly, not just nearly.
        draw(&recorded, true);
        QImage replayed(800, 500, QImage::Format_RGB32);
        replayed.fill(Qt::white);
        {
            QPainter painter(&replayed);
            recorded.play(&painter);
        }
        QCOMPARE(replayed, stroked);
    }

    void aPrintedPageKeepsTheZoomAndLeavesTheWindowAsItWas() {
        fillRampAndSine(plot);
        showAt(plot, 600, 400);
        const IntRect& r = plot->view().PlotRect;
        drag({r.width() / 4, r.height() / 4}, {r.width() * 3 / 4, r.height() * 3 / 4});
        const PlotRange zoomed = plot->data().ViewRange;
        const QImage window = plot->grab().toImage();
        // A copy, so that the check after printing compares the old rectangle with the current one
        // and not the current one with itself.
        const IntRect plotRect = plot->view().PlotRect;

        // A new QImage has undefined contents, so the white checked at (1, 1) has to come from
        // PrintPage itself.
        QImage page(2400, 1700, QImage::Format_RGB32);
        {
            QPainter painter(&page);
            plot->PrintPage(painter, page.width(), page.height());
        }
        // Printing lays the plot out for 2400 by 1700 pixels. Zoom, layout and picture of the
        // window must all be as before when it is done.
        QCOMPARE(plot->data().ViewRange, zoomed);
        QVERIFY(!plot->data().AutoScale);
        QCOMPARE(plot->view().PlotRect, plotRect);
        QCOMPARE(plot->grab().toImage(), window);
        // The page: white, its frame, the curves and the title.
        QCOMPARE(page.pixel(1, 1), qRgb(255, 255, 255));
        QCOMPARE(page.pixel(2, 500), qRgb(0, 0, 0));
        QVERIFY(countNear(page, Qt::red) > 1000);
        QVERIFY(countNear(page, Qt::black, QRect(0, 5, page.width(), 150)) > 100);
        QVERIFY(ui->messages.empty());
    }

    void aPageWithoutAxesHasNoAxes() {
        fillRampAndSine(plot);
        plot->data().CurveVisible[0] = false;
        QImage page(2400, 1700, QImage::Format_RGB32);
        tavo::PlotView view(plot->data(), *ui);
        {
            QPainter painter(&page);
            tavo::PaintPlotPage(painter, view, page.width(), page.height(), 1200, QApplication::palette());
        }
        const IntRect& r = view.PlotRect;
        QCOMPARE(view.PenWidth, 2);
        // Starts 5 pixels in, past the black frame of the page, and stops just before the plot
        // area. The extra 100 rows take in the corner below it, where the first numbers of the
        // time axis would stand.
        QCOMPARE(countNear(page, Qt::black, QRect(5, r.Top, r.Left - 5, r.height() + 100)), 0);
        QVERIFY(countNear(page, Qt::black, QRect(view.InfoRect.Left, view.InfoRect.Top, 3, 3)) > 0);
    }

    void theMenuOpensTheConfiguration() {
        fillRampAndSine(plot);
        bool shown = false;
        // Has to be set up before the trigger, which returns only when the dialog is closed. The
        // timer fires in the dialog's own event loop, notes that it is visible and rejects it.
        // Without that the test would wait there for good.
        QTimer::singleShot(0, [&] {
            shown = registry->PlotCfg().isVisible();
            registry->PlotCfg().reject();
        });
        plot->Konfigurieren1()->trigger();
        QVERIFY(shown);
    }
};

// Creates the QApplication and runs the private slots. The moc file is included below because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TXPlotTest)
#include "txplot_test.moc"
