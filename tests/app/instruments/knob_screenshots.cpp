// Pictures of the knob and the potentiometer window, for looking at them:
// knob_30.png (a lone knob at 30 of 0..100) and potentiometer.png.
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <cstdio>

#include "app/instruments/mpoti.h"
#include "app/instruments/tmpoti.h"
#include "support/screenshots.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const auto folderOrNothing = tavo::test::screenshotFolder(argc, argv);
    if (!folderOrNothing) return 2;
    const QDir& folder = *folderOrNothing;

    // The knob paints no background of its own; it sits on a face-coloured
    // panel as it does in its windows.
    QWidget panel;
    panel.setAutoFillBackground(true);
    panel.setFixedSize(100, 100);
    tavo::MPoti knob(&panel);
    knob.SetValue(30);
    panel.show();

    tavo::TMPoti poti;
    poti.InitPoti("Störgröße", 0.25f, -1.0f, 1.0f);
    poti.Show();
    QApplication::processEvents();

    bool ok = tavo::test::savePicture(panel.grab(), folder, "knob_30.png");
    ok = tavo::test::savePicture(poti.grab(), folder, "potentiometer.png") && ok;
    return ok ? 0 : 1;
}
