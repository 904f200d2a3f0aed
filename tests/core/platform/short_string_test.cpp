// CP1252 <-> UTF-8 conversion, '?' replacement and the 255-character cut.
#include "core/platform/short_string.h"

#include <gtest/gtest.h>

#include <string>

namespace tavo {
namespace {

// Converts text between CP1252 and UTF-8 and cuts UTF-8 text to a number of characters. A
// character here is what becomes one CP1252 byte, so cp1252Length must agree with the size of the
// converted text, and the cut counts the same way. Whatever has no CP1252 byte turns into '?'.
TEST(ShortString, EveryCp1252ByteSurvivesTheRoundTrip) {
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    const std::string utf8 = cp1252ToUtf8(all);
    EXPECT_EQ(utf8ToCp1252(utf8), all);
    EXPECT_EQ(cp1252Length(utf8), 256u);
}

struct Mapping {
    unsigned char byte;
    const char* utf8;
};

TEST(ShortString, BytesMapToTheirCharacters) {
    const Mapping table[] = {
        {0x41, "A"},        {0x80, "\u20AC"},  // euro sign
        {0x81, "\xC2\x81"},                    // undefined: the C1 control of the same value
        {0x8D, "\xC2\x8D"}, {0x8F, "\xC2\x8F"}, {0x90, "\xC2\x90"}, {0x9D, "\xC2\x9D"},
        {0x8A, "\u0160"},   {0x92, "\u2019"},   {0x99, "\u2122"},   {0x9F, "\u0178"},
        {0xA0, "\u00A0"},   {0xE4, "ä"},        {0xDF, "ß"},        {0xFF, "ÿ"},
    };
    for (const auto& m : table) {
        const std::string byte(1, static_cast<char>(m.byte));
        EXPECT_EQ(cp1252ToUtf8(byte), m.utf8) << "byte " << int(m.byte);
        // Each row must hold in both directions. If an undefined byte became '?' on the way, the
        // round trip over all 256 bytes would lose it.
        EXPECT_EQ(utf8ToCp1252(m.utf8), byte) << "byte " << int(m.byte);
    }
}

struct Replacement {
    const char* name;
    std::string utf8;
    std::string cp1252;
};

TEST(ShortString, UnmappableAndInvalidBecomeQuestionMarks) {
    // A well-formed character gives one '?' whatever its length, so the four-byte emoji gives one.
    // Malformed input gives one per byte: E2 82 gives two, the encoded surrogate three. U+0080 is
    // valid, but byte 0x80 already stands for the euro sign. Some literals are split because a hex
    // escape would swallow a following letter such as A or b.
    const Replacement table[] = {
        {"CJK character", "a\u4E2Db", "a?b"},
        {"emoji (4 bytes)", "\U0001F600", "?"},
        {"C1 control that CP1252 uses for a letter", "\xC2\x80", "?"},
        {"stray continuation byte", "a\x80z", "a?z"},
        {"truncated 3-byte sequence", "x\xE2\x82", "x??"},
        {"truncated sequence before ASCII",
         "\xE2\x82"
         "A",
         "??A"},
        {"overlong slash", "\xC0\xAF", "??"},
        {"encoded surrogate", "\xED\xA0\x80", "???"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", "????"},
        {"0xFF byte", "\xFF", "?"},
        {"Ä in a name", "Übergang Ä",
         "\xDC"
         "bergang \xC4"},
    };
    for (const auto& r : table) {
        EXPECT_EQ(utf8ToCp1252(r.utf8), r.cp1252) << r.name;
        EXPECT_EQ(cp1252Length(r.utf8), r.cp1252.size()) << r.name;
    }
}

TEST(ShortString, CutCountsCharactersNotBytes) {
    std::string umlauts;
    for (int i = 0; i < 300; ++i) umlauts += "ä";  // 600 bytes, 300 characters
    const std::string cut = shortString(umlauts);
    EXPECT_EQ(cp1252Length(cut), 255u);
    // 255 characters of two bytes each: the result is still UTF-8, so its byte size can exceed the
    // limit.
    EXPECT_EQ(cut.size(), 510u);

    EXPECT_EQ(shortString(std::string(255, 'x')), std::string(255, 'x'));
    EXPECT_EQ(shortString(std::string(256, 'x')), std::string(255, 'x'));
    EXPECT_EQ(shortString("abc", 0), "");
}

TEST(ShortString, CutNeverSplitsASequence) {
    // "a€b": the euro sign is three bytes; a cut at 2 keeps it whole.
    EXPECT_EQ(shortString("a\u20ACb", 2), "a\u20AC");
    // The euro sign no longer fits and is dropped whole, leaving none of its three bytes.
    EXPECT_EQ(shortString("a\u20ACb", 1), "a");
    // Invalid bytes count one character each, as they are written.
    EXPECT_EQ(shortString("\x80\x80\x80", 2), "\x80\x80");
}

TEST(ShortString, AssignmentCuts) {
    // The type applies the 255-character limit itself, so its users need not call shortString
    // first.
    ShortString s(std::string(300, 'n'));
    EXPECT_EQ(s.str().size(), 255u);
    ShortString t = "kurz";
    EXPECT_EQ(t, "kurz");
}

}  // namespace
}  // namespace tavo
