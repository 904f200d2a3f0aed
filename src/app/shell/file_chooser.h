// The file dialogs of the main window over QFileDialog, in German whatever
// the system's language.
#pragma once

#include <QDateTime>
#include <QIdentityProxyModel>
#include <QString>

#include "core/shell/shell_views.h"

class QFileInfo;
class QWidget;

namespace tavo {

// A size as the dialog shows it, in German: "809 Bytes", "1,72 KiB".
QString GermanDataSize(qint64 bytes);
// A date as the dialog shows it, in German: "03.01.2027 00:49".
QString GermanDateTime(const QDateTime& time);

// The size, kind and date columns of the dialog's file list as German texts
// (Qt's own follow the system's language and numbers): the program's own
// files named as the filters name them ("Simulation", "Plot Daten"), other
// files by their kind's German description.
class GermanFileColumns : public QIdentityProxyModel {
public:
    GermanFileColumns(const std::vector<FileFilter>& filters, QObject* parent = nullptr);
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // The kind of a file: the caption of the first filter that matches its
    // name (without its "[*.SIM]"), else the German description of its
    // contents' type; "Ordner" for a folder.
    QString Kind(const QFileInfo& info) const;

private:
    struct Kind_ {
        QString caption;
        QStringList patterns;
    };
    std::vector<Kind_> kinds_;
};

// The filter line of a dialog: each pattern in upper and lower case, since
// the files of the old system carry upper-case names and new ones often
// lower-case names.
QStringList NameFilters(const std::vector<FileFilter>& filters);

class DialogFileChooser : public FileChooser {
public:
    explicit DialogFileChooser(QWidget* parent) : parent_(parent) {}
    std::optional<std::string> ChooseOpen(const FileDialogRequest& request) override;
    std::optional<std::string> ChooseSave(const FileDialogRequest& request) override;

private:
    std::optional<std::string> run(const FileDialogRequest& request, bool save);
    QWidget* parent_;
};

}  // namespace tavo
