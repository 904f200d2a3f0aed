// Pictures of the oscilloscope and the voltmeter, for looking at them:
// scope_sine.png (a sine caught on its rising edge), voltmeter_in_range.png
// and voltmeter_out_of_range.png.
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QRadioButton>
#include <QScrollBar>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "app/instruments/tmscope.h"
#include "app/instruments/tmvolt.h"
#include "support/screenshots.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const auto folderOrNothing = tavo::test::screenshotFolder(argc, argv);
    if (!folderOrNothing) return 2;
    const QDir& folder = *folderOrNothing;

    // One-millisecond steps, 20 ms a point: a 1 Hz sine of 3 units shows
    // two periods at 0.2 s and 1 unit a division, caught where it rises
    // through zero, one division after the left edge.
    tavo::TMScope scope;
    scope.SetCaption("Regelgröße");
    scope.SetSampleTime(0.001f);
    scope.TriggerPos()->setChecked(true);
    scope.DelayBar()->setValue(10);
    scope.Show();
    const int drawsBefore = scope.traceDraws();
    for (int n = 0; n < 20000 && scope.traceDraws() < drawsBefore + 2; ++n) {
        scope.AddSample(static_cast<float>(3.0 * std::sin(2.0 * std::numbers::pi * (n * 0.001 + 0.3))));
        scope.RefreshTrace();
    }

    tavo::TMVolt inRange;
    inRange.SetRange("Drehzahl", 0.0f, 10.0f);
    inRange.SetValue(6.5f);
    inRange.Show();

    tavo::TMVolt outOfRange;
    outOfRange.SetRange("Temperatur", -5.0f, 5.0f);
    outOfRange.SetValue(9.0f);
    outOfRange.Show();
    QApplication::processEvents();

    bool ok = tavo::test::savePicture(scope.grab(), folder, "scope_sine.png");
    ok = tavo::test::savePicture(inRange.grab(), folder, "voltmeter_in_range.png") && ok;
    ok = tavo::test::savePicture(outOfRange.grab(), folder, "voltmeter_out_of_range.png") && ok;
    return ok ? 0 : 1;
}
