// tavo-run as a script sees it: its exit codes, the memo lines on standard
// output, the boxes on standard error and the files it writes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "core/model/block_model.h"
#include "core/model/object_library.h"
#include "core/model/sim_parameters.h"
#include "core/model/simulation_file.h"
#include "core/plot/plot_data.h"
#include "core/plot/plot_file.h"
#include "support/recording_ui.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace tavo {
namespace {

using Result = test::ProgramResult;

// The limit of 120 seconds turns a hanging run into a failed exit code instead of a blocked test.
// The arguments are pasted into one command line without quoting, so they must not hold paths with
// spaces.
Result runTool(const std::string& args, const test::TempDir& dir) {
    return test::runProgram("timeout 120 " + std::string(TAVO_RUN) + " " + args, dir);
}

// A final line break adds no empty entry: "a\nb\n" gives two lines. A carriage return would stay
// at the end of its line.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
}

// Four types as the default library has them: Sprung, PT1, Plotter and
// Division (for an arithmetic fault).
const char* const kLibrary =
    "[REFOBJECT]\r\n0\r\n3\r\nSprung\r\nSPRUNG.BMP\r\n0\r\n1\r\n3\r\n0\r\n48\r\n16\r\n0\r\n"
    "1.0\r\nSprungzeit [s]\r\n0.0\r\nAnfangswert\r\n1.0\r\nEndwert\r\n"
    "[REFOBJECT]\r\n3\r\n42\r\nPT1\r\nPT1.BMP\r\n1\r\n1\r\n2\r\n0\r\n0\r\n16\r\n0\r\n48\r\n16\r\n0\r\n"
    "1.0\r\nK\r\n1.0\r\nT [s]\r\n"
    "[REFOBJECT]\r\n1\r\n2\r\nPlotter\r\nPLOTTER.BMP\r\n1\r\n0\r\n0\r\n0\r\n0\r\n16\r\n0\r\n"
    "[REFOBJECT]\r\n2\r\n15\r\nDivision\r\nDIV."
    "BMP\r\n2\r\n1\r\n0\r\n0\r\n0\r\n8\r\n0\r\n0\r\n24\r\n0\r\n48\r\n16\r\n0\r\n";

// The cases build a diagram in memory, save it into the temporary folder and run the program on it
// as a separate process. The library therefore exists twice, as the text the program reads and as
// the objects LoadLibrary() makes for drawing, and the two have to agree in numbers, ports and
// parameters.
class TavoRunTest : public ::testing::Test {
protected:
    void SetUp() override { test::writeBytes(lib, kLibrary); }

    // A wire straight from output `from` of block a to input `to` of block b.
    static void wire(Diagram& d, MObject& a, int from, MObject& b, int to) {
        // Ports are counted from 1 in a connection, while the port arrays start at 0; hence the "-
        // 1" below.
        MLogCon* w = d.NewConnection();
        w->FromObject = a.Number;
        w->FromPort = static_cast<std::int16_t>(from);
        w->ToObject = b.Number;
        w->ToPort = static_cast<std::int16_t>(to);
        const TPortRec& o = a.Outputs[from - 1];
        const TPortRec& i = b.Inputs[to - 1];
        // Port offsets are relative to their block, so the ends are sums. A step block at (16, 16)
        // with its output at (48, 16) and a PT1 at (96, 16) with its input at (0, 16) give the
        // segment (64, 32) to (96, 32).
        w->AddSegment({static_cast<std::int16_t>(a.X + o.DX), static_cast<std::int16_t>(a.Y + o.DY),
                       static_cast<std::int16_t>(b.X + i.DX), static_cast<std::int16_t>(b.Y + i.DY)});
    }

    // The result is dereferenced unchecked, so the number has to be one the given library holds.
    MRefObject& type(Library& l, int number) { return *l.FindRefObject(number); }

