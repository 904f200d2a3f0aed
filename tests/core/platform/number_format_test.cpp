// The number forms of files and dialogs: the 23-character real, fixed point,
// rounding and the strict parsers.
#include "core/platform/number_format.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

namespace tavo {
namespace {

// Runs tables of values through the two number writers, the rounding function and the two parsers.
// One test feeds the output of formatReal23 back into parseReal, so these two must stay in step.
// The parsers answer refused text with an empty optional, not with an exception or a partial
// value. The last test changes the C locale of the whole process, which other tests in the same
// run share, so it has to set "C" again on both of its ways out.
struct Real23Case {
    const char* name;
    double value;
    const char* text;
};

TEST(NumberFormat, Real23Table) {
    // The form is a sign column (blank or '-'), one digit, the point, 14 decimals, 'E', the
    // exponent's sign and four exponent digits: 1 + 1 + 1 + 14 + 1 + 1 + 4 = 23. Negative zero
    // gets the blank. NAN and INF are filled with blanks to the same length.
    const Real23Case table[] = {
        {"one", 1.0, " 1.00000000000000E+0000"},
        {"zero", 0.0, " 0.00000000000000E+0000"},
        {"negative zero", -0.0, " 0.00000000000000E+0000"},
        {"float 0.1", static_cast<double>(0.1f), " 1.00000001490116E-0001"},
        {"double 0.1", 0.1, " 1.00000000000000E-0001"},
        {"negative", -2.5, "-2.50000000000000E+0000"},
        {"tiny", 1e-300, " 1.00000000000000E-0300"},
        {"huge", 1e300, " 1.00000000000000E+0300"},
        {"largest", std::numeric_limits<double>::max(), " 1.79769313486232E+0308"},
        {"more than 15 digits", 123456789012345678.0, " 1.23456789012346E+0017"},
        {"smallest normal", std::numeric_limits<double>::min(), " 2.22507385850720E-0308"},
        {"smallest denormal", std::numeric_limits<double>::denorm_min(), " 4.94065645841247E-0324"},
        {"rounds up to the next power of ten", 9.999999999999999e0, " 1.00000000000000E+0001"},
        {"rounds up, negative", -9.9999999999999999e-5, "-1.00000000000000E-0004"},
        {"stays below ten", 9.99999999999994, " 9.99999999999994E+0000"},
        {"float 16382", static_cast<double>(16382.0f), " 1.63820000000000E+0004"},
        {"binary value just below the decimal", 0.3, " 3.00000000000000E-0001"},
        {"sixteenth digit decides", 1.0000000000000167, " 1.00000000000002E+0000"},
        {"not a number", std::nan(""), " NAN                   "},
        {"infinity", std::numeric_limits<double>::infinity(), " INF                   "},
        {"minus infinity", -std::numeric_limits<double>::infinity(), "-INF                   "},
    };
    for (const auto& c : table) {
        const std::string s = formatReal23(c.value);
        EXPECT_EQ(s, c.text) << c.name;
        EXPECT_EQ(s.size(), 23u) << c.name;
    }
}

TEST(NumberFormat, Real23ReadsBackExactlyToFifteenDigits) {
    const double values[] = {0.1, -1.0 / 3.0, 6.02214076e23, 1.5e-310, -123.456};
    for (double v : values) {
        const auto back = parseReal(formatReal23(v));
        ASSERT_TRUE(back.has_value()) << v;
        // Rounding to 15 digits shifts a value by at most 5e-15 of its size, so 1e-14 leaves room;
        // -1/3, written as -3.33333333333333E-0001, would fail an exact comparison. For 1.5e-310
        // the tolerance itself underflows to zero, so that value must come back exactly. It can,
        // because so small a denormal carries fewer than 15 digits.
        EXPECT_NEAR(*back, v, std::fabs(v) * 1e-14) << v;
    }
}

struct FixedCase {
    double value;
    // A minimum: shorter texts get blanks on the left, and 0 means no filling.
    int width;
    int decimals;
    const char* text;
};

TEST(NumberFormat, FixedTable) {
    // A tie is judged on the exact binary value. 0.125 and 0.375 are exact in binary, so they are
    // real ties and give 0.13 and 0.38; 2.675 is stored slightly below the tie and gives 2.67.
    const FixedCase table[] = {
        {10, 8, 3, "  10.000"},
        {0.1, 8, 4, "  0.1000"},
        {16382, 8, 3, "16382.000"},  // wider than the field: not cut
        {0, 8, 3, "   0.000"},
        {-1.5, 6, 1, "  -1.5"},
        {2.5, 0, 0, "3"},  // exact ties go away from zero
        {-2.5, 0, 0, "-3"},
        {0.5, 0, 0, "1"},
        {0.125, 0, 2, "0.13"},
        {-0.125, 0, 2, "-0.13"},
        {0.375, 6, 2, "  0.38"},
        {1.005, 0, 2, "1.00"},  // 1.005 is a little below the tie in binary
        {2.675, 0, 2, "2.67"},
        {9.9996, 0, 3, "10.000"},  // carry into a new digit
        {999.5, 4, 0, "1000"},
        {-0.0004, 7, 3, "  0.000"},  // rounds to zero: no sign
        {-0.0, 0, 1, "0.0"},
        {1e20, 0, 0, "100000000000000000000"},
        {3.25, 0, -1, "3"},  // negative decimals count as none
        {std::nan(""), 5, 2, "  NAN"},
        {-std::numeric_limits<double>::infinity(), 0, 2, "-INF"},
    };
    for (const auto& c : table) {
        EXPECT_EQ(formatFixed(c.value, c.width, c.decimals), c.text)
            << c.value << " width " << c.width << " decimals " << c.decimals;
    }
}

TEST(NumberFormat, RoundHalfEvenTable) {
    // Ties go to the even neighbour, unlike in formatFixed: 2.5 gives 2 here and "3" there. Values
    // outside the 64-bit range stop at its ends, and NaN gives 0. Two rows catch rounding done by
    // adding 0.5: 0.49999999999999994 would become 1, and 4503599627370497, which is 2^52 + 1,
    // would become the next even number.
    const std::pair<double, std::int64_t> table[] = {
        {0.5, 0},
        {1.5, 2},
        {2.5, 2},
        {3.5, 4},
        {-0.5, 0},
        {-1.5, -2},
        {-2.5, -2},
        {0.49999999999999994, 0},
        {1.0000000001, 1},
        {-1.7, -2},
        {2.6, 3},
        {4503599627370497.0, 4503599627370497},
        {-0.0, 0},
        {1e30, std::numeric_limits<std::int64_t>::max()},
        {9223372036854775808.0, std::numeric_limits<std::int64_t>::max()},
        {-9223372036854775808.0, std::numeric_limits<std::int64_t>::min()},
        {-1e30, std::numeric_limits<std::int64_t>::min()},
        {std::numeric_limits<double>::infinity(), std::numeric_limits<std::int64_t>::max()},
        {std::nan(""), 0},
    };
    for (const auto& [value, expected] : table) {
        EXPECT_EQ(roundHalfEven(value), expected) << value;
    }
}

TEST(NumberFormat, ParseRealAccepts) {
    // Leading blanks and tabs are skipped. Underflow counts as a valid number, so 1e-400 gives 0,
    // whereas the overflow 1e309 is refused in the next test.
    const std::pair<const char*, double> table[] = {
        {"1", 1.0},
        {"-2.5", -2.5},
        {"+2.5", 2.5},
        {"1e-3", 1e-3},
        {".5", 0.5},
        {"3.", 3.0},
        {"  \t7", 7.0},
        {"1E+0002", 100.0},
        {" 1.00000001490116E-0001", 1.00000001490116e-1},
        {"-0", -0.0},
        {"00012", 12.0},
        {"1e-400", 0.0},
        {"4.9e-324", 4.9e-324},
        {"1.7976931348623157e308", 1.7976931348623157e308},
    };
    for (const auto& [text, expected] : table) {
        const auto v = parseReal(text);
        ASSERT_TRUE(v.has_value()) << text;
        EXPECT_EQ(*v, expected) << text;
    }
}

TEST(NumberFormat, ParseRealRefuses) {
    // Nothing may follow the number, not even a blank, and a line feed does not count as a leading
    // blank. The last entry is what formatReal23 writes for NaN, so such a field cannot be read
    // back as a number.
    const char* table[] = {
        "",      "   ",       "-",   "+",   ".",    "e5",   ".e5",   "1e",  "1e+",
        "1.5x",  "1 ",        "1\t", "1 2", "0x10", "nan",  "NAN",   "inf", "-infinity",
        "1e309", "-1e400000", "1,5", "--1", "+-1",  "1..2", "1e2.5", "\n1", " NAN                   ",
    };
    for (const char* text : table) {
        EXPECT_FALSE(parseReal(text).has_value()) << '"' << text << '"';
    }
}

TEST(NumberFormat, ParseIntegerTable) {
    EXPECT_EQ(parseInteger("42"), 42);
    EXPECT_EQ(parseInteger("  -17"), -17);
    EXPECT_EQ(parseInteger("+8"), 8);
    EXPECT_EQ(parseInteger("9223372036854775807"), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(parseInteger("-9223372036854775808"), std::numeric_limits<std::int64_t>::min());
    // 9223372036854775808 is one more than the largest 64-bit value; it is refused, not reduced to
    // the limit as roundHalfEven does. Real forms are refused even when their value is whole, as
    // in 1.0 and 1e3.
    const char* refused[] = {"", " ", "+", "-", "9223372036854775808", "1.0", "1e3", "12a", "0x1", "1 ", "+-3", "--3"};
    for (const char* text : refused) {
        EXPECT_FALSE(parseInteger(text).has_value()) << '"' << text << '"';
    }
}

// The Qt program runs under a German locale; files must still carry points.
TEST(NumberFormat, IgnoresTheProcessLocale) {
    const char* german[] = {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "C.UTF-8"};
    const char* set = nullptr;
    for (const char* name : german) {
        if ((set = std::setlocale(LC_ALL, name)) != nullptr) break;
    }
    // setlocale gives null for a locale that is not installed. C.UTF-8 may be found but uses a
    // point, so it proves nothing here and leads to the skip. GTEST_SKIP returns from the test, so
    // the locale is set back before it.
    if (set == nullptr || std::string(std::localeconv()->decimal_point) == ".") {
        std::setlocale(LC_ALL, "C");
        GTEST_SKIP() << "no locale with a decimal comma installed";
    }
    // printf and strtod follow the locale: they would write a comma here and stop at the point of
    // "2.5" below.
    EXPECT_EQ(formatReal23(-2.5), "-2.50000000000000E+0000");
    EXPECT_EQ(formatFixed(0.1, 8, 4), "  0.1000");
    EXPECT_EQ(parseReal("2.5"), 2.5);
    EXPECT_FALSE(parseReal("2,5").has_value());
    // EXPECT_ macros carry on after a failure, so this line is reached. An ASSERT_ above it would
    // return with the comma locale still set.
    std::setlocale(LC_ALL, "C");
}

}  // namespace
}  // namespace tavo
