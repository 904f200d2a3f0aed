// A main window with the single-instance guard and nothing else, for the
// test that starts it as two real processes. Prints "erster" when it runs
// as the first copy, "nach vorn" each time a newcomer raised it, and the
// files a newcomer was started with (arguments after the folder).
#include <QApplication>
#include <QEventLoop>
#include <QStringList>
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
    QStringList files;
    for (int i = 2; i < argc; ++i) files << QString::fromLocal8Bit(argv[i]);
    guard.HandFiles(files);
    // Each handed file as a line, then a loop of its own as a message about
    // it would run, in which the newcomer goes away.
    QObject::connect(&guard, &tavo::TSingleInstance::FilesHanded, [](const QStringList& names) {
        for (const QString& name : names) std::printf("datei [%s]\n", name.toLocal8Bit().constData());
        std::fflush(stdout);
        QEventLoop message;
        QTimer::singleShot(1000, &message, &QEventLoop::quit);
        message.exec();
        std::printf("gelesen\n");
        std::fflush(stdout);
    });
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