    // Sprung (at 1 s) -> PT1 (K 2, T 0.5) -> Plotter, 5 s in steps of 0.01.
    std::string writePt1(const std::string& name, bool autostop = true) {
        Library l;
        LoadLibrary(l);
        Diagram d;
        MObject& step = *PlaceBlock(d, type(l, 3), 16, 16);
        MObject& pt1 = *PlaceBlock(d, type(l, 42), 96, 16);
        // The indices follow the order in the library: first the gain K, then the time constant T.
        pt1.Params[0].Value = 2.0f;
        pt1.Params[1].Value = 0.5f;
        pt1.Name = "Strecke";
        MObject& plot = *PlaceBlock(d, type(l, 2), 176, 16);
        // This name comes back as the column heading of the CSV and as the curve's name in the
        // plot file.
        plot.Name = "Ausgang";
        wire(d, step, 1, pt1, 1);
        wire(d, pt1, 1, plot, 1);
        SimParameters p;
        p.SetText(SimParameters::Field::SimTime, "5.0");
        p.SetText(SimParameters::Field::StepTime, "0.01");
        // A measured value each 0.5 s over 5 s makes 11 rows, counting the one at 0; several cases
        // rely on that number.
        p.SetText(SimParameters::Field::PlotStepTime, "0.5");
        p.SetAutostop(autostop);
        const std::string file = dir.file(name);
        SaveSimulation(d, p, file);
        return file;
    }

    void LoadLibrary(Library& l);

    test::TempDir dir;
    // The path is taken from dir, which therefore has to be declared before it.
    std::string lib = dir.file("TEST.OBD");
};

// The numbers, port positions and parameter counts repeat those of kLibrary. Change a type in one
// and the other has to follow, or a saved diagram no longer fits the library the program is given.
void TavoRunTest::LoadLibrary(Library& l) {
    // Built by hand so the test does not depend on the reader under test.
    auto add = [&](int group, int number, const char* name, int in, int out, int par) {
        // The library makes and owns the type; the pointer is only used to fill it in.
        MRefObject* t = l.NewRefObject();
        t->Group = static_cast<std::int16_t>(group);
        t->Number = static_cast<std::int16_t>(number);
        t->Name = name;
        t->AllocArrays(in, out, par);
        // A single input sits at height 16; two inputs sit at 8 and 24, which is 8 + 16 * i for i
        // = 0 and 1.
        for (int i = 0; i < in; ++i) t->Inputs[i] = {0, static_cast<std::int16_t>(in == 1 ? 16 : 8 + 16 * i), 0};
        for (int i = 0; i < out; ++i) t->Outputs[i] = {48, 16, 0};
        return t;
    };
    MRefObject* s = add(0, 3, "Sprung", 0, 1, 3);
    // Parameter 0 is the time of the step and 2 its final value. The initial value between them is
    // left as it was allocated.
    s->Params[0].Value = 1.0f;
    s->Params[2].Value = 1.0f;
    MRefObject* p = add(3, 42, "PT1", 1, 1, 2);
    p->Params[0].Value = 1.0f;
    p->Params[1].Value = 1.0f;
    add(1, 2, "Plotter", 1, 0, 0);
    add(2, 15, "Division", 2, 1, 0);
}

