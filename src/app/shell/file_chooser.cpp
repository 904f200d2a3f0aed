/*
 * Asks the user for a file name and hands back a cleaned path, or nothing when the dialog is
 * cancelled. Opening and saving go through one routine and differ only in the dialog's accept mode
 * and file mode. The filters are turned into Qt's filter strings on the way.
 */
#include "app/shell/file_chooser.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace tavo {

// A caption "Simulation" with the pattern "*.Sim" becomes "Simulation (*.SIM *.sim)".
QStringList NameFilters(const std::vector<FileFilter>& filters) {
    QStringList list;
    for (const FileFilter& f : filters) {
        QStringList patterns;
        for (const std::string& p : f.Patterns) {
            const QString pattern = QString::fromStdString(p);
            patterns << pattern.toUpper() << pattern.toLower();
        }
        // A pattern without letters, such as "*.*", is the same in both cases and would be listed
        // twice.
        patterns.removeDuplicates();
        list << QString::fromStdString(f.Caption) + QStringLiteral(" (") + patterns.join(u' ') + u')';
    }
    return list;
}

std::optional<std::string> DialogFileChooser::ChooseOpen(const FileDialogRequest& request) {
    return run(request, false);
}

std::optional<std::string> DialogFileChooser::ChooseSave(const FileDialogRequest& request) {
    return run(request, true);
}

std::optional<std::string> DialogFileChooser::run(const FileDialogRequest& request, bool save) {
    // Qt's own dialog: the same on every desktop and under a bare X server.
    QFileDialog dialog(parent_, QString::fromStdString(request.Title));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilters(NameFilters(request.Filters));
    QString folder = QString::fromStdString(request.Folder);
    const QFileInfo named(QString::fromStdString(request.FileName));
    // A full name preselects its file; a pattern such as "*.SIM" is what the
    // filter already shows.
    if (!request.FileName.empty() && !named.fileName().contains(u'*')) {
        // The folder of an absolute name takes precedence over the requested one.
        if (named.isAbsolute()) folder = named.absolutePath();
        dialog.selectFile(named.fileName());
    }
    // A folder that does not exist is passed over, and the dialog keeps its own starting
    // directory.
    if (QFileInfo(folder).isDir()) dialog.setDirectory(folder);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return QDir::cleanPath(dialog.selectedFiles().front()).toStdString();
}

}  // namespace tavo
