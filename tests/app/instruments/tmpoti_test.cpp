// The potentiometer window: its form, InitPoti, the knob's mapping onto the
// block's range, the numbers it shows, and closing as hiding.
#include <QSignalSpy>
#include <QTest>
#include <QWindow>
#include <memory>

#include "app/common/font_substitutes.h"
#include "app/instruments/tmpoti.h"

namespace tavo {

// Drives the window the way a run and a user do: InitPoti loads a value and its range, simulated
// mouse drags turn the knob, and the results are read back from the knob, the state, the value
// getter and grabbed pixels. Two number scales meet here. The knob holds whole steps from 0 to
// 100, while the window holds a float within the block's range, and a turn converts the first into
// the second. Each test starts on a new window, so none depends on what an earlier one left
// behind.
class TMPotiTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TMPoti> window_;

    MPoti* knob() const { return window_->MPoti1(); }

    // Points are in the knob's own pixels. The knob is 89 pixels wide and high, so (44, 44) is its
    // middle, and the direction from there to the target decides the value.
    void turnKnobTo(QPoint to) {
        QTest::mousePress(knob(), Qt::LeftButton, {}, QPoint(44, 44));
        QTest::mouseMove(knob(), to);
        QTest::mouseRelease(knob(), Qt::LeftButton, {}, to);
    }

    // The strip starts at x = 94, just right of the knob, which covers columns 4 to 92, and
    // reaches the window's right edge at 187. Pending events are handled first so that a turn just
    // made has taken effect before the picture is taken.
    QImage row(int y) {
        QCoreApplication::processEvents();
        return window_->grab(QRect(94, y, 93, 18)).toImage();
    }

private slots:
    void initTestCase() { InstallFontSubstitutes(); }

    // Qt Test calls this before every test function and again for every data row, so rows cannot
    // influence each other.
    void init() { window_ = std::make_unique<TMPoti>(); }

    void cleanup() { window_.reset(); }

    void formAsDesigned() {
        QCOMPARE(window_->windowTitle(), QStringLiteral("MPoti"));
        QCOMPARE(window_->size(), QSize(187, 94));
        QCOMPARE(window_->minimumSize(), QSize(187, 94));
        QCOMPARE(window_->maximumSize(), QSize(187, 94));
        QCOMPARE(window_->pos(), QPoint(422, 125));
        const Qt::WindowFlags flags = window_->windowFlags();
        QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(flags.testFlag(Qt::WindowSystemMenuHint));
        QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
        QCOMPARE(window_->font().family(), QStringLiteral("MS Sans Serif"));
        QCOMPARE(window_->font().pixelSize(), 11);

        QCOMPARE(knob()->geometry(), QRect(4, 4, 89, 89));
        QCOMPARE(knob()->Value(), 50);
        QCOMPARE(knob()->Min(), 0);
        QCOMPARE(knob()->Max(), 100);
        QCOMPARE(knob()->Border(), 16);
        QCOMPARE(knob()->ScaleGap(), 8);
        QCOMPARE(knob()->PotiHeight(), 16);
        QVERIFY(knob()->Scale());

        const Potentiometer& p = window_->state();
        QCOMPARE(p.MaxValue, 100.0f);
        QCOMPARE(p.MinValue, 0.0f);
        // Before InitPoti the knob stands at 50 while the current value is 0; the two agree only
        // once a value and range have been loaded.
        QCOMPARE(p.CurValue, 0.0f);
    }

    void initPoti_data() {
        QTest::addColumn<float>("value");
        QTest::addColumn<float>("min");
        QTest::addColumn<float>("max");
        QTest::addColumn<int>("knobValue");
        QTest::addColumn<QString>("minText");
        QTest::addColumn<QString>("curText");
        QTest::addColumn<QString>("maxText");
        // With min equal to max there is no width to divide by, so the upper end moves to 5 + 1 =
        // 6 and the value 5 lands on knob step 0. All texts are padded to eight characters with
        // three decimals.
        QTest::newRow("empty range gets width 1") << 5.0f << 5.0f << 5.0f << 0 << "   5.000"
                                                  << "   5.000"
                                                  << "   6.000";
        QTest::newRow("value above the range") << 200.0f << 0.0f << 100.0f << 100 << "   0.000"
                                               << " 100.000"
                                               << " 100.000";
        QTest::newRow("middle of 0..1") << 0.5f << 0.0f << 1.0f << 50 << "   0.000"
                                        << "   0.500"
                                        << "   1.000";
        // 0.25 lies 1.25 above the lower end of a range 2 wide, which is 62.5 steps; the expected
        // 62 shows that this half is not rounded up.
        QTest::newRow("disturbance") << 0.25f << -1.0f << 1.0f << 62 << "  -1.000"
                                     << "   0.250"
                                     << "   1.000";
    }

    void initPoti() {
        QFETCH(float, value);
        QFETCH(float, min);
        QFETCH(float, max);
        QFETCH(int, knobValue);
        QFETCH(QString, minText);
        QFETCH(QString, curText);
        QFETCH(QString, maxText);
        // The spy is attached before the call so that it sees anything InitPoti sets off. Loading
        // a value may move the knob, for example from 50 to 0 in the first row, but must not be
        // reported as a turn.
        QSignalSpy spy(knob(), &MPoti::OnChange);
        window_->InitPoti("Störgröße", value, min, max);
        QCOMPARE(window_->windowTitle(), QStringLiteral("Störgröße"));
        QCOMPARE(knob()->Value(), knobValue);
        QCOMPARE(QString::fromStdString(window_->state().MinText()), minText);
        QCOMPARE(QString::fromStdString(window_->state().CurText()), curText);
        QCOMPARE(QString::fromStdString(window_->state().MaxText()), maxText);
        QCOMPARE(spy.count(), 0);
    }

