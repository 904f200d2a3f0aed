// Profile files (TAVO.INI, system.ini), read and written one key at a time
// with the rules of the old profile functions: sections and keys found
// regardless of case, a write keeps every other line, CR LF endings, defaults
// for missing files and keys. The file is named by its full path and kept
// open only for the duration of one call. Values are UTF-8 in the program and
// CP1252 in the file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tavo {

inline constexpr std::size_t kProfileValueMax = 255;

// The value of `key` in `section`, or `def` when the file, the section or the
// key is missing. Blanks around the value are dropped, and one pair of
// matching quotes around it. The result is cut to `maxLength` characters.
std::string getProfileString(const std::string& file, std::string_view section, std::string_view key,
                             std::string_view def, std::size_t maxLength = kProfileValueMax);

// The value as an integer: "0x"/"0X" prefix hexadecimal, else decimal with an
// optional sign; a missing key or a value that does not start with a number
// gives `def`. Digits are read as far as they go ("12abc" is 12). A value
// beyond the range of long also gives `def`.
long getProfileInt(const std::string& file, std::string_view section, std::string_view key, long def);

// How a written value goes into the file: quoted where the reader would
// change it, so it reads back as given; or exactly as given, for a file the
// old platform's other programs share (system.ini), whose bytes they expect.
enum class ProfileValueForm { ReadsBack, AsGiven };

// Sets `key` in `section` to `value`, creating file and section when missing
// and keeping every other line. The file is replaced through a temporary file
// beside it, so a failed write leaves the old file whole. Throws IoError with
// "Kann nicht nach <file> schreiben" on failure. A new key goes after the
// last key of its section; a new section goes at the end of the file, after
// a blank line unless the file is empty or already ends with one. Section,
// key and value are cut at a line break, which would split the line. A value
// that the reader would change (blanks at either end, or quotes around it)
// is written inside double quotes, so it reads back as given, unless `form`
// asks for it as given. All lines are written with CR LF.
void writeProfileString(const std::string& file, std::string_view section, std::string_view key, std::string_view value,
                        ProfileValueForm form = ProfileValueForm::ReadsBack);

// Removes `key` from `section` (nothing when absent). Same errors as above.
void deleteProfileKey(const std::string& file, std::string_view section, std::string_view key);

// Removes the whole section: its header and every line up to the next
// section (nothing when absent).
void deleteProfileSection(const std::string& file, std::string_view section);

}  // namespace tavo
