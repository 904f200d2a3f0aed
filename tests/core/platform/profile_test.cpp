// Profile files: lookup rules, integer values, writes that keep every other
// line, deletes, failures and files no one should have to read.
#include "core/platform/profile.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <random>
#include <string>

#include "core/platform/io_error.h"
#include "support/temp_dir.h"

namespace tavo {
namespace {

using test::readBytes;
using test::TempDir;
using test::writeBytes;
using namespace std::string_literals;

const std::string kSample = std::string(TAVO_TEST_DATA_DIR) + "/settings_mixed_forms.ini";

TEST(Profile, MissingFileSectionOrKeyGivesTheDefault) {
    TempDir dir;
    const std::string missing = dir.file("none.ini");
    EXPECT_EQ(getProfileString(missing, "Path", "RefDataPath", "/x/LIB/"), "/x/LIB/");
    EXPECT_EQ(getProfileString(kSample, "NoSuchSection", "RefDataPath", "d"), "d");
    EXPECT_EQ(getProfileString(kSample, "Path", "NoSuchKey", "d"), "d");
    EXPECT_EQ(getProfileInt(missing, "Setup", "WorkGrid", 8), 8);
    // The default is cut like any value.
    EXPECT_EQ(getProfileString(missing, "a", "b", std::string(300, 'x')), std::string(255, 'x'));
    EXPECT_EQ(getProfileString(missing, "a", "b", "Übersicht", 3), "Übe");
    EXPECT_FALSE(std::filesystem::exists(missing));
}

struct Lookup {
    const char* section;
    const char* key;
    const char* expected;
};

TEST(Profile, LookupRules) {
    const Lookup table[] = {
        {"Path", "RefDataPath", "/opt/tavo/LIB/"},
        {"path", "refdatapath", "/opt/tavo/LIB/"},                  // any case
        {"PATH", "UseDataPath", "/home/anna/DATA/"},                // blanks around key and value
        {"Files", "Object Database", "/opt/tavo/LIB/DEFAULT.OBD"},  // double quotes dropped
        {"Files", "Last File", "  quoted blanks  "},                // single quotes, first occurrence
        {"Files", "Mismatched", "\"half'"},                         // quotes must match
        {"Files", "Empty", ""},
        {"Setup", "WorkGrid", "0x10"},  // header with blanks inside and out
        {"Setup", "ärger", "übel €"},   // CP1252 letters fold too
        {"SETUP", "ÄRGER", "übel €"},
        {"Path", "Only", "<default>"},     // only the first section counts
        {"Files", "orphan", "<default>"},  // keys before any section belong nowhere
        {"Setup", "no equals sign here", "<default>"},
        {"Path", ";UseDataPath", "<default>"},  // comments are not keys
    };
    for (const auto& c : table) {
        EXPECT_EQ(getProfileString(kSample, c.section, c.key, "<default>"), c.expected)
            << "[" << c.section << "] " << c.key;
    }
}

TEST(Profile, IntegerValues) {
    TempDir dir;
    const std::string f = dir.file("int.ini");
    const std::pair<const char*, long> table[] = {
        {"16", 16},
        {"0x10", 16},
        {"0XfF", 255},
        {"  -5", -5},
        {"+7", 7},
        {"12abc", 12},
        {"500ms", 500},
        {"'42'", 42},
        {"0x", 0},
        {"0xg", 0},
        {"abc", -1},
        {"", -1},
        {"-", -1},
        {"x10", -1},
        {"99999999999999999999", -1},
        {"0x8000000000000000", -1},
        {"9223372036854775807", LONG_MAX},
        {"-9223372036854775808", LONG_MIN},
        {"0x7fffffffffffffff", LONG_MAX},
    };
    for (const auto& [text, expected] : table) {
        writeBytes(f, std::string("[S]\r\nk=") + text + "\r\n");
        EXPECT_EQ(getProfileInt(f, "S", "k", -1), expected) << '"' << text << '"';
    }
    EXPECT_EQ(getProfileInt(kSample, "Setup", "WorkGrid", 8), 16);
    EXPECT_EQ(getProfileInt(kSample, "Setup", "Bad", 8), 8);
    EXPECT_EQ(getProfileInt(kSample, "Setup", "Missing", 8), 8);
}

TEST(Profile, ChangingAKeyKeepsEveryOtherLineByteForByte) {
    TempDir dir;
    const std::string f = dir.file("TAVO.INI");
    // LF-only lines, a line the reader does not understand, a NUL byte, a
    // lone CR inside a line, trailing blanks and no final line end.
    writeBytes(f,
               "; comment\n[Windows]\nWorkX=100\n  workY = 5  \ngarbage line\t \n"
               "odd\0byte=1\nlone\rcr\n\n[Other]\nWorkY=keep"s);
    writeProfileString(f, "windows", "WorkY", "321");
    EXPECT_EQ(readBytes(f),
              "; comment\r\n[Windows]\r\nWorkX=100\r\nWorkY=321\r\ngarbage line\t \r\n"
              "odd\0byte=1\r\nlone\rcr\r\n\r\n[Other]\r\nWorkY=keep\r\n"s);
}

TEST(Profile, NewKeyGoesAfterTheLastKeyOfItsSection) {
    TempDir dir;
    const std::string f = dir.file("TAVO.INI");
    writeBytes(f, "[Path]\r\nA=1\r\nB=2\r\n; about files\r\n\r\n[Files]\r\nC=3\r\n");
    writeProfileString(f, "PATH", "New", "x");
    writeProfileString(f, "Files", "Last File", "/data/ü.SIM");
    EXPECT_EQ(readBytes(f),
              "[Path]\r\nA=1\r\nB=2\r\nNew=x\r\n; about files\r\n\r\n[Files]\r\nC=3\r\n"
              "Last File=/data/\xFC.SIM\r\n");

    // A section without keys gets it right after its header.
    writeBytes(f, "[Empty]\r\n\r\n[Next]\r\n");
    writeProfileString(f, "Empty", "k", "v");
    EXPECT_EQ(readBytes(f), "[Empty]\r\nk=v\r\n\r\n[Next]\r\n");
}

TEST(Profile, CreatesFileAndSection) {
    TempDir dir;
    const std::string f = dir.file("TAVO.INI");
    writeProfileString(f, "Path", "RefDataPath", "/opt/LIB/");
    EXPECT_EQ(readBytes(f), "[Path]\r\nRefDataPath=/opt/LIB/\r\n");
    writeProfileString(f, "Files", "Last File", "");
    EXPECT_EQ(readBytes(f), "[Path]\r\nRefDataPath=/opt/LIB/\r\n\r\n[Files]\r\nLast File=\r\n");
    EXPECT_EQ(getProfileString(f, "files", "last file", "d"), "");
    EXPECT_EQ(getProfileString(f, "Path", "RefDataPath", "d"), "/opt/LIB/");

    // No second blank line when the file already ends with one.
    writeBytes(f, "[A]\r\nk=1\r\n\r\n");
    writeProfileString(f, "B", "k", "2");
    EXPECT_EQ(readBytes(f), "[A]\r\nk=1\r\n\r\n[B]\r\nk=2\r\n");

    // No leading blank line in a file that exists but is empty.
    writeBytes(f, "");
    writeProfileString(f, "B", "k", "2");
    EXPECT_EQ(readBytes(f), "[B]\r\nk=2\r\n");
}

TEST(Profile, WrittenValuesReadBackAndCannotSplitTheLine) {
    TempDir dir;
    const std::string f = dir.file("TAVO.INI");
    writeProfileString(f, "Driver", "Drivername", "/opt/Geräte/DUMMY.DRV €");
    EXPECT_EQ(readBytes(f), "[Driver]\r\nDrivername=/opt/Ger\xE4te/DUMMY.DRV \x80\r\n");
    EXPECT_EQ(getProfileString(f, "Driver", "Drivername", ""), "/opt/Geräte/DUMMY.DRV €");
    writeProfileString(f, "Driver", "Drivername", "a\r\n[Evil]\r\nx=1");
    EXPECT_EQ(readBytes(f), "[Driver]\r\nDrivername=a\r\n");
}

// The reader drops blanks and one pair of quotes around a value, as the old
// profile functions did; the writer quotes exactly the values that would
// otherwise come back different, and leaves every other value as it is.
TEST(Profile, ValuesTheReaderWouldChangeAreQuotedAndReadBack) {
    TempDir dir;
    const std::string f = dir.file("TAVO.INI");
    struct Case {
        const char* name;
        std::string value;
        std::string line;
    };
    const Case cases[] = {
        {"plain", "/data/PID.SIM", "k=/data/PID.SIM"},
        {"blank inside", "/data/mein Regler.SIM", "k=/data/mein Regler.SIM"},
        {"quote inside", "a\"b", "k=a\"b"},
        {"quotes that do not match", "\"half'", "k=\"half'"},
        {"a lone quote", "\"", "k=\""},
        {"empty", "", "k="},
        {"folder name ending in a blank", "/data/Ordner /", "k=/data/Ordner /"},
        {"path ending in a blank", "/data/PID ", "k=\"/data/PID \""},
        {"leading blank", " /data/", "k=\" /data/\""},
        {"tabs", "\tx\t", "k=\"\tx\t\""},
        {"only blanks", "   ", "k=\"   \""},
        {"double quotes around", "\"zitiert\"", "k=\"\"zitiert\"\""},
        {"single quotes around", "'zitiert'", "k=\"'zitiert'\""},
        {"two quotes", "''", "k=\"''\""},
        {"quote and trailing blank", "\"a\" ", "k=\"\"a\" \""},
    };
    for (const Case& c : cases) {
        writeBytes(f, "");
        writeProfileString(f, "S", "k", c.value);
        EXPECT_EQ(readBytes(f), "[S]\r\n" + c.line + "\r\n") << c.name;
        EXPECT_EQ(getProfileString(f, "S", "k", "default"), c.value) << c.name;
    }
    // A file other programs share gets its values as given, blank and all.
    writeBytes(f, "");
    writeProfileString(f, "boot", "drivers", "mmsystem.dll ", ProfileValueForm::AsGiven);
    EXPECT_EQ(readBytes(f), "[boot]\r\ndrivers=mmsystem.dll \r\n");
}

TEST(Profile, DeleteKeyAndSection) {
    TempDir dir;
    const std::string f = dir.file("TAVO.INI");
    const std::string original = "[A]\r\nk=1\r\nm=2\r\n\r\n[B]\r\n; note\r\nk=3\r\n\r\n[C]\r\nk=4\r\n";
    writeBytes(f, original);

    deleteProfileKey(f, "a", "K");
    EXPECT_EQ(readBytes(f), "[A]\r\nm=2\r\n\r\n[B]\r\n; note\r\nk=3\r\n\r\n[C]\r\nk=4\r\n");
    deleteProfileSection(f, "b");
    EXPECT_EQ(readBytes(f), "[A]\r\nm=2\r\n\r\n[C]\r\nk=4\r\n");
    EXPECT_EQ(getProfileString(f, "B", "k", "gone"), "gone");

    // Absent keys and sections change nothing; a missing file stays missing.
    writeBytes(f, std::string("[A]\nk=1\n"));
    deleteProfileKey(f, "A", "zz");
    deleteProfileKey(f, "Z", "k");
    deleteProfileSection(f, "Z");
    EXPECT_EQ(readBytes(f), "[A]\nk=1\n");
    const std::string missing = dir.file("missing.ini");
    deleteProfileKey(missing, "A", "k");
    deleteProfileSection(missing, "A");
    EXPECT_FALSE(std::filesystem::exists(missing));
}

void expectWriteFailure(const std::string& file) {
    SCOPED_TRACE(file);
    try {
        writeProfileString(file, "Path", "RefDataPath", "x");
        FAIL() << "no error";
    } catch (const IoError& e) {
        EXPECT_EQ(e.code(), IoErrorCode::ProfileWrite);
        EXPECT_EQ(std::string(e.what()), "Kann nicht nach " + file + " schreiben");
    }
}

TEST(Profile, FailedWriteRaisesTheSettingsError) {
    TempDir dir;
    writeBytes(dir.file("plain"), "not a folder");
    expectWriteFailure(dir.file("plain") + "/TAVO.INI");           // parent is a file
    expectWriteFailure(dir.file("no-such-folder") + "/TAVO.INI");  // parent missing
    std::filesystem::create_directory(dir.file("TAVO.INI"));
    expectWriteFailure(dir.file("TAVO.INI"));  // target is a folder

    EXPECT_THROW(deleteProfileKey(dir.file("TAVO.INI"), "A", "k"), IoError);
    // Nothing left behind: no temporary files beside the targets.
    std::size_t entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
        (void)e;
        ++entries;
    }
    EXPECT_EQ(entries, 2u);  // "plain" and the folder "TAVO.INI"
}

TEST(Profile, ReplacingLeavesNoTemporaryFile) {
    TempDir dir;
    const std::string f = dir.file("TAVO.INI");
    writeBytes(f, "[A]\r\nk=1\r\n");
    std::filesystem::permissions(f, std::filesystem::perms(0640));
    writeProfileString(f, "A", "k", "2");
    std::size_t entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
        EXPECT_EQ(e.path().filename(), "TAVO.INI");
        ++entries;
    }
    EXPECT_EQ(entries, 1u);
    EXPECT_EQ(std::filesystem::status(f).permissions(), std::filesystem::perms(0640));
}

