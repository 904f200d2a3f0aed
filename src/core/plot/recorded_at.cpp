// Day numbers by the proleptic Gregorian calendar, computed with the
// era-based method (400-year cycles of 146097 days), which needs no tables
// and is exact for every year.
#include "core/plot/recorded_at.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace tavo {

namespace {

constexpr long long kMsPerDay = 86'400'000;
// Day number of 1 January 1970, for days counted from there.
constexpr long long kUnixEpochDay = 719'163;
// 31 December 9999.
constexpr long long kLastDay = 3'652'059;

// Days from 1 January 1970 to the given date.
long long daysFromCivil(long long y, unsigned m, unsigned d) {
    y -= m <= 2 ? 1 : 0;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

void civilFromDays(long long z, int& year, int& month, int& day) {
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(static_cast<long long>(yoe) + era * 400 + (month <= 2 ? 1 : 0));
}

}  // namespace

double ToRecordedAt(const CivilDateTime& when) {
    const long long day =
        daysFromCivil(when.year, static_cast<unsigned>(when.month), static_cast<unsigned>(when.day)) + kUnixEpochDay;
    const long long ms = ((when.hour * 60LL + when.minute) * 60 + when.second) * 1000 + when.millisecond;
    return static_cast<double>(day) + static_cast<double>(ms) / static_cast<double>(kMsPerDay);
}

std::optional<CivilDateTime> FromRecordedAt(double value) {
    if (!std::isfinite(value) || value < 1.0 || value >= static_cast<double>(kLastDay + 1)) return std::nullopt;
    auto day = static_cast<long long>(std::floor(value));
    // Rounded to the millisecond, the way the old time decoding did, so
    // 12:00 stored as 0.49999999 still shows as 12:00.
    auto ms = std::llround((value - static_cast<double>(day)) * static_cast<double>(kMsPerDay));
    if (ms >= kMsPerDay) {
        ms -= kMsPerDay;
        ++day;
        if (day > kLastDay) return std::nullopt;
    }
    CivilDateTime t;
    civilFromDays(day - kUnixEpochDay, t.year, t.month, t.day);
    t.millisecond = static_cast<int>(ms % 1000);
    ms /= 1000;
    t.second = static_cast<int>(ms % 60);
    ms /= 60;
    t.minute = static_cast<int>(ms % 60);
    t.hour = static_cast<int>(ms / 60);
    return t;
}

double RecordedNow() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t secs = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&secs, &local);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    CivilDateTime t;
    t.year = local.tm_year + 1900;
    t.month = local.tm_mon + 1;
    t.day = local.tm_mday;
    t.hour = local.tm_hour;
    t.minute = local.tm_min;
    // A leap second (tm_sec 60) is held as the last second of its minute.
    t.second = local.tm_sec > 59 ? 59 : local.tm_sec;
    t.millisecond = static_cast<int>(ms < 0 ? ms + 1000 : ms);
    return ToRecordedAt(t);
}

std::string FormatRecordedAt(double value) {
    const auto t = FromRecordedAt(value);
    if (!t) return {};
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d.%02d.%02d  %02d.%02d", t->day, t->month, t->year % 100, t->hour, t->minute);
    return buf;
}

}  // namespace tavo
