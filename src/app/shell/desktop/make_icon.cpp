// Writes the program's icon as PNG files for the desktop's menu, from the
// same drawing the windows use: make_icon FOLDER SIZE...
#include <QDir>
#include <QGuiApplication>
#include <cstdio>

#include "app/shell/tool_pictures.h"

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "make_icon FOLDER SIZE...\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    for (int i = 2; i < argc; ++i) {
        const int size = QString::fromLatin1(argv[i]).toInt();
        const QString file = folder.filePath(QStringLiteral("tavo-%1.png").arg(size));
        if (size <= 0 || !tavo::DrawProgramIcon(size).save(file)) {
            std::fprintf(stderr, "make_icon: %s not written\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
