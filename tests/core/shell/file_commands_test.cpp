#include "core/shell/file_commands.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>

#include "core/editor/worksheet.h"
#include "core/model/block_model.h"
#include "core/model/object_library.h"
#include "core/model/sim_parameters.h"
#include "core/platform/io_error.h"
#include "core/platform/profile.h"
#include "core/plot/plot_data.h"
#include "core/plot/plot_file.h"
#include "core/run/run_fakes.h"
#include "core/settings/settings.h"
#include "support/full_disk.h"
#include "support/recording_ui.h"
#include "support/temp_dir.h"

namespace tavo {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

// The build has to define this macro as a string literal. The tests only copy out of this folder
// and do their writing in the temporary one, so the examples in the source tree stay as they are.
const std::string kData = TAVO_DATA_SOURCE_DIR;

// The worksheet's close query as the worksheet asks it, over the real
// editing core, so that a step can be left half done.
class FakeWorksheet : public WorksheetView {
public:
    // The view itself holds the diagram as const; only the editing core gets it for changing. The
    // initializers name the parameters, so core is built from the caller's objects and not from
    // the members.
    FakeWorksheet(Diagram& d, const Library& library, Ui& ui) : diagram(d), ui(ui), core(d, library, ui) {}
    void Show() override {
        visible = true;
        ++shows;
    }
    // The core hears of the hiding first, while the window still counts as visible.
    void Hide() override {
        core.FormHide();
        visible = false;
    }
    bool IsVisible() const override { return visible; }
    // Asks only when there is something to lose: a modified flag on a diagram without blocks
    // closes silently. Any answer other than Yes refuses the closing.
    bool CloseQuery() override {
        if (!modified || diagram.ObjectCount() == 0) return true;
        return ui.message(MsgKind::Warning, "Warnung", "Schließen ohne zu sichern ?", MsgButtons::YesNo) ==
               MsgAnswer::Yes;
    }
    bool Modified() const override { return modified; }
    // A diagram that has just been put in place counts as unsaved by nobody, so the flag is
    // cleared. The counter lets a test tell a reload of the same file from no reload at all, which
    // the block count could not show.
    void DiagramReplaced() override {
        modified = false;
        ++replaced;
    }
    void Saved() override {
        modified = false;
        ++saves;
    }
    void UpdateCaption() override { ++captions; }
    void SetRunActive(bool active) override { runActive = active; }
    // Escape makes the core drop a half-drawn wire or a block being moved. The test of steps in
    // progress depends on the commands calling this before they write or run the diagram.
    void EndStep() override { core.KeyDown(EditorKey::Escape); }

    const Diagram& diagram;
    Ui& ui;
    Worksheet core;
    bool visible = false;
    // Nothing in this class sets the flag to true, not even an edit made through core; a test that
    // needs unsaved changes sets it by hand.
    bool modified = false;
    int shows = 0;
    int captions = 0;
    int replaced = 0;
    int saves = 0;
    bool runActive = false;
};

class FakePalette : public PaletteView {
public:
    void Show() override { visible = true; }
    void Hide() override { visible = false; }
    bool IsVisible() const override { return visible; }
    bool visible = false;
};

class FakeRun : public RunView {
public:
    explicit FakeRun(Ui& ui) : ui(ui) {}
    bool IsVisible() const override { return active; }
    // The hook runs before the run counts as active, so it sees the diagram exactly as it is
    // handed to the run.
    void StartRun() override {
        if (onStart) onStart();
        active = true;
        ++starts;
    }
    void StopRun() override { active = false; }
    // An active run refuses and leaves a message; an idle one agrees without a word. Tests use
    // that message to tell whether the run was asked at all.
    bool FormCloseQuery() override {
        if (!active) return true;
        ui.message(MsgKind::Information, "Information",
                   "Eine Simulation kann nur mit dem Abbruch-Button beendet werden.");
        return false;
    }
    Ui& ui;
    bool active = false;
    int starts = 0;
    // May stay empty; StartRun checks it before calling.
    std::function<void()> onStart;
};

// Plot windows over the real plot file reader and writer.
class FakePlots : public PlotWindows {
public:
    explicit FakePlots(Ui& ui) : ui(ui) {}
    // Success is judged by the curves that arrived: a file that yields none gives false and its
    // data is dropped. The window is added last, so the list is also unchanged if the reader
    // leaves by an exception.
    bool OpenPlotFile(const std::string& file) override {
        auto plot = std::make_unique<PlotData>();
        plot->ResetCurveNames();
        LoadPlot(*plot, file, ui);
        if (plot->CurveCount() == 0) return false;
        windows.push_back(std::move(plot));
        return true;
    }
    bool HasActivePlot() const override { return !windows.empty(); }
    // The window opened last counts as the active one. The list must not be empty here, so callers
    // have to ask HasActivePlot first.
    void SaveActivePlot(const std::string& file) override { SavePlot(*windows.back(), file); }
    Ui& ui;
    std::vector<std::unique_ptr<PlotData>> windows;
};

// Answers the dialogs from a script; an empty script cancels.
class ScriptedChooser : public FileChooser {
public:
    std::optional<std::string> ChooseOpen(const FileDialogRequest& r) override { return next(r); }
    std::optional<std::string> ChooseSave(const FileDialogRequest& r) override { return next(r); }
    // The request is recorded before the script is looked at, so cancelled dialogs count too and a
    // test can prove that no dialog appeared. Answers are used up from the front; an entry holding
    // nullopt cancels one dialog in the middle of a script.
    std::optional<std::string> next(const FileDialogRequest& r) {
        requests.push_back(r);
        if (answers.empty()) return std::nullopt;
        auto a = answers.front();
        answers.pop_front();
        return a;
    }
    std::deque<std::optional<std::string>> answers;
    std::vector<FileDialogRequest> requests;
};

class MainCommandsTest : public ::testing::Test {
protected:
    // The order matters: the library has to be in place before the start-up calls read it, and the
    // menu sink has to be set before them to catch the first menu state. Clearing the messages
    // last lets each test compare with only its own.
    void SetUp() override {
        fs::create_directories(dir.path() / "LIB");
        fs::create_directories(dir.path() / "DATA");
        fs::copy(kData + "/LIB/DEFAULT.OBD", dir.path() / "LIB" / "DEFAULT.OBD");
        fs::copy(kData + "/DATA/PID.SIM", dir.path() / "DATA" / "PID.SIM");
        commands.SetMenuSink([this](const MenuState& m) { menus.push_back(m); });
        commands.FormCreate();
        commands.FormShow();
        ui.messages.clear();
    }

