/*
 * Checks saving a diagram with its simulation settings to a text file, loading it back, and
 * testing a diagram against the block library. The fixture builds a small diagram of two blocks
 * and one wire; tests save it and compare bytes, or load bytes into a second diagram and inspect
 * the result. A load replaces what the target held, and one that raises IoError leaves the target
 * empty. Consistency is a separate step: a file can load and still describe a diagram that does
 * not fit the library. The later tests cover 16-bit limits, failed saves, damaged input and file
 * permissions.
 */
#include "core/model/simulation_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "core/model/block_model.h"
#include "core/model/sim_parameters.h"
#include "core/platform/io_error.h"
#include "support/recording_ui.h"
#include "support/temp_dir.h"

namespace tavo {
namespace {

using Field = SimParameters::Field;

// Both texts are only notices: the load goes on after them and keeps what it reads.
const char* const kNoVersion = "Diese Datei enthält keine Versionsinformationen.";
const char* const kOtherVersion = "Achtung die Datei wurde nicht mit dieser TAVO Version erstellt.";

// A source (no inputs, one output at 40,16) and a gain (input at 0,16,
// output at 40,16) with one parameter, as a library holds them.
void addTypes(Library& lib) {
    MRefObject* src = lib.NewRefObject();
    src->Group = 0;
    src->Number = 3;
    src->Name = "Sprung";
    // The arguments are the numbers of inputs, outputs and parameters. The call has to come before
    // the element assignments below, which need the arrays to exist.
    src->AllocArrays(0, 1, 1);
    src->Outputs[0] = {40, 16, 0};
    src->Params[0] = {1.0f, "Sprungzeit [s]"};
    MRefObject* gain = lib.NewRefObject();
    gain->Group = 2;
    gain->Number = 16;
    gain->Name = "Verstärkung";
    gain->AllocArrays(1, 1, 1);
    gain->Inputs[0] = {0, 16, 0};
    gain->Outputs[0] = {40, 16, 0};
    gain->Params[0] = {1.0f, "K"};
}

class SimulationFileTest : public ::testing::Test {
protected:
    // The wire has to meet the ports exactly. The source at 16,24 with its output at 40,16 gives
    // the start 56,40; the gain at 120,64 with its input at 0,16 gives the end 120,80. Moving a
    // block or a port here means moving the wire too.
    void SetUp() override {
        addTypes(lib);
        MObject* a = PlaceBlock(diagram, *lib.FindRefObject(3), 16, 24);
        // 0.1 has no exact float form, so the saved digits show whether the stored value was
        // written and not a rounded 0.1.
        a->Params[0].Value = 0.1f;
        MObject* b = PlaceBlock(diagram, *lib.FindRefObject(16), 120, 64);
        // The leading blanks and the umlaut are deliberate test data: the blanks must not be
        // trimmed, and the umlaut is one CP1252 byte, DC, in the file.
        b->Name = "  Regler Ü";
        b->Params[0].Value = -2.5f;
        b->Inputs[0].Tag = 9;
        MLogCon* w = diagram.NewConnection();
        w->FromObject = 1;
        w->FromPort = 1;
        w->ToObject = 2;
        w->ToPort = 1;
        w->AddSegment({56, 40, 88, 40});
        w->AddSegment({88, 40, 88, 80});
        w->AddSegment({88, 80, 120, 80});
    }

    // Returns the message of the IoError, or an empty string if the load succeeds. Any other
    // exception passes through and fails the test. Repeated calls reuse file and loaded, so they
    // also test that a load clears what the previous one left.
    std::string ioErrorOfLoad(const std::string& bytes) {
        test::writeBytes(file, bytes);
        try {
            LoadSimulation(loaded, loadedParams, file, ui);
        } catch (const IoError& e) {
            return e.what();
        }
        return "";
    }

    void loadBytes(const std::string& bytes) { EXPECT_EQ(ioErrorOfLoad(bytes), ""); }