TEST_F(TavoRunTest, RunPrintsTheMemoAndWritesTheCurves) {
    const std::string sim = writePt1("PT1.SIM");
    const Result r = runTool(
        "run " + sim + " --lib " + lib + " --csv " + dir.file("out.csv") + " --plt " + dir.file("out.PLT"), dir);
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    // A normal run leaves standard error empty; the memo goes to standard output alone, so a
    // script can keep the two apart.
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(lines(r.out),
              (std::vector<std::string>{"Verbindungsbaum zerlegen", "Quellenverfolgung ...", " ...Quelle Nr. 1 2 3",
                                        "Mehrfacheingaenge - Durchgang #0", "Berrechnungsliste wird erstellt ...",
                                        "Speicher für 3 Blöcke wird vorbereitet.", "0 Warnungen. ", "0 Fehler. ",
                                        "Simulation laeuft ...", "Simulation beendet !", "Speicher freigeben.",
                                        "Scopes schliessen.", "Potentiometer schliessen.", "Voltmeter schliessen."}));

    const std::vector<std::string> csv = lines(test::readBytes(dir.file("out.csv")));
    ASSERT_EQ(csv.size(), 12u) << "header and 11 rows from 0 to 5 s";
    EXPECT_EQ(csv[0], "Zeit,Ausgang");
    for (std::size_t i = 1; i < csv.size(); ++i) {
        double t = 0.0;
        double y = 0.0;
        ASSERT_EQ(std::sscanf(csv[i].c_str(), "%lf,%lf", &t, &y), 2) << csv[i];
        EXPECT_NEAR(t, 0.5 * static_cast<double>(i - 1), 1e-6);
        // The exact step response of a first-order lag with K = 2 and T = 0.5, delayed by the 1 s
        // of the step. At t = 1 it is still 0, at t = 2 it is 2 * (1 - exp(-2)), about 1.729.
        const double expected = t < 1.0 ? 0.0 : 2.0 * (1.0 - std::exp(-(t - 1.0) / 0.5));
        EXPECT_NEAR(y, expected, 1e-5) << "at t = " << t;
    }
    EXPECT_NE(test::readBytes(dir.file("out.PLT")).find("Ausgang\r\n"), std::string::npos);
}

TEST_F(TavoRunTest, ParameterOptionsFollowTheDialogRules) {
    const std::string sim = writePt1("PT1.SIM");
    // The duration 0.5 equals the stored measuring interval, and the rule asks for strictly more.
    // The run is refused before it begins, so there is no memo.
    Result r = runTool("run " + sim + " --lib " + lib + " --time 0.5", dir);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "Information: Es muß Simulationsdauer > Meßintervall >= Abtastzeit > 0 gelten!\n");
    EXPECT_EQ(r.out, "");

    // This box only informs: the duration is shortened and the run goes on, hence exit code 0
    // where the refusal above gave 1.
    r = runTool("run " + sim + " --lib " + lib + " --time 20000 --plotstep 1 --step 1", dir);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err,
              "Information: Bei dieser Abtastzeit kann nicht so lange gemessen werden. Die Messdauer wird "
              "angepasst.\n");

    r = runTool("run " + sim + " --lib " + lib + " --step zehn", dir);
    // Text that is no number is a usage error with exit code 2, apart from the 1 for numbers that
    // break a rule.
    EXPECT_EQ(r.exitCode, 2);
}

TEST_F(TavoRunTest, ARunEndsAtTimeAndDelayEvenWithoutAutomaticEnd) {
    const std::string sim = writePt1("OHNE_ENDE.SIM", false);
    // The first round uses the stored 5 s and 0.5 s, so a heading and 11 rows make 12 lines. The
    // second runs in real time for 0.3 s at 0.1 s, so a heading and the rows 0, 0.1, 0.2 and 0.3
    // make 5.
    for (const std::string mode : {"", " --realtime --step 0.01 --plotstep 0.1 --time 0.3"}) {
        // A run that never ends is cut off by the timeout and fails here.
        const Result r = runTool("run " + sim + " --lib " + lib + mode + " --csv " + dir.file("out.csv"), dir);
        ASSERT_EQ(r.exitCode, 0) << mode << r.out << r.err;
        const std::vector<std::string> csv = lines(test::readBytes(dir.file("out.csv")));
        EXPECT_EQ(csv.size(), mode.empty() ? 12u : 5u) << mode << ": every row up to the end, none beyond";
    }
    // Calling the program without arguments prints its usage, which has to mention this rule as
    // well.
    const Result usage = runTool("", dir);
    EXPECT_NE(usage.err.find("endet stets nach Simulationsdauer + Verzögerung"), std::string::npos) << usage.err;
}

