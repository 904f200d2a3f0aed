// The number forms used in files and dialogs. Each form has exactly one
// function here, and every writer uses it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavo {

// The 23-character real form of the files: a blank or "-", one digit, ".",
// 14 digits, "E", the exponent's sign and 4 exponent digits, rounded to 15
// significant digits from the exact binary value:
// formatReal23(0.1f) == " 1.00000001490116E-0001". Negative zero is written
// as zero, with a blank: a reader of the file sees no sign on a zero. NaN and
// infinities have no such form; they are written as " NAN" / " INF" / "-INF",
// padded with blanks to 23 characters so a reader rejects them instead of
// misreading them.
std::string formatReal23(double value);

// Fixed point with `decimals` decimals, right-aligned in `width` characters
// (leading blanks; a wider number is not cut): formatFixed(10, 8, 3) ==
// "  10.000". Rounds the exact binary value to the nearest, exact halves away
// from zero like the old run-time's Str (2.5 -> "3", 0.125 at 2 -> "0.13").
// A value that rounds to zero is written without a minus sign. NaN and
// infinities are written "NAN", "INF", "-INF", right-aligned.
std::string formatFixed(double value, int width, int decimals);

// Round to the nearest integer, halves to even: the rounding used wherever a
// real becomes an integer. Saturates at the int64 range; NaN gives 0.
std::int64_t roundHalfEven(double value);

// A whole text as a decimal real ("1", "-2.5", "1e-3", ".5", "3."). Leading
// blanks are skipped; anything else that is not part of the number, an empty
// text, NaN, infinity and hexadecimal forms give nothing.
std::optional<double> parseReal(std::string_view text);

// A whole text as a decimal integer with an optional sign; nothing when the
// text is not one or the value does not fit 64 bits.
std::optional<std::int64_t> parseInteger(std::string_view text);

}  // namespace tavo