    std::string pid() const { return dir.file("DATA/PID.SIM"); }
    // Goes the way a user does, through the dialog. One answer is queued for the one dialog
    // FileOpen shows, and the extension of the name decides what is opened.
    void open(const std::string& name) {
        files.answers.push_back(name);
        commands.FileOpen();
    }
    // A failing ASSERT leaves only this helper; the calling test still goes on after it.
    void openPid() {
        open(pid());
        ASSERT_GT(diagram.ObjectCount(), 0);
    }

    // The declaration order below is also the order of construction: the settings need the
    // folder's path, the engine its log, and the commands everything above them. Destruction runs
    // backwards, so the commands go before the objects they work on, and the folder goes last.
    test::TempDir dir;
    Settings settings{dir.path().string()};
    Diagram diagram;
    Library library;
    SimParameters parameters;
    test::EventLog engineCalls;
    test::FakeEngine engine{engineCalls};
    test::RecordingUi ui;
    FakeWorksheet worksheet{diagram, library, ui};
    FakePalette palette;
    FakeRun run{ui};
    FakePlots plots{ui};
    ScriptedChooser files;
    MainCommands commands{{settings, diagram, library, parameters, engine, ui, worksheet, palette, run, plots, files}};
    // Every menu state the commands send, oldest first; back() is what the menu shows now, and an
    // unchanged size means that no update was sent.
    std::vector<MenuState> menus;
};

class MainCommandsAsUser : public MainCommandsTest {
protected:
    void SetUp() override {
        // GTEST_SKIP returns from SetUp at once, so the base set-up is not run, and the framework
        // leaves out the test body as well. The superuser could read and write the locked files,
        // and the refusals expected below would not come.
        if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser; CTest runs this as nobody";
        MainCommandsTest::SetUp();
    }
};

TEST_F(MainCommandsTest, StartUpLoadsTheLibraryShowsAnEmptyWorksheetAndThePalette) {
    EXPECT_FALSE(library.RefObjectList().empty());
    EXPECT_TRUE(worksheet.visible);
    EXPECT_TRUE(palette.visible);
    EXPECT_EQ(diagram.ObjectCount(), 0);
    // Exactly one engine call, with the default driver in the program's own folder. SetUp puts no
    // such file there, so a missing default does not keep the start from naming it to the engine.
    EXPECT_THAT(engineCalls, ElementsAre("EngSetDriver(" + settings.ProgramDir() + "DUMMY.DRV)"));
    ASSERT_FALSE(menus.empty());
    EXPECT_TRUE(menus.back().IOInterfaceEnabled);
    EXPECT_FALSE(menus.back().StartEnabled);
}

// Settings left behind by an installation that is gone: one warning names
// every path, the start goes on with this program's own library and driver,
// the examples open, and the settings file keeps the stored paths.
TEST_F(MainCommandsTest, StartWithPathsThatAreGoneWarnsOnceAndUsesItsOwnFiles) {
    // The replacement driver has to exist, or there would be nothing of the program's own to fall
    // back on. The library's replacement is already there from SetUp.
    test::writeBytes(dir.file("DUMMY.DRV"), "x");
    const std::string gone = dir.file("WEG/TAVO/");
    writeProfileString(settings.IniFile(), "Path", "RefDataPath", gone + "LIB/");
    writeProfileString(settings.IniFile(), "Files", "Object Database", gone + "LIB/DEFAULT.OBD");
    writeProfileString(settings.IniFile(), "Driver", "Drivername", gone + "DUMMY.DRV");
    // The fixture has already been through one start. Emptying the library and the call log makes
    // sure that whatever is found in them afterwards came from the second start.
    library = Library();
    engineCalls.clear();
    // A second command object over the same windows and settings plays the next program start. It
    // gets no menu sink, so menus records nothing from it.
    MainCommands again{{settings, diagram, library, parameters, engine, ui, worksheet, palette, run, plots, files}};
    again.FormCreate();
    again.FormShow();

    const std::string own = settings.ProgramDir();
    EXPECT_THAT(engineCalls, ElementsAre("EngSetDriver(" + own + "DUMMY.DRV)"));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].caption, "Warnung");
    // The whole text is compared, including the order: library, its folder, then the driver,
    // whatever the order in which the entries were written above.
    EXPECT_EQ(ui.texts()[0],
              "Die Einstellungen „" + settings.IniFile() +
                  "“ nennen Pfade, die es nicht gibt. In dieser Sitzung verwendet TAVO stattdessen seine eigenen:\n\n"
                  "Objekt Bibliothek „" +
                  gone + "LIB/DEFAULT.OBD“: Pfad nicht gefunden\n    stattdessen „" + own +
                  "LIB/DEFAULT.OBD“\n"
                  "Ordner der Objekt Bibliothek „" +
                  gone + "LIB/“: Pfad nicht gefunden\n    stattdessen „" + own +
                  "LIB/“\n"
                  "IO-Interface Treiber „" +
                  gone + "DUMMY.DRV“: Pfad nicht gefunden\n    stattdessen „" + own +
                  "DUMMY.DRV“\n"
                  "\nDie Einstellungen behalten die alten Pfade und versuchen sie beim nächsten Start wieder. Ersetzt "
                  "werden sie, wenn Sie eine Objekt Bibliothek öffnen (Datei, Öffnen) oder einen Treiber wählen "
                  "(IO-Interface, Auswahl).");
    EXPECT_FALSE(library.RefObjectList().empty());
    ui.messages.clear();
    files.answers.push_back(pid());
    again.FileOpen();
    // The streamed text is evaluated only when the check fails, and then there is a message, so
    // front() is not called on an empty list.
    EXPECT_TRUE(ui.messages.empty()) << ui.texts().front();
    EXPECT_GT(diagram.ObjectCount(), 0);

    // The end of the program writes the settings back. The replacements were meant for this
    // session only, so the stored paths must still be the old ones afterwards.
    again.FormDestroy();
    EXPECT_EQ(getProfileString(settings.IniFile(), "Files", "Object Database", ""), gone + "LIB/DEFAULT.OBD");
    EXPECT_EQ(getProfileString(settings.IniFile(), "Path", "RefDataPath", ""), gone + "LIB/");
}