TEST_F(TavoRunTest, CtrlCKeepsOnlyTheRowsThatWereComputed) {
    const std::string sim = writePt1("LANG.SIM");
    // Hours of sweeps at this step; Ctrl-C comes after half a second.
    const Result r =
        test::runProgram("timeout --preserve-status -s INT 0.5 " + std::string(TAVO_RUN) + " run " + sim + " --lib " +
                             lib + " --time 16000 --step 0.00005 --plotstep 1 --csv " + dir.file("out.csv"),
                         dir);
    // With --preserve-status, timeout passes on the program's own exit code instead of 124, so 0
    // means the interrupted run ended in an orderly way and still wrote its file.
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    const std::vector<std::string> csv = lines(test::readBytes(dir.file("out.csv")));
    // At least the heading is there; how many rows follow depends on the speed of the machine.
    ASSERT_FALSE(csv.empty());
    // A complete run would have 16001 rows and the heading, 16002 lines. At 320 million steps it
    // cannot get there in half a second.
    EXPECT_LT(csv.size(), 16002u) << "the run was stopped early";
    for (std::size_t i = 1; i < csv.size(); ++i) {
        double t = 0.0;
        double y = 0.0;
        ASSERT_EQ(std::sscanf(csv[i].c_str(), "%lf,%lf", &t, &y), 2) << csv[i];
        // Row i belongs to the time i - 1. A row that was reserved but never computed would show
        // up as a wrong time or a wrong value.
        EXPECT_NEAR(t, static_cast<double>(i - 1), 1e-3);
        const double expected = t < 1.0 ? 0.0 : 2.0 * (1.0 - std::exp(-(t - 1.0) / 0.5));
        EXPECT_NEAR(y, expected, 1e-3) << "a row at " << t << " s that was never computed";
    }
}

TEST_F(TavoRunTest, CtrlCWhileTheFilesAreWrittenLetsThemBeWrittenWhole) {
    const std::string sim = writePt1("PT1.SIM");
    // The plot file is a pipe nobody reads yet: after the run the save waits
    // there, and Ctrl-C comes in the middle of it. Then the pipe is read.
    const std::string fifo = dir.file("out.PLT");
    // Opening a pipe for writing blocks until somebody opens it for reading, which holds the
    // program inside the save for as long as the test wants.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string memo = dir.file("memo.txt");
    const std::string got = dir.file("got.PLT");
    // The program runs in the background with its output in a file, so the script can watch its
    // progress and keep its process number for the signal.
    std::string script = std::string(TAVO_RUN) + " run " + sim + " --lib " + lib + " --plt " + fifo;
    script += " >" + memo + " 2>&1 &\npid=$!\nn=0\n";
    // The last memo line marks the end of the run. The loop looks for it ten times a second and
    // gives up after 1200 tries, about two minutes, so a stuck run cannot hang the script.
    script += "until grep -q 'Voltmeter schliessen' " + memo + " || [ $n -ge 1200 ]; do sleep 0.1; n=$((n+1)); done\n";
    // The short sleep gives the program time to get from its last memo line to opening the pipe
    // before the signal arrives.
    script += "sleep 0.3\nkill -INT $pid\n";
    // A writer that died before opening the pipe leaves the reader waiting.
    script += "timeout 20 cat " + fifo + " >" + got + "\nwait $pid\n";
    test::writeBytes(dir.file("ctrl_c.sh"), script);
    const Result r = test::runProgram("sh " + dir.file("ctrl_c.sh"), dir);
    ASSERT_EQ(r.exitCode, 0) << test::readBytes(memo);
    PlotData plot;
    plot.ResetCurveNames();
    test::RecordingUi ui;
    LoadPlot(plot, got, ui);
    EXPECT_TRUE(ui.messages.empty());
    // The count and the last value together show that the file is whole: a save cut off by the
    // signal would lack rows at its end.
    ASSERT_EQ(plot.PointCount(), 11) << "every row from 0 to 5 s";
    // Curve 0 is the time, so its point 10 is the eleventh row, at 5 s.
    EXPECT_NEAR(plot.point(0, 10), 5.0f, 1e-5f);
}