TEST(Profile, ValuesAreCutToTheirLimit) {
    TempDir dir;
    const std::string f = dir.file("TAVO.INI");
    std::string umlauts;
    for (int i = 0; i < 300; ++i) umlauts += "\xE4";
    writeBytes(f, "[S]\r\nlong=" + std::string(300, 'v') + "\r\numl=" + umlauts + "\r\n");
    EXPECT_EQ(getProfileString(f, "S", "long", ""), std::string(255, 'v'));
    EXPECT_EQ(getProfileString(f, "S", "long", "", 79), std::string(79, 'v'));
    std::string expected;
    for (int i = 0; i < 255; ++i) expected += "ä";
    EXPECT_EQ(getProfileString(f, "S", "uml", ""), expected);
}

TEST(Profile, SurvivesHugeLongAndBinaryFiles) {
    TempDir dir;
    const std::string f = dir.file("huge.ini");

    // 10 MB of random bytes (NULs, stray brackets and CRs included), then
    // the key.
    std::mt19937 rng(7);
    std::string junk(10u << 20, '\0');
    for (auto& c : junk) c = static_cast<char>(rng());
    writeBytes(f, junk + "\n[Target]\nkey=found\n");
    EXPECT_EQ(getProfileString(f, "Target", "key", "d"), "found");
    EXPECT_LE(getProfileString(f, "Target", "key", "d", 3).size(), 3u);

    // Lines of 100,000 characters, as key, as value, as section name.
    const std::string big(100000, 'z');
    writeBytes(f, "[" + big + "]\n" + big + "=1\n[S]\nv=" + big + "\nw=\0\0x\n"s);
    EXPECT_EQ(getProfileString(f, "S", "v", ""), std::string(255, 'z'));
    EXPECT_EQ(getProfileString(f, big, big, "d"), "1");
    writeProfileString(f, "S", "new", "1");
    EXPECT_EQ(getProfileString(f, "S", "v", "", 1000), std::string(1000, 'z'));
    EXPECT_EQ(getProfileString(f, "S", "new", ""), "1");

    // NUL bytes inside a value are kept, cut like other bytes.
    writeBytes(f, "[S]\nw=a\0b\n"s);
    EXPECT_EQ(getProfileString(f, "S", "w", ""), "a\0b"s);
}

}  // namespace
}  // namespace tavo