// Without a library of its own to stand in, the start's read error says
// which file it could not read.
TEST_F(MainCommandsTest, StartThatCannotReadItsLibraryNamesIt) {
    // Takes away the file that would otherwise stand in, so the start has to try the stored path
    // itself.
    fs::remove(dir.file("LIB/DEFAULT.OBD"));
    // The folder is missing as well as the file, hence the text about the path. A missing file in
    // an existing folder gives \"Datei nicht gefunden\" instead, as the tests of bad files show.
    const std::string gone = dir.file("WEG/LIB/DEFAULT.OBD");
    writeProfileString(settings.IniFile(), "Files", "Object Database", gone);
    MainCommands again{{settings, diagram, library, parameters, engine, ui, worksheet, palette, run, plots, files}};
    again.FormCreate();
    again.FormShow();
    EXPECT_THAT(ui.texts(), ElementsAre("Pfad nicht gefunden\n\nDatei „" + gone + "“"));
}

TEST_F(MainCommandsTest, OpenSimulationShowsItUnmodifiedAndRemembersIt) {
    // Plants an older entry, so that the check of LastFile below cannot pass on a value left empty
    // or unchanged.
    writeProfileString(settings.IniFile(), "Files", "Last File", "/alt.SIM");
    // A lower-case extension is the same type.
    const std::string lower = dir.file("DATA/pid kopie.sim");
    fs::copy(pid(), lower);
    open(lower);
    EXPECT_GT(diagram.ObjectCount(), 0);
    EXPECT_TRUE(worksheet.visible);
    EXPECT_FALSE(worksheet.modified);
    EXPECT_EQ(settings.LastFile(), lower);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_TRUE(menus.back().StartEnabled);
    EXPECT_EQ(files.requests.back().Title, "Verzeichnis Auswahl");
    EXPECT_EQ(files.requests.back().Folder, settings.UseDataPath());
    EXPECT_THAT(commands.Recent().Files(), ElementsAre(lower));
    // Reading the list from the settings file into a fresh object shows that it was stored when
    // the file was opened and does not wait for the end of the program.
    RecentFiles stored;
    stored.Read(settings.IniFile());
    EXPECT_THAT(stored.Files(), ElementsAre(lower));
}

TEST_F(MainCommandsTest, CancelledDialogChangesNothing) {
    openPid();
    worksheet.modified = true;
    // Both counters are taken before the dialog: a cancelled one must neither reload the diagram
    // nor send another menu state, even one with the same content.
    const auto before = menus.size();
    const int replaced = worksheet.replaced;
    // No answer is queued, so the dialog returns nullopt. The modified flag would bring up the
    // close question if the command went on past the dialog.
    commands.FileOpen();
    EXPECT_EQ(worksheet.replaced, replaced);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_GT(diagram.ObjectCount(), 0);
    EXPECT_EQ(menus.size(), before);
}

TEST_F(MainCommandsTest, RefusedCloseQueryKeepsTheDiagramForEveryFileType) {
    openPid();
    const int blocks = diagram.ObjectCount();
    worksheet.modified = true;
    // The question comes before any file is touched: x.PLT does not exist, yet the only message is
    // the question and not a read error. It is asked for libraries and plots as well, although
    // they are not diagrams.
    for (const std::string& name : {pid(), dir.file("LIB/DEFAULT.OBD"), dir.file("x.PLT")}) {
        ui.messages.clear();
        ui.answers = {MsgAnswer::No};
        open(name);
        EXPECT_THAT(ui.texts(), ElementsAre("Schließen ohne zu sichern ?")) << name;
        EXPECT_EQ(diagram.ObjectCount(), blocks) << name;
        EXPECT_TRUE(plots.windows.empty()) << name;
    }
}

TEST_F(MainCommandsTest, InconsistentSimulationIsRejectedAndDiscarded) {
    // No library: none of the diagram's block types is known.
    library = Library();
    open(pid());
    EXPECT_THAT(ui.texts(), ElementsAre(kFaultyFile));
    EXPECT_EQ(ui.messages[0].caption, "Fehler");
    EXPECT_EQ(diagram.ObjectCount(), 0);
    EXPECT_FALSE(worksheet.visible);
    // The rejected file stays behind as the last file but does not enter the recent list. A file
    // that could not be read at all leaves the last file empty instead.
    EXPECT_EQ(settings.LastFile(), pid());
    EXPECT_TRUE(commands.Recent().Files().empty());
}

TEST_F(MainCommandsTest, BadSimulationFilesGiveOneMessageAndTheProgramGoesOn) {
    struct Case {
        const char* name;
        std::string file;
        std::optional<std::string> bytes;  // nothing: not created
        std::string message;
        // A file that cannot be read leaves an empty, nameless worksheet
        // shown; one that reads but fails the check leaves it hidden.
        bool readFailed;
    };
    std::string truncated = test::readBytes(pid());
    // A third of the file is enough to keep its version entry, since the expected message is the
    // one for faulty files and not the one for a missing version.
    truncated.resize(truncated.size() / 3);
    const std::string noVersion = "Diese Datei enthält keine Versionsinformationen.";
    // The byte string is given its length of 7 because it begins with a zero byte; built from the
    // bare literal it would be empty. The cases with nullopt are not written in the loop: one file
    // stays missing and the other name is taken by a folder.
    const Case cases[] = {
        {"missing", dir.file("DATA/fehlt.SIM"), std::nullopt, "Datei nicht gefunden", true},
        {"folder", dir.file("DATA/ordner.SIM"), std::nullopt, "Zugriff verweigert", true},
        {"truncated", dir.file("DATA/halb.SIM"), truncated, kFaultyFile, false},
        {"binary", dir.file("DATA/binär.SIM"), std::string("\x00\x01\xff\xfe[\x80\x00", 7), noVersion, false},
    };
    fs::create_directory(dir.file("DATA/ordner.SIM"));
    for (const Case& c : cases) {
        if (c.bytes) test::writeBytes(c.file, *c.bytes);
        // Each case starts from a good diagram, so an empty one afterwards is the work of the bad
        // file. This also puts the example back at the front of the recent list.
        openPid();
        ui.messages.clear();
        open(c.file);
        EXPECT_THAT(ui.texts(), ElementsAre(c.message)) << c.name;
        // The note about the missing version does not by itself turn a file away, so nothing is
        // claimed here about the recent list in that case.
        if (c.message != noVersion) {
            EXPECT_EQ(commands.Recent().Files().front(), pid()) << c.name;
        }
        if (c.readFailed) {
            // The caption tells the two kinds of failure apart: read errors come under the
            // program's name, a file that fails the check under \"Fehler\".
            EXPECT_EQ(ui.messages[0].caption, "TAVO") << c.name;
            EXPECT_EQ(diagram.ObjectCount(), 0) << c.name;
            EXPECT_TRUE(worksheet.visible) << c.name;
            EXPECT_EQ(settings.LastFile(), "") << c.name;
        }
        if (c.bytes) {
            EXPECT_EQ(test::readBytes(c.file), *c.bytes) << c.name << ": a read writes nothing";
        }
    }
}

