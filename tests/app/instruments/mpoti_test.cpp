// The knob widget driven with the mouse: values from drags, end stops,
// OnChange only from the person, and a turn repainting only the face.
#include <QPaintEvent>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <cstdlib>
#include <memory>
#include <vector>

#include "app/common/font_substitutes.h"
#include "app/instruments/mpoti.h"

namespace tavo {

namespace {

// Collects the rectangles of the paint events a widget gets.
class PaintRecorder : public QObject {
public:
    // In order of arrival, so back() is the latest repaint.
    std::vector<QRect> rects;

protected:
    // Returns false so that the widget still gets the event and paints; the recorder only looks
    // on.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) rects.push_back(static_cast<QPaintEvent*>(event)->rect());
        return false;
    }
};

// Antialiasing may leave a few units off the pure colour.
bool near(QRgb pixel, QRgb colour) {
    // Each channel may be off by at most 15. Against pure blue (0, 0, 255), a pixel of (15, 15,
    // 240) passes and (16, 0, 255) does not.
    return std::abs(qRed(pixel) - qRed(colour)) < 16 && std::abs(qGreen(pixel) - qGreen(colour)) < 16 &&
           std::abs(qBlue(pixel) - qBlue(colour)) < 16;
}

// Looser than near(), for the default yellow mark blended at its edges. The low limit on blue
// keeps out white and light grey, which also have high red and green.
bool isMarkColoured(QRgb pixel) { return qRed(pixel) > 200 && qGreen(pixel) > 200 && qBlue(pixel) < 80; }

}  // namespace

// The knob is 100 by 100 and turns about (50, 50); points in the tests are in its own coordinates.
// Values are expected on a 270 degree scale that runs clockwise from Min at lower left to Max at
// lower right, with a 90 degree gap at the bottom.
class MPotiTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QWidget> panel_;
    // Owned by panel_ as its child; valid only between init() and cleanup().
    MPoti* knob_ = nullptr;

    // Makes exactly one move, straight to `to`. Tests that count signals rely on this, as neither
    // the press nor the release may notify.
    void drag(QPoint to, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mousePress(knob_, button, {}, QPoint(70, 30));
        QTest::mouseMove(knob_, to);
        QTest::mouseRelease(knob_, button, {}, to);
    }

    // What the screen shows of the knob, as painted by its repaints so far.
    QImage onScreen() {
        // Lets pending repaints reach the screen first; otherwise the picture could still show the
        // old state.
        QCoreApplication::processEvents();
        const QPoint at = knob_->mapTo(panel_.get(), QPoint(0, 0));
        // Reads the pixels from the screen instead of calling knob_->grab(), which would paint the
        // knob afresh and hide what a partial repaint left behind. The offsets are relative to the
        // panel's window.
        return panel_->screen()->grabWindow(panel_->winId(), at.x(), at.y(), knob_->width(), knob_->height()).toImage();
    }

