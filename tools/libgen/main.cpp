// tavo-libgen: writes the default block library DEFAULT.OBD and its pictures
// from the block description, and on request a contact sheet of all pictures.
//
//   tavo-libgen <folder> [--sheet <file.png>]

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "libgen/block_pictures.h"
#include "libgen/library_writer.h"

int main(int argc, char** argv) {
    // Pictures are drawn off screen; no display is needed.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);

    std::string folder;
    std::string sheet;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--sheet" && i + 1 < argc) {
            sheet = argv[++i];
        } else if (folder.empty() && arg.rfind("--", 0) != 0) {
            folder = arg;
        } else {
            folder.clear();
            break;
        }
    }
    if (folder.empty()) {
        std::fprintf(stderr, "usage: tavo-libgen <folder> [--sheet <file.png>]\n");
        return 2;
    }

    try {
        using namespace tavo::libgen;
        const auto blocks = BlockCatalog();
        const PictureRenderer renderer;
        WriteObjectLibrary(blocks, folder + "/DEFAULT.OBD");
        WritePictures(blocks, renderer, QString::fromStdString(folder));
        if (!sheet.empty() && !ContactSheet(blocks, renderer).save(QString::fromStdString(sheet), "PNG")) {
            std::fprintf(stderr, "tavo-libgen: cannot write %s\n", sheet.c_str());
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tavo-libgen: %s\n", e.what());
        return 1;
    }
    return 0;
}