// A plotter the calculation order does not reach is in the diagram but never
// computed; the warning says so rather than that there is none.
TEST_F(TavoRunTest, NothingToSaveSaysWhetherThePlotterIsMissingOrWasNotComputed) {
    // The voltmeter used below, type 30, is not among the four types of the small library, so the
    // shipped one is used.
    const std::string defaultLib = std::string(TAVO_PROGRAM_DIR) + "/LIB/DEFAULT.OBD";
    Library l;
    LoadObjectLibrary(l, defaultLib);
    struct Case {
        const char* name;
        int plotters;
        const char* warning;
    };
    const Case cases[] = {
        {"no plotter", 0, "Warnung: Keine Messdaten: das Diagramm hat keinen Plotter.\n"},
        {"one plotter without a wire", 1,
         "Warnung: Keine Messdaten: der Plotter wurde nicht berechnet (er ist mit keiner Quelle verbunden).\n"},
        {"two plotters without a wire", 2,
         "Warnung: Keine Messdaten: die Plotter wurden nicht berechnet (sie sind mit keiner Quelle verbunden).\n"},
    };
    for (const Case& c : cases) {
        Diagram d;
        MObject& step = *PlaceBlock(d, type(l, 3), 16, 16);
        MObject& volt = *PlaceBlock(d, type(l, 30), 96, 16);
        // The wired pair keeps the run going: two blocks can be computed whatever the number of
        // plotters, and the missing measurement is the only thing to report.
        wire(d, step, 1, volt, 1);
        // The plotters stand below one another, at heights 16 and 80, and get no wire on purpose.
        for (int i = 0; i < c.plotters; ++i) PlaceBlock(d, type(l, 2), 176, static_cast<std::int16_t>(16 + 64 * i));
        const std::string sim = dir.file("OHNE_PLOTTER.SIM");
        SaveSimulation(d, SimParameters(), sim);
        const Result r = runTool("run " + sim + " --lib " + defaultLib + " --csv " + dir.file("none.csv"), dir);
        EXPECT_EQ(r.exitCode, 0) << c.name << r.out << r.err;
        EXPECT_EQ(r.err, c.warning) << c.name;
        if (c.plotters > 0) {
            // The memo tells how many blocks were ordered out of how many there are: "2 statt 3"
            // with one loose plotter and "2 statt 4" with two.
            EXPECT_NE(r.out.find("... 2 statt " + std::to_string(2 + c.plotters) + ".\n"), std::string::npos)
                << c.name << r.out;
        }
        // With nothing measured no file is made, not even one with a heading alone.
        EXPECT_FALSE(std::filesystem::exists(dir.file("none.csv"))) << c.name;
    }
}

// One plotter wired and one not: the computed one's measurement is saved,
// whichever of the two lies first in the diagram.
TEST_F(TavoRunTest, AnUnwiredPlotterBesideAWiredOneLeavesTheMeasurementSaved) {
    const std::string defaultLib = std::string(TAVO_PROGRAM_DIR) + "/LIB/DEFAULT.OBD";
    Library l;
    LoadObjectLibrary(l, defaultLib);
    for (const bool unwiredFirst : {true, false}) {
        SCOPED_TRACE(unwiredFirst ? "unwired plotter first" : "wired plotter first");
        Diagram d;
        // The loose plotter is placed either before or after the others, which changes its place
        // in the diagram's list and nothing else.
        if (unwiredFirst) PlaceBlock(d, type(l, 2), 176, 80);
        MObject& step = *PlaceBlock(d, type(l, 3), 16, 16);
        MObject& plot = *PlaceBlock(d, type(l, 2), 176, 16);
        wire(d, step, 1, plot, 1);
        if (!unwiredFirst) PlaceBlock(d, type(l, 2), 176, 80);
        const std::string sim = dir.file("ZWEI_PLOTTER.SIM");
        const std::string csv = dir.file("zwei.csv");
        // The file of the previous round is removed, so finding it later proves that this round
        // wrote it.
        std::filesystem::remove(csv);
        SaveSimulation(d, SimParameters(), sim);
        const Result r = runTool("run " + sim + " --lib " + defaultLib + " --csv " + csv, dir);
        EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
        // The loose plotter shows up only in the memo's count; there is no warning, since a
        // measurement exists.
        EXPECT_EQ(r.err, "");
        EXPECT_NE(r.out.find("... 2 statt 3.\n"), std::string::npos) << r.out;
        ASSERT_TRUE(std::filesystem::exists(csv));
        // A header and the rows from 0 to 10 s, one a second.
        const std::string rows = test::readBytes(csv);
        // Default parameters give 11 rows; with the heading that is 12 line breaks.
        EXPECT_EQ(std::count(rows.begin(), rows.end(), '\n'), 12) << rows;
    }
}

