// The voltmeter window: the needle where the value puts it, the lamp green
// on the scale and red off it, held values for bad input, no redraw for a
// value that did not change, and a caption a title bar has room for.
#include <QGuiApplication>
#include <QScreen>
#include <QtTest>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>

#include "app/common/font_substitutes.h"
#include "app/instruments/tmvolt.h"

using tavo::TMVolt;

namespace {

// Takes the lowest lightness in the 3 by 3 pixels around the point, so a line that is anti-aliased
// or rounded to the neighbouring pixel still counts as found. The coordinates are cut to whole
// pixels first: (84.5, 39.5) looks at x 83 to 85 and y 38 to 40. The point has to lie at least one
// pixel inside the image.
int darkest(const QImage& image, QPointF at) {
    int dark = 255;
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            dark = std::min(dark, image.pixelColor(int(at.x()) + dx, int(at.y()) + dy).lightness());
    return dark;
}

// A point on the needle's line, inside the dial's window.
QPointF alongNeedle(double degrees, double distance) {
    // Degrees count from straight up, positive to the right, and the pivot (84.5, 104.5) lies just
    // below the 103 pixel high face. At distance 65, 0 degrees gives (84.5, 39.5) and 45 degrees
    // about (130.5, 58.5); y is subtracted because image rows grow downwards.
    const double a = degrees * std::numbers::pi / 180.0;
    return {84.5 + std::sin(a) * distance, 104.5 - std::cos(a) * distance};
}

}  // namespace

// Checks each reading twice, as numbers from state() and as pixels of face(), so a right
// calculation with a wrong picture fails as well. QtTest finds the private slots by name and feeds
// a slot from the one with the same name and "_data".
class TMVoltTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TMVolt> volt;

