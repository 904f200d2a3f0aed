// A program folder of a test's own, built from the one the build assembles:
// the library with its pictures, and the files of it that the test names.
// A program started there writes its TAVO.INI into the test's folder.
#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

namespace tavo::test {

inline bool makeProgramFolder(const QString& programDir, const QString& folder, const QStringList& files) {
    if (!QDir().mkpath(folder + QStringLiteral("/LIB")) || !QDir().mkpath(folder + QStringLiteral("/DATA")))
        return false;
    const QDir lib(programDir + QStringLiteral("/LIB"));
    for (const QString& name : lib.entryList(QDir::Files)) {
        if (!QFile::copy(lib.filePath(name), folder + QStringLiteral("/LIB/") + name)) return false;
    }
    for (const QString& file : files) {
        if (!QFile::copy(programDir + QStringLiteral("/") + file, folder + QStringLiteral("/") + file)) return false;
    }
    return true;
}

}  // namespace tavo::test
