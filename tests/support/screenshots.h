// What the screenshot programs share: the output folder from the command
// line, the font stand-ins, and saving a picture under its name.
#pragma once

#include <QDir>
#include <QPixmap>
#include <QString>
#include <cstdio>
#include <optional>

#include "app/common/font_substitutes.h"
#include "support/unattended_ui.h"

namespace tavo::test {

// Call after the application object exists. Nothing when the folder is
// missing from the command line or cannot be made (a message says why).
inline std::optional<QDir> screenshotFolder(int argc, char** argv) {
    InstallFontSubstitutes();
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return std::nullopt;
    }
    QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "cannot make %s\n", argv[1]);
        return std::nullopt;
    }
    return folder;
}

// Writes `picture` as folder/name and prints the path; false on failure.
inline bool savePicture(const QPixmap& picture, const QDir& folder, const char* name) {
    const QString path = folder.filePath(QString::fromLatin1(name));
    if (!picture.save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

}  // namespace tavo::test
