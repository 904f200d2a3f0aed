// The file and dialog number forms, independent of the process locale (the
// program runs under a German locale, whose decimal comma must never leak
// into a file).
#include "core/platform/number_format.h"

#include <locale.h>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace tavo {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view skipBlanks(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i])) ++i;
    return text.substr(i);
}

// Neither printf nor strtod may see the process locale: glibc's strtod_l
// takes the C locale explicitly, and printf runs with the C locale switched
// in for the calling thread only.
locale_t cLocale() {
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

class CLocaleScope {
public:
    CLocaleScope() : old_(uselocale(cLocale())) {}
    ~CLocaleScope() { uselocale(old_); }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    locale_t old_;
};

std::string printFixed(double magnitude, int decimals) {
    CLocaleScope c;
    const int needed = std::snprintf(nullptr, 0, "%.*f", decimals, magnitude);
    std::string out(static_cast<std::size_t>(needed) + 1, '\0');
    std::snprintf(out.data(), out.size(), "%.*f", decimals, magnitude);
    out.resize(static_cast<std::size_t>(needed));
    return out;
}

std::string padLeft(std::string s, int width) {
    if (width > 0 && s.size() < static_cast<std::size_t>(width))
        s.insert(0, static_cast<std::size_t>(width) - s.size(), ' ');
    return s;
}

// Adds one unit in the last place to a digit string with an optional '.'
// ("9.99" -> "10.00"), as rounding up does.
void incrementDecimal(std::string& digits) {
    for (std::size_t i = digits.size(); i-- > 0;) {
        if (digits[i] == '.') continue;
        if (digits[i] != '9') {
            ++digits[i];
            return;
        }
        digits[i] = '0';
    }
    digits.insert(0, 1, '1');
}

}  // namespace

std::string formatReal23(double value) {
    if (std::isnan(value)) return " NAN" + std::string(19, ' ');
    if (std::isinf(value)) return std::string(value < 0 ? "-INF" : " INF") + std::string(19, ' ');
    if (value == 0.0) value = 0.0;  // -0.0 is written as zero, without a sign

    // printf's %E gives the correctly rounded 15 digits of the exact binary
    // value, including the carry into the next power of ten; only the
    // exponent needs widening to four digits.
    char buf[64];
    {
        CLocaleScope c;
        std::snprintf(buf, sizeof buf, "%.14E", value);
    }
    std::string_view s(buf);
    std::string out;
    out.reserve(23);
    if (s.front() == '-') {
        out.push_back('-');
        s.remove_prefix(1);
    } else {
        out.push_back(' ');
    }
    const std::size_t e = s.find('E');
    out.append(s.substr(0, e));  // d.dddddddddddddd
    out.push_back('E');
    out.push_back(s[e + 1]);  // exponent sign
    std::string_view expDigits = s.substr(e + 2);
    out.append(4 - std::min<std::size_t>(4, expDigits.size()), '0');
    out.append(expDigits);
    return out;
}

std::string formatFixed(double value, int width, int decimals) {
    if (decimals < 0) decimals = 0;
    if (std::isnan(value)) return padLeft("NAN", width);
    if (std::isinf(value)) return padLeft(value < 0 ? "-INF" : "INF", width);

    const bool negative = std::signbit(value);
    const double magnitude = std::fabs(value);

    // printf rounds the exact binary value correctly but sends exact ties to
    // even; the old Str sent them away from zero. A double is an exact tie at
    // `decimals` places exactly when it is an odd multiple of
    // 2^-(decimals+1); then it has decimals+1 places, printed without any
    // rounding, and the last one (a 5) is rounded up here.
    std::string digits;
    const double scaled = std::ldexp(magnitude, decimals + 1);
    if (std::isfinite(scaled) && scaled == std::floor(scaled) && std::fmod(scaled, 2.0) == 1.0) {
        digits = printFixed(magnitude, decimals + 1);
        digits.pop_back();
        if (decimals == 0) digits.pop_back();  // the point before the dropped 5
        incrementDecimal(digits);
    } else {
        digits = printFixed(magnitude, decimals);
    }

    // A value that prints as zero is written without a sign.
    bool allZero = true;
    for (char c : digits) {
        if (c != '0' && c != '.') allZero = false;
    }
    if (negative && !allZero) digits.insert(0, 1, '-');
    return padLeft(std::move(digits), width);
}

std::int64_t roundHalfEven(double value) {
    if (std::isnan(value)) return 0;
    constexpr double kTwo63 = 9223372036854775808.0;
    if (value >= kTwo63) return std::numeric_limits<std::int64_t>::max();
    if (value < -kTwo63) return std::numeric_limits<std::int64_t>::min();
    // Done by hand rather than with nearbyint, which follows whatever
    // rounding mode the floating-point environment was left in.
    const double lower = std::floor(value);
    const double fraction = value - lower;  // exact for every finite double
    double result = lower;
    if (fraction > 0.5) {
        result = lower + 1.0;
    } else if (fraction == 0.5) {
        result = std::fmod(lower, 2.0) == 0.0 ? lower : lower + 1.0;
    }
    if (result >= kTwo63) return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(result);
}

std::optional<double> parseReal(std::string_view text) {
    text = skipBlanks(text);
    // The grammar is checked here: strtod alone would also take hexadecimal
    // forms, "nan", "inf" and trailing garbage.
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t mantissaDigits = 0;
    while (i < text.size() && isDigit(text[i])) ++i, ++mantissaDigits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && isDigit(text[i])) ++i, ++mantissaDigits;
    }
    if (mantissaDigits == 0) return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        std::size_t expDigits = 0;
        while (i < text.size() && isDigit(text[i])) ++i, ++expDigits;
        if (expDigits == 0) return std::nullopt;
    }
    if (i != text.size()) return std::nullopt;

    const std::string copy(text);  // strtod needs a terminated string
    errno = 0;
    char* end = nullptr;
    const double v = strtod_l(copy.c_str(), &end, cLocale());
    if (end != copy.c_str() + copy.size()) return std::nullopt;
    // ERANGE also flags underflow to a denormal or zero, which is a fine
    // result; only overflow to infinity is refused.
    if (!std::isfinite(v)) return std::nullopt;
    return v;
}

std::optional<std::int64_t> parseInteger(std::string_view text) {
    text = skipBlanks(text);
    bool plus = false;
    if (!text.empty() && text.front() == '+') {
        plus = true;
        text.remove_prefix(1);
    }
    if (text.empty() || (plus && text.front() == '-')) return std::nullopt;
    std::int64_t v = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
    return v;
}

}  // namespace tavo
