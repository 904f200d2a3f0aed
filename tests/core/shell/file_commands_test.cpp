/*
 * Drives the main window's commands end to end: the diagram, library, settings and plot file code
 * work on files in a temporary folder, while windows, dialogs and the engine are fakes that record
 * what they are told. A test queues a path in files.answers, calls a command and then checks the
 * diagram, the settings, the messages and the last MenuState pushed into menus. The fakes share
 * one RecordingUi, so ui.messages keeps texts from different windows in their order, and a test
 * clears it before the step it wants to judge. Start-up runs in SetUp, so the fixture's tests
 * begin with a loaded library and an empty diagram.
 */
#include "core/shell/file_commands.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>

#include "core/editor/worksheet.h"
#include "core/model/block_model.h"
#include "core/model/object_library.h"
#include "core/model/simulation_file.h"
#include "core/platform/io_error.h"
#include "core/platform/profile.h"
#include "core/plot/plot_data.h"
#include "core/plot/plot_file.h"
#include "core/run/run_fakes.h"
#include "core/run/sim_parameters.h"
#include "core/settings/settings.h"
#include "support/recording_ui.h"
#include "support/temp_dir.h"

namespace tavo {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

// Set by the build. The tests only copy from this folder, so a test that saves changes its own
// copy and not the source data.
const std::string kData = TAVO_DATA_SOURCE_DIR;

// The worksheet's close query as the worksheet asks it.
class FakeWorksheet : public WorksheetView {
public:
    // Keeps references to both, so the diagram and the ui must outlive the fake.
    FakeWorksheet(const Diagram& d, Ui& ui) : diagram(d), ui(ui) {}
    void Show() override {
        visible = true;
        ++shows;
    }
    void Hide() override { visible = false; }
    bool IsVisible() const override { return visible; }
    bool CloseQuery() override {
        // The question needs both a change and at least one block. A test that expects it must
        // therefore open a diagram and then set modified; an edited but empty diagram closes
        // without a word.
        if (!modified || diagram.ObjectCount() == 0) return true;
        return ui.message(MsgKind::Warning, "Warnung", "Schließen ohne zu sichern ?", MsgButtons::YesNo) ==
               MsgAnswer::Yes;
    }
    bool Modified() const override { return modified; }
    // New contents count as unchanged, so opening a second file straight after the first asks no
    // question.
    void DiagramReplaced() override {
        modified = false;
        ++replaced;
    }
    void Saved() override {
        modified = false;
        ++saves;
    }
    void FinishEditing() override {
        // Calling an empty std::function throws, and only the tests with a step in progress set
        // one.
        if (finishEditing) finishEditing();
    }
    void UpdateCaption() override { ++captions; }
    void SetRunActive(bool active) override { runActive = active; }