    // 0.123 puts the knob on step 12, which alone would read back as 0.12. The value must stay as
    // loaded until somebody turns the knob, or opening the window would change the block's
    // parameter.
    void valueUntouchedUntilTurned() {
        window_->InitPoti("P", 0.123f, 0.0f, 1.0f);
        QCOMPARE(knob()->Value(), 12);
        QCOMPARE(window_->PotiValue(), 0.123f);
    }

    void turningMapsTheKnobOntoTheRange_data() {
        QTest::addColumn<float>("value");
        QTest::addColumn<float>("min");
        QTest::addColumn<float>("max");
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<float>("turned");
        QTest::newRow("top centre gives the middle again") << 0.5f << 0.0f << 1.0f << QPoint(44, 0) << 0.5f;
        // The knob's travel is 270 degrees with a gap of 90 at the bottom. This target and the
        // next lie inside that gap, so they are held at the nearer end.
        QTest::newRow("lower left end stop is exactly MinValue") << 0.4f << -0.3f << 0.7f << QPoint(20, 88) << -0.3f;
        QTest::newRow("lower right end stop is exactly MaxValue") << 0.4f << -0.3f << 0.7f << QPoint(70, 88) << 0.7f;
        // Pointing right is 225 of 270 degrees, or 83.3 steps. The knob rounds to 83, hence 8.3
        // and not 8.333.
        QTest::newRow("right is five sixths") << 0.0f << 0.0f << 10.0f << QPoint(88, 44) << 8.3f;
        // Pointing left is 45 of 270 degrees, or 16.7 steps, rounded to 17: -1 + 0.17 * 2 = -0.66.
        QTest::newRow("steps of a hundredth") << 0.0f << -1.0f << 1.0f << QPoint(0, 44) << -0.66f;
    }

    void turningMapsTheKnobOntoTheRange() {
        QFETCH(float, value);
        QFETCH(float, min);
        QFETCH(float, max);
        QFETCH(QPoint, to);
        QFETCH(float, turned);
        window_->InitPoti("P", value, min, max);
        turnKnobTo(to);
        QCOMPARE(window_->PotiValue(), turned);
        QCOMPARE(window_->state().CurValue, turned);
    }

    void numbersAreRepaintedAfterATurn() {
        window_->InitPoti("P", 0.0f, 0.0f, 1.0f);
        window_->Show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        const QImage minRow = row(20);
        const QImage curRow = row(40);
        const QImage maxRow = row(60);
        QVERIFY(minRow != curRow);  // the rows show different labels

        turnKnobTo(QPoint(44, 0));
        QCOMPARE(window_->PotiValue(), 0.5f);
        QVERIFY(row(40) != curRow);
        QCOMPARE(row(20), minRow);
        QCOMPARE(row(60), maxRow);

        // Equal pixels after going there and back also show that the old digits were fully erased
        // and not painted over.
        turnKnobTo(QPoint(20, 88));  // back to 0: the same picture as at the start
        QCOMPARE(row(40), curRow);
    }

    void numbersSitRightOfTheKnob() {
        window_->InitPoti("P", 0.5f, 0.0f, 1.0f);
        // The areas below are given in window coordinates and used as image pixels, which match
        // only at a device pixel ratio of 1.
        const QImage shown = window_->grab().toImage();
        const QRgb face = window_->palette().color(QPalette::Button).rgb();
        // Something dark in each row right of the knob's frame, nothing below the last.
        auto darkIn = [&](QRect area) {
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x)
                    if (qGray(shown.pixel(x, y)) < 100) return true;
            return false;
        };
        QVERIFY(darkIn(QRect(94, 20, 25, 12)));   // "Min:"
        QVERIFY(darkIn(QRect(124, 40, 55, 12)));  // the present value
        QVERIFY(darkIn(QRect(94, 60, 25, 12)));   // "Max:"
        QVERIFY(!darkIn(QRect(94, 76, 90, 14)));
        QVERIFY(!darkIn(QRect(90, 2, 90, 16)));
        QCOMPARE(shown.pixel(150, 85), face);
    }

    void closingOnlyHides() {
        // Ownership moves to a pointer of the interface type, so the calls go through PotiView.
        // The raw pointer only borrows the window, and cleanup() later finds window_ empty, which
        // reset() accepts.
        std::unique_ptr<PotiView> view = std::move(window_);
        auto* window = static_cast<TMPoti*>(view.get());
        view->InitPoti("P", 0.3f, 0.0f, 1.0f);
        view->SetPosition(10, 20);
        QCOMPARE(window->pos(), QPoint(10, 20));
        view->Show();
        QVERIFY(view->IsVisible());

        // The person closes it through the system menu: the window system
        // asks the native window to close.
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY(window->windowHandle()->close());
        QVERIFY(!view->IsVisible());
        QCOMPARE(view->PotiValue(), 0.3f);  // still readable until freed

        view->Show();
        QVERIFY(view->IsVisible());
        view->Close();
        QVERIFY(!view->IsVisible());
        // With this attribute set, closing would delete a window that the unique_ptr still owns,
        // and it would be freed twice.
        QVERIFY(!window->testAttribute(Qt::WA_DeleteOnClose));
    }
};

}  // namespace tavo

QTEST_MAIN(tavo::TMPotiTest)
#include "tmpoti_test.moc"
