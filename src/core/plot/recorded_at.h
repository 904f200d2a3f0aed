// The date and time of a measurement as the plot keeps it: a day number in
// which 1 January of year 1 (Gregorian calendar carried back) is day 1, plus
// the time of day as a fraction. Noon on 1 January 1996 is 728659.5.
#pragma once

#include <optional>
#include <string>

namespace tavo {

struct CivilDateTime {
    int year = 1;  // 1..9999
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

// The day number and fraction of a date and time; fields are taken as given
// (no range checks), so the caller passes a real date.
double ToRecordedAt(const CivilDateTime& when);

// The date and time of a day number, to the millisecond; nothing when the
// value is no date of the years 1..9999 (below day 1, beyond 31 December
// 9999, or not finite), which a damaged file can hold.
std::optional<CivilDateTime> FromRecordedAt(double value);

// The present local date and time.
double RecordedNow();

// "dd.mm.yy  hh.mm" as the info box shows it (two-digit year, hour and
// minutes; seconds are dropped, not rounded). "" for a value that is no date.
std::string FormatRecordedAt(double value);

}  // namespace tavo