    test::TempDir dir;
    std::string file = dir.file("TEST.SIM");
    Library lib;
    Diagram diagram;
    SimParameters params;
    Diagram loaded;
    SimParameters loadedParams;
    test::RecordingUi ui;
};

// Wires come before blocks, so a wire is read before the blocks it names exist. The parameter
// section holds time, step, plot step and the two flags, without the delay. A wire lists its
// number, both ends as block and port, the segment count and four coordinates per segment. A block
// lists number, type, position, name and its counts before the ports and parameters those counts
// announce. Lines end in CR LF, and a positive value has a blank in the place of the sign.
const char* const kSavedBytes =
    "[VERSION]\r\n0.994\r\n[SETTINGS]\r\n[PARAMETER]\r\n10.0\r\n0.1\r\n1.0\r\n0\r\n1\r\n"
    "[CONNECTION]\r\n0\r\n1\r\n1\r\n2\r\n1\r\n3\r\n"
    "56\r\n40\r\n88\r\n40\r\n88\r\n40\r\n88\r\n80\r\n88\r\n80\r\n120\r\n80\r\n"
    "[OBJECT]\r\n1\r\n3\r\n16\r\n24\r\nSprung\r\n0\r\n1\r\n1\r\n0\r\n40\r\n16\r\n0\r\n"
    " 1.00000001490116E-0001\r\nSprungzeit [s]\r\n"
    "[OBJECT]\r\n2\r\n16\r\n120\r\n64\r\n  Regler \xDC\r\n1\r\n1\r\n1\r\n0\r\n0\r\n16\r\n9\r\n40\r\n16\r\n0\r\n"
    "-2.50000000000000E+0000\r\nK\r\n";

TEST_F(SimulationFileTest, SavedBytesFollowTheFileLayout) {
    SaveSimulation(diagram, params, file);
    EXPECT_EQ(test::readBytes(file), kSavedBytes);
    // Shows that the fixture's own diagram is consistent, on which the fault tests rely.
    EXPECT_TRUE(DiagramIsConsistent(diagram, lib));
}

TEST_F(SimulationFileTest, SavedAndLoadedDiagramIsTheSame) {
    params.SetText(Field::SimTime, "12.5");
    params.SetText(Field::DelayTime, "3");
    params.SetText(Field::StepTime, "0.01");
    params.SetText(Field::PlotStepTime, "0.5");
    params.SetEchtzeit(true);
    params.SetAutostop(false);
    SaveSimulation(diagram, params, file);
    LoadSimulation(loaded, loadedParams, file, ui);
    EXPECT_TRUE(ui.messages.empty());
    ASSERT_TRUE(DiagramIsConsistent(loaded, lib));

    // The counts are asserted before the loops, since indexing a shorter list would read past its
    // end.
    ASSERT_EQ(loaded.ObjectCount(), 2);
    for (int i = 0; i < 2; ++i) {
        const MObject& a = *diagram.ObjectList()[i];
        const MObject& b = *loaded.ObjectList()[i];
        EXPECT_EQ(a.Number, b.Number);
        EXPECT_EQ(a.RefNumber, b.RefNumber);
        EXPECT_EQ(a.X, b.X);
        EXPECT_EQ(a.Y, b.Y);
        EXPECT_EQ(a.Name, b.Name);
        EXPECT_EQ(a.EngineInfo, b.EngineInfo);
        ASSERT_EQ(a.InCount(), b.InCount());
        ASSERT_EQ(a.OutCount(), b.OutCount());
        ASSERT_EQ(a.ParCount(), b.ParCount());
        for (int k = 0; k < a.InCount(); ++k) {
            EXPECT_EQ(a.Inputs[k].DX, b.Inputs[k].DX);
            EXPECT_EQ(a.Inputs[k].DY, b.Inputs[k].DY);
            EXPECT_EQ(a.Inputs[k].Tag, b.Inputs[k].Tag);
        }
        for (int k = 0; k < a.OutCount(); ++k) {
            EXPECT_EQ(a.Outputs[k].DX, b.Outputs[k].DX);
            EXPECT_EQ(a.Outputs[k].DY, b.Outputs[k].DY);
        }
        for (int k = 0; k < a.ParCount(); ++k) {
            // Exact comparison is right here: 15 significant digits are written, and nine are
            // enough to bring back a float.
            EXPECT_EQ(a.Params[k].Value, b.Params[k].Value) << "float values survive exactly";
            EXPECT_EQ(a.Params[k].Name, b.Params[k].Name);
        }
    }
    EXPECT_EQ(loaded.ObjectList()[1]->Name, "  Regler Ü") << "leading blanks and CP1252 letters kept";

    ASSERT_EQ(loaded.ConnectionList().size(), 1u);
    const MLogCon& w = *loaded.ConnectionList()[0];
    EXPECT_EQ(w.Number, 0);
    ASSERT_EQ(w.Segments.size(), 3u);
    EXPECT_EQ(w.Segments[1].Y2, 80);

    EXPECT_EQ(loadedParams.Text(Field::SimTime), "  12.500");
    EXPECT_EQ(loadedParams.Text(Field::DelayTime), "   0.000") << "the delay is not stored";
    EXPECT_EQ(loadedParams.Text(Field::StepTime), "  0.0100");
    EXPECT_EQ(loadedParams.Text(Field::PlotStepTime), "  0.5000");
    EXPECT_TRUE(loadedParams.Echtzeit());
    EXPECT_FALSE(loadedParams.Autostop());
}

// The file sets the real-time flag, but its step of 0.001 is below the 0.01 limit, so the flag is
// dropped as it would be in the dialog.
TEST_F(SimulationFileTest, RealTimeFlagBelowTheStepLimitIsCleared) {
    loadBytes("[VERSION]\r\n0.994\r\n[PARAMETER]\r\n10\r\n0.001\r\n1\r\n1\r\n1\r\n");
    EXPECT_FALSE(loadedParams.Echtzeit());
    EXPECT_FALSE(loadedParams.EchtzeitEnabled());
}

TEST_F(SimulationFileTest, WiresAreNumberedAnewAndTheDiagramReplaced) {
    // A block left from before, which the load has to remove.
    loaded.NewObject();
    // The stored numbers 5 and 9 give way to 0 and 1, in file order. Both wires name blocks the
    // file does not hold, and the load accepts that; only the consistency check looks at the ends.
    loadBytes(
        "[VERSION]\r\n0.994\r\n"
        "[CONNECTION]\r\n5\r\n1\r\n1\r\n2\r\n1\r\n1\r\n1\r\n2\r\n3\r\n4\r\n"
        "[CONNECTION]\r\n9\r\n2\r\n1\r\n1\r\n1\r\n0\r\n");
    ASSERT_EQ(loaded.ConnectionList().size(), 2u);
    EXPECT_EQ(loaded.ConnectionList()[0]->Number, 0);
    EXPECT_EQ(loaded.ConnectionList()[1]->Number, 1);
    EXPECT_EQ(loaded.ObjectCount(), 0);
}

TEST_F(SimulationFileTest, VersionMessages) {
    loadBytes("[VERSION]\r\n0.993\r\n[SETTINGS]\r\n");
    ASSERT_EQ(ui.texts(), std::vector<std::string>{kOtherVersion});
    EXPECT_EQ(ui.messages[0].caption, "Information");
    EXPECT_EQ(ui.messages[0].kind, MsgKind::Information);

    // The line after the header is tested as a header too.
    ui.messages.clear();
    // The version number is absent, so "[PARAMETER]" is compared as the version, which brings the
    // message, and then still opens its section: the time of 20 is read.
    loadBytes("[VERSION]\r\n[PARAMETER]\r\n20\r\n0.5\r\n2\r\n0\r\n0\r\n");
    EXPECT_EQ(ui.texts(), std::vector<std::string>{kOtherVersion});
    EXPECT_EQ(loadedParams.Text(Field::SimTime), "  20.000");

    ui.messages.clear();
    // Cuts the version header and its number off the front and leaves the rest of a valid file.
    loadBytes(std::string(kSavedBytes).substr(std::string("[VERSION]\r\n0.994\r\n").size()));
    EXPECT_EQ(ui.texts(), std::vector<std::string>{kNoVersion});
    EXPECT_EQ(loaded.ObjectCount(), 2) << "the diagram read stays";
}

TEST_F(SimulationFileTest, FileWithoutWiresAndBlocksIsAnEmptyConsistentDiagram) {
    loadBytes("[VERSION]\r\n0.994\r\n[SETTINGS]\r\n[PARAMETER]\r\n5.0\r\n0.2\r\n0.5\r\n0\r\n1\r\n");
    EXPECT_EQ(loaded.ObjectCount(), 0);
    EXPECT_TRUE(DiagramIsConsistent(loaded, lib));
    EXPECT_EQ(loadedParams.Text(Field::SimTime), "   5.000");
    EXPECT_TRUE(ui.messages.empty());
}

struct Fault {
    const char* name;
    // A plain function pointer, so the lambdas in the table must not capture anything.
    void (*apply)(Diagram&);
    const char* reason;  // what DiagramInconsistency says
};

class SimulationConsistencyTest : public SimulationFileTest, public ::testing::WithParamInterface<Fault> {};

TEST_P(SimulationConsistencyTest, FaultMakesTheDiagramInconsistent) {
    // The diagram must be sound before the fault goes in; otherwise the reason found afterwards
    // might not come from the fault.
    ASSERT_TRUE(DiagramIsConsistent(diagram, lib));
    EXPECT_EQ(DiagramInconsistency(diagram, lib), "");
    GetParam().apply(diagram);
    EXPECT_FALSE(DiagramIsConsistent(diagram, lib));
    EXPECT_EQ(DiagramInconsistency(diagram, lib), GetParam().reason);
}

MLogCon& wire(Diagram& d) { return *d.ConnectionList()[0]; }
// The index counts from 0 while block numbers count from 1, so block(d, 0) is "Nr. 1" in the
// messages.
MObject& block(Diagram& d, int i) { return *d.ObjectList()[i]; }

// Ports count from 1, so with one output both 0 and 2 are refused. Wire ends must match to the
// pixel: a start at 57 misses 16 + 40 = 56, and an end at 79 misses 64 + 16 = 80. The three blanks
// after "Block" are one from the message and two from the block's name.
INSTANTIATE_TEST_SUITE_P(
    Faults, SimulationConsistencyTest,
    ::testing::Values(
        Fault{"UnknownType", [](Diagram& d) { block(d, 0).RefNumber = 77; },
              "Block Sprung (Nr. 1): die Bibliothek hat keinen Typ 77."},
        Fault{"ParameterCountDiffers", [](Diagram& d) { block(d, 1).AllocArrays(1, 1, 2); },
              "Block   Regler Ü (Nr. 2) passt nicht zu seinem Typ Verstärkung (Eingänge, Ausgänge, Parameter oder "
              "EngineInfo)."},
        Fault{"EngineInfoDiffers", [](Diagram& d) { block(d, 1).EngineInfo = 1; },
              "Block   Regler Ü (Nr. 2) passt nicht zu seinem Typ Verstärkung (Eingänge, Ausgänge, Parameter oder "
              "EngineInfo)."},
        Fault{"FirstPointOnePixelOff", [](Diagram& d) { wire(d).Segments.front().X1 += 1; },
              "Verbindung von Nr. 1 Ausgang 1 nach Nr. 2 Eingang 1: sie beginnt nicht an ihrem Ausgang."},
        Fault{"LastPointOnePixelOff", [](Diagram& d) { wire(d).Segments.back().Y2 -= 1; },
              "Verbindung von Nr. 1 Ausgang 1 nach Nr. 2 Eingang 1: sie endet nicht an ihrem Eingang."},
        Fault{"NoSegments", [](Diagram& d) { wire(d).Segments.clear(); },
              "Verbindung von Nr. 1 Ausgang 1 nach Nr. 2 Eingang 1: die Verbindung hat keine Strecken."},
        Fault{"SourcePortZero", [](Diagram& d) { wire(d).FromPort = 0; },
              "Verbindung von Nr. 1 Ausgang 0 nach Nr. 2 Eingang 1: diesen Ausgang gibt es nicht."},
        Fault{"SourcePortTooHigh", [](Diagram& d) { wire(d).FromPort = 2; },
              "Verbindung von Nr. 1 Ausgang 2 nach Nr. 2 Eingang 1: diesen Ausgang gibt es nicht."},
        Fault{"DestinationPortTooHigh", [](Diagram& d) { wire(d).ToPort = 2; },
              "Verbindung von Nr. 1 Ausgang 1 nach Nr. 2 Eingang 2: diesen Eingang gibt es nicht."},
        Fault{"SourceMissing", [](Diagram& d) { wire(d).FromObject = 9; },
              "Verbindung von Nr. 9 Ausgang 1 nach Nr. 2 Eingang 1: diesen Ausgang gibt es nicht."},
        Fault{"DestinationMissing", [](Diagram& d) { wire(d).ToObject = 9; },
              "Verbindung von Nr. 1 Ausgang 1 nach Nr. 9 Eingang 1: diesen Eingang gibt es nicht."}),
    [](const auto& info) { return std::string(info.param.name); });

// The block's output moves to 41 and the wire start to 16 + 41 = 57, so the two still agree. The
// library's offset is set to 0, which would break the match if the check used it.
TEST_F(SimulationFileTest, PortPositionsOfTheBlockCountNotThoseOfTheLibrary) {
    diagram.ObjectList()[0]->Outputs[0].DX = 41;
    wire(diagram).Segments.front().X1 = 57;
    lib.FindRefObject(3)->Outputs[0].DX = 0;
    EXPECT_TRUE(DiagramIsConsistent(diagram, lib));
}

TEST_F(SimulationFileTest, AbortedLoadLeavesAnEmptyDiagram) {
    std::string bytes = kSavedBytes;
    // Searching for "120" together with "64" hits the second block's X and not the wire end, which
    // is followed by 80. By then the wire and the first block have been read, so the load has
    // something to discard.
    bytes.replace(bytes.find("120\r\n64"), 3, "1x0");
    EXPECT_EQ(ioErrorOfLoad(bytes), "Ungültige numerische Eingabe");
    EXPECT_EQ(loaded.ObjectCount(), 0);
    EXPECT_TRUE(loaded.ConnectionList().empty()) << "no wire may outlive its blocks";

    // Here the whole diagram is read before the extra block fails, and it must go as well.
    EXPECT_EQ(ioErrorOfLoad(std::string(kSavedBytes) + "[OBJECT]\r\n4x000\r\n"), "Ungültige numerische Eingabe");
    EXPECT_EQ(loaded.ObjectCount(), 0);

    try {
        LoadSimulation(loaded, loadedParams, dir.file("nicht/da.SIM"), ui);
        FAIL();
    } catch (const IoError& e) {
        EXPECT_STREQ(e.what(), "Pfad nicht gefunden");
    }
}

// A diagram written by another tool with more blocks or wires than 16-bit
// numbers hold is refused with a message that says so, wherever the first
// number beyond them stands; a number that is no number keeps the generic text.
TEST_F(SimulationFileTest, MoreBlocksOrWiresThanTheNumbersHoldAreRefusedSayingSo) {
    // The two limits differ by one because blocks are numbered from 1 and wires from 0, both up to
    // 32767.
    const std::string blocks = "Das Diagramm hat mehr Blöcke, als die 16-Bit-Blocknummern zulassen (höchstens 32767).";
    const std::string wires =
        "Das Diagramm hat mehr Verbindungen, als die 16-Bit-Verbindungsnummern zulassen (höchstens 32768).";
    const std::string head = "[VERSION]\r\n0.994\r\n[SETTINGS]\r\n";
    // Takes a long so that numbers beyond 16 bits can be written into the record.
    auto object = [](long number) {
        return "[OBJECT]\r\n" + std::to_string(number) + "\r\n11\r\n0\r\n0\r\nA\r\n1\r\n0\r\n0\r\n0\r\n0\r\n8\r\n0\r\n";
    };
    auto connection = [](long number, long from, long to) {
        return "[CONNECTION]\r\n" + std::to_string(number) + "\r\n" + std::to_string(from) + "\r\n1\r\n" +
               std::to_string(to) + "\r\n1\r\n0\r\n";
    };
    std::string manyBlocks = head;
    for (long n = 1; n <= 32768; ++n) manyBlocks += object(n);
    std::string manyWires = head;
    // All these wires carry the number 0 in the file, so it is their count that breaks the limit:
    // the last would be numbered 32768.
    for (long n = 0; n <= 32768; ++n) manyWires += connection(0, 1, 2);
    const struct {
        const char* name;
        std::string bytes;
        std::string text;
    } cases[] = {
        {"block number beyond 16 bits", head + object(100000), blocks},
        {"32768 blocks", manyBlocks, blocks},
        {"wire from a block beyond 16 bits", head + connection(0, 40000, 2), blocks},
        {"wire to a block beyond 16 bits", head + connection(0, 1, 99999), blocks},
        {"wire number beyond 16 bits", head + connection(32768, 1, 2), wires},
        {"32769 wires", manyWires, wires},
        {"block number that is no number", head + "[OBJECT]\r\n1e5\r\n", "Ungültige numerische Eingabe"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ioErrorOfLoad(c.bytes), c.text) << c.name;
        EXPECT_EQ(loaded.ObjectCount(), 0) << c.name;
        EXPECT_TRUE(loaded.ConnectionList().empty()) << c.name;
    }
    // The largest diagram the numbers hold still loads.
    std::string largest = head;
    // One block fewer than in manyBlocks, so both sides of the limit are tested.
    for (long n = 1; n <= 32767; ++n) largest += object(n);
    loadBytes(largest);
    EXPECT_EQ(loaded.ObjectCount(), 32767);
}

// The text itself is not stored; it counts as 0 and comes back as such.
TEST_F(SimulationFileTest, TextThatIsNoNumberIsSavedAsItsValue) {
    params.SetText(Field::SimTime, "zehn");
    SaveSimulation(diagram, params, file);
    LoadSimulation(loaded, loadedParams, file, ui);
    EXPECT_EQ(loadedParams.Text(Field::SimTime), "   0.000");
}

// In the fixed form 1E+251 would take 252 digits, a point and three decimals, 256 characters and
// so one more than the 255 checked below. The second load is compared with the values after the
// first, not with the literal, because the round trip is what has to be exact.
TEST_F(SimulationFileTest, EveryTimeThatLoadsIsSavedSoThatItLoadsAgain) {
    for (const char* huge : {"1E+251", "1E+252", "1.7E+308", "-1E+300", "4.9E-324"}) {
        loadBytes(std::string("[VERSION]\r\n0.994\r\n[PARAMETER]\r\n") + huge + "\r\n" + huge + "\r\n" + huge +
                  "\r\n0\r\n1\r\n");
        const SimTimes first = loadedParams.Values();
        SaveSimulation(loaded, loadedParams, file);
        for (const std::string& line : {loadedParams.Text(Field::SimTime), loadedParams.Text(Field::StepTime)})
            EXPECT_LE(line.size(), 255u) << huge;
        Diagram again;
        SimParameters againParams;
        LoadSimulation(again, againParams, file, ui);
        EXPECT_EQ(againParams.Values().Time, first.Time) << huge;
        EXPECT_EQ(againParams.Values().Step, first.Step) << huge;
        EXPECT_EQ(againParams.Values().PlotStep, first.PlotStep) << huge;
    }
}

TEST_F(SimulationFileTest, FailedSaveKeepsTheOldFile) {
    test::writeBytes(file, "alt");
    // Let the file system refuse everything past 100 bytes: the save fails
    // half way, as on a full disk.
    std::signal(SIGXFSZ, SIG_IGN);
    // Exceeding the limit raises SIGXFSZ, which ends the process by default; with the signal
    // ignored, the write fails with an error instead. Only the soft limit is lowered, so an
    // ordinary user can raise it again.
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 100;
    setrlimit(RLIMIT_FSIZE, &small);
    std::string error;
    try {
        SaveSimulation(diagram, params, file);
    } catch (const IoError& e) {
        error = e.what();
    }
    // The limit holds for the whole process, so it is restored before the expectations, whose
    // output may itself go to a file.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, SIG_DFL);

    EXPECT_EQ(error, "Schreibfehler");
    EXPECT_EQ(test::readBytes(file), "alt");
    int entries = 0;
    // The old file is the one entry expected; a leftover beside it would make two.
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++entries;
    EXPECT_EQ(entries, 1) << "no temporary file is left behind";

    try {
        SaveSimulation(diagram, params, dir.file("nicht/da.SIM"));
        FAIL();
    } catch (const IoError& e) {
        EXPECT_STREQ(e.what(), "Pfad nicht gefunden");
    }
}

// Every prefix of a real file, and damaged copies of it, either load or
// raise IoError; an aborted load leaves nothing behind, and the check never
// reads outside the model.
TEST_F(SimulationFileTest, PrefixesAndDamagedFilesNeverBreakTheModel) {
    const std::string whole = kSavedBytes;
    // A failed load must leave the target empty. After a successful one the result of the check is
    // ignored, because damaged data may be consistent or not; the call is there to walk the model
    // that was read.
    auto probe = [&](const std::string& bytes) {
        const std::string error = ioErrorOfLoad(bytes);
        if (!error.empty()) {
            EXPECT_EQ(loaded.ObjectCount(), 0);
            EXPECT_TRUE(loaded.ConnectionList().empty());
        } else {
            DiagramIsConsistent(loaded, lib);
        }
    };
    // Runs from the empty file up to and including the whole one.
    for (std::size_t n = 0; n <= whole.size(); ++n) probe(whole.substr(0, n));

    // Cut after the input and output counts of the second block: its
    // parameter count reads 0 and no longer fits its type.
    const std::string counts = "  Regler \xDC\r\n1\r\n1\r\n";
    EXPECT_EQ(ioErrorOfLoad(whole.substr(0, whole.find(counts) + counts.size())), "");
    EXPECT_EQ(loaded.ObjectCount(), 2);
    EXPECT_FALSE(DiagramIsConsistent(loaded, lib)) << "a cut-off block does not fit its type";

    const char damage[] = {'\0', '\x1A', '\xFF', '-', ' ', '\n', '9', '['};
    // Each damage goes into a fresh copy, so exactly one byte is replaced at a time. The step of 3
    // keeps the number of loads down.
    for (std::size_t at = 0; at < whole.size(); at += 3) {
        for (char c : damage) {
            std::string bytes = whole;
            bytes[at] = c;
            probe(bytes);
        }
    }
    // Puts 100000 digits inside the file, then tries records that announce up to 32767 ports or
    // segments and end without them.
    probe(whole.substr(0, 200) + std::string(100000, '7') + whole.substr(200));
    probe("[OBJECT]\r\n1\r\n3\r\n0\r\n0\r\n\r\n32767\r\n32767\r\n252\r\n0\r\n");
    probe("[CONNECTION]\r\n0\r\n1\r\n1\r\n2\r\n1\r\n32767\r\n");
    std::string binary;
    // The factor is odd, so its low byte passes through all 256 values in every 256 steps,
    // beginning 0, 239, 222. The data is the same on each run, which makes a failure repeatable.
    for (int i = 0; i < 4096; ++i) binary += static_cast<char>((i * 7919) & 0xFF);
    probe(binary);
}

// Ordinary users, as CTest runs them.
class SaveSimulationAsUser : public SimulationFileTest {
protected:
    void SetUp() override {
        // The skip returns before the base SetUp runs, and the test body is not executed.
        if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser; CTest runs this as nobody";
        SimulationFileTest::SetUp();
    }
};

TEST_F(SaveSimulationAsUser, AWriteProtectedFileIsRefusedAndLeftAlone) {
    test::writeBytes(file, "alt");
    ::chmod(file.c_str(), 0444);
    // Renaming a new file over this one would need write permission only for the directory, so the
    // refusal has to take the file's own mode into account.
    try {
        SaveSimulation(diagram, params, file);
        ADD_FAILURE() << "a write-protected file was replaced";
    } catch (const IoError& e) {
        EXPECT_STREQ(e.what(), "Zugriff verweigert");
    }
    EXPECT_EQ(test::readBytes(file), "alt");
    ::chmod(file.c_str(), 0644);
    // With write permission back, the same save succeeds, which shows that the mode alone caused
    // the refusal.
    SaveSimulation(diagram, params, file);
    EXPECT_EQ(test::readBytes(file), kSavedBytes);
}

}  // namespace
}  // namespace tavo