TEST_F(MainCommandsTest, EmptySimulationFileOpensAsAnEmptyDiagramAfterTheVersionNote) {
    test::writeBytes(dir.file("DATA/leer.SIM"), "");
    openPid();
    ui.messages.clear();
    open(dir.file("DATA/leer.SIM"));
    EXPECT_THAT(ui.texts(), ElementsAre("Diese Datei enthält keine Versionsinformationen."));
    EXPECT_EQ(diagram.ObjectCount(), 0);
    EXPECT_TRUE(worksheet.visible);
    // An empty diagram is shown but there is nothing to simulate, so Start stays off.
    EXPECT_FALSE(menus.back().StartEnabled);
}

TEST_F(MainCommandsTest, OpenLibraryReplacesTheTypesAndABrokenOneKeepsThem) {
    // The lower-case extension also checks that libraries are recognised whatever the case.
    const std::string copy = dir.file("LIB/ANDERE.obd");
    fs::copy(dir.file("LIB/DEFAULT.OBD"), copy);
    open(copy);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(settings.ObjectDatabase(), copy);
    const std::size_t types = library.RefObjectList().size();
    ASSERT_GT(types, 0u);

    // A word stands where a number is expected, so reading breaks off inside the first entry. By
    // then the loaded types and the stored path must not have been touched.
    test::writeBytes(dir.file("LIB/KAPUTT.OBD"), "[REFOBJECT]\r\nzwei\r\n");
    open(dir.file("LIB/KAPUTT.OBD"));
    EXPECT_THAT(ui.texts(), ElementsAre("Ungültige numerische Eingabe"));
    EXPECT_EQ(library.RefObjectList().size(), types);
    EXPECT_EQ(settings.ObjectDatabase(), copy);
}

TEST_F(MainCommandsTest, EveryPlotFileGetsAWindowOfItsOwnAndBadOnesNone) {
    PlotData data;
    // Two curves of three points; the loop fills curve 1 with the points 0 to 2, each with its
    // index as the value.
    data.AllocCurves(2, 3, ui);
    data.SetCurveName(1, "y");
    for (int i = 0; i < 3; ++i) data.SetPoint(1, static_cast<std::int16_t>(i), static_cast<float>(i));
    SavePlot(data, dir.file("DATA/messung.plt"));
    open(dir.file("DATA/messung.plt"));
    // The same file a second time gives a second window; the first one is not reused.
    open(dir.file("DATA/messung.plt"));
    EXPECT_EQ(plots.windows.size(), 2u);
    EXPECT_TRUE(menus.back().SaveAsEnabled == false);

    // One file breaks off in its curve section and the other does not exist. Each adds one
    // message, making two, and neither adds a window to the two already open.
    test::writeBytes(dir.file("DATA/kaputt.PLT"), "[VERSION]\r\n0.994\r\n[CURVES]\r\nzwei\r\n");
    open(dir.file("DATA/kaputt.PLT"));
    open(dir.file("DATA/fehlt.PLT"));
    EXPECT_EQ(plots.windows.size(), 2u);
    EXPECT_EQ(ui.messages.size(), 2u);
    for (const auto& m : ui.messages) EXPECT_EQ(m.caption, "TAVO");
}

// A library or measurement file that holds nothing usable (empty, or bytes
// of something else) is refused like a broken one: the palette keeps its
// types, no empty plot window opens.
TEST_F(MainCommandsTest, LibraryAndPlotFilesWithNothingInThemAreRefused) {
    // The length is spelled out because of the zero bytes in the data, which would otherwise end
    // the string early.
    const std::string binary("\x00\x01\xff\xfe[\x80\x00", 7);
    const std::size_t types = library.RefObjectList().size();
    ASSERT_GT(types, 0u);
    // Two extensions with two contents each make four files. They have the same name within one
    // extension, so the second content overwrites the first.
    for (const std::string ext : {".OBD", ".PLT"}) {
        for (const std::string& bytes : {std::string(), binary}) {
            SCOPED_TRACE(ext + (bytes.empty() ? " empty" : " binary"));
            const std::string name = dir.file("DATA/nichts" + ext);
            test::writeBytes(name, bytes);
            ui.messages.clear();
            open(name);
            EXPECT_THAT(ui.texts(), ElementsAre(kFaultyFile));
            EXPECT_EQ(library.RefObjectList().size(), types);
            EXPECT_EQ(settings.ObjectDatabase(), dir.file("LIB/DEFAULT.OBD"));
            EXPECT_TRUE(plots.windows.empty());
            // Reading back the same bytes shows that a refused file is not written to.
            EXPECT_EQ(test::readBytes(name), bytes);
        }
    }
}

TEST_F(MainCommandsTest, UnknownTypesAreRefused) {
    // None of these files is created, and still the message is about the type: the extension is
    // judged before the file is looked for. The last name has its dot in the folder, which does
    // not count as an extension.
    for (const std::string& name : {dir.file("DATA/notiz.txt"), dir.file("DATA/ohne"), dir.file("DATA.d/x")}) {
        ui.messages.clear();
        open(name);
        EXPECT_THAT(ui.texts(), ElementsAre(kUnsupportedType)) << name;
    }
}

