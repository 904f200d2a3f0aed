// Pictures of the knob and the potentiometer window, for looking at them:
// knob_30.png (a lone knob at 30 of 0..100) and potentiometer.png.
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <cstdio>

#include "app/instruments/font_substitutes.h"
#include "app/instruments/mpoti.h"
#include "app/instruments/tmpoti.h"

namespace {

bool save(const QPixmap& picture, const QDir& folder, const char* name) {
    const QString path = folder.filePath(QString::fromLatin1(name));
    if (!picture.save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    tavo::InstallFontSubstitutes();
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.mkpath(QStringLiteral("."))) return 1;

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

    bool ok = save(panel.grab(), folder, "knob_30.png");
    ok = save(poti.grab(), folder, "potentiometer.png") && ok;
    return ok ? 0 : 1;
}
