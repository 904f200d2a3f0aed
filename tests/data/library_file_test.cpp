// The shipped DEFAULT.OBD: read by the program's own reader, it must offer
// exactly the block types of the block table, with pictures whose edges
// carry the ports, and it must be what the description generates.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "core/model/block_model.h"
#include "core/model/object_library.h"
#include "libgen/block_catalog.h"
#include "libgen/library_writer.h"
#include "support/temp_dir.h"

namespace tavo {
namespace {

const std::string kLibDir = TAVO_DATA_SOURCE_DIR "/LIB";
// Built from kLibDir, which must stay above it: constants in one source file are initialised in
// the order they are written.
const std::string kLibFile = kLibDir + "/DEFAULT.OBD";

struct Param {
    const char* name;
    float value;
};

// One row of the block table: group, type number, name, number of inputs and outputs, and the
// parameters with their default values. The parameter order counts, since the tests compare by
// position.
struct Expected {
    int group;
    int number;
    const char* name;
    int in;
    int out;
    std::vector<Param> params;
};

// The block table, written out independently of the generator's description.
const std::vector<Expected>& blockTable() {
    // The rows stand in the order of the library file, which is not that of the numbers: 31
    // follows 10 in group 0. A new type needs its row at the matching position. Built once, on the
    // first call.
    static const std::vector<Expected> table = {
        {0, 1, "Konstante", 0, 1, {{"Wert", 1.0f}}},
        {0, 3, "Sprung", 0, 1, {{"Sprungzeit [s]", 1.0f}, {"Anfangswert", 0.0f}, {"Endwert", 1.0f}}},
        {0, 4, "Rampe", 0, 1, {{"Startzeit [s]", 0.0f}, {"Steigung [1/s]", 1.0f}, {"Anfangswert", 0.0f}}},
        {0, 5, "Sinus", 0, 1, {{"Amplitude", 1.0f}, {"Frequenz [Hz]", 1.0f}, {"Phase [Grad]", 0.0f}, {"Offset", 0.0f}}},
        {0, 6, "Rechteck", 0, 1, {{"Amplitude", 1.0f}, {"Frequenz [Hz]", 1.0f}, {"Tastgrad", 0.5f}, {"Offset", 0.0f}}},
        {0, 7, "Dreieck", 0, 1, {{"Amplitude", 1.0f}, {"Frequenz [Hz]", 1.0f}, {"Offset", 0.0f}}},
        {0, 8, "Rauschen", 0, 1, {{"Mittelwert", 0.0f}, {"Streuung", 1.0f}, {"Startwert", 1.0f}}},
        {0, 9, "Impuls", 0, 1, {{"Startzeit [s]", 1.0f}, {"Dauer [s]", 0.1f}, {"Höhe", 1.0f}}},
        {0, 10, "Zeit", 0, 1, {}},
        {0, 31, "Potentiometer", 0, 1, {{"Startwert", 0.5f}, {"Minimum", 0.0f}, {"Maximum", 1.0f}}},
        {1, 2, "Plotter", 1, 0, {}},
        {1, 29, "Oszilloskop", 1, 0, {}},
        {1, 30, "Voltmeter", 1, 0, {{"Untere Grenze", 0.0f}, {"Obere Grenze", 10.0f}}},
        {1, 11, "Abschluss", 1, 0, {}},
        {2, 12, "Summe", 2, 1, {{"Faktor 1", 1.0f}, {"Faktor 2", 1.0f}}},
        {2, 25, "Summe 3", 3, 1, {{"Faktor 1", 1.0f}, {"Faktor 2", 1.0f}, {"Faktor 3", 1.0f}}},
        {2, 13, "Differenz", 2, 1, {}},
        {2, 14, "Produkt", 2, 1, {}},
        {2, 15, "Division", 2, 1, {}},
        {2, 16, "Verstärkung", 1, 1, {{"K", 1.0f}}},
        {2, 17, "Betrag", 1, 1, {}},
        {2, 18, "Signum", 1, 1, {}},
        {2, 19, "Quadrat", 1, 1, {}},
        {2, 20, "Wurzel", 1, 1, {}},
        {2, 21, "Minimum", 2, 1, {}},
        {2, 22, "Maximum", 2, 1, {}},
        {2, 23, "Verzweigung", 1, 2, {}},
        {2, 24, "Verzweigung 3", 1, 3, {}},
        {3, 40, "Integrator", 1, 1, {{"Ki [1/s]", 1.0f}, {"Anfangswert", 0.0f}}},
        {3, 41, "Differenzierer", 1, 1, {{"Kd [s]", 1.0f}, {"T1 [s]", 0.01f}}},
        {3, 42, "PT1", 1, 1, {{"K", 1.0f}, {"T [s]", 1.0f}}},
        {3, 43, "PT2", 1, 1, {{"K", 1.0f}, {"T [s]", 1.0f}, {"D", 1.0f}}},
        {3, 44, "PI-Regler", 1, 1, {{"Kp", 1.0f}, {"Ti [s]", 1.0f}}},
        {3, 45, "PID-Regler", 1, 1, {{"Kp", 1.0f}, {"Ti [s]", 1.0f}, {"Td [s]", 0.0f}, {"T1 [s]", 0.01f}}},
        {3, 46, "Totzeit", 1, 1, {{"Tt [s]", 1.0f}}},
        {3, 47, "Begrenzer", 1, 1, {{"Untere Grenze", -1.0f}, {"Obere Grenze", 1.0f}}},
        {3,
         48,
         "Zweipunktglied",
         1,
         1,
         {{"Einschaltschwelle", 0.5f}, {"Ausschaltschwelle", -0.5f}, {"Ausgang ein", 1.0f}, {"Ausgang aus", 0.0f}}},
        {3, 49, "Totzone", 1, 1, {{"Breite", 1.0f}}},
        {3, 50, "Abtast-Halteglied", 1, 1, {{"Abtastzeit [s]", 0.1f}}},
        {3, 51, "Schalter", 3, 1, {{"Schwelle", 0.5f}}},
        {3, 52, "PDT1", 1, 1, {{"K", 1.0f}, {"TD [s]", 1.0f}, {"T1 [s]", 0.1f}}},
        {3,
         53,
         "Übertragungsfunktion",
         1,
         1,
         {{"b0", 1.0f}, {"b1", 0.0f}, {"b2", 0.0f}, {"a0", 1.0f}, {"a1", 1.0f}, {"a2", 0.0f}}},
        {3, 54, "Einheitsverzögerung", 1, 1, {{"Anfangswert", 0.0f}}},
        {4, 60, "Analogeingang", 0, 1, {{"Kanal", 0.0f}, {"Faktor", 1.0f}, {"Offset", 0.0f}}},
        {4, 61, "Analogausgang", 1, 0, {{"Kanal", 0.0f}, {"Faktor", 1.0f}}},
        {4, 62, "Digitaleingang", 0, 1, {{"Kanal", 0.0f}}},
        {4, 63, "Digitalausgang", 1, 0, {{"Kanal", 0.0f}, {"Schwelle", 0.5f}}},
        {4, 64, "Zählereingang", 0, 1, {{"Kanal", 0.0f}}},
        {5, 70, "Eingang", 0, 1, {{"Nummer", 1.0f}}},
        {5, 71, "Ausgang", 1, 0, {{"Nummer", 1.0f}}},
        {5, 72, "Teilsystem", 0, 0, {}},
    };
    return table;
}

// Width and height from a BMP file's header (BITMAPINFOHEADER: little-endian
// 32-bit fields at offsets 18 and 22; a negative height means top-down).
struct BmpSize {
    // Stays false when the header cannot be read, so that a size of 0 is not taken for a real
    // picture.
    bool ok = false;
    int width = 0;
    int height = 0;
};

BmpSize readBmpSize(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // 26 bytes are just enough: the height field starts at offset 22 and ends at 25.
    unsigned char h[26] = {};
    // A missing file, one shorter than 26 bytes or one without the BM mark gives a result with ok
    // false.
    if (!in.read(reinterpret_cast<char*>(h), sizeof h) || h[0] != 'B' || h[1] != 'M') return {};
    // Each byte is widened to 32 unsigned bits before the shift; as a plain int, a top byte of 128
    // or more would not fit when shifted by 24. The bytes 21 00 00 00 (hex) give 33, and DF FF FF
    // FF give -33.
    const auto le32 = [&h](int at) {
        return static_cast<std::int32_t>(
            static_cast<std::uint32_t>(h[at]) | static_cast<std::uint32_t>(h[at + 1]) << 8 |
            static_cast<std::uint32_t>(h[at + 2]) << 16 | static_cast<std::uint32_t>(h[at + 3]) << 24);
    };
    const std::int32_t height = le32(22);
    // Only the amount matters for the ports, so -33 is returned as 33.
    return {true, le32(18), height < 0 ? -height : height};
}

class DefaultLibrary : public ::testing::Test {
protected:
    // Asserts nothing itself; the report is kept so that a test can judge it and name the first
    // fault.
    void SetUp() override { report = LoadObjectLibrary(library, kLibFile); }

