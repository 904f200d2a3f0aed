/*
 * Writes small library texts to a temporary file, loads them into a Library and checks the
 * resulting types, the report and the error paths. Two kinds of failure are kept apart: unreadable
 * numbers and a missing file throw IoError during the load, while counts that don't fit come back
 * in the report. That report then goes to CheckObjectLibrary together with the same Library, which
 * on a bad report shows one message and empties the list. Tests that load twice rely on the
 * fixture keeping one Library throughout.
 */
#include "core/model/object_library.h"

#include <gtest/gtest.h>

#include "core/model/block_model.h"
#include "core/platform/io_error.h"
#include "support/recording_ui.h"
#include "support/temp_dir.h"

namespace tavo {
namespace {

class ObjectLibraryTest : public ::testing::Test {
protected:
    // Each call overwrites the same file and loads into the same lib, so a second call within a
    // test shows what happens to types that are already there.
    ObjectLibraryReport load(const std::string& bytes) {
        test::writeBytes(file, bytes);
        return LoadObjectLibrary(lib, file);
    }

    // Returns an empty string when the load succeeds, so comparing with a message also proves that
    // something was thrown. Exceptions other than IoError pass through and fail the test.
    std::string ioErrorOf(const std::string& bytes) {
        try {
            load(bytes);
        } catch (const IoError& e) {
            return e.what();
        }
        return "";
    }