private slots:
    void initTestCase() { tavo::InstallFontSubstitutes(); }
    // Runs before every test and again before every data row, so no range, value or draw count
    // carries over from one to the next.
    void init() { volt = std::make_unique<TMVolt>(); }
    void cleanup() { volt.reset(); }

    void aNewVoltmeter() {
        QCOMPARE(volt->size(), QSize(169, 103));
        QCOMPARE(volt->dialPicture().size(), QSize(151, 63));
        QVERIFY(!volt->state().State().LampOn);
        QCOMPARE(volt->state().State().Reading, 0.0f);
        const QColor lamp = volt->face().pixelColor(15, 88);
        // Colours are compared by the distance between channels, not by exact values, so the
        // lamp's shade may change as long as it stays clearly green.
        QVERIFY(lamp.green() > lamp.red() + 50);
    }

    void setRangeCaptionsAndWidensAnEmptyScale() {
        volt->SetRange("Drehzahl", 0.0f, 0.0f);
        QCOMPARE(volt->windowTitle(), QStringLiteral("Drehzahl"));
        // A range of 0 to 0 has no width in which a value could have a place; the upper end moves
        // to 1 and the lower one stays.
        QCOMPARE(volt->state().State().Lower, 0.0f);
        QCOMPARE(volt->state().State().Upper, 1.0f);
    }

    void needleAndLamp_data() {
        QTest::addColumn<float>("lower");
        QTest::addColumn<float>("upper");
        QTest::addColumn<float>("value");
        QTest::addColumn<float>("reading");
        QTest::addColumn<bool>("lampOn");
        QTest::addColumn<double>("degrees");
        const float inf = std::numeric_limits<float>::infinity();
        // The expected angles follow ((reading - lower) / (upper - lower) - 0.5) * 90, so the
        // scale spans -45 to 45 degrees. For 10.5 on 0 to 10 that is (1.05 - 0.5) * 90 = 49.5.
        QTest::newRow("middle stands straight up") << 0.f << 10.f << 5.f << 5.f << false << 0.0;
        QTest::newRow("lower end") << 0.f << 10.f << 0.f << 0.f << false << -45.0;
        QTest::newRow("upper end") << 0.f << 10.f << 10.f << 10.f << false << 45.0;
        QTest::newRow("just above the scale") << 0.f << 10.f << 10.5f << 10.5f << true << 49.5;
        // The stops lie a tenth of the range beyond each end: 12 is held at 10 + 1 = 11, which
        // gives (1.1 - 0.5) * 90 = 54 degrees.
        QTest::newRow("far above, held") << 0.f << 10.f << 12.f << 11.f << true << 54.0;
        QTest::newRow("far below, held") << 0.f << 10.f << -3.f << -1.f << true << -54.0;
        // NaN compares false with everything, so where a clamp puts it depends on how its
        // comparisons are written. This row fixes the outcome at the upper stop, with the lamp on.
        QTest::newRow("NaN at the upper stop")
            << 0.f << 10.f << std::numeric_limits<float>::quiet_NaN() << 11.f << true << 54.0;
        QTest::newRow("plus infinity") << 0.f << 10.f << inf << 11.f << true << 54.0;
        QTest::newRow("minus infinity") << 0.f << 10.f << -inf << -1.f << true << -54.0;
        QTest::newRow("empty range made 0 to 1") << 0.f << 0.f << 0.5f << 0.5f << false << 0.0;
        // Shows that the stop comes from the width of the range and not from its upper value: 5 +
        // 10 / 10 = 6, whereas a tenth of 5 would give 5.5.
        QTest::newRow("range around zero, above") << -5.f << 5.f << 9.f << 6.f << true << 54.0;
    }

    void needleAndLamp() {
        QFETCH(float, lower);
        QFETCH(float, upper);
        QFETCH(float, value);
        QFETCH(float, reading);
        QFETCH(bool, lampOn);
        QFETCH(double, degrees);
        volt->SetRange("U", lower, upper);
        volt->SetValue(value);
        QCOMPARE(volt->state().State().Reading, reading);
        QCOMPARE(volt->state().State().LampOn, lampOn);
        // NeedleAngle is in radians and is turned into degrees here; the tolerance takes up the
        // rounding of float readings.
        QVERIFY(std::abs(volt->state().NeedleAngle() * 180.0 / std::numbers::pi - degrees) < 1e-4);

        const QImage& face = volt->face();
        const QColor lamp = face.pixelColor(15, 88);
        if (lampOn)
            QVERIFY2(lamp.red() > lamp.green() + 80, qPrintable(lamp.name()));
        else
            QVERIFY2(lamp.green() > lamp.red() + 50 && lamp.green() > lamp.blue() + 50, qPrintable(lamp.name()));

        QVERIFY2(darkest(face, alongNeedle(degrees, 65)) < 110, "the needle is where the reading puts it");
        // The mirrored place must be bright, or a needle drawn with the wrong sign would go
        // unnoticed. Near the vertical the mirrored place is the needle itself, so the 0 degree
        // rows look at 30 degrees instead.
        if (std::abs(degrees) > 5) {
            QVERIFY2(darkest(face, alongNeedle(-degrees, 65)) > 150, "and not on the other side");
        } else {
            QVERIFY(darkest(face, alongNeedle(30, 65)) > 150);
        }
    }

    void aLampSwitchesBackWhenTheValueReturns() {
        volt->SetRange("U", 0.0f, 10.0f);
        volt->SetValue(12.0f);
        QVERIFY(volt->face().pixelColor(15, 88).red() > 200);
        volt->SetValue(3.0f);
        const QColor lamp = volt->face().pixelColor(15, 88);
        QVERIFY(lamp.green() > lamp.red() + 50);
    }

    void theSameValueTwiceRedrawsNothing() {
        volt->SetRange("U", 0.0f, 10.0f);
        volt->SetValue(4.0f);
        const int draws = volt->needleDraws();
        // A deep copy, so the redraws that follow cannot reach the pixels kept for the comparison
        // at the end.
        const QImage before = volt->face().copy();
        volt->SetValue(4.0f);
        QCOMPARE(volt->needleDraws(), draws);
        volt->SetValue(13.0f);
        // 13 is held at 11 and so is 25 in the next step. What counts is the held reading, not the
        // value passed in, so only the first of the two draws.
        QCOMPARE(volt->needleDraws(), draws + 1);
        volt->SetValue(25.0f);  // held at the same stop
        QCOMPARE(volt->needleDraws(), draws + 1);
        volt->SetValue(4.0f);
        // Equal pixel for pixel after the needle has been elsewhere: a redraw leaves no trace of
        // the former needle or of the red lamp.
        QCOMPARE(volt->face(), before);
    }

    void paintingCopiesTheFace() {
        volt->SetRange("U", -1.0f, 1.0f);
        volt->SetValue(0.25f);
        volt->Show();
        // Both images are brought to one format first, because a grabbed pixmap need not have the
        // format of the face.
        const QImage shown = volt->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(shown, volt->face().convertToFormat(QImage::Format_RGB32));
    }

    // The name of the block is the caption; a title bar holds the window
    // manager's icon and three buttons beside it, about 24 pixels each. The
    // face keeps its size and stands in the middle of a wider window.
    void theCaptionHasRoomInItsTitleBar_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("fitsEntirely");
        QTest::newRow("one letter keeps the face's width") << QStringLiteral("U") << true;
        QTest::newRow("the PID example's Regelgröße") << QStringLiteral("Regelgröße") << true;
        QTest::newRow("a long name") << QStringLiteral("Drehzahl der Antriebswelle hinten") << true;
        QTest::newRow("255 characters, as wide as the screen allows") << QString(255, QLatin1Char('W')) << false;
    }

    void theCaptionHasRoomInItsTitleBar() {
        QFETCH(QString, name);
        QFETCH(bool, fitsEntirely);
        volt->SetRange(name.toStdString(), 0.0f, 10.0f);
        volt->SetValue(5.0f);
        QCOMPARE(volt->windowTitle(), name);
        QCOMPARE(volt->toolTip(), name);
        // Also while the run window is the active one.
        QVERIFY(volt->testAttribute(Qt::WA_AlwaysShowToolTips));
        QCOMPARE(volt->height(), 103);
        QCOMPARE(volt->face().size(), volt->size());
        QFont bold = QGuiApplication::font();
        bold.setBold(true);
        // The caption is measured in bold, and 4 * 24 = 96 pixels are set aside for the icon and
        // buttons: a text of 200 pixels needs a window at least 296 wide.
        const int text = QFontMetrics(bold).horizontalAdvance(name);
        if (fitsEntirely) {
            QVERIFY2(volt->width() - 4 * 24 >= text, qPrintable(QString::number(volt->width())));
        } else {
            QVERIFY(volt->width() <= QGuiApplication::primaryScreen()->availableGeometry().width());
            // The name that cannot fit must still have widened the window; the screen's width
            // alone would also be kept by a window that never grew.
            QVERIFY(volt->width() > 169);
        }
        if (name.size() == 1) QCOMPARE(volt->width(), 169);

        // The needle stands straight up from the middle, the lamp at the
        // face's left, the frame around the whole window.
        const int dx = volt->FaceOffset();
        // Whole-number division, so an odd surplus leaves the spare pixel on the right: a width of
        // 300 gives 131 / 2 = 65. All positions within the face shift by this offset, while
        // heights stay as they are.
        QCOMPARE(dx, (volt->width() - 169) / 2);
        QVERIFY(darkest(volt->face(), alongNeedle(0, 65) + QPointF(dx, 0)) < 110);
        const QColor lamp = volt->face().pixelColor(15 + dx, 88);
        QVERIFY2(lamp.green() > lamp.red() + 50, qPrintable(lamp.name()));
        const QImage shown = volt->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(shown, volt->face().convertToFormat(QImage::Format_RGB32));
        // The last column has the frame's colour, so the frame follows the widened window and not
        // the 169 pixels of the face.
        QCOMPARE(shown.pixelColor(volt->width() - 1, 50).rgb(), volt->palette().color(QPalette::Dark).rgb());
    }

    void aHiddenVoltmeterIsStillFed() {
        volt->SetRange("U", 0.0f, 10.0f);
        volt->SetPosition(385, 188);
        volt->Show();
        // The window is closed, but the object still belongs to volt; the value set afterwards
        // must reach both the state and the face.
        volt->Close();
        QVERIFY(!volt->isVisible());
        volt->SetValue(20.0f);
        QVERIFY(volt->state().State().LampOn);
        QVERIFY(volt->face().pixelColor(15, 88).red() > 200);
    }
};

QTEST_MAIN(TMVoltTest)
#include "tmvolt_test.moc"