TEST_F(TavoRunTest, ALoopWithoutASourceSaysNoBlockCanBeCalculated) {
    Library l;
    LoadLibrary(l);
    Diagram d;
    MObject& a = *PlaceBlock(d, type(l, 42), 16, 16);
    MObject& b = *PlaceBlock(d, type(l, 42), 96, 16);
    MObject& plot = *PlaceBlock(d, type(l, 2), 176, 16);
    // The two blocks feed each other, so neither has its input ready first, and the plotter waits
    // for the second of them.
    wire(d, a, 1, b, 1);
    wire(d, b, 1, a, 1);
    wire(d, b, 1, plot, 1);
    SaveSimulation(d, SimParameters(), dir.file("LOOP.SIM"));
    const Result r = runTool("run " + dir.file("LOOP.SIM") + " --lib " + lib + " --csv " + dir.file("out.csv"), dir);
    // Nothing was simulated, so this is a failure, unlike a run that only lacks a plotter, which
    // ends with 0.
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_NE(r.out.find("Fehler: Kein Block kann berechnet werden: jeder wartet auf einen anderen.\n"),
              std::string::npos)
        << r.out;
    // The warning about missing measurements would be a second message for the same cause, so it
    // has to stay away.
    EXPECT_EQ(r.err.find("Keine Messdaten"), std::string::npos) << r.err;
}

TEST_F(TavoRunTest, ArithmeticErrorEndsWithExitThree) {
    Library l;
    LoadLibrary(l);
    Diagram d;
    MObject& one = *PlaceBlock(d, type(l, 3), 16, 16);
    // The step comes at time 0, so the dividend is 1 from the beginning instead of after a second.
    one.Params[0].Value = 0.0f;
    MObject& zero = *PlaceBlock(d, type(l, 3), 16, 80);
    // With a final value of 0 this source never leaves 0, and as it feeds input 2 the division
    // becomes 1 / 0.
    zero.Params[2].Value = 0.0f;
    MObject& div = *PlaceBlock(d, type(l, 15), 96, 40);
    MObject& plot = *PlaceBlock(d, type(l, 2), 176, 40);
    wire(d, one, 1, div, 1);
    wire(d, zero, 1, div, 2);
    wire(d, div, 1, plot, 1);
    SimParameters p;
    SaveSimulation(d, p, dir.file("DIV.SIM"));

    const Result r = runTool("run " + dir.file("DIV.SIM") + " --lib " + lib, dir);
    // A fault during the calculation has an exit code of its own, so a script can tell it from a
    // diagram that was refused, which gives 1, and from wrong usage, which gives 2.
    EXPECT_EQ(r.exitCode, 3) << r.out << r.err;
    EXPECT_NE(r.err.find("Fehler: Abbruch durch Rechenfehler.\n"), std::string::npos) << r.err;
}

TEST_F(TavoRunTest, CheckAndResave) {
    const std::string sim = writePt1("PT1.SIM");
    Result r = runTool("check " + sim + " --lib " + lib, dir);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");

    r = runTool("resave " + sim + " " + dir.file("COPY.SIM") + " --lib " + lib, dir);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The copy is saved once more and the two copies are compared, so saving has to be stable:
    // what the program wrote itself comes out byte for byte the same.
    r = runTool("resave " + dir.file("COPY.SIM") + " " + dir.file("COPY2.SIM") + " --lib " + lib, dir);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(test::readBytes(dir.file("COPY.SIM")), test::readBytes(dir.file("COPY2.SIM")));
    // The three parameter lines are duration, step and measuring interval, each padded to eight
    // characters.
    EXPECT_NE(test::readBytes(dir.file("COPY.SIM")).find("[PARAMETER]\r\n   5.000\r\n  0.0100\r\n  0.5000\r\n"),
              std::string::npos);

    std::string bytes = test::readBytes(sim);
    bytes.replace(bytes.find("[OBJECT]\r\n1\r\n3\r\n"), 15, "[OBJECT]\r\n1\r\n9\r\n");
    test::writeBytes(dir.file("BAD.SIM"), bytes);
    r = runTool("check " + dir.file("BAD.SIM") + " --lib " + lib, dir);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "Fehler: Die Datei ist fehlerhaft und kann nicht verwendet werden.\n");
}

