// Qt's own dialogs (font, colour, file, print, the message box buttons)
// speak German, like the rest of the program.
#pragma once

class QCoreApplication;

namespace tavo {

// Loads Qt's German translations from where the system keeps Qt's
// translations (Debian: package qt6-translations-l10n) and installs them on
// `app`, which owns them. Calling again does no harm. False when they are
// not installed; the dialogs then stay English.
bool InstallGermanTranslations(QCoreApplication& app);

}  // namespace tavo
