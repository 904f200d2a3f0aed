// Day numbers of measurements and their form in the info box.
#include "core/plot/recorded_at.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <limits>

namespace tavo {
namespace {

// Checks the conversion between a civil date and time and a day number held as a double, where the
// whole part counts days from 1 and the fraction is the time of day. Dates go through ToRecordedAt
// and back through FromRecordedAt, whose optional result has to be tested before it is read. The
// later tests compare the info box text, which is empty for a number outside the valid range, and
// the current time.
TEST(RecordedAtTest, DayNumbersCountFromTheFirstOfJanuaryOfYearOne) {
    struct Case {
        CivilDateTime when;
        double day;
    };
    const Case cases[] = {
        {{1, 1, 1, 0, 0, 0, 0}, 1.0},
        {{1, 12, 31, 0, 0, 0, 0}, 365.0},
        {{4, 3, 1, 0, 0, 0, 0}, 1156.0},       // year 4 is a leap year
        {{1900, 3, 1, 0, 0, 0, 0}, 693655.0},  // 1900 is not
        {{1970, 1, 1, 0, 0, 0, 0}, 719163.0},
        {{1996, 1, 1, 12, 0, 0, 0}, 728659.5},
        {{2000, 2, 29, 18, 0, 0, 0}, 730179.75},  // 2000 is
        {{2024, 12, 31, 6, 0, 0, 0}, 739251.25},
        {{9999, 12, 31, 0, 0, 0, 0}, 3652059.0},
    };
    for (const Case& c : cases) {
        const CivilDateTime& w = c.when;
        SCOPED_TRACE(std::to_string(w.year) + "-" + std::to_string(w.month) + "-" + std::to_string(w.day));
        // Exact comparison works because 6, 12 and 18 o'clock are the fractions 0.25, 0.5 and
        // 0.75, which a double holds without error.
        EXPECT_EQ(ToRecordedAt(w), c.day);
        const auto back = FromRecordedAt(c.day);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(back->year, w.year);
        EXPECT_EQ(back->month, w.month);
        EXPECT_EQ(back->day, w.day);
        EXPECT_EQ(back->hour, w.hour);
        EXPECT_EQ(back->minute, w.minute);
        EXPECT_EQ(back->second, w.second);
    }
}

TEST(RecordedAtTest, TimeOfDayRoundTripsToTheMillisecond) {
    const CivilDateTime w{2023, 7, 14, 23, 59, 58, 999};
    // Near day 738,000 neighbouring doubles lie about 0.01 ms apart, so .999 is not stored exactly
    // and cutting instead of rounding could give 998.
    const auto back = FromRecordedAt(ToRecordedAt(w));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->hour, 23);
    EXPECT_EQ(back->minute, 59);
    EXPECT_EQ(back->second, 58);
    EXPECT_EQ(back->millisecond, 999);
}

TEST(RecordedAtTest, InfoBoxForm) {
    struct Case {
        double value;
        const char* text;
    };
    const double ms = 1.0 / 86'400'000;
    // Valid numbers run from 1.0 up to but not including 3652060.0, judged after rounding: 0.1 ms
    // below the end rounds up to it and gives no text.
    const Case cases[] = {
        {728659.5, "01.01.96  12.00"},
        {728659.5 - 0.1 * ms, "01.01.96  12.00"},                            // rounded to the millisecond
        {ToRecordedAt({2024, 12, 31, 23, 59, 59, 999}), "31.12.24  23.59"},  // seconds dropped
        {ToRecordedAt({2024, 12, 31, 23, 59, 59, 999}) + 0.9 * ms, "01.01.25  00.00"},
        {ToRecordedAt({2005, 6, 7, 8, 9, 0, 0}), "07.06.05  08.09"},
        {1.0, "01.01.01  00.00"},
        {3652059.75, "31.12.99  18.00"},
        // What a damaged file can hold is no date.
        {0.0, ""},
        {0.999, ""},
        {-728659.5, ""},
        {3652060.0, ""},
        {3652060.0 - 0.1 * ms, ""},
        {1e300, ""},
        {std::numeric_limits<double>::quiet_NaN(), ""},
        {std::numeric_limits<double>::infinity(), ""},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatRecordedAt(c.value), c.text) << std::to_string(c.value);
}

TEST(RecordedAtTest, NowIsTheLocalClock) {
    const std::time_t secs = std::time(nullptr);
    std::tm local{};
    localtime_r(&secs, &local);
    // The milliseconds stay 0, so this can lag the clock by up to a second, which the tolerance
    // takes in.
    const double expected = ToRecordedAt(
        {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, 0});
    // A couple of seconds either way, for a slow machine.
    EXPECT_NEAR(RecordedNow(), expected, 3.0 / 86400);
}

}  // namespace
}  // namespace tavo