    const Diagram& diagram;
    Ui& ui;
    bool visible = false;
    bool modified = false;
    int shows = 0;
    int captions = 0;
    int replaced = 0;
    int saves = 0;
    bool runActive = false;
    // What the window does: its editing core leaves the step in progress.
    std::function<void()> finishEditing;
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
    void StartRun() override {
        active = true;
        ++starts;
        // Runs inside StartRun, so a test can look at the diagram exactly as the run would take it
        // over.
        if (onStart) onStart();
    }
    void StopRun() override { active = false; }
    // During a run the answer is a plain refusal with a notice; there is no choice that would let
    // the window close.
    bool FormCloseQuery() override {
        if (!active) return true;
        ui.message(MsgKind::Information, "Information",
                   "Eine Simulation kann nur mit dem Abbruch-Button beendet werden.");
        return false;
    }
    Ui& ui;
    std::function<void()> onStart;
    bool active = false;
    int starts = 0;
};

// Plot windows over the real plot file reader and writer.
class FakePlots : public PlotWindows {
public:
    explicit FakePlots(Ui& ui) : ui(ui) {}
    void OpenPlotFile(const std::string& file) override {
        auto plot = std::make_unique<PlotData>();
        plot->ResetCurveNames();
        // The window is added only once loading has returned. An exception from LoadPlot passes on
        // to the command, the half-filled plot is freed by its unique_ptr, and windows stays as it
        // was.
        LoadPlot(*plot, file, ui);
        windows.push_back(std::move(plot));
    }
    bool HasActivePlot() const override { return !windows.empty(); }
    // The plot opened last counts as the active one. The vector must not be empty here, so
    // HasActivePlot has to be asked first.
    void SaveActivePlot(const std::string& file) override { SavePlot(*windows.back(), file); }
    Ui& ui;
    std::vector<std::unique_ptr<PlotData>> windows;
};

// Answers the dialogs from a script; an empty script cancels.
class ScriptedChooser : public FileChooser {
public:
    std::optional<std::string> ChooseOpen(const FileDialogRequest& r) override { return next(r); }
    std::optional<std::string> ChooseSave(const FileDialogRequest& r) override { return next(r); }
    // The request is recorded before the answer is looked up, so title and folder can be checked
    // even for a cancelled dialog. Answers are used up in order, and a queued nullopt cancels just
    // like an empty queue.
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

// Gives each test its own program folder with one library and one simulation, and a MainCommands
// wired to the fakes. Settings, driver and recent files therefore never carry over from one test
// to the next.
class MainCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir.path() / "LIB");
        fs::create_directories(dir.path() / "DATA");
        fs::copy(kData + "/LIB/DEFAULT.OBD", dir.path() / "LIB" / "DEFAULT.OBD");
        fs::copy(kData + "/DATA/PID.SIM", dir.path() / "DATA" / "PID.SIM");
        // The sink is set and the files are copied before FormCreate, because start-up already
        // loads the library and reports menu states. The messages are cleared last so that tests
        // count only their own.
        commands.SetMenuSink([this](const MenuState& m) { menus.push_back(m); });
        commands.FormCreate();
        commands.FormShow();
        ui.messages.clear();
    }

    std::string pid() const { return dir.file("DATA/PID.SIM"); }
    // Queues exactly one answer for the one dialog that FileOpen shows. If a command did not ask,
    // the name would stay queued and answer the next dialog instead.
    void open(const std::string& name) {
        files.answers.push_back(name);
        commands.FileOpen();
    }
    void openPid() {
        open(pid());
        // A fatal failure leaves only this helper, not the calling test, which goes on with an
        // empty diagram.
        ASSERT_GT(diagram.ObjectCount(), 0);
    }

    // The order of these members matters: dir must exist before settings takes its path, engine is
    // built on engineCalls, worksheet, run and plots hold references to ui, and commands comes
    // after everything it is given.
    test::TempDir dir;
    Settings settings{dir.path().string()};
    Diagram diagram;
    Library library;
    SimParameters parameters;
    test::EventLog engineCalls;
    test::FakeEngine engine{engineCalls};
    test::RecordingUi ui;
    FakeWorksheet worksheet{diagram, ui};
    FakePalette palette;
    FakeRun run{ui};
    FakePlots plots{ui};
    ScriptedChooser files;
    MainCommands commands{{settings, diagram, library, parameters, engine, ui, worksheet, palette, run, plots, files}};
    // Collects each state the commands send; back() is what the menus show at the moment, and
    // clearing it lets a test see the first state of a single command.
    std::vector<MenuState> menus;
};

TEST_F(MainCommandsTest, StartUpLoadsTheLibraryShowsAnEmptyWorksheetAndThePalette) {
    EXPECT_FALSE(library.RefObjectList().empty());
    EXPECT_TRUE(worksheet.visible);
    EXPECT_TRUE(palette.visible);
    EXPECT_EQ(diagram.ObjectCount(), 0);
    // ElementsAre compares the whole log, so setting the default driver is the only engine call
    // that start-up makes.
    EXPECT_THAT(engineCalls, ElementsAre("EngSetDriver(" + settings.ProgramDir() + "DUMMY.DRV)"));
    ASSERT_FALSE(menus.empty());
    EXPECT_TRUE(menus.back().IOInterfaceEnabled);
    EXPECT_FALSE(menus.back().StartEnabled);
}

