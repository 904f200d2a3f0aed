// Writes pictures of the help window into the folder given on the command
// line: the contents, a search with its marks, and the tutorial. With a
// second argument "--stay" the window stays open afterwards, to be tried by
// hand or driven on a real display.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTextBrowser>
#include <cstring>

#include "app/help/thelp.h"
#include "support/screenshots.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const auto folder = tavo::test::screenshotFolder(argc, argv);
    if (!folder) return 1;
    tavo::THelp help(QStringLiteral(TAVO_HELP_DIR));
    help.resize(900, 620);
    auto shot = [&](const char* name) {
        QApplication::processEvents();
        return tavo::test::savePicture(help.grab(), *folder, name);
    };
    bool ok = true;
    help.ShowContents();
    ok &= shot("help_contents.png");
    help.ShowSearch(QStringLiteral("Stoergroesse"));
    ok &= shot("help_search.png");
    help.ShowTutorial();
    ok &= shot("help_tutorial.png");
    if (argc > 2 && std::strcmp(argv[2], "--stay") == 0) {
        help.ShowContents();
        return app.exec();
    }
    return ok ? 0 : 1;
}