// TAVO1 <file>: each named file opens by its extension as a chosen one does,
// a relative name from the working folder, without any dialog.
TEST_F(MainCommandsTest, FilesNamedOnTheCommandLineOpenByTheirExtension) {
    PlotData data;
    data.AllocCurves(2, 3, ui);
    data.SetCurveName(1, "y");
    SavePlot(data, dir.file("DATA/messung.plt"));
    fs::copy(dir.file("LIB/DEFAULT.OBD"), dir.file("LIB/ANDERE.OBD"));
    struct Case {
        const char* name;
        std::vector<std::string> names;
        int blocks;
        std::string lastFile;
        std::string library;
        std::size_t plots;
        std::vector<std::string> messages;
    };
    // Both the value expected in most cases and the one that each round is set back to.
    const std::string defaultLib = dir.file("LIB/DEFAULT.OBD");
    const std::string unsupported =
        "Dieser Dateityp wird nicht unterstützt!\n\nDatei „" + dir.file("DATA/notiz.txt") + "“";
    const std::string missing = "Datei nicht gefunden\n\nDatei „" + dir.file("DATA/fehlt.SIM") + "“";
    // The example holds 14 blocks; cases that open no simulation expect 0 and an empty last file.
    // The relative name is expected back as a full path, so it keeps its meaning when the working
    // folder changes. In the last case two faults come first and the simulation still opens, with
    // the messages in the order of the names.
    const Case cases[] = {
        {"simulation", {pid()}, 14, pid(), defaultLib, 0, {}},
        {"relative name", {"DATA/PID.SIM"}, 14, pid(), defaultLib, 0, {}},
        {"library", {dir.file("LIB/ANDERE.OBD")}, 0, "", dir.file("LIB/ANDERE.OBD"), 0, {}},
        {"measurement", {dir.file("DATA/messung.plt")}, 0, "", defaultLib, 1, {}},
        {"several", {dir.file("DATA/messung.plt"), pid()}, 14, pid(), defaultLib, 1, {}},
        // With several files named, a message says which one it is about.
        {"unsupported type", {dir.file("DATA/notiz.txt")}, 0, "", defaultLib, 0, {unsupported}},
        {"missing file", {dir.file("DATA/fehlt.SIM")}, 0, "", defaultLib, 0, {missing}},
        {"faults among several",
         {dir.file("DATA/fehlt.SIM"), dir.file("DATA/notiz.txt"), pid()},
         14,
         pid(),
         defaultLib,
         0,
         {missing, unsupported}},
    };
    // The working folder belongs to the whole process, so it is remembered here and put back at
    // the end for the tests that follow.
    const fs::path before = fs::current_path();
    fs::current_path(dir.path());
    for (const Case& c : cases) {
        // Clears the diagram and the last file left by the case before. The library path, the plot
        // windows and the messages are not part of a new diagram and are reset one by one.
        commands.FileNew();
        // Only the stored path goes back to the default. The loaded types need no reloading, since
        // ANDERE.OBD is a plain copy of the same library.
        settings.SetObjectDatabase(defaultLib);
        plots.windows.clear();
        ui.messages.clear();
        // Counting from here shows that naming files brings up no dialog, whatever was recorded
        // before.
        const auto dialogs = files.requests.size();
        commands.OpenNamed(c.names);
        EXPECT_EQ(diagram.ObjectCount(), c.blocks) << c.name;
        EXPECT_EQ(settings.LastFile(), c.lastFile) << c.name;
        EXPECT_EQ(settings.ObjectDatabase(), c.library) << c.name;
        EXPECT_EQ(plots.windows.size(), c.plots) << c.name;
        EXPECT_EQ(ui.texts(), c.messages) << c.name;
        EXPECT_EQ(files.requests.size(), dialogs) << c.name << ": no dialog";
        EXPECT_EQ(worksheet.visible, true) << c.name;
        EXPECT_EQ(menus.back().StartEnabled, c.blocks > 0) << c.name;
    }
    fs::current_path(before);
}

// The named file replaces the diagram like a chosen one: unsaved changes are
// asked about first, and No keeps them.
TEST_F(MainCommandsTest, ACommandLineFileAsksBeforeItReplacesChanges) {
    openPid();
    const int blocks = diagram.ObjectCount();
    worksheet.modified = true;
    ui.answers = {MsgAnswer::No};
    // Two files are named but one question is expected: No ends the whole list, and the second
    // file is not asked about again.
    commands.OpenNamed({dir.file("LIB/DEFAULT.OBD"), pid()});
    EXPECT_THAT(ui.texts(), ElementsAre("Schließen ohne zu sichern ?"));
    EXPECT_EQ(diagram.ObjectCount(), blocks);
    EXPECT_TRUE(worksheet.modified);
}

TEST(FileExtension, TakesTheLastDotOfTheNameOnly) {
    EXPECT_EQ(FileExtension("/a/b/PID.sim"), ".SIM");
    EXPECT_EQ(FileExtension("/a/b.c/PID"), "");
    EXPECT_EQ(FileExtension("x.Plt"), ".PLT");
    // Only the letters a to z are raised. The ä keeps its two bytes C3 A4, where an upper-case Ä
    // would be C3 84.
    EXPECT_EQ(FileExtension("übung.äSIM"), ".\xc3\xa4SIM");
    // A colon divides a name much as a slash does: here the dot comes after it and counts, in the
    // next line the dot comes before it and does not.
    EXPECT_EQ(FileExtension("a:b.obd"), ".OBD");
    EXPECT_EQ(FileExtension("a.obd:b"), "");
}

