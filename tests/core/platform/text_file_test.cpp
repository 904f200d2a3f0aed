// TextReader and TextWriter: the old text file rules for lines and numbers,
// error codes, and a writer that never damages the old file.
#include "core/platform/text_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/platform/io_error.h"
#include "support/temp_dir.h"

namespace tavo {
namespace {

using test::readBytes;
using test::TempDir;
using test::writeBytes;

// Reads and writes line-based CP1252 text files through TextReader and TextWriter, inside
// temporary folders. The fixture's open() stores the given bytes under one path and builds a
// reader on them in place of the former one, so a test must be done with one input before it opens
// the next. Number and line calls then advance through the file from one shared position. The
// writer tests look at the folder as well as the file, because new contents lie in a temporary
// file until commit() puts them in place of the target.
class TextReaderTest : public ::testing::Test {
protected:
    // A reader over `bytes`, written to a fresh file.
    TextReader& open(const std::string& bytes) {
        writeBytes(path_, bytes);
        // The constructor opens the file and throws if it can't, so the bytes have to be written
        // first.
        reader_.emplace(path_);
        return *reader_;
    }

    TempDir dir_;
    // Built from dir_, so it must be declared after it. Members are destroyed in reverse order, so
    // the reader goes before the folder.
    std::string path_ = dir_.file("in.txt");
    std::optional<TextReader> reader_;
};

IoErrorCode codeOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const IoError& e) {
        return e.code();
    }
    // If f throws nothing, the test fails here, even where the caller expects FileNotOpen, which
    // is only a filler on the next line. Exceptions of other types pass through to the caller.
    ADD_FAILURE() << "no IoError";
    return IoErrorCode::FileNotOpen;
}

TEST_F(TextReaderTest, NumbersAcrossLinesAndBlanks) {
    // The literal is split because the 4 would otherwise count as a digit of the hex escape \x0c.
    auto& r = open(
        "  12 -7\r\n\t+3\r\n\r\n  32767 -32768\n1.5e3 -.25\x0c"
        "4.\r\n");
    EXPECT_EQ(r.readInt16(), 12);
    EXPECT_EQ(r.readInt16(), -7);
    EXPECT_EQ(r.readInt16(), 3);
    EXPECT_EQ(r.readInt16(), 32767);
    EXPECT_EQ(r.readInt16(), -32768);
    EXPECT_EQ(r.readReal(), 1500.0);
    EXPECT_EQ(r.readReal(), -0.25);
    EXPECT_EQ(r.readReal(), 4.0);  // a form feed separates like a blank
    EXPECT_FALSE(r.eof());         // the final line end is still unread
    EXPECT_EQ(r.readInt16(), 0);   // only separators left: end of file, no error
    EXPECT_TRUE(r.eof());
    EXPECT_EQ(r.readReal(), 0.0);
    EXPECT_EQ(r.readLine(), "");
}

TEST_F(TextReaderTest, NumberLeavesTheRestOfItsLine) {
    auto& r = open("12  \r\nName\r\n7");
    EXPECT_EQ(r.readInt16(), 12);
    EXPECT_EQ(r.readLine(), "  ");  // the separator after the token stays unread
    EXPECT_EQ(r.readLine(), "Name");
    EXPECT_EQ(r.readInt16(), 7);
    // The 7 has no separator behind it, so the end is reached at once. In the test above, a line
    // end was left over and eof() stayed false.
    EXPECT_TRUE(r.eof());
}

TEST_F(TextReaderTest, LinesAreCp1252AndCutAt255) {
    auto& r = open("\xC4rger \x80\r\n" + std::string(300, 'a') + "\r\n42\r\n");
    EXPECT_EQ(r.readLine(), "Ärger €");
    // The whole line is consumed although only 255 characters are returned; the other 45 do not
    // turn up as a line of their own.
    EXPECT_EQ(r.readLine(), std::string(255, 'a'));
    EXPECT_EQ(r.readInt16(), 42);  // the next field comes from the following line
}

TEST_F(TextReaderTest, EveryLineEndStyle) {
    const std::pair<const char*, std::string> table[] = {
        {"CR LF", "one\r\ntwo\r\n\r\nfour"},
        {"LF", "one\ntwo\n\nfour\n"},
        {"CR", "one\rtwo\r\rfour\r"},
        {"mixed", "one\rtwo\n\r\nfour\r\n"},
    };
    for (const auto& [name, bytes] : table) {
        SCOPED_TRACE(name);
        auto& r = open(bytes);
        std::vector<std::string> lines;
        while (!r.eof()) lines.push_back(r.readLine());
        // A line end closes a line and does not start another: "four\n" gives no empty fifth line,
        // and "four" without a line end still counts.
        EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "", "four"}));
    }
    // CR CR LF is an empty line between, not one line end.
    auto& r = open("a\r\r\nb");
    EXPECT_EQ(r.readLine(), "a");
    EXPECT_EQ(r.readLine(), "");
    EXPECT_EQ(r.readLine(), "b");
}