TEST_F(MainCommandsTest, OpenSimulationShowsItUnmodifiedAndRemembersIt) {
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
    // A second list read from the settings file shows that the entry is stored as soon as the file
    // is opened, not only when the program ends.
    RecentFiles stored;
    stored.Read(settings.IniFile());
    EXPECT_THAT(stored.Files(), ElementsAre(lower));
}

TEST_F(MainCommandsTest, CancelledDialogChangesNothing) {
    openPid();
    // With a change pending, a close query would leave a message. None comes, so the file dialog
    // is shown before the question, and cancelling it ends the command.
    worksheet.modified = true;
    const auto before = menus.size();
    const int replaced = worksheet.replaced;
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
    // A plot gets a window of its own, yet it asks about the diagram too. The file x.PLT does not
    // exist, and still the question is the only text, so the answer is taken before the file is
    // read.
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
    // The rejected file remains the last file although its diagram was discarded, but it does not
    // enter the recent list.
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
    // A third of the file can still be read without a read error; it is the consistency check
    // afterwards that turns it down.
    truncated.resize(truncated.size() / 3);
    const std::string noVersion = "Diese Datei enthält keine Versionsinformationen.";
    // The binary content begins with a zero byte, so its length of 7 is passed explicitly; without
    // it the string would end before the first character.
    const Case cases[] = {
        {"missing", dir.file("DATA/fehlt.SIM"), std::nullopt, "Datei nicht gefunden", true},
        {"folder", dir.file("DATA/ordner.SIM"), std::nullopt, "Zugriff verweigert", true},
        {"truncated", dir.file("DATA/halb.SIM"), truncated, kFaultyFile, false},
        {"binary", dir.file("DATA/binär.SIM"), std::string("\x00\x01\xff\xfe[\x80\x00", 7), noVersion, false},
    };
    // A folder with a simulation's name is found but cannot be read, which gives a different
    // message from a file that is not there.
    fs::create_directory(dir.file("DATA/ordner.SIM"));
    for (const Case& c : cases) {
        if (c.bytes) test::writeBytes(c.file, *c.bytes);
        // Each case starts from a good diagram, so there is something to lose and pid() is again
        // at the front of the recent list.
        openPid();
        ui.messages.clear();
        open(c.file);
        EXPECT_THAT(ui.texts(), ElementsAre(c.message)) << c.name;
        // The version note does not by itself reject a file, so nothing is claimed about the
        // recent list for the binary case.
        if (c.message != noVersion) {
            EXPECT_EQ(commands.Recent().Files().front(), pid()) << c.name;
        }
        if (c.readFailed) {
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
    // Opening pid() had enabled Start, so this shows that the menus are worked out again for the
    // empty diagram.
    EXPECT_FALSE(menus.back().StartEnabled);
}

TEST_F(MainCommandsTest, OpenLibraryReplacesTheTypesAndABrokenOneKeepsThem) {
    const std::string copy = dir.file("LIB/ANDERE.obd");
    fs::copy(dir.file("LIB/DEFAULT.OBD"), copy);
    open(copy);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(settings.ObjectDatabase(), copy);
    const std::size_t types = library.RefObjectList().size();
    ASSERT_GT(types, 0u);

    // A number is expected where "zwei" stands. The failure must leave both the loaded types and
    // the stored library name at the last good file, so the two still belong together.
    test::writeBytes(dir.file("LIB/KAPUTT.OBD"), "[REFOBJECT]\r\nzwei\r\n");
    open(dir.file("LIB/KAPUTT.OBD"));
    EXPECT_THAT(ui.texts(), ElementsAre("Ungültige numerische Eingabe"));
    EXPECT_EQ(library.RefObjectList().size(), types);
    EXPECT_EQ(settings.ObjectDatabase(), copy);
}

TEST_F(MainCommandsTest, EveryPlotFileGetsAWindowOfItsOwnAndBadOnesNone) {
    PlotData data;
    data.AllocCurves(2, 3, ui);
    data.SetCurveName(1, "y");
    // Points 0, 1 and 2 of curve 1 get the values 0, 1 and 2.
    for (int i = 0; i < 3; ++i) data.SetPoint(1, static_cast<std::int16_t>(i), static_cast<float>(i));
    SavePlot(data, dir.file("DATA/messung.plt"));
    open(dir.file("DATA/messung.plt"));
    // The same file a second time gives a second window; an open one is not reused.
    open(dir.file("DATA/messung.plt"));
    EXPECT_EQ(plots.windows.size(), 2u);
    // The diagram is still empty, and open plot windows alone do not enable Save As.
    EXPECT_TRUE(menus.back().SaveAsEnabled == false);

    test::writeBytes(dir.file("DATA/kaputt.PLT"), "[VERSION]\r\n0.994\r\n[CURVES]\r\nzwei\r\n");
    open(dir.file("DATA/kaputt.PLT"));
    open(dir.file("DATA/fehlt.PLT"));
    EXPECT_EQ(plots.windows.size(), 2u);
    // The messages were not cleared since start-up, so the count of 2 also shows that the two good
    // files gave none.
    EXPECT_EQ(ui.messages.size(), 2u);
    for (const auto& m : ui.messages) EXPECT_EQ(m.caption, "TAVO");
}

TEST_F(MainCommandsTest, UnknownTypesAreRefused) {
    // In the last name the only dot belongs to the folder, so it has no extension. None of these
    // files exists, yet the type is what gets reported: it is checked before the file is opened.
    for (const std::string& name : {dir.file("DATA/notiz.txt"), dir.file("DATA/ohne"), dir.file("DATA.d/x")}) {
        ui.messages.clear();
        open(name);
        EXPECT_THAT(ui.texts(), ElementsAre(kUnsupportedType)) << name;
    }
}

TEST(FileExtension, TakesTheLastDotOfTheNameOnly) {
    EXPECT_EQ(FileExtension("/a/b/PID.sim"), ".SIM");
    EXPECT_EQ(FileExtension("/a/b.c/PID"), "");
    EXPECT_EQ(FileExtension("x.Plt"), ".PLT");
    // The letter ä is two bytes in UTF-8. Both must come through unchanged while ASCII letters are
    // raised, or the name would no longer be valid text.
    EXPECT_EQ(FileExtension("übung.äSIM"), ".\xc3\xa4SIM");
    EXPECT_EQ(FileExtension("a:b.obd"), ".OBD");
    // A colon separates like a slash: the name here is "b", and the dot before the colon does not
    // count.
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
    // These counters run from the start of the test, so the 1 covers opening the file as well as
    // saving it.
    EXPECT_EQ(worksheet.captions, 1);
    EXPECT_EQ(worksheet.saves, 1);
    EXPECT_EQ(commands.Recent().Files().front(), target);
    // What was saved opens again as the same diagram.
    const int blocks = diagram.ObjectCount();
    open(target);
    EXPECT_EQ(diagram.ObjectCount(), blocks);
    EXPECT_TRUE(ui.messages.empty());
}

// Saving in the middle of a step writes the diagram as it was before the
// step began, so the file opens again: a wire being drawn is not yet a wire,
// and a moving block's wire ends are stretched only on the screen.
TEST_F(MainCommandsTest, SaveInTheMiddleOfAStepWritesAFileThatOpensAgain) {
    enum class Half { Wire, Move };
    for (const Half half : {Half::Wire, Half::Move}) {
        SCOPED_TRACE(half == Half::Wire ? "wire being drawn" : "block being moved");
        openPid();
        // A Worksheet editing the same diagram stands beside the fake that the commands know. The
        // finishEditing hook joins them: when a command asks the fake to finish, the editor
        // receives Escape and drops the step in progress.
        Worksheet sheet(diagram, library, ui);
        worksheet.finishEditing = [&] { sheet.KeyDown(EditorKey::Escape); };
        const int block = diagram.ObjectList().front()->Number;
        // Counted before the wire is begun, because a half-drawn wire must be gone after saving.
        const std::size_t wires = diagram.ConnectionList().size();
        if (half == Half::Wire) {
            // A fresh constant has a free output; one corner, no destination.
            ASSERT_TRUE(sheet.FormDragDrop(1, 400, 400));
            sheet.Verbinden1Click();
            // The dropped constant is the last block in the list. Pressing on it starts the wire,
            // and the click on the free area sets a corner without ending it.
            sheet.BlockMouseDown(diagram.ObjectList().back()->Number, {1, 1}, MouseButton::Left);
            sheet.FormMouseDown({520, 560}, MouseButton::Left);
            ASSERT_EQ(sheet.EditMode(), EditState::esWireEnd);
        } else {
            // The right button picks the block up, but only the mouse movement brings the editor
            // into the move state.
            sheet.BlockMouseDown(block, {2, 2}, MouseButton::Right);
            sheet.FormMouseMove({600, 500});
            ASSERT_EQ(sheet.EditMode(), EditState::esMove);
        }
        // Counted after the drop: placing the constant is a completed step, so the new block
        // belongs in the saved file even though its wire does not.
        const int blocks = diagram.ObjectCount();
        const std::string target = dir.file("DATA/halb.SIM");
        files.answers.push_back(target);
        commands.FileSaveAs();
        // Saving went through the hook; without it the editor would still be in the middle of its
        // step.
        EXPECT_EQ(sheet.EditMode(), EditState::esIdle);
        EXPECT_TRUE(ui.messages.empty());

        open(target);
        EXPECT_TRUE(DiagramIsConsistent(diagram, library));
        EXPECT_EQ(diagram.ObjectCount(), blocks);
        EXPECT_EQ(diagram.ConnectionList().size(), wires);
        EXPECT_TRUE(ui.messages.empty());
    }
}

TEST_F(MainCommandsTest, SaveAsWithoutExtensionOrUnknownOneWritesNothing) {
    openPid();
    for (const std::string& name : {dir.file("DATA/ohne"), dir.file("DATA/x.txt")}) {
        ui.messages.clear();
        files.answers.push_back(name);
        commands.FileSaveAs();
        EXPECT_THAT(ui.texts(), ElementsAre(kUnsupportedType)) << name;
        // The type is refused before a file is created, so not even an empty one is left behind.
        EXPECT_FALSE(fs::exists(name)) << name;
    }
    EXPECT_EQ(settings.LastFile(), pid());
}

TEST_F(MainCommandsTest, FailedSaveKeepsTheOldFileAndName) {
    openPid();
    const std::string old = test::readBytes(pid());
    worksheet.modified = true;
    // A folder of the same name cannot be replaced by the file.
    files.answers.push_back(dir.file("DATA/ordner.SIM"));
    fs::create_directory(dir.file("DATA/ordner.SIM"));
    commands.FileSaveAs();
    // The second failure is of another kind: the target's folder does not exist.
    files.answers.push_back(dir.file("nirgends/x.SIM"));
    commands.FileSaveAs();
    EXPECT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(settings.LastFile(), pid());
    // The change is still unsaved, so a later close query has to ask about it.
    EXPECT_TRUE(worksheet.modified);
    EXPECT_EQ(worksheet.saves, 0);
    EXPECT_EQ(test::readBytes(pid()), old);
}

TEST_F(MainCommandsTest, SaveAsPlotWritesTheActivePlotOrNothing) {
    openPid();
    files.answers.push_back(dir.file("DATA/a.PLT"));
    // Without an active plot the command ends silently, with neither a file nor a message,
    // although the diagram has blocks that could be saved.
    commands.FileSaveAs();
    EXPECT_FALSE(fs::exists(dir.file("DATA/a.PLT")));
    EXPECT_TRUE(ui.messages.empty());

    plots.windows.push_back(std::make_unique<PlotData>());
    plots.windows.back()->AllocCurves(2, 2, ui);
    files.answers.push_back(dir.file("DATA/a.PLT"));
    commands.FileSaveAs();
    ASSERT_TRUE(fs::exists(dir.file("DATA/a.PLT")));
    open(dir.file("DATA/a.PLT"));
    // One window was put in by hand and one came from reopening the saved file, which shows that
    // it can be read.
    EXPECT_EQ(plots.windows.size(), 2u);
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(MainCommandsTest, SaveNeedsAFileAndChanges) {
    openPid();
    EXPECT_FALSE(menus.back().SaveEnabled);
    worksheet.modified = true;
    // The test sets the flag directly and nobody reports it, so the last state in menus is out of
    // date. UpdateMenus works the state out anew and returns it.
    EXPECT_TRUE(commands.UpdateMenus().SaveEnabled);
    commands.FileSave();
    EXPECT_FALSE(worksheet.modified);
    EXPECT_FALSE(menus.back().SaveEnabled);
    commands.FileNew();
    worksheet.modified = true;
    EXPECT_FALSE(commands.UpdateMenus().SaveEnabled) << "a new diagram has no file to save to";
}

TEST_F(MainCommandsTest, RecentFileThatIsGoneIsTakenOffWithAMessage) {
    openPid();
    const std::string other = dir.file("DATA/zwei.SIM");
    fs::copy(pid(), other);
    open(other);
    ASSERT_THAT(commands.Recent().Files(), ElementsAre(other, pid()));
    int changes = 0;
    // Set only after both files were opened, so the count covers nothing but the removal.
    commands.SetRecentSink([&] { ++changes; });

    fs::remove(other);
    // Index 0 is the file opened last, here the one just deleted.
    commands.OpenRecent(0);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_THAT(ui.messages[0].text, ::testing::HasSubstr(other));
    EXPECT_THAT(commands.Recent().Files(), ElementsAre(pid()));
    EXPECT_EQ(changes, 1);

    // Empties the diagram first; blocks found afterwards can only come from the recent file.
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
    // The content does not matter: only the file's existence decides, and the fake engine just
    // notes the name.
    test::writeBytes(drv, "x");
    files.answers.push_back(drv);
    commands.Auswahl1Click();
    EXPECT_EQ(files.requests.back().Title, "IO-Interface Treiber");
    EXPECT_EQ(files.requests.back().Folder, settings.ProgramDir());
    EXPECT_EQ(engineCalls.back(), "EngSetDriver(" + drv + ")");
    EXPECT_EQ(getProfileString(settings.IniFile(), "Driver", "Drivername", ""), drv);

    files.answers.push_back(dir.file("WEG.DRV"));
    commands.Auswahl1Click();
    EXPECT_THAT(ui.texts(), ElementsAre("Dieser Datei existiert nicht"));
    EXPECT_EQ(settings.DriverName(), drv);
    // Remembers the length of the log so that only later calls are compared. Configuring must not
    // set the driver again.
    const std::size_t calls = engineCalls.size();
    commands.Einstellung1Click();
    EXPECT_THAT(std::vector<std::string>(engineCalls.begin() + static_cast<std::ptrdiff_t>(calls), engineCalls.end()),
                ElementsAre("EngConfigureDriver()"));
}

TEST_F(MainCommandsTest, StartDisablesStartBeforeTheRunAndClosingDuringARunIsRefused) {
    openPid();
    // After clearing, menus[0] is the first state that Start1Click itself sends.
    menus.clear();
    commands.Start1Click();
    ASSERT_GE(menus.size(), 2u);
    EXPECT_FALSE(menus[0].StartEnabled);
    EXPECT_TRUE(menus[0].StopEnabled);
    EXPECT_EQ(run.starts, 1);
    EXPECT_TRUE(worksheet.runActive);
    EXPECT_FALSE(menus.back().ParameterEnabled);
    EXPECT_FALSE(menus.back().AuswahlEnabled);

    // The diagram is unmodified, so the worksheet lets the window close and the refusal comes from
    // the run alone.
    EXPECT_FALSE(commands.FormCloseQuery());
    EXPECT_THAT(ui.texts(), ElementsAre("Eine Simulation kann nur mit dem Abbruch-Button beendet werden."));
    commands.Stop2Click();
    EXPECT_FALSE(worksheet.runActive);
    EXPECT_TRUE(commands.FormCloseQuery());
    EXPECT_TRUE(menus.back().StartEnabled);
}

// A run takes the diagram at its start; a wire still being drawn would be
// handed to the engine as a wire to nowhere.
TEST_F(MainCommandsTest, StartLeavesAWireBeingDrawnFirst) {
    openPid();
    Worksheet sheet(diagram, library, ui);
    worksheet.finishEditing = [&] { sheet.KeyDown(EditorKey::Escape); };
    const std::size_t wires = diagram.ConnectionList().size();
    ASSERT_TRUE(sheet.FormDragDrop(1, 400, 400));
    sheet.Verbinden1Click();
    sheet.BlockMouseDown(diagram.ObjectList().back()->Number, {1, 1}, MouseButton::Left);
    ASSERT_EQ(sheet.EditMode(), EditState::esWireEnd);
    bool consistentAtStart = false;
    // Checked inside StartRun, because afterwards a clean-up that came too late would look the
    // same as one in time.
    run.onStart = [&] { consistentAtStart = DiagramIsConsistent(diagram, library); };
    commands.Start1Click();
    EXPECT_EQ(run.starts, 1);
    EXPECT_TRUE(consistentAtStart);
    EXPECT_EQ(diagram.ConnectionList().size(), wires);
    EXPECT_EQ(sheet.EditMode(), EditState::esIdle);
}

TEST_F(MainCommandsTest, ClosingWithUnsavedChangesAsksAndTheRunIsNotAskedAfterNo) {
    openPid();
    worksheet.modified = true;
    // The run would refuse with a text of its own. Only the worksheet's question appears, so No
    // ends the query before the run is asked.
    run.active = true;
    ui.answers = {MsgAnswer::No};
    EXPECT_FALSE(commands.FormCloseQuery());
    EXPECT_THAT(ui.texts(), ElementsAre("Schließen ohne zu sichern ?"));
}

TEST_F(MainCommandsTest, WindowCommandsToggleWorksheetAndPalette) {
    commands.Arbeitsflche2Click();
    EXPECT_FALSE(worksheet.visible);
    EXPECT_FALSE(menus.back().Arbeitsflche2Enabled) << "an empty hidden worksheet cannot be shown again";
    // The same command hides and shows the palette, and the button's Down state follows it.
    commands.Objekte2Click();
    EXPECT_FALSE(palette.visible);
    EXPECT_FALSE(menus.back().Objekte2Down);
    commands.Objekte2Click();
    EXPECT_TRUE(palette.visible);
}

TEST_F(MainCommandsTest, EndWritesPathAndFilesWithTheCurrentValues) {
    openPid();
    commands.FormDestroy();
    // The default is an empty string, so a key that was not written makes the comparison fail.
    EXPECT_EQ(getProfileString(settings.IniFile(), "Files", "Last File", ""), pid());
    EXPECT_EQ(getProfileString(settings.IniFile(), "Path", "UseDataPath", ""), settings.ProgramDir() + "DATA/");
}

}  // namespace
}  // namespace tavo