    test::TempDir dir;
    // Initialised from dir, so it has to stay declared after it.
    std::string file = dir.file("TEST.OBD");
    Library lib;
};

// Two records the way a person might lay them out: comments around them,
// the group on the type number's line, counts and ports spread over lines,
// a record without parameters directly followed by the next header.
const char* const kTwoTypes =
    "Bibliothek fuer Tests\r\n"
    "[REFOBJECT]\r\n"
    "0 3 Rest der Zeile wird ueberlesen\r\n"
    "Sprung\r\n"
    "sprung.bmp\r\n"
    "0 1\r\n"
    "3 0\r\n"
    "40 16 7\r\n"
    "1.0 Sprungzeit\r\n"
    "Sprungzeit [s]\r\n"
    "  0.1\r\n"
    "Anfangswert\r\n"
    "-2.5E+0000\r\n"
    "Endwert\r\n"
    "irgendein Text\r\n"
    "[REFOBJECT]\r\n"
    "1\r\n"
    "2\r\n"
    "Plotter\r\n"
    "plotter.bmp\r\n"
    "1\r\n0\r\n0\r\n0\r\n"
    "0\r\n16\r\n0\r\n"
    "[REFOBJECT]\r\n"
    "2\n12\nSumme\nsumme.bmp\n2 1 2 0\n0 8 0 0 24 0 40 16 0\n1.0\nFaktor 1\n-1.0\nFaktor 2\n";

TEST_F(ObjectLibraryTest, ReadsRecordsLaidOutFreely) {
    const ObjectLibraryReport report = load(kTwoTypes);
    EXPECT_TRUE(ObjectLibraryIsValid(report));
    ASSERT_EQ(lib.RefObjectList().size(), 3u);

    const MRefObject& step = *lib.RefObjectList()[0];
    EXPECT_EQ(step.Group, 0);
    EXPECT_EQ(step.Number, 3);
    EXPECT_EQ(step.Name, "Sprung");
    EXPECT_EQ(step.BitmapFile, "sprung.bmp");
    EXPECT_EQ(step.InCount(), 0);
    EXPECT_EQ(step.OutCount(), 1);
    EXPECT_EQ(step.ParCount(), 3);
    EXPECT_EQ(step.EngineInfo, 0);
    EXPECT_EQ(step.Outputs[0].DX, 40);
    EXPECT_EQ(step.Outputs[0].DY, 16);
    EXPECT_EQ(step.Outputs[0].Tag, 7);
    EXPECT_EQ(step.Params[0].Value, 1.0f);
    EXPECT_EQ(step.Params[0].Name, "Sprungzeit [s]");
    EXPECT_EQ(step.Params[1].Value, 0.1f) << "stored as the float nearest to 0.1";
    EXPECT_EQ(step.Params[2].Value, -2.5f);
    EXPECT_EQ(step.Params[2].Name, "Endwert");

    const MRefObject& plotter = *lib.RefObjectList()[1];
    EXPECT_EQ(plotter.Number, 2);
    EXPECT_EQ(plotter.Group, 1);
    EXPECT_EQ(plotter.InCount(), 1);
    EXPECT_EQ(plotter.Inputs[0].DY, 16);
    EXPECT_EQ(plotter.ParCount(), 0);

    const MRefObject& sum = *lib.RefObjectList()[2];
    EXPECT_EQ(sum.Name, "Summe") << "LF-only lines read too";
    // The counts "2 1 2 0" call for three ports of three numbers each, inputs before outputs: (0 8
    // 0), (0 24 0), then (40 16 0) for the output.
    ASSERT_EQ(sum.InCount(), 2);
    EXPECT_EQ(sum.Inputs[1].DY, 24);
    EXPECT_EQ(sum.Outputs[0].DX, 40);
    EXPECT_EQ(sum.Params[1].Value, -1.0f);
    EXPECT_EQ(lib.FindRefObject(12), &sum);
}

// Covers both ends of the 16-bit range, in rising and falling order, and the same number twice.
TEST_F(ObjectLibraryTest, TypeNumbersAreTakenAsTheyStandInAnyOrder) {
    const std::string highest = "[REFOBJECT]\r\n0\r\n32767\r\nHoch\r\nh.bmp\r\n0\r\n1\r\n0\r\n0\r\n40\r\n16\r\n0\r\n";
    const std::string lowest = "[REFOBJECT]\r\n1\r\n-32768\r\nTief\r\nt.bmp\r\n1\r\n0\r\n0\r\n0\r\n0\r\n16\r\n0\r\n";
    for (const std::string& bytes : {highest + lowest, lowest + highest, highest + highest}) {
        EXPECT_TRUE(ObjectLibraryIsValid(load(bytes))) << bytes;
        ASSERT_EQ(lib.RefObjectList().size(), 2u);
        EXPECT_NE(lib.FindRefObject(bytes.find("Tief") != std::string::npos ? -32768 : 32767), nullptr);
        EXPECT_NE(lib.FindRefObject(32767), nullptr);
    }
    // lib still holds the last pair, highest + highest: a duplicate number is neither rejected nor
    // merged.
    EXPECT_EQ(lib.RefObjectList()[0]->Name, "Hoch");
    EXPECT_EQ(lib.RefObjectList()[1]->Number, 32767);
}

// A trailing blank or lower case is enough for a header not to count, and the lines after it are
// then skipped like any comment. An empty file gives an empty list, not an error.
TEST_F(ObjectLibraryTest, OnlyExactHeaderLinesStartRecords) {
    load("[REFOBJECT] \r\n0\r\n1\r\nNicht\r\n[refobject]\r\n");
    EXPECT_TRUE(lib.RefObjectList().empty());
    load("");
    EXPECT_TRUE(lib.RefObjectList().empty());
}

// The 45 characters beyond 255 are discarded; were they left unread, they would turn up as the
// bitmap name and shift every later field.
TEST_F(ObjectLibraryTest, LongNameIsCutAndTheNextFieldComesFromTheNextLine) {
    load("[REFOBJECT]\r\n0\r\n5\r\n" + std::string(300, 'N') + "\r\nsinus.bmp\r\n0\r\n1\r\n0\r\n0\r\n1\r\n2\r\n3\r\n");
    ASSERT_EQ(lib.RefObjectList().size(), 1u);
    EXPECT_EQ(lib.RefObjectList()[0]->Name.str(), std::string(255, 'N'));
    EXPECT_EQ(lib.RefObjectList()[0]->BitmapFile, "sinus.bmp");
    EXPECT_EQ(lib.RefObjectList()[0]->Outputs[0].Tag, 3);
}

// Running out of data is no IoError. The missing counts read as 0, so no ports or parameters
// follow.
TEST_F(ObjectLibraryTest, TruncatedRecordReadsZerosAndEmptyLines) {
    load("[REFOBJECT]\r\n0\r\n7\r\nRampe\r\n");
    ASSERT_EQ(lib.RefObjectList().size(), 1u);
    const MRefObject& t = *lib.RefObjectList()[0];
    EXPECT_EQ(t.Name, "Rampe");
    EXPECT_EQ(t.BitmapFile, "");
    EXPECT_EQ(t.InCount(), 0);
    EXPECT_EQ(t.ParCount(), 0);
}

TEST_F(ObjectLibraryTest, SecondLoadReplacesAllTypes) {
    load(kTwoTypes);
    load("[REFOBJECT]\r\n4\r\n60\r\nAnalogeingang\r\nae.bmp\r\n0 1 0 0 40 16 0\r\n");
    ASSERT_EQ(lib.RefObjectList().size(), 1u);
    EXPECT_EQ(lib.RefObjectList()[0]->Number, 60);
    EXPECT_EQ(lib.FindRefObject(3), nullptr);
}

TEST_F(ObjectLibraryTest, IoErrorsCarryTheRunTimeTexts) {
    EXPECT_EQ(ioErrorOf("[REFOBJECT]\r\n0\r\nzwei\r\n"), "Ungültige numerische Eingabe");
    // 70000 is a well-formed number but exceeds 32767, and gets the same text as a word.
    EXPECT_EQ(ioErrorOf("[REFOBJECT]\r\n0\r\n70000\r\n"), "Ungültige numerische Eingabe");
    EXPECT_EQ(ioErrorOf("[REFOBJECT]\r\n0 1\r\nK\r\nk.bmp\r\n0 1 1 0 40 16 0\r\n1e39\r\nWert\r\n"),
              "Ungültige numerische Eingabe")
        << "a default beyond the float range";

    // The types read before the error stay.
    EXPECT_EQ(ioErrorOf(std::string(kTwoTypes) + "[REFOBJECT]\r\nx\r\n"), "Ungültige numerische Eingabe");
    // Three types from kTwoTypes plus the record whose group "x" failed: a record that breaks off
    // at its first field still stays in the list.
    EXPECT_EQ(lib.RefObjectList().size(), 4u);

    try {
        LoadObjectLibrary(lib, dir.file("FEHLT.OBD"));
        FAIL();
    } catch (const IoError& e) {
        EXPECT_STREQ(e.what(), "Datei nicht gefunden");
    }
    EXPECT_TRUE(lib.RefObjectList().empty()) << "the old library is dropped first";
}

struct CheckCase {
    const char* name;
    const char* counts;  // InCount OutCount ParCount EngineInfo
    bool valid;
};

// Adds the parameter to the existing fixture through WithParamInterface, since TestWithParam would
// bring in a second ::testing::Test base.
class ObjectLibraryCheckTest : public ObjectLibraryTest, public ::testing::WithParamInterface<CheckCase> {};

// The tested record follows three good ones, so a rejection must drop those as well. Its text ends
// after the counts; ports and parameters are read past the end of the file, which by itself
// doesn't make the library invalid.
TEST_P(ObjectLibraryCheckTest, CountsMustFitTheArrays) {
    const CheckCase& c = GetParam();
    const ObjectLibraryReport report =
        load(std::string(kTwoTypes) + "[REFOBJECT]\r\n3\r\n99\r\nX\r\nx.bmp\r\n" + c.counts + "\r\n");
    EXPECT_EQ(ObjectLibraryIsValid(report), c.valid);

    test::RecordingUi ui;
    EXPECT_EQ(CheckObjectLibrary(lib, report, LibraryCheckContext::FileOpen, ui), c.valid);
    if (c.valid) {
        EXPECT_TRUE(ui.messages.empty());
        EXPECT_EQ(lib.RefObjectList().size(), 4u);
    } else {
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].kind, MsgKind::Error);
        EXPECT_EQ(ui.messages[0].caption, "Fehler");
        EXPECT_EQ(ui.messages[0].text, "Die Datei ist fehlerhaft und kann nicht verwendet werden.");
        EXPECT_TRUE(lib.RefObjectList().empty());
    }
}

