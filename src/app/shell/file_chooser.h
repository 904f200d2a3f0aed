// The file dialogs of the main window over QFileDialog.
#pragma once

#include <QString>

#include "core/shell/shell_views.h"

class QWidget;

namespace tavo {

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
