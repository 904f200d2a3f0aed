/*
 * Carries out the main window's commands by steering the worksheet, palette, run window, plots,
 * engine, settings and recent files, which it reaches through references handed in at
 * construction. FormCreate must run before FormShow, because the library name and the stale path
 * warning shown there come from the settings read in FormCreate. A chosen, recent or command-line
 * file passes the worksheet's close query first and then goes to a loader, by extension unless it
 * is a recent file. Failures raised as IoError end in a message and the program goes on. Menu
 * states are computed afresh from the parts and handed to the menu sink.
 */
#include "core/shell/file_commands.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "core/model/block_model.h"
#include "core/model/object_library.h"
#include "core/model/sim_parameters.h"
#include "core/model/simulation_file.h"
#include "core/platform/io_error.h"
#include "core/platform/ui.h"
#include "core/run/engine_api.h"
#include "core/settings/settings.h"

namespace tavo {

namespace {

// The error_code form does not throw: a missing file, a folder or a failed status query all give
// false.
bool isRegularFile(const std::string& name) {
    std::error_code ec;
    return std::filesystem::is_regular_file(name, ec);
}

// A folder given where a file is expected reads as nothing useful and may
// even open; it is refused the way the run-time refused it.
void requireFile(const std::string& name) {
    // A name that does not exist gives false here and passes, so Save As can create a new file,
    // and an open leaves the missing file to the reader that follows.
    std::error_code ec;
    if (std::filesystem::is_directory(name, ec)) throw IoError(IoErrorCode::AccessDenied);
}

}  // namespace

std::string SaveFailedText(std::string_view runtimeText, const std::string& file) {
    std::error_code ec;
    // Made absolute so that a bare name still shows its folder: "A.SIM" with the working folder
    // /home/u gives the name "A.SIM" and the folder "/home/u".
    std::filesystem::path path = std::filesystem::absolute(file, ec);
    if (ec) path = file;
    const std::string name = path.filename().string();
    std::string folder = path.parent_path().string();
    // Only a name that could not be made absolute, or an empty one, can arrive here without a
    // folder part.
    if (folder.empty()) folder = ".";
    return std::string(runtimeText) + "\n\nDie Datei „" + name + "“ wurde nicht im Ordner „" + folder +
           "“ gespeichert. Mit „Speichern Unter...“ können Sie sie unter einem anderen Namen oder "
           "in einem anderen Ordner speichern.";
}

// Builds one list entry for each fallback with Missing set and notes whether a driver or something
// of the library is affected, so that the closing sentence offers only the remedies that apply.
// Any key other than the driver's and the library's gets the label of the library folder.
std::string StalePathsText(const std::vector<PathFallback>& fallbacks, const std::string& iniFile) {
    std::string list;
    bool library = false;
    bool driver = false;
    for (const PathFallback& f : fallbacks) {
        if (!f.Missing) continue;
        const bool isDriver = f.Key == "Drivername";
        const char* what = isDriver                     ? "IO-Interface Treiber"
                           : f.Key == "Object Database" ? "Objekt Bibliothek"
                                                        : "Ordner der Objekt Bibliothek";
        (isDriver ? driver : library) = true;
        list += std::string(what) + " „" + f.Stored + "“: " + ioErrorText(*f.Missing) + "\n    stattdessen „" + f.Used +
                "“\n";
    }
    if (list.empty()) return {};
    std::string ways;
    // A list that is not empty has set at least one of the two flags, so this text is never empty.
    // With both set, the two remedies are joined by " oder ".
    if (library) ways = "eine Objekt Bibliothek öffnen (Datei, Öffnen)";
    if (driver) ways += std::string(ways.empty() ? "" : " oder ") + "einen Treiber wählen (IO-Interface, Auswahl)";
    return "Die Einstellungen „" + iniFile + "“ nennen Pfade, die es nicht gibt. In dieser Sitzung verwendet TAVO " +
           "stattdessen seine eigenen:\n\n" + list + "\nDie Einstellungen behalten die alten Pfade und versuchen " +
           "sie beim nächsten Start wieder. Ersetzt werden sie, wenn Sie " + ways + ".";
}

std::string FileExtension(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return {};
    // The last dot may belong to a folder: "old.d/plan" has its dot before the separator and so
    // has no extension, while "old.d/plan.sim" gives ".SIM".
    if (name.find_first_of("/\\:", dot) != std::string_view::npos) return {};
    std::string ext(name.substr(dot));
    for (char& c : ext) {
        // Only the ASCII letters change, whatever the locale; the bytes of other characters stay
        // as they are.
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return ext;
}

// The copy of ShellParts holds references to the same objects, so all the parts must outlive this
// object.
MainCommands::MainCommands(const ShellParts& parts) : p_(parts) {
    openDialog_.Title = "Verzeichnis Auswahl";
    openDialog_.FileName = "*.SIM";
    openDialog_.Filters = {
        {"Simulation [*.SIM]", {"*.SIM"}}, {"Objekt Datenbank [*.OBD]", {"*.OBD"}}, {"Plot Daten [*.PLT]", {"*.PLT"}}};
    openDialog_.MustExist = true;
    saveDialog_.Title = "Speichern unter";
    saveDialog_.Filters = {{"Simulation [*:SIM]", {"*.SIM"}}, {"Plot Daten [*.PLT]", {"*.PLT"}}};
}

std::string NamedFileText(std::string_view text, const std::string& file) {
    return std::string(text) + "\n\nDatei „" + file + "“";
}

void MainCommands::reportIoError(const std::exception& e) { fileMessage("TAVO", e.what()); }

void MainCommands::fileMessage(std::string_view title, std::string_view text) {
    p_.ui.message(MsgKind::Error, std::string(title),
                  namedFile_.empty() ? std::string(text) : NamedFileText(text, namedFile_));
}

// Only IoError is caught; other exceptions pass through to the caller. The steps of the command
// after the one that raised are skipped, so their order decides what a failure leaves behind.
void MainCommands::guarded(const std::function<void()>& command) {
    try {
        command();
    } catch (const IoError& e) {
        reportIoError(e);
    }
}

void MainCommands::guardedSave(const std::string& file, const std::function<void()>& command) {
    try {
        command();
    } catch (const IoError& e) {
        p_.ui.message(MsgKind::Error, "TAVO", SaveFailedText(e.what(), file));
    }
}

// The fallbacks are settled before the driver goes to the engine, so the engine gets the one this
// run really uses. The settings file's place must be fixed before this call, as both the settings
// and the recent files are read from it.
void MainCommands::FormCreate() {
    p_.settings.ReadAtStart();
    p_.settings.UseOwnFilesForStalePaths();
    p_.engine.EngSetDriver(p_.settings.DriverName());
    recent_.Read(p_.settings.IniFile());
}

void MainCommands::FormShow() {
    // Set before the first menu update, since State passes it on to the menu rules.
    shown_ = true;
    const std::string stale = StalePathsText(p_.settings.Fallbacks(), p_.settings.IniFile());
    if (!stale.empty()) p_.ui.message(MsgKind::Warning, "Warnung", stale);
    loadLibrary(p_.settings.ObjectDatabase(), true);
    FileNew();
    // Objekte2Click toggles, so calling it with the palette already visible would hide it.
    if (!p_.palette.IsVisible()) Objekte2Click();
    UpdateMenus();
}

void MainCommands::FormDestroy() { p_.settings.WriteAtEnd(); }

// Replaces the library in use only at the end. A read that raises IoError leaves the old one in
// place, both at the start and from File Open.
void MainCommands::loadLibrary(const std::string& name, bool atStart) {
    // Read into a library of its own first: a file that turns out broken
    // leaves the types in use as they were.
    Library fresh;
    try {
        requireFile(name);
        ObjectLibraryReport report = LoadObjectLibrary(fresh, name);
        // The reader takes an empty file, or one of something else, as a
        // library without types; used, it would empty the palette without a
        // word.
        if (fresh.RefObjectList().empty() && report.faults.empty()) report.faults.emplace_back("Keine Typen");
        if (!CheckObjectLibrary(fresh, report, atStart ? LibraryCheckContext::StartUp : LibraryCheckContext::FileOpen,
                                p_.ui)) {
            // At the start, what could be read is taken over even when the check refuses it; from
            // File Open, a refusal keeps the library in use.
            if (atStart) p_.library = std::move(fresh);
            return;
        }
        // At the start the name is the settings' own; set again, it would
        // replace a stored library that the start stood in for.
        if (!atStart) p_.settings.SetObjectDatabase(name);
    } catch (const IoError& e) {
        // The start reads a name from the settings that the person did not
        // just choose: the message says which file it is.
        if (atStart) {
            p_.ui.message(MsgKind::Error, "TAVO", NamedFileText(e.what(), name));
        } else {
            reportIoError(e);
        }
        return;
    }
    // Comes after SetObjectDatabase, which can raise IoError for a name the platform cannot hold;
    // library and stored name then both stay as they were.
    p_.library = std::move(fresh);
}

// A refused close query changes nothing but the menus. The diagram is cleared while the worksheet
// is hidden, and the worksheet is told of the replacement before it is shown again.
void MainCommands::FileNew() {
    if (p_.worksheet.CloseQuery()) {
        p_.worksheet.Hide();
        p_.diagram.ClearDiagram();
        p_.settings.SetLastFile("");
        p_.worksheet.DiagramReplaced();
        p_.worksheet.Show();
    }
    UpdateMenus();
}

void MainCommands::FileOpen() {
    openDialog_.Folder = p_.settings.UseDataPath();
    const std::optional<std::string> chosen = p_.files.ChooseOpen(openDialog_);
    if (!chosen) return;
    // Asked only after a file was chosen, so cancelling the dialog raises no question about the
    // current diagram.
    if (!p_.worksheet.CloseQuery()) return;
    openChosen(*chosen);
    UpdateMenus();
}

void MainCommands::OpenNamed(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        // The diagram, the library and the recent files keep the name; a
        // relative one would name another file once the folder changes.
        std::error_code ec;
        std::string full = std::filesystem::absolute(name, ec).string();
        if (ec || name.empty()) full = name;
        if (!p_.worksheet.CloseQuery()) break;
        // While this is set, fileMessage adds the name to its text; it is cleared afterwards so
        // that messages of later commands do not carry it.
        namedFile_ = full;
        openChosen(full);
        namedFile_.clear();
    }
    UpdateMenus();
}

// FileExtension returns upper case, so "plan.sim" and "PLAN.SIM" take the same branch. A name
// without an extension ends at the unsupported type message.
void MainCommands::openChosen(const std::string& name) {
    const std::string ext = FileExtension(name);
    if (ext == ".SIM") {
        openSimulation(name);
    } else if (ext == ".OBD") {
        loadLibrary(name, false);
    } else if (ext == ".PLT") {
        guarded([&] {
            requireFile(name);
            if (!p_.plots.OpenPlotFile(name)) fileMessage("Fehler", kFaultyFile);
        });
    } else {
        fileMessage("Fehler", kUnsupportedType);
    }
}

// Replaces the diagram without asking, so callers must have passed the close query first.
void MainCommands::openSimulation(const std::string& name) {
    p_.worksheet.Hide();
    try {
        p_.settings.SetLastFile(name);
        requireFile(name);
        LoadSimulation(p_.diagram, p_.parameters, name, p_.ui);
    } catch (const IoError& e) {
        // The reader leaves an empty diagram; it gets no name, and the
        // person goes on with an empty worksheet.
        reportIoError(e);
        p_.diagram.ClearDiagram();
        p_.settings.SetLastFile("");
        p_.worksheet.DiagramReplaced();
        p_.worksheet.Show();
        return;
    }
    // The check needs the library in use at this moment, so a library named on the command line
    // must come before the simulations that depend on it.
    if (DiagramIsConsistent(p_.diagram, p_.library)) {
        p_.worksheet.DiagramReplaced();
        p_.worksheet.Show();
        // Reached only after loading and the check have both succeeded, so a faulty file is not
        // added to the recent files.
        remember(name);
    } else {
        fileMessage("Fehler", kFaultyFile);
        p_.diagram.ClearDiagram();
        p_.worksheet.DiagramReplaced();
    }
}

void MainCommands::FileSave() {
    p_.worksheet.EndStep();
    // A failed write skips both Saved and remember, so the worksheet is not told of a save that
    // did not happen.
    guardedSave(p_.settings.LastFile(), [&] {
        SaveSimulation(p_.diagram, p_.parameters, p_.settings.LastFile());
        p_.worksheet.Saved();
        remember(p_.settings.LastFile());
    });
    UpdateMenus();
}

void MainCommands::FileSaveAs() {
    p_.worksheet.EndStep();
    const std::optional<std::string> chosen = p_.files.ChooseSave(saveDialog_);
    if (!chosen) return;
    const std::string& name = *chosen;
    const std::string ext = FileExtension(name);
    if (ext == ".SIM") {
        guardedSave(name, [&] {
            requireFile(name);
            SaveSimulation(p_.diagram, p_.parameters, name);
            // Only a file that was written becomes the diagram's name.
            p_.settings.SetLastFile(name);
            p_.worksheet.Saved();
            p_.worksheet.UpdateCaption();
            remember(name);
        });
    } else if (ext == ".PLT") {
        if (!p_.plots.HasActivePlot()) return;
        guardedSave(name, [&] {
            requireFile(name);
            p_.plots.SaveActivePlot(name);
        });
    } else {
        fileMessage("Fehler", kUnsupportedType);
    }
}

void MainCommands::OpenRecent(std::size_t index) {
    if (index >= recent_.Files().size()) return;
    // A copy, because removing or adding an entry changes the list while the name is still needed.
    const std::string name = recent_.Files()[index];
    // Checked before the close query, so a file that is gone raises no question about the current
    // diagram.
    if (!isRegularFile(name)) {
        p_.ui.message(MsgKind::Information, "Information",
                      "Die Datei " + name + " gibt es nicht mehr. Sie wird aus der Liste genommen.");
        recent_.Remove(name);
        writeRecent();
        UpdateMenus();
        return;
    }
    if (!p_.worksheet.CloseQuery()) return;
    openSimulation(name);
    UpdateMenus();
}

void MainCommands::remember(const std::string& simFile) {
    recent_.Add(simFile);
    writeRecent();
}

void MainCommands::writeRecent() {
    // Guarded on its own, since this also runs inside a save: a settings file that cannot be
    // written must not be reported as a failed save of the simulation. The sink below is called
    // either way, because the list in memory has changed.
    guarded([&] { recent_.Write(p_.settings.IniFile()); });
    if (recentSink_) recentSink_();
}

void MainCommands::Auswahl1Click() {
    FileDialogRequest request;
    request.Title = "IO-Interface Treiber";
    request.Folder = p_.settings.ProgramDir();
    request.FileName = p_.settings.DriverName();
    request.Filters = {{"Treiber", {"*.DRV"}}};
    request.MustExist = true;
    const std::optional<std::string> chosen = p_.files.ChooseOpen(request);
    if (!chosen) return;
    if (!isRegularFile(*chosen)) {
        p_.ui.message(MsgKind::Error, "Fehler", "Dieser Datei existiert nicht");
        return;
    }
    // The order matters: a name that cannot be held raises before the engine is touched, while a
    // failed write of the settings comes last and leaves the new driver in use for this session.
    guarded([&] {
        p_.settings.SetDriverName(*chosen);
        p_.engine.EngSetDriver(p_.settings.DriverName());
        p_.settings.WriteDriverName();
    });
}

void MainCommands::Einstellung1Click() { p_.engine.EngConfigureDriver(); }

void MainCommands::Arbeitsflche2Click() {
    if (p_.worksheet.IsVisible()) {
        p_.worksheet.Hide();
    } else {
        p_.worksheet.Show();
    }
    UpdateMenus();
}

void MainCommands::Objekte2Click() {
    if (p_.palette.IsVisible()) {
        p_.palette.Hide();
    } else {
        p_.palette.Show();
    }
    UpdateMenus();
}

void MainCommands::Start1Click() {
    p_.worksheet.EndStep();
    // The qualified name reaches the free function holding the rules, which the member of the same
    // name hides. The starting states go to the sink before StartRun, and the update at the end
    // replaces them with those of the real situation.
    MenuState starting = tavo::UpdateMenus(State());
    SetStarting(starting);
    if (menuSink_) menuSink_(starting);
    p_.worksheet.SetRunActive(true);
    p_.run.StartRun();
    UpdateMenus();
}

void MainCommands::Stop2Click() {
    p_.run.StopRun();
    UpdateMenus();
}

// The run window is asked only when the worksheet has agreed to close.
bool MainCommands::FormCloseQuery() { return p_.worksheet.CloseQuery() && p_.run.FormCloseQuery(); }

ShellState MainCommands::State() const {
    ShellState s;
    s.ObjectListEmpty = p_.diagram.ObjectCount() == 0;
    s.RefObjectListEmpty = p_.library.RefObjectList().empty();
    s.WorksheetVisible = p_.worksheet.IsVisible();
    s.PaletteVisible = p_.palette.IsVisible();
    s.RunWindowVisible = p_.run.IsVisible();
    s.LastFileEmpty = p_.settings.LastFile().empty();
    s.Modified = p_.worksheet.Modified();
    s.ActivePlotExists = p_.plots.HasActivePlot();
    s.MainWindowShown = shown_;
    s.PrintingAvailable = printingAvailable_;
    return s;
}

MenuState MainCommands::UpdateMenus() {
    const ShellState state = State();
    // A run also ends by itself or by its own window's button.
    p_.worksheet.SetRunActive(state.RunWindowVisible);
    const MenuState m = tavo::UpdateMenus(state);
    if (menuSink_) menuSink_(m);
    return m;
}

}  // namespace tavo
