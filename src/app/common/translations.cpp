/*
 * Loads Qt's German catalogue into a translator that is a child of the application object, and
 * installs it. The child's object name marks the work as done, which is how a repeated call finds
 * out.
 */
#include "app/common/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace tavo {

namespace {

constexpr const char* kTranslatorName = "tavo-qt-de";

}  // namespace

bool InstallGermanTranslations(QCoreApplication& app) {
    if (app.findChild<QTranslator*>(QString::fromLatin1(kTranslatorName), Qt::FindDirectChildrenOnly) != nullptr)
        return true;
    auto* translator = new QTranslator(&app);
    translator->setObjectName(QString::fromLatin1(kTranslatorName));
    // "qt" is the catalogue that gathers the modules' own (qtbase and the rest).
    if (!translator->load(QLocale(QLocale::German, QLocale::Germany), QStringLiteral("qt"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        // Deleted at once, so that no named child is left behind and a later call tries again.
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

}  // namespace tavo