TEST_F(TavoRunTest, UsageAndIoErrors) {
    struct Case {
        const char* args;
        int exitCode;
        const char* err;  // start of standard error
    };
    const std::string missing = dir.file("FEHLT.SIM");
    const std::vector<Case> cases = {
        {"", 2, "tavo-run: kein Befehl"},
        {"fliegen", 2, "tavo-run: unbekannter Befehl fliegen"},
        {"check", 2, "tavo-run: falsche Anzahl"},
        {"run x.SIM --plt", 2, "tavo-run: --plt ohne Wert"},
        {"run x.SIM --schnell", 2, "tavo-run: unbekannte Option --schnell"},
    };
    for (const Case& c : cases) {
        const Result r = runTool(c.args, dir);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args;
        // rfind() with start 0 can match at the beginning only, so this tests a prefix; the text
        // that follows it on standard error is left open.
        EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << c.args << ": " << r.err;
    }
    const Result r = runTool("check " + missing + " --lib " + lib, dir);
    // A file that cannot be found shares exit code 2 with the usage errors, but its message is a
    // box text headed "TAVO".
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, "TAVO: Datei nicht gefunden\n");
}

// Ordinary users, as CTest runs them.
class TavoRunAsUser : public TavoRunTest {
protected:
    void SetUp() override {
        // The check comes before the base SetUp(), so nothing is prepared for a case that is
        // skipped; the test framework does not run the body after a skip in SetUp().
        if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser; CTest runs this as nobody";
        TavoRunTest::SetUp();
    }
};

TEST_F(TavoRunAsUser, ResaveOntoAWriteProtectedFileFailsAndLeavesIt) {
    const std::string sim = writePt1("PT1.SIM");
    const std::string out = dir.file("OUT.SIM");
    test::writeBytes(out, "alt");
    ::chmod(out.c_str(), 0444);
    // The target is readable but write-protected, even for its owner, so replacing its content has
    // to fail.
    const Result r = runTool("resave " + sim + " " + out + " --lib " + lib, dir);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, "TAVO: Zugriff verweigert\n");
    // The old content has to survive: a program that emptied or removed the file before noticing
    // the failure would not pass.
    EXPECT_EQ(test::readBytes(out), "alt");
}

// The loader takes a library from LD_LIBRARY_PATH before the program folder,
// as it would take a wrong one installed system-wide.
TEST_F(TavoRunTest, AnEngineLibraryOfAnotherMajorVersionIsRefusedAtStart) {
    const std::string standIn = std::string(TAVO_STAND_IN_DIR) + "/libkalkul.so.1";
    // The file x.SIM does not exist and no library is named, yet the version message is what
    // appears, so the check comes before the command is carried out.
    for (const char* command : {"library", "check x.SIM"}) {
        // The variable is set for this one command line; timeout hands it on to the program, and
        // later runs are not affected.
        const Result r = test::runProgram(
            "LD_LIBRARY_PATH=" + std::string(TAVO_STAND_IN_DIR) + " timeout 120 " + TAVO_RUN + " " + command, dir);
        EXPECT_EQ(r.exitCode, 1) << command;
        EXPECT_EQ(r.err, "Fehler: Die Engine-Bibliothek " + standIn +
                             " hat die Version 2.0.0, dieses Programm braucht eine Version 1.x. Das Programm wird "
                             "beendet.\n")
            << command;
        // The program stops before it prints anything, even for the command that would list the
        // types.
        EXPECT_EQ(r.out, "") << command;
    }
    // The library beside the program passes the same check.
    EXPECT_EQ(runTool("library", dir).exitCode, 0);
}