// 252 and 253 parameters pin the limit from both sides. The negative cases put the bad count in
// different fields, so each has to be checked on its own.
INSTANTIATE_TEST_SUITE_P(Cases, ObjectLibraryCheckTest,
                         ::testing::Values(CheckCase{"Ordinary", "1 1 2 0", true},
                                           CheckCase{"NegativeInputs", "-1 1 0 0", false},
                                           CheckCase{"NegativeParameters", "0 1 -3 0", false},
                                           CheckCase{"MostParameters", "0 0 252 0", true},
                                           CheckCase{"TooManyParameters", "0 0 253 0", false},
                                           CheckCase{"TooManyPorts", "10923 0 0 0", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A count of -1 doesn't throw; the load returns normally and only the report reveals it. The
// context selects the wording, while the list is emptied just as for FileOpen.
TEST_F(ObjectLibraryTest, StartUpCheckHasItsOwnMessage) {
    const ObjectLibraryReport report = load("[REFOBJECT]\r\n0 1\r\nX\r\nx.bmp\r\n-1 0 0 0\r\n");
    test::RecordingUi ui;
    EXPECT_FALSE(CheckObjectLibrary(lib, report, LibraryCheckContext::StartUp, ui));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "Die Objekt Bibliothek ist fehlerhaft und kann nicht verwendet werden.");
    EXPECT_TRUE(lib.RefObjectList().empty());
}

}  // namespace
}  // namespace tavo