    Library library;
    ObjectLibraryReport report;
};

TEST_F(DefaultLibrary, ReadsWithoutFaultsInTheOrderOfTheTable) {
    EXPECT_TRUE(ObjectLibraryIsValid(report));
    // front() is evaluated only on failure, when the list holds at least one fault.
    EXPECT_TRUE(report.faults.empty()) << report.faults.front();
    const auto& types = library.RefObjectList();
    // The loop indexes both lists, so different lengths must end the test here.
    ASSERT_EQ(types.size(), blockTable().size());
    for (std::size_t i = 0; i < types.size(); ++i) {
        EXPECT_EQ(types[i]->Number, blockTable()[i].number) << "position " << i;
    }
}

TEST_F(DefaultLibrary, EveryTypeMatchesTheBlockTable) {
    for (const Expected& e : blockTable()) {
        SCOPED_TRACE(e.name);
        // Looked up by number, so a type in the wrong position still has its contents checked
        // here.
        const MRefObject* t = library.FindRefObject(e.number);
        // The pointer is used right below, so a missing type ends the test.
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->Group, e.group);
        EXPECT_EQ(t->Name, e.name);
        EXPECT_EQ(t->InCount(), e.in);
        EXPECT_EQ(t->OutCount(), e.out);
        EXPECT_EQ(t->EngineInfo, 0);
        // Ends the test before the loop could index past the parameters read from the file.
        ASSERT_EQ(t->ParCount(), static_cast<int>(e.params.size()));
        for (std::size_t k = 0; k < e.params.size(); ++k) {
            EXPECT_EQ(t->Params[k].Name, e.params[k].name);
            // Compared without a tolerance: the value in the file must be read as the very float
            // the table holds, for example 0.01f.
            EXPECT_EQ(t->Params[k].Value, e.params[k].value) << e.params[k].name;
        }
    }
}

TEST_F(DefaultLibrary, NumbersAndPictureFilesAreUnique) {
    std::set<int> numbers;
    std::set<std::string> files;
    for (const auto& t : library.RefObjectList()) {
        // insert reports false in second if the value was there already, which exposes the
        // duplicate.
        EXPECT_TRUE(numbers.insert(t->Number).second) << t->Number;
        EXPECT_TRUE(files.insert(t->BitmapFile.str()).second) << t->BitmapFile.str();
    }
}

TEST_F(DefaultLibrary, PortsLieOnThePictureEdgesAndOnTheGrid) {
    for (const auto& t : library.RefObjectList()) {
        SCOPED_TRACE(t->Name.str());
        const std::string picture = kLibDir + "/" + t->BitmapFile.str();
        ASSERT_TRUE(std::filesystem::is_regular_file(picture)) << picture;
        const BmpSize size = readBmpSize(picture);
        ASSERT_TRUE(size.ok) << picture;
        // Checks one side of a block. All its ports must share the x of that picture edge, and a
        // block without ports on that side passes, as the loop does not run.
        const auto check = [&](const std::vector<TPortRec>& ports, int edgeX, const char* kind) {
            int previousY = -1;
            for (std::size_t k = 0; k < ports.size(); ++k) {
                SCOPED_TRACE(std::string(kind) + " " + std::to_string(k + 1));
                EXPECT_EQ(ports[k].DX, edgeX);
                EXPECT_GT(ports[k].DY, 0);
                // Together with the check above, this keeps ports off the top and bottom pixel
                // rows: in a picture 33 high they may lie from 1 to 31.
                EXPECT_LT(ports[k].DY, size.height - 1);
                EXPECT_GT(ports[k].DY, previousY) << "ports run from top to bottom";
                previousY = ports[k].DY;
                // A block dropped on the grid has its ports on the grid too.
                EXPECT_EQ(ports[k].DX % 8, 0);
                EXPECT_EQ(ports[k].DY % 8, 0);
                EXPECT_EQ(ports[k].Tag, 0);
            }
        };
        check(t->Inputs, 0, "input");
        // Columns count from 0, so the right edge is one less than the width.
        check(t->Outputs, size.width - 1, "output");
    }
}

TEST(DefaultLibraryFile, IsWhatTheDescriptionGenerates) {
    test::TempDir dir;
    // Writes the generator's catalogue to a temporary file and leaves the shipped one alone, so
    // the test can only report a difference.
    libgen::WriteObjectLibrary(libgen::BlockCatalog(), dir.file("DEFAULT.OBD"));
    const std::string generated = test::readBytes(dir.file("DEFAULT.OBD"));
    const std::string shipped = test::readBytes(kLibFile);
    // Without this an unreadable library would be reported as stale.
    ASSERT_FALSE(shipped.empty());
    EXPECT_TRUE(generated == shipped) << "data/LIB/DEFAULT.OBD is stale: rebuild it with the regenerate_library target";
}

TEST(DefaultLibraryFile, IsCp1252WithCrLfLineEnds) {
    const std::string bytes = test::readBytes(kLibFile);
    ASSERT_FALSE(bytes.empty());
    // Carriage return and line feed must come in pairs, so each is checked for its partner. The
    // index tests come first in the conditions and keep the access inside the text at both ends.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n') {
            ASSERT_TRUE(i > 0 && bytes[i - 1] == '\r') << "bare LF at byte " << i;
        }
        if (bytes[i] == '\r') {
            ASSERT_TRUE(i + 1 < bytes.size() && bytes[i + 1] == '\n') << "bare CR at byte " << i;
        }
    }
    // "Verstärkung" in CP1252: the umlaut is the single byte 0xE4.
    EXPECT_NE(bytes.find("Verst\xE4rkung\r\n"), std::string::npos);
    // These two bytes are the letter ä in UTF-8.
    EXPECT_EQ(bytes.find("\xC3\xA4"), std::string::npos) << "UTF-8 in the file";
}

TEST(DefaultLibraryFile, PortRowsAreSpreadAboutTheMiddle) {
    // Ports lie 16 apart around the middle row. Two in height 33 have their middle at 16 and get 8
    // and 24. Three in height 33 would then land on 0, 16 and 32, on the picture's border, so they
    // move together to 8, 16 and 24; height 49 has room for 8, 24 and 40.
    const struct {
        int count;
        int height;
        std::vector<int> rows;
    } cases[] = {
        {0, 33, {}}, {1, 33, {16}}, {2, 33, {8, 24}}, {3, 49, {8, 24, 40}}, {3, 33, {8, 16, 24}}, {1, 49, {24}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(libgen::PortRows(c.count, c.height), c.rows) << c.count << " ports, height " << c.height;
    }
}

}  // namespace
}  // namespace tavo
