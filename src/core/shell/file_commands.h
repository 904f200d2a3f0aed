// The main window's commands without the window: new, open and save by file
// type, the driver choice, showing and hiding worksheet and palette, start
// and stop, the close query and the recent files. TMainForm forwards its
// menu items and buttons here and applies the MenuState it gets back.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/settings/settings.h"
#include "core/shell/menu_state.h"
#include "core/shell/recent_files.h"
#include "core/shell/shell_views.h"

namespace tavo {

class Diagram;
class EngineApi;
class Library;
class SimParameters;
class Ui;

// The extension of a file name, from its last "." on, provided no folder
// separator follows it, with a to z in upper case; empty when there is none.
std::string FileExtension(std::string_view name);

inline constexpr const char* kUnsupportedType = "Dieser Dateityp wird nicht unterstützt!";
inline constexpr const char* kFaultyFile = "Die Datei ist fehlerhaft und kann nicht verwendet werden.";

// What a failed save says: the run-time's text ("Zugriff verweigert"), then
// which file was not saved in which folder, and that it can be saved under
// another name or in another folder.
std::string SaveFailedText(std::string_view runtimeText, const std::string& file);

// What a message about a file named on the command line says: its own text
// as File Open gives it, then which of the named files it is about.
std::string NamedFileText(std::string_view text, const std::string& file);

// What the start says about paths in the settings file `iniFile` that are
// gone: each one with the run-time's text for it and what this run uses
// instead, that the settings file keeps them, and how to replace them.
// Empty when none is gone (a fallback from another installation's defaults
// says nothing).
std::string StalePathsText(const std::vector<PathFallback>& fallbacks, const std::string& iniFile);

struct ShellParts {
    Settings& settings;
    Diagram& diagram;
    Library& library;
    SimParameters& parameters;
    EngineApi& engine;
    Ui& ui;
    WorksheetView& worksheet;
    PaletteView& palette;
    RunView& run;
    PlotWindows& plots;
    FileChooser& files;
};

class MainCommands {
public:
    explicit MainCommands(const ShellParts& parts);

    // Called with the states after every command and from the idle moment.
    void SetMenuSink(std::function<void(const MenuState&)> sink) { menuSink_ = std::move(sink); }
    // Called whenever the recent files list changed.
    void SetRecentSink(std::function<void()> sink) { recentSink_ = std::move(sink); }
    // Whether the printing commands exist; until then their items stay
    // disabled.
    void SetPrintingAvailable(bool available) { printingAvailable_ = available; }

    // FormCreate: the settings (this program's own files for stored paths
    // that are gone), the driver handed to the engine, the recent files.
    void FormCreate();
    // FormShow: a warning naming the stored paths that are gone, the
    // library, an empty worksheet, the palette.
    void FormShow();
    // FormDestroy: [Path] and [Files]. Raises IoError when the settings
    // file cannot be written.
    void FormDestroy();

    void FileNew();
    void FileOpen();
    // Opens the files named on the command line, in their order, each by its
    // extension as File Open does with a chosen one. A relative name is taken
    // from the working folder. Stops at a close query that refuses. Its
    // messages name the file they are about.
    void OpenNamed(const std::vector<std::string>& names);
    void FileSave();
    void FileSaveAs();
    // Opens entry `index` of the recent files; a file that is gone is taken
    // off the list with a message.
    void OpenRecent(std::size_t index);
    void Auswahl1Click();
    void Einstellung1Click();
    void Arbeitsflche2Click();
    void Objekte2Click();
    void Start1Click();
    void Stop2Click();
    bool FormCloseQuery();

    ShellState State() const;
    // Applies the rules and hands the result to the menu sink.
    MenuState UpdateMenus();

    const RecentFiles& Recent() const { return recent_; }
    const FileDialogRequest& OpenDialog() const { return openDialog_; }
    const FileDialogRequest& SaveDialog() const { return saveDialog_; }

private:
    // Runs `command`, reporting an IoError through Ui as the application's
    // error handler does; the program goes on.
    void guarded(const std::function<void()>& command);
    // A save of `file`: a failure names the file and the way out.
    void guardedSave(const std::string& file, const std::function<void()>& command);
    void reportIoError(const std::exception& e);
    // A message about the file being opened; names the file when it came
    // from the command line.
    void fileMessage(std::string_view title, std::string_view text);
    void openChosen(const std::string& name);
    void openSimulation(const std::string& name);
    void loadLibrary(const std::string& name, bool atStart);
    void remember(const std::string& simFile);
    void writeRecent();

    ShellParts p_;
    FileDialogRequest openDialog_;
    FileDialogRequest saveDialog_;
    RecentFiles recent_;
    // The command-line file being opened, empty otherwise: with several
    // named, a message alone would not say which one it means.
    std::string namedFile_;
    std::function<void(const MenuState&)> menuSink_;
    std::function<void()> recentSink_;
    bool printingAvailable_ = false;
    bool shown_ = false;
};

}  // namespace tavo
