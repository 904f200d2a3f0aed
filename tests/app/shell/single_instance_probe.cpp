// A main window with the single-instance guard and nothing else, for the
// test that starts it as two real processes. Prints "erster" when it runs
// as the first copy, "nach vorn" each time a newcomer raised it.
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <cstdio>

#include "app/shell/single_instance.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TAVO"));
    if (argc < 2) return 2;
    QWidget form;
    form.showMinimized();
    tavo::TSingleInstance guard(&form, QString::fromLocal8Bit(argv[1]));
    if (guard.IsFirst()) std::printf("erster\n");
    std::fflush(stdout);
    QObject::connect(&guard, &tavo::TSingleInstance::Raised, [&form] {
        std::printf("nach vorn %s\n", form.isMinimized() ? "minimiert" : "offen");
        std::fflush(stdout);
    });
    // A copy that was never answered ends by itself after a while.
    QTimer::singleShot(20000, &app, [] { QApplication::exit(3); });
    return QApplication::exec();
}