TEST_F(TavoRunTest, LibraryListsTheTypes) {
    const Result r = runTool("library " + lib, dir);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The fields are separated by tabs: group, number, name, then the counts of inputs, outputs
    // and parameters. The types keep the order of the library file.
    EXPECT_EQ(lines(r.out), (std::vector<std::string>{"0\t3\tSprung\t0\t1\t3", "3\t42\tPT1\t1\t1\t2",
                                                      "1\t2\tPlotter\t1\t0\t0", "2\t15\tDivision\t2\t1\t0"}));
}

// The shipped examples, run with the shipped library beside the program:
// each ends normally, its plot file loads again and its curves do what the
// example is about.
struct Example {
    const char* file;
    // Curve 0 is the time, so the curves of the plotters begin at 1.
    int curve;    // the curve the check looks at
    double from;  // over the rows from this time on
    double low;   // every value at least this
    double high;  // and at most this
};

TEST(TavoRunExamples, EveryExampleRunsAndItsPlotLoads) {
    const std::vector<Example> examples = {
        {"PT1.SIM", 1, 11.0, 0.99, 1.01},       // settled step response
        {"PID.SIM", 2, 12.0, 0.99, 1.01},       // the loop holds the setpoint
        {"ZWEIPKT.SIM", 2, 75.0, 54.0, 66.0},   // the relay keeps it near 60
        {"OSZILL.SIM", 1, 0.0, -1.001, 1.001},  // no growing amplitude
    };
    test::TempDir dir;
    for (const Example& e : examples) {
        const std::string plt = dir.file("out.PLT");
        // No --lib is given, so the library beside the program has to be found by itself.
        const Result r = runTool(std::string("run ") + TAVO_PROGRAM_DIR + "/DATA/" + e.file + " --plt " + plt, dir);
        ASSERT_EQ(r.exitCode, 0) << e.file << r.out << r.err;
        EXPECT_EQ(r.err, "") << e.file;
        const std::vector<std::string> memo = lines(r.out);
        // The comparison below steps back six lines from the end, which needs at least that many.
        ASSERT_GE(memo.size(), 6u);
        // The beginning and the last six lines are the same for each example; what lies between
        // depends on the diagram and is not compared.
        EXPECT_EQ(memo.front(), "Verbindungsbaum zerlegen");
        EXPECT_EQ(
            std::vector<std::string>(memo.end() - 6, memo.end()),
            (std::vector<std::string>{"Simulation laeuft ...", "Simulation beendet !", "Speicher freigeben.",
                                      "Scopes schliessen.", "Potentiometer schliessen.", "Voltmeter schliessen."}))
            << e.file;

        PlotData plot;
        plot.ResetCurveNames();
        test::RecordingUi ui;
        LoadPlot(plot, plt, ui);
        EXPECT_TRUE(ui.messages.empty()) << e.file;
        // Strictly greater, because the curve number is used as an index and the time counts as a
        // curve.
        ASSERT_GT(plot.CurveCount(), e.curve) << e.file;
        ASSERT_GT(plot.PointCount(), 10) << e.file;
        int checked = 0;
        for (int i = 0; i < plot.PointCount(); ++i) {
            // Rows before the given time belong to the transient and are passed over; PT1.SIM, for
            // example, is judged from 11 s on.
            if (plot.point(0, i) < e.from) continue;
            const float v = plot.point(e.curve, i);
            EXPECT_GE(v, e.low) << e.file << " at t = " << plot.point(0, i);
            EXPECT_LE(v, e.high) << e.file << " at t = " << plot.point(0, i);
            ++checked;
        }
        // If the measurement ended before that time, the loop would check nothing and pass, so at
        // least six rows must have been looked at.
        EXPECT_GT(checked, 5) << e.file;
    }
}

}  // namespace
}  // namespace tavo
