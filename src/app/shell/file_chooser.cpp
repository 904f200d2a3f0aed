#include "app/shell/file_chooser.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLocale>
#include <QMimeDatabase>
#include <QTreeView>
#include <cmath>

namespace tavo {

namespace {

const QLocale& german() {
    static const QLocale locale(QLocale::German, QLocale::Germany);
    return locale;
}

// Qt's file list's columns.
enum Column { kNameColumn = 0, kSizeColumn = 1, kKindColumn = 2, kDateColumn = 3 };

// A description of a file type is chosen by the default locale's
// languages; German for this one call, whatever the system speaks.
QString germanComment(const QMimeType& type) {
    const QLocale previous;
    QLocale::setDefault(german());
    QString comment = type.comment();
    QLocale::setDefault(previous);
    return comment.isEmpty() ? type.name() : comment;
}

}  // namespace

QString GermanDataSize(qint64 bytes) {
    if (bytes < 1024)
        return bytes == 1 ? QStringLiteral("1 Byte") : german().toString(bytes) + QStringLiteral(" Bytes");
    static const char* const units[] = {"KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
    double value = double(bytes) / 1024.0;
    std::size_t unit = 0;
    while (value >= 1024.0 && unit + 1 < std::size(units)) {
        value /= 1024.0;
        ++unit;
    }
    return german().toString(value, 'f', 2) + u' ' + QLatin1String(units[unit]);
}

QString GermanDateTime(const QDateTime& time) {
    return time.isValid() ? german().toString(time, QStringLiteral("dd.MM.yyyy HH:mm")) : QString();
}

GermanFileColumns::GermanFileColumns(const std::vector<FileFilter>& filters, QObject* parent)
    : QIdentityProxyModel(parent) {
    for (const FileFilter& f : filters) {
        QString caption = QString::fromStdString(f.Caption);
        // "Simulation [*.SIM]" names the kind "Simulation".
        const qsizetype bracket = caption.indexOf(QLatin1String(" ["));
        if (bracket > 0) caption.truncate(bracket);
        QStringList patterns;
        // A filter of all files names no kind.
        for (const std::string& p : f.Patterns)
            if (p != "*" && p != "*.*") patterns << QString::fromStdString(p);
        if (!patterns.isEmpty()) kinds_.push_back({caption.trimmed(), patterns});
    }
}

QString GermanFileColumns::Kind(const QFileInfo& info) const {
    if (info.isDir()) return QStringLiteral("Ordner");
    for (const Kind_& k : kinds_)
        for (const QString& pattern : k.patterns)
            if (QDir::match(pattern.toLower(), info.fileName().toLower())) return k.caption;
    static const QMimeDatabase types;
    return germanComment(types.mimeTypeForFile(info));
}

QVariant GermanFileColumns::data(const QModelIndex& index, int role) const {
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (role == Qt::ToolTipRole && index.column() == kNameColumn) return QIdentityProxyModel::data(index);
    if (role != Qt::DisplayRole || !files || !index.isValid()) return QIdentityProxyModel::data(index, role);
    const QModelIndex source = mapToSource(index);
    switch (index.column()) {
        case kSizeColumn: {
            const QFileInfo info = files->fileInfo(source);
            return info.isDir() ? QIdentityProxyModel::data(index, role) : QVariant(GermanDataSize(info.size()));
        }
        case kKindColumn:
            return Kind(files->fileInfo(source));
        case kDateColumn:
            return GermanDateTime(files->lastModified(source));
        default:
            return QIdentityProxyModel::data(index, role);
    }
}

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
    dialog.setProxyModel(new GermanFileColumns(request.Filters, &dialog));
    // Size, kind and date as wide as their texts; the name takes the rest,
    // so that one very long name cannot push them out of sight (it shows in
    // full as a tooltip); the dialog wide enough for them.
    if (auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = list->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(QHeaderView::ResizeToContents);
        header->setSectionResizeMode(kNameColumn, QHeaderView::Stretch);
    }
    dialog.resize(dialog.sizeHint().expandedTo(QSize(760, 440)));
    QString folder = QString::fromStdString(request.Folder);
    const QFileInfo named(QString::fromStdString(request.FileName));
    // A full name preselects its file; a pattern such as "*.SIM" is what the
    // filter already shows.
    if (!request.FileName.empty() && !named.fileName().contains(u'*')) {
        if (named.isAbsolute()) folder = named.absolutePath();
        dialog.selectFile(named.fileName());
    }
    if (QFileInfo(folder).isDir()) dialog.setDirectory(folder);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return QDir::cleanPath(dialog.selectedFiles().front()).toStdString();
}

}  // namespace tavo