TEST_F(TextReaderTest, SkipLine) {
    auto& r = open("skip me\r\nkeep\rnext\n");
    r.skipLine();
    EXPECT_EQ(r.readLine(), "keep");
    // The lone CR ended "keep", so this skips "next" and its LF and arrives at the end.
    r.skipLine();
    EXPECT_TRUE(r.eof());
    r.skipLine();  // at the end: nothing happens
    EXPECT_EQ(r.readLine(), "");
}

TEST_F(TextReaderTest, CtrlZEndsTheFile) {
    // The byte 0x1A ends the file, so "cd" and 34 are not delivered. The literal is split because
    // c and d are hex digits too.
    auto& r = open(
        "12 ab\x1A"
        "cd\r\n34\r\n");
    EXPECT_EQ(r.readInt16(), 12);
    EXPECT_EQ(r.readLine(), " ab");
    EXPECT_TRUE(r.eof());
    EXPECT_EQ(r.readInt16(), 0);
    EXPECT_EQ(r.readLine(), "");

    auto& r2 = open("5\x1A");  // directly after a token
    EXPECT_EQ(r2.readInt16(), 5);
    EXPECT_TRUE(r2.eof());
}

TEST_F(TextReaderTest, BadTokensAreInvalidNumbers) {
    // A token must be a number as a whole: 12a is not read as 12 with the rest left over. The
    // range counts too: 70000 and -32769 do not fit 16 bits, and 1e400 does not fit a double.
    const std::pair<const char*, bool> table[] = {
        // text, read as real
        {"12a", false},  {"1.5", false},  {"70000", false}, {"-32769", false}, {"abc", false},
        {"--1", false},  {"0x10", false}, {"1e", true},     {"nan", true},     {"inf", true},
        {"1e400", true}, {"1,5", true},   {"1.2.3", true},  {"-", true},
    };
    for (const auto& [text, real] : table) {
        SCOPED_TRACE(text);
        auto& r = open(std::string(" ") + text + " 9");
        try {
            if (real)
                r.readReal();
            else
                r.readInt16();
            ADD_FAILURE() << "accepted";
        } catch (const IoError& e) {
            EXPECT_EQ(e.code(), IoErrorCode::InvalidNumber);
            EXPECT_STREQ(e.what(), "Ungültige numerische Eingabe");
        }
    }
}

TEST_F(TextReaderTest, OverlongTokenIsRefusedButConsumed) {
    // 256 digits would be a finite real, but the token is too long.
    auto& r = open(std::string(256, '1') + " " + std::string(100000, '2') + " 7");
    // Each refused call still moves past its token, so a caller that catches the error goes on
    // with the next field, here the 7.
    EXPECT_EQ(codeOf([&] { r.readReal(); }), IoErrorCode::InvalidNumber);
    EXPECT_EQ(codeOf([&] { r.readInt16(); }), IoErrorCode::InvalidNumber);
    EXPECT_EQ(r.readInt16(), 7);

    auto& r2 = open("0." + std::string(252, '0') + "5 1");  // exactly 255 characters is fine
    // "0." and 252 zeros and the 5 make 2 + 252 + 1 = 255 characters, with the 5 in the 253rd
    // decimal place.
    EXPECT_DOUBLE_EQ(r2.readReal(), 5e-253);
    EXPECT_EQ(r2.readInt16(), 1);
}

TEST_F(TextReaderTest, BufferBoundaries) {
    // A CR LF split across the first refill, and a number split across it.
    const std::size_t kBuf = 1 << 16;
    // These 65535 characters put the CR on the last byte of the first kBuf block and the LF on the
    // first byte of the second.
    std::string bytes(kBuf - 1, 'x');
    bytes += "\r\nsecond\r\n";
    // The text is 65545 bytes long by now, 9 past a block border, so 65536 - 9 - 2 = 65525 blanks
    // are added. That leaves two bytes in the second block: it ends with "12", and "345" begins
    // the third.
    bytes += std::string(kBuf - bytes.size() % kBuf - 2, ' ');
    bytes += "12345 ";
    auto& r = open(bytes);
    EXPECT_EQ(r.readLine(), std::string(255, 'x'));
    EXPECT_EQ(r.readLine(), "second");
    EXPECT_EQ(r.readInt16(), 12345);

    // Many numbers over several megabytes: every one arrives.
    std::string many;
    long expected = 0;
    for (int i = 0; i < 400000; ++i) {
        // The factor is odd, so any 65536 successive values of i give each 16-bit number once. It
        // is a long because the product reaches about 3.17e9, too much for a 32-bit int.
        const int v = static_cast<int>((i * 7919L) % 65536) - 32768;
        expected += v;
        many += std::to_string(v) + ((i % 10 == 9) ? "\r\n" : "\t");
    }
    auto& r2 = open(many);
    long sum = 0;
    for (int i = 0; i < 400000; ++i) sum += r2.readInt16();
    EXPECT_EQ(sum, expected);
    // The last number is followed by CR LF, so this call finds only a separator, gives 0 and
    // brings the reader to the end.
    EXPECT_EQ(r2.readInt16(), 0);
    EXPECT_TRUE(r2.eof());
}