TEST_F(MainCommandsTest, SaveAsWritesTheSimulationAndNamesTheDiagram) {
    openPid();
    worksheet.modified = true;
    const std::string target = dir.file("DATA/Neue Übung.SIM");
    files.answers.push_back(target);
    commands.FileSaveAs();
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(settings.LastFile(), target);
    EXPECT_FALSE(worksheet.modified);
    // The count runs from the start of the test, so opening the example must not have used this
    // call; the one caption update comes from the new name.
    EXPECT_EQ(worksheet.captions, 1);
    EXPECT_EQ(worksheet.saves, 1);
    EXPECT_EQ(commands.Recent().Files().front(), target);
    // What was saved opens again as the same diagram.
    const int blocks = diagram.ObjectCount();
    // The save has cleared the modified flag, so this opening asks no question and the message
    // list stays empty.
    open(target);
    EXPECT_EQ(diagram.ObjectCount(), blocks);
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(MainCommandsTest, SaveAsWithoutExtensionOrUnknownOneWritesNothing) {
    openPid();
    // No extension is added to a name without one. Both names are refused before a file is
    // created, and the diagram keeps the name it had.
    for (const std::string& name : {dir.file("DATA/ohne"), dir.file("DATA/x.txt")}) {
        ui.messages.clear();
        files.answers.push_back(name);
        commands.FileSaveAs();
        EXPECT_THAT(ui.texts(), ElementsAre(kUnsupportedType)) << name;
        EXPECT_FALSE(fs::exists(name)) << name;
    }
    EXPECT_EQ(settings.LastFile(), pid());
}

// How a failed save ends: the run-time's text, the file and its folder, and
// the way out.
std::string notSaved(const std::string& runtimeText, const std::string& file, const std::string& folder) {
    // The file appears as its bare name and the folder without a closing slash, which is the form
    // dir.file(\"DATA\") gives.
    return runtimeText + "\n\nDie Datei „" + file + "“ wurde nicht im Ordner „" + folder +
           "“ gespeichert. Mit „Speichern Unter...“ können Sie sie unter einem anderen Namen oder in einem anderen "
           "Ordner speichern.";
}

TEST_F(MainCommandsTest, FailedSaveKeepsTheOldFileAndName) {
    openPid();
    const std::string old = test::readBytes(pid());
    worksheet.modified = true;
    // A folder of the same name cannot be replaced by the file.
    files.answers.push_back(dir.file("DATA/ordner.SIM"));
    fs::create_directory(dir.file("DATA/ordner.SIM"));
    commands.FileSaveAs();
    // The second target fails for another reason: its folder does not exist. The two texts must
    // differ accordingly.
    files.answers.push_back(dir.file("nirgends/x.SIM"));
    commands.FileSaveAs();
    EXPECT_THAT(ui.texts(), ElementsAre(notSaved("Zugriff verweigert", "ordner.SIM", dir.file("DATA")),
                                        notSaved("Pfad nicht gefunden", "x.SIM", dir.file("nirgends"))));
    EXPECT_EQ(settings.LastFile(), pid());
    EXPECT_TRUE(worksheet.modified);
    // No call of Saved may follow a failed write, or the changes would count as stored and the
    // next close would not ask about them.
    EXPECT_EQ(worksheet.saves, 0);
    EXPECT_EQ(test::readBytes(pid()), old);
}

// The file system refuses everything past a few bytes, as a full disk does:
// one message each, the old files as they were, the diagram still unsaved.
TEST_F(MainCommandsTest, SavesOnAFullDiskKeepTheOldFiles) {
    openPid();
    const std::string oldSim = test::readBytes(pid());
    const std::string plotFile = dir.file("DATA/alt.PLT");
    // Known old content for the plot file, so that a half-written replacement would show up.
    test::writeBytes(plotFile, "alt");
    plots.windows.push_back(std::make_unique<PlotData>());
    // Three curves of 200 points, far more than the 64 bytes allowed below, so the plot cannot
    // slip through whole.
    plots.windows.back()->AllocCurves(3, 200, ui);
    worksheet.modified = true;

    {
        // The limit holds while this object lives, and the braces end it before the checks. Both
        // saves happen inside: the diagram under its own name, then the plot over its old file.
        const test::FullDisk full(64);
        commands.FileSave();
        files.answers.push_back(plotFile);
        commands.FileSaveAs();
    }

    EXPECT_THAT(ui.texts(), ElementsAre(notSaved("Schreibfehler", "PID.SIM", dir.file("DATA")),
                                        notSaved("Schreibfehler", "alt.PLT", dir.file("DATA"))));
    EXPECT_EQ(test::readBytes(pid()), oldSim);
    EXPECT_EQ(test::readBytes(plotFile), "alt");
    EXPECT_TRUE(worksheet.modified);
    // The states sent so far may be older, so the menu is worked out afresh: with a file name and
    // changes still there, Save has to remain available for another try.
    EXPECT_TRUE(commands.UpdateMenus().SaveEnabled);
    EXPECT_EQ(settings.LastFile(), pid());
}

// Files this user may not read, of every type: one message each, nothing
// replaced, the files untouched.
TEST_F(MainCommandsAsUser, UnreadableFilesOfEveryTypeGiveOneMessage) {
    openPid();
    const std::size_t types = library.RefObjectList().size();
    for (const std::string name : {"DATA/gesperrt.SIM", "LIB/gesperrt.OBD", "DATA/gesperrt.PLT"}) {
        SCOPED_TRACE(name);
        // All three get the content of the simulation. The type of the content does not matter,
        // because the refusal comes when the file is opened for reading.
        fs::copy_file(pid(), dir.file(name), fs::copy_options::overwrite_existing);
        fs::permissions(dir.file(name), fs::perms::none);
        ui.messages.clear();
        open(dir.file(name));
        EXPECT_THAT(ui.texts(), ElementsAre("Zugriff verweigert"));
        EXPECT_EQ(library.RefObjectList().size(), types);
        EXPECT_TRUE(plots.windows.empty());
        // The test itself needs the right to read again before it can compare the bytes.
        fs::permissions(dir.file(name), fs::perms::owner_read);
        EXPECT_EQ(test::readBytes(dir.file(name)), test::readBytes(pid()));
    }
}

// The installed examples: a folder and files this user may only read. Save,
// and Save As of a diagram and of a measurement into it, each say which file
// in which folder was not saved and how to save it elsewhere; nothing there
// changes, the diagram keeps its name and its changes.
TEST_F(MainCommandsAsUser, SavingIntoAFolderThatRefusesSaysWhatAndWhereAndTheWayOut) {
    openPid();
    const std::string old = test::readBytes(pid());
    plots.windows.push_back(std::make_unique<PlotData>());
    plots.windows.back()->AllocCurves(2, 2, ui);
    worksheet.modified = true;
    // The file is made read-only and its folder loses the right to write. The folder keeps read
    // and enter rights, so the file in it can still be found, but no new file can be created
    // there.
    fs::permissions(pid(), fs::perms::owner_read);
    fs::permissions(dir.file("DATA"), fs::perms::owner_read | fs::perms::owner_exec);

    commands.FileSave();
    files.answers.push_back(dir.file("DATA/neu.SIM"));
    commands.FileSaveAs();
    files.answers.push_back(dir.file("DATA/messung.PLT"));
    commands.FileSaveAs();

    // The rights come back before the checks, and the temporary folder can then be cleared away at
    // the end.
    fs::permissions(dir.file("DATA"), fs::perms::owner_all);
    const std::string folder = dir.file("DATA");
    EXPECT_THAT(ui.texts(), ElementsAre(notSaved("Zugriff verweigert", "PID.SIM", folder),
                                        notSaved("Zugriff verweigert", "neu.SIM", folder),
                                        notSaved("Zugriff verweigert", "messung.PLT", folder)));
    EXPECT_EQ(test::readBytes(pid()), old);
    EXPECT_FALSE(fs::exists(dir.file("DATA/neu.SIM")));
    EXPECT_FALSE(fs::exists(dir.file("DATA/messung.PLT")));
    EXPECT_EQ(settings.LastFile(), pid());
    EXPECT_TRUE(worksheet.modified);
}

TEST_F(MainCommandsTest, SaveAsPlotWritesTheActivePlotOrNothing) {
    openPid();
    // There is no plot window yet, so the chosen name comes to nothing: no file and no message
    // either.
    files.answers.push_back(dir.file("DATA/a.PLT"));
    commands.FileSaveAs();
    EXPECT_FALSE(fs::exists(dir.file("DATA/a.PLT")));
    EXPECT_TRUE(ui.messages.empty());

    plots.windows.push_back(std::make_unique<PlotData>());
    plots.windows.back()->AllocCurves(2, 2, ui);
    files.answers.push_back(dir.file("DATA/a.PLT"));
    commands.FileSaveAs();
    ASSERT_TRUE(fs::exists(dir.file("DATA/a.PLT")));
    open(dir.file("DATA/a.PLT"));
    // One window was put in by hand and one came from opening the saved file, which shows that the
    // file can be read again.
    EXPECT_EQ(plots.windows.size(), 2u);
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(MainCommandsTest, SaveNeedsAFileAndChanges) {
    openPid();
    EXPECT_FALSE(menus.back().SaveEnabled);
    worksheet.modified = true;
    // Setting the flag by hand sends no menu state, so the test asks for a fresh one instead of
    // looking at menus.back().
    EXPECT_TRUE(commands.UpdateMenus().SaveEnabled);
    commands.FileSave();
    EXPECT_FALSE(worksheet.modified);
    EXPECT_FALSE(menus.back().SaveEnabled);
    commands.FileNew();
    worksheet.modified = true;
    EXPECT_FALSE(commands.UpdateMenus().SaveEnabled) << "a new diagram has no file to save to";
}

// Blocks at their places and wires with their ends and corners.
std::string layout(const Diagram& d) {
    // Blocks and wires are written in list order, so two diagrams with the same parts in another
    // order differ. Block parameters are left out; only places and connections count here.
    std::ostringstream s;
    for (const auto& b : d.ObjectList()) s << "B" << b->Number << " " << b->X << "," << b->Y << "\n";
    for (const auto& w : d.ConnectionList()) {
        s << "W" << w->FromObject << "." << w->FromPort << ">" << w->ToObject << "." << w->ToPort;
        for (const MGraCon& g : w->Segments) s << " " << g.X1 << "," << g.Y1 << "-" << g.X2 << "," << g.Y2;
        s << "\n";
    }
    return s.str();
}

// Saving or starting while a wire is being drawn or a block is being moved:
// the diagram written and run is the one before the step, and what was
// written opens again.
TEST_F(MainCommandsTest, SaveAndStartLeaveAStepInProgressFirst) {
    const std::string copy = dir.file("DATA/Kopie.SIM");
    const struct {
        const char* name;
        std::function<void()> command;
        // The file the command writes, to be opened again afterwards; empty for the start, which
        // writes none.
        std::string written;
    } commandsToTry[] = {
        {"save", [&] { commands.FileSave(); }, pid()},
        {"save as",
         [&] {
             files.answers.push_back(copy);
             commands.FileSaveAs();
         },
         copy},
        {"start", [&] { commands.Start1Click(); }, ""},
    };
    // The wire starts at a block of its own: every output of the example is
    // taken.
    const struct {
        // Each step has two halves. What prepare does belongs to the diagram that must survive;
        // what begin does must be gone again after the command.
        const char* name;
        std::function<void()> prepare;
        std::function<void()> begin;
    } steps[] = {
        {"wire",
         [&] {
             const auto& types = library.RefObjectList();
             // The first type in the library that has an output will do as a source.
             const auto source =
                 std::find_if(types.begin(), types.end(), [](const auto& t) { return !t->Outputs.empty(); });
             // Inside a lambda a failing ASSERT leaves only the lambda, not the test.
             ASSERT_NE(source, types.end());
             ASSERT_TRUE(worksheet.core.FormDragDrop((*source)->Number, 600, 500));
         },
         [&] {
             // The block just dropped is the last in the list. The wire begins there, and the
             // click on the free area at 700, 300 leaves it without a target, so the step stays
             // open.
             worksheet.core.Verbinden1Click();
             worksheet.core.BlockMouseDown(diagram.ObjectList().back()->Number, {1, 1}, MouseButton::Left);
             worksheet.core.FormMouseDown({700, 300}, MouseButton::Left);
         }},
        {"move", [] {},
         [&] {
             const int number = diagram.ObjectList().front()->Number;
             // The block is dragged with the right button and never released, so it already stands
             // at a new place while the move is unfinished.
             worksheet.core.BlockMouseDown(number, {1, 1}, MouseButton::Right);
             worksheet.core.BlockMouseMove(number, {120, 90});
         }},
    };
    // Three commands during two steps make six rounds.
    for (const auto& command : commandsToTry) {
        for (const auto& step : steps) {
            SCOPED_TRACE(std::string(command.name) + " during " + step.name);
            // The start command of an earlier round leaves the run active.
            run.active = false;
            // An earlier save has written the extra block into the example, so each round begins
            // with the original file again.
            fs::copy_file(kData + "/DATA/PID.SIM", pid(), fs::copy_options::overwrite_existing);
            openPid();
            step.prepare();
            // Taken after prepare and before begin: this is the diagram that must be saved, run
            // and left on the screen.
            const std::string before = layout(diagram);
            step.begin();
            // Without these two checks the test would also pass if the step had never begun or had
            // left no trace in the diagram.
            ASSERT_NE(worksheet.core.EditMode(), EditState::esIdle);
            ASSERT_NE(layout(diagram), before) << "the step shows in the diagram";
            worksheet.modified = true;
            std::string atStart;
            // The hook refers to a variable of this round and is therefore replaced in each one.
            // It catches the diagram at the moment of the start; looking afterwards would miss a
            // step that was ended too late.
            run.onStart = [&] { atStart = layout(diagram); };
            ui.messages.clear();

            command.command();

            EXPECT_EQ(worksheet.core.EditMode(), EditState::esIdle);
            EXPECT_EQ(layout(diagram), before);
            if (command.written.empty()) {
                EXPECT_EQ(atStart, before);
            } else {
                open(command.written);
                EXPECT_TRUE(ui.messages.empty()) << ui.texts().front();
                EXPECT_EQ(layout(diagram), before);
            }
        }
    }
}

TEST_F(MainCommandsTest, RecentFileThatIsGoneIsTakenOffWithAMessage) {
    openPid();
    const std::string other = dir.file("DATA/zwei.SIM");
    fs::copy(pid(), other);
    open(other);
    // The newest file stands first, so index 0 below is the one that gets deleted.
    ASSERT_THAT(commands.Recent().Files(), ElementsAre(other, pid()));
    int changes = 0;
    commands.SetRecentSink([&] { ++changes; });

    fs::remove(other);
    commands.OpenRecent(0);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_THAT(ui.messages[0].text, ::testing::HasSubstr(other));
    EXPECT_THAT(commands.Recent().Files(), ElementsAre(pid()));
    // Taking the entry off reports exactly one change, so that the menu of recent files can be
    // built anew.
    EXPECT_EQ(changes, 1);

    // With the diagram cleared, index 0 now means the example, which has moved up. Blocks in the
    // diagram afterwards can only come from opening it.
    commands.FileNew();
    commands.OpenRecent(0);
    EXPECT_GT(diagram.ObjectCount(), 0);
    EXPECT_EQ(settings.LastFile(), pid());
    commands.OpenRecent(5);  // beyond the list: nothing
    EXPECT_EQ(ui.messages.size(), 1u);

    RecentFiles stored;
    stored.Read(settings.IniFile());
    EXPECT_THAT(stored.Files(), ElementsAre(pid()));
}

TEST_F(MainCommandsTest, DriverChoiceWritesTheSettingOnlyForAnExistingFile) {
    const std::string drv = dir.file("ANDERER.DRV");
    test::writeBytes(drv, "x");
    files.answers.push_back(drv);
    commands.Auswahl1Click();
    EXPECT_EQ(files.requests.back().Title, "IO-Interface Treiber");
    EXPECT_EQ(files.requests.back().Folder, settings.ProgramDir());
    EXPECT_EQ(engineCalls.back(), "EngSetDriver(" + drv + ")");
    EXPECT_EQ(getProfileString(settings.IniFile(), "Driver", "Drivername", ""), drv);

    // This driver does not exist: the message appears and the stored driver remains the one chosen
    // before.
    files.answers.push_back(dir.file("WEG.DRV"));
    commands.Auswahl1Click();
    EXPECT_THAT(ui.texts(), ElementsAre("Dieser Datei existiert nicht"));
    EXPECT_EQ(settings.DriverName(), drv);
    // Remembers the length of the log so that only the calls made after this point are compared.
    const std::size_t calls = engineCalls.size();
    commands.Einstellung1Click();
    EXPECT_THAT(std::vector<std::string>(engineCalls.begin() + static_cast<std::ptrdiff_t>(calls), engineCalls.end()),
                ElementsAre("EngConfigureDriver()"));
}

TEST_F(MainCommandsTest, StartDisablesStartBeforeTheRunAndClosingDuringARunIsRefused) {
    openPid();
    // Drops the states sent while opening, so that menus[0] is the first one sent by the start
    // command.
    menus.clear();
    commands.Start1Click();
    // At least two states are needed: one sent before the run begins, with Start off and Stop on,
    // and a later one with the run active.
    ASSERT_GE(menus.size(), 2u);
    EXPECT_FALSE(menus[0].StartEnabled);
    EXPECT_TRUE(menus[0].StopEnabled);
    EXPECT_EQ(run.starts, 1);
    EXPECT_TRUE(worksheet.runActive);
    EXPECT_FALSE(menus.back().ParameterEnabled);
    EXPECT_FALSE(menus.back().AuswahlEnabled);

    // The diagram is unmodified, so the worksheet agrees silently and the refusal comes from the
    // run.
    EXPECT_FALSE(commands.FormCloseQuery());
    EXPECT_THAT(ui.texts(), ElementsAre("Eine Simulation kann nur mit dem Abbruch-Button beendet werden."));
    commands.Stop2Click();
    EXPECT_FALSE(worksheet.runActive);
    EXPECT_TRUE(commands.FormCloseQuery());
    EXPECT_TRUE(menus.back().StartEnabled);
}

TEST_F(MainCommandsTest, ClosingWithUnsavedChangesAsksAndTheRunIsNotAskedAfterNo) {
    openPid();
    worksheet.modified = true;
    // An active run would add its own message if it were asked. The single question expected below
    // shows that the worksheet is asked first and that No ends the matter.
    run.active = true;
    ui.answers = {MsgAnswer::No};
    EXPECT_FALSE(commands.FormCloseQuery());
    EXPECT_THAT(ui.texts(), ElementsAre("Schließen ohne zu sichern ?"));
}

TEST_F(MainCommandsTest, WindowCommandsToggleWorksheetAndPalette) {
    // The worksheet is visible but empty after the start, so the first click hides it and also
    // switches off the command that would bring it back.
    commands.Arbeitsflche2Click();
    EXPECT_FALSE(worksheet.visible);
    EXPECT_FALSE(menus.back().Arbeitsflche2Enabled) << "an empty hidden worksheet cannot be shown again";
    // The palette has no such condition: the same command hides it and then shows it again.
    commands.Objekte2Click();
    EXPECT_FALSE(palette.visible);
    EXPECT_FALSE(menus.back().Objekte2Down);
    commands.Objekte2Click();
    EXPECT_TRUE(palette.visible);
}

TEST_F(MainCommandsTest, EndWritesPathAndFilesWithTheCurrentValues) {
    openPid();
    commands.FormDestroy();
    EXPECT_EQ(getProfileString(settings.IniFile(), "Files", "Last File", ""), pid());
    // ProgramDir already ends in a slash, so the folder name is added directly; the stored path
    // ends in one too.
    EXPECT_EQ(getProfileString(settings.IniFile(), "Path", "UseDataPath", ""), settings.ProgramDir() + "DATA/");
}

}  // namespace
}  // namespace tavo