private slots:
    void initTestCase() { InstallFontSubstitutes(); }

    void init() {
        panel_ = std::make_unique<QWidget>();
        panel_->setAutoFillBackground(true);
        panel_->resize(120, 120);
        knob_ = new MPoti(panel_.get());
        knob_->move(10, 10);
        panel_->show();
        // Screen pictures and repaints need a window that is really exposed.
        QVERIFY(QTest::qWaitForWindowExposed(panel_.get()));
    }

    void cleanup() {
        // Deletes the knob along with the panel, so the pointer is cleared after it.
        panel_.reset();
        knob_ = nullptr;
    }

    void newKnob() {
        QCOMPARE(knob_->size(), QSize(100, 100));
        QCOMPARE(knob_->Min(), 0);
        QCOMPARE(knob_->Max(), 100);
        QCOMPARE(knob_->Range(), 100);
        QCOMPARE(knob_->Value(), 0);
        QCOMPARE(knob_->Border(), 16);
        QCOMPARE(knob_->ScaleGap(), 8);
        QCOMPARE(knob_->PotiHeight(), 16);
        QVERIFY(knob_->Scale());
        QCOMPARE(knob_->LightColor(), knob_->palette().color(QPalette::Light));
        QCOMPARE(knob_->ShadowColor(), knob_->palette().color(QPalette::Dark));
        QCOMPARE(knob_->PotiColor(), knob_->palette().color(QPalette::Button));
        QCOMPARE(knob_->ScaleColor(), QColor(Qt::black));
        QCOMPARE(knob_->MarkColor(), QColor(0xFF, 0xFF, 0x00));
        QCOMPARE(knob_->focusPolicy(), Qt::NoFocus);
        QVERIFY(!knob_->Dragging());
    }

    void dragSetsTheValue_data() {
        QTest::addColumn<int>("min");
        QTest::addColumn<int>("max");
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<int>("value");
        QTest::newRow("top centre") << 0 << 100 << QPoint(50, 0) << 50;
        // Anywhere in the gap the half decides: left of the middle gives Min, the middle itself
        // and right of it give Max.
        QTest::newRow("gap, left half snaps to Min") << 0 << 100 << QPoint(40, 98) << 0;
        QTest::newRow("gap, right half snaps to Max") << 0 << 100 << QPoint(60, 98) << 100;
        QTest::newRow("straight below is Max") << 0 << 100 << QPoint(50, 98) << 100;
        // Only the direction from the centre counts, not the distance.
        QTest::newRow("far above, outside the knob") << 0 << 100 << QPoint(50, -300) << 50;
        // Straight left lies 45 degrees past Min, and 45 / 270 of 100 is 16.7, which rounds to 17.
        QTest::newRow("left") << 0 << 100 << QPoint(0, 50) << 17;
        QTest::newRow("top centre of -9..9") << -9 << 9 << QPoint(50, 0) << 0;
        QTest::newRow("gap of -9..9") << -9 << 9 << QPoint(49, 80) << -9;
        // The middle of 3..12 is 7.5, and the expected result is 7.
        QTest::newRow("top centre of 3..12") << 3 << 12 << QPoint(50, 5) << 7;
    }

    void dragSetsTheValue() {
        QFETCH(int, min);
        QFETCH(int, max);
        QFETCH(QPoint, to);
        QFETCH(int, value);
        knob_->SetMin(static_cast<std::int16_t>(min));
        knob_->SetMax(static_cast<std::int16_t>(max));
        // Starting at Min means that the rows that end at Min do not change the value. They still
        // expect one signal, because OnChange follows each move, not each change.
        knob_->SetValue(knob_->Min());
        QSignalSpy spy(knob_, &MPoti::OnChange);
        drag(to);
        QCOMPARE(knob_->Value(), value);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).value<MPoti*>(), knob_);
        QVERIFY(!knob_->Dragging());
    }

    void handlerReadsTheNewValueOnEveryMove() {
        std::vector<int> seen;
        // Reads the value from inside the handler, so the knob must have stored it before it
        // emits.
        connect(knob_, &MPoti::OnChange, this, [&seen](MPoti* sender) { seen.push_back(sender->Value()); });
        QTest::mousePress(knob_, Qt::LeftButton, {}, QPoint(50, 50));
        QVERIFY(knob_->Dragging());
        QVERIFY(seen.empty());  // the press alone does not turn
        // Up gives 50 and straight right gives 83, being 225 / 270 of 100. The last three points
        // are within 45 degrees of straight down on the right side, so each gives Max.
        for (QPoint p : {QPoint(50, 0), QPoint(99, 50), QPoint(80, 99), QPoint(70, 99), QPoint(60, 99)})
            QTest::mouseMove(knob_, p);
        QCOMPARE(knob_->Value(), 100);  // the pointer decides while dragging
        QTest::mouseRelease(knob_, Qt::LeftButton, {}, QPoint(60, 99));
        // Held at the end stop, each move still counts.
        QCOMPARE(seen, (std::vector<int>{50, 83, 100, 100, 100}));
        // After the release a move must neither notify nor turn the knob.
        QTest::mouseMove(knob_, QPoint(0, 50));
        QCOMPARE(seen.size(), size_t(5));
        QCOMPARE(knob_->Value(), 100);
    }

    void otherButtonsDoNotTurn() {
        knob_->SetValue(30);
        QSignalSpy spy(knob_, &MPoti::OnChange);
        // The same drag with the left button would give 50.
        drag(QPoint(50, 0), Qt::RightButton);
        drag(QPoint(50, 0), Qt::MiddleButton);
        QCOMPARE(knob_->Value(), 30);
        QCOMPARE(spy.count(), 0);
    }

    void writesDoNotNotify() {
        QSignalSpy spy(knob_, &MPoti::OnChange);
        knob_->SetValue(70);
        // The value goes 70, then 100 by clamping, then 50 when SetMax(50) pulls it down.
        // SetMin(-50) leaves it there. The last two writes would put Min above Max or Max below
        // Min, so they change nothing.
        knob_->SetValue(150);  // clamped
        knob_->SetMax(50);     // moves the pointer
        knob_->SetMin(-50);
        knob_->SetMin(60);   // refused
        knob_->SetMax(-60);  // refused
        QCOMPARE(spy.count(), 0);
        QCOMPARE(knob_->Value(), 50);
        QCOMPARE(knob_->Min(), -50);
        QCOMPARE(knob_->Max(), 50);
    }

    void sizeWritesNeedRoom() {
        // Half of 89 is 44 in whole numbers. Each size must stay below 44 less the other two and
        // less 10. At 16, 8 and 16 the bounds are 10, 2 and 10, so the next three writes are
        // refused and the old sizes stay.
        knob_->resize(89, 89);
        knob_->SetBorder(16);
        knob_->SetScaleGap(8);
        knob_->SetPotiHeight(16);
        knob_->SetBorder(4);  // accepted: 4 < 10
        QCOMPARE(knob_->Border(), 4);
        QCOMPARE(knob_->ScaleGap(), 8);
        QCOMPARE(knob_->PotiHeight(), 16);
        knob_->SetScaleGap(7);  // bound 44 - 4 - 16 - 10 = 14
        QCOMPARE(knob_->ScaleGap(), 7);
        // 30 is not below 23, so the height keeps its 16.
        knob_->SetPotiHeight(30);  // bound 44 - 4 - 7 - 10 = 23
        QCOMPARE(knob_->PotiHeight(), 16);
    }

    void turningRepaintsOnlyTheFace() {
        PaintRecorder recorder;
        knob_->installEventFilter(&recorder);
        const QRect face = knob_->FaceRect();
        // A square of 36 about the centre (50, 50), so the face has a radius of 18.
        QCOMPARE(face, QRect(32, 32, 36, 36));

        QTest::mousePress(knob_, Qt::LeftButton, {}, QPoint(50, 50));
        for (int x = 0; x <= 100; x += 10) {
            QTest::mouseMove(knob_, QPoint(x, 10));
            // Run after each move, so that the repaints arrive one by one instead of merging into
            // one.
            QCoreApplication::processEvents();
        }
        QTest::mouseRelease(knob_, Qt::LeftButton, {}, QPoint(100, 10));
        knob_->SetValue(20);
        QCoreApplication::processEvents();
        // Without a single repaint the loop below would pass without checking anything.
        QVERIFY(!recorder.rects.empty());
        for (const QRect& r : recorder.rects) {
            const QString seen = QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
            QVERIFY2(face.contains(r), qPrintable(seen));
        }

        // A new size redraws everything.
        recorder.rects.clear();
        // Changes the shape of the knob, so a repaint of the face alone would leave the old rim on
        // the screen.
        knob_->SetPotiHeight(10);
        QCoreApplication::processEvents();
        QVERIFY(!recorder.rects.empty());
        QCOMPARE(recorder.rects.back(), knob_->rect());
    }

    // The face-only repaints must wipe the old pointer and draw the new one
    // on the screen, not just in a fresh rendering.
    void screenShowsThePointerWhereTheValueIs() {
        knob_->SetValue(50);  // straight up: (50,50) to (50,33)
        QImage shown = onScreen();
        QVERIFY(isMarkColoured(shown.pixel(50, 40)));
        QVERIFY(!isMarkColoured(shown.pixel(40, 50)));

        // The drag gives 17, which is 45.9 degrees into the scale and so within one degree of
        // straight left; the pointer covers (40, 50).
        drag(QPoint(0, 50));  // straight left
        shown = onScreen();
        QVERIFY(isMarkColoured(shown.pixel(40, 50)));
        QVERIFY(!isMarkColoured(shown.pixel(50, 40)));
        // Rim and scale stay as they were.
        QCOMPARE(shown.pixel(50, 30), knob_->LightColor().rgb());
        QCOMPARE(shown.pixel(65, 65), knob_->ShadowColor().rgb());
        QCOMPARE(shown.pixel(50, 17), qRgb(0, 0, 0));  // top tick
    }

    // After turns that repaint only the face, the screen must look as a
    // full repaint draws the knob: the old pointer's cap leaves nothing.
    void turnsLeaveNoTraceOfTheOldPointer() {
        knob_->SetValue(0);
        onScreen();
        // Steps through 3, 12, 21 and on to 93. Nine units turn the pointer by 24.3 degrees, so
        // old and new positions lie apart.
        for (int value = 3; value <= 100; value += 9) {
            knob_->SetValue(static_cast<std::int16_t>(value));
            // Both pictures are brought to one format, so that equal colours compare as equal
            // pixel values.
            const QImage shown = onScreen().convertToFormat(QImage::Format_RGB32);
            const QImage fresh = knob_->grab().toImage().convertToFormat(QImage::Format_RGB32);
            QCOMPARE(shown.size(), fresh.size());
            // Counts every differing pixel but keeps the position of the first only: the increment
            // runs just for pixels that differ, and is 0 before the first of them.
            int differing = 0;
            QPoint first;
            for (int y = 0; y < shown.height(); ++y)
                for (int x = 0; x < shown.width(); ++x)
                    if (shown.pixel(x, y) != fresh.pixel(x, y) && differing++ == 0) first = QPoint(x, y);
            QVERIFY2(differing == 0, qPrintable(QStringLiteral("value %1: %2 pixels differ, first at %3,%4")
                                                    .arg(value)
                                                    .arg(differing)
                                                    .arg(first.x())
                                                    .arg(first.y())));
        }
    }

    void coloursShowWithTheNextRepaint() {
        // Gets the first full paint done in the old colours. If it were still pending, it would
        // show the new shadow colour too early.
        onScreen();
        knob_->SetMarkColor(QColor(0, 0, 255));
        knob_->SetShadowColor(QColor(255, 0, 0));
        knob_->SetValue(50);  // redraws face and pointer only, in the new mark colour
        QImage shown = onScreen();
        QVERIFY(near(shown.pixel(50, 40), qRgb(0, 0, 255)));
        // (65, 65) is inside the square of FaceRect() but about 21 from the centre, beyond the
        // face's radius of 18. It belongs to the rim, which a turn leaves in its old colour.
        QCOMPARE(shown.pixel(65, 65), knob_->palette().color(QPalette::Dark).rgb());
        // Asks for a full repaint, which brings the new shadow colour to the rim.
        knob_->update();
        shown = onScreen();
        QCOMPARE(shown.pixel(65, 65), qRgb(255, 0, 0));
        QVERIFY(near(shown.pixel(50, 40), qRgb(0, 0, 255)));
    }

    void withoutScaleNoArcOrTicks() {
        knob_->SetScale(false);
        knob_->update();
        const QImage shown = onScreen();
        // The top tick is black here when the scale is on. Without it the panel's background shows
        // through, while the rim below is drawn as before.
        QCOMPARE(shown.pixel(50, 17), knob_->palette().color(QPalette::Window).rgb());
        QCOMPARE(shown.pixel(50, 30), knob_->LightColor().rgb());
    }
};

}  // namespace tavo

QTEST_MAIN(tavo::MPotiTest)
#include "mpoti_test.moc"