TEST_F(TextReaderTest, OpenErrors) {
    writeBytes(dir_.file("plain"), "x");
    std::filesystem::create_directory(dir_.file("folder"));
    // The system reports ENOENT for a missing file and for a missing folder alike, so errno alone
    // can't tell the first two rows apart. A folder can be opened for reading on POSIX systems,
    // yet the constructor has to refuse it, not the first read.
    const std::pair<std::string, IoErrorCode> table[] = {
        {dir_.file("missing.txt"), IoErrorCode::FileNotFound},
        {dir_.file("no-folder") + "/a.txt", IoErrorCode::PathNotFound},
        {dir_.file("plain") + "/a.txt", IoErrorCode::PathNotFound},
        {dir_.file("folder"), IoErrorCode::AccessDenied},
        {dir_.file(std::string(300, 'n')), IoErrorCode::InvalidFileName},
    };
    for (const auto& [name, code] : table) {
        const std::string& path = name;  // Clang 14's lambdas cannot capture a structured binding
        EXPECT_EQ(codeOf([&] { TextReader r(path); }), code) << path;
    }
    try {
        TextReader r(dir_.file("missing.txt"));
    } catch (const IoError& e) {
        EXPECT_STREQ(e.what(), "Datei nicht gefunden");
    }
}

std::vector<std::string> entries(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename());
    // A directory_iterator promises no order, and the callers compare whole lists or pick an entry
    // by its index.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(TextWriter, WritesCp1252WithCrLf) {
    TempDir dir;
    const std::string f = dir.file("out.SIM");
    {
        TextWriter w(f);
        w.writeLine("Ärger €");
        w.writeLine(-42L);
        w.writeLine("");
        w.writeLine("中 \xFF");
        w.commit();
        // commit() closes the writer: a later line raises an error instead of vanishing, and the
        // file checked below does not contain it.
        EXPECT_EQ(codeOf([&] { w.writeLine("late"); }), IoErrorCode::FileNotOpen);
    }
    EXPECT_EQ(readBytes(f), "\xC4rger \x80\r\n-42\r\n\r\n? ?\r\n");
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"out.SIM"});
}

TEST(TextWriter, WithoutCommitTheOldFileStays) {
    TempDir dir;
    const std::string f = dir.file("old.SIM");
    writeBytes(f, "old contents\r\n");
    try {
        TextWriter w(f);
        w.writeLine("half-written new contents");
        // Unwinding destroys the writer before commit(), and the destructor must then remove the
        // temporary file. The folder check below would find it otherwise.
        throw std::runtime_error("failure on the way");
    } catch (const std::runtime_error&) {}
    EXPECT_EQ(readBytes(f), "old contents\r\n");
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"old.SIM"});
}

TEST(TextWriter, CommitReplacesAndKeepsPermissions) {
    TempDir dir;
    const std::string f = dir.file("old.SIM");
    writeBytes(f, "old");
    // A new file commonly gets 0644, so 0640 shows that the old file's permissions are carried
    // over to its replacement.
    std::filesystem::permissions(f, std::filesystem::perms(0640));
    TextWriter w(f);
    EXPECT_EQ(entries(dir.path()).size(), 2u);  // the temporary file lies beside the target
    // The shorter name sorts first, so entry 1 is the temporary file. Its name is "old.SIM." (8
    // characters), six more characters, and the suffix from position 14.
    EXPECT_EQ(entries(dir.path())[1].rfind("old.SIM.", 0), 0u);
    EXPECT_EQ(entries(dir.path())[1].substr(14), ".tavo-tmp");
    w.writeLine("new");
    w.commit();
    EXPECT_EQ(readBytes(f), "new\r\n");
    EXPECT_EQ(std::filesystem::status(f).permissions(), std::filesystem::perms(0640));
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"old.SIM"});
}

TEST(TextWriter, OpenErrors) {
    TempDir dir;
    writeBytes(dir.file("plain"), "x");
    std::filesystem::create_directory(dir.file("folder"));
    // The errors must come from the constructor, before any line is written, although the target
    // is only replaced at commit(). There is no FileNotFound row as for the reader, since a target
    // that doesn't exist yet is simply created.
    const std::pair<std::string, IoErrorCode> table[] = {
        {dir.file("no-folder") + "/a.SIM", IoErrorCode::PathNotFound},
        {dir.file("plain") + "/a.SIM", IoErrorCode::PathNotFound},
        {dir.file("folder"), IoErrorCode::AccessDenied},
        {dir.file(std::string(256, 'n')), IoErrorCode::InvalidFileName},
    };
    for (const auto& [name, code] : table) {
        const std::string& path = name;  // Clang 14's lambdas cannot capture a structured binding
        EXPECT_EQ(codeOf([&] { TextWriter w(path); }), code) << path;
    }
    // No destructor runs for an object whose constructor threw, so a failed open must itself leave
    // no temporary file behind.
    EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"folder", "plain"}));
}

}  // namespace
}  // namespace tavo
