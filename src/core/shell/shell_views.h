// What the main window's commands need from the windows around them: the
// worksheet, the palette, the run window, the plot windows and the file
// dialogs. The Qt program implements these with its windows; the tests with
// fakes that script the person's choices. Texts are UTF-8.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tavo {

class WorksheetView {
public:
    virtual ~WorksheetView() = default;
    // Showing rebuilds the block pictures from ObjectList.
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual bool IsVisible() const = 0;
    // False when the person does not want to drop unsaved changes.
    virtual bool CloseQuery() = 0;
    virtual bool Modified() const = 0;
    // A new or opened diagram replaced the old one: nothing to take back,
    // nothing modified.
    virtual void DiagramReplaced() = 0;
    // The diagram was written to its file: not modified from here on.
    virtual void Saved() = 0;
    // A step half done (a wire being drawn, a block being moved) is left as
    // Escape leaves it: the model holds it unfinished, and neither a file
    // written from that nor a run started on it would work.
    virtual void FinishEditing() = 0;
    virtual void UpdateCaption() = 0;
    // While a run lasts the worksheet takes no edits.
    virtual void SetRunActive(bool active) = 0;
};

class PaletteView {
public:
    virtual ~PaletteView() = default;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual bool IsVisible() const = 0;
};

// The simulation window as the main window sees it.
class RunView {
public:
    virtual ~RunView() = default;
    virtual bool IsVisible() const = 0;
    virtual void StartRun() = 0;
    virtual void StopRun() = 0;
    // False while a run is active, after its message.
    virtual bool FormCloseQuery() = 0;
};

// The plot windows opened from files and by runs.
class PlotWindows {
public:
    virtual ~PlotWindows() = default;
    // A new window with the file's measurement, shown. Raises IoError when
    // the file cannot be read; no window stays then.
    virtual void OpenPlotFile(const std::string& file) = 0;
    virtual bool HasActivePlot() const = 0;
    // Writes ActivePlot and shows its window. Raises IoError.
    virtual void SaveActivePlot(const std::string& file) = 0;
};

struct FileFilter {
    std::string Caption;
    // Patterns such as "*.SIM"; the dialog matches them in any case.
    std::vector<std::string> Patterns;
};

struct FileDialogRequest {
    std::string Title;
    std::string Folder;
    std::string FileName;
    std::vector<FileFilter> Filters;
    // Open dialogs: the chosen file must exist.
    bool MustExist = false;
};

class FileChooser {
public:
    virtual ~FileChooser() = default;
    // The chosen full name, nothing when the person cancels.
    virtual std::optional<std::string> ChooseOpen(const FileDialogRequest& request) = 0;
    virtual std::optional<std::string> ChooseSave(const FileDialogRequest& request) = 0;
};

}  // namespace tavo
