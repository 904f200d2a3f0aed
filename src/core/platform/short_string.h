// Text held by the program is UTF-8; files and the 255-character limit of
// names are in code page 1252. These functions convert at the file boundary.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tavo {

inline constexpr std::size_t kShortStringMax = 255;

// CP1252 bytes to UTF-8. Bytes CP1252 leaves undefined (0x81, 0x8D, 0x8F,
// 0x90, 0x9D) map to the C1 control of the same value so nothing is lost.
std::string cp1252ToUtf8(std::string_view cp1252);

// UTF-8 to CP1252. A character CP1252 cannot hold, and every byte of an
// invalid UTF-8 sequence, becomes "?".
std::string utf8ToCp1252(std::string_view utf8);

// Number of CP1252 characters `utf8` becomes when written.
std::size_t cp1252Length(std::string_view utf8);

// Cuts `utf8` to at most `max` CP1252 characters (whole characters only).
// This is what assigning to a short string does.
std::string shortString(std::string_view utf8, std::size_t max = kShortStringMax);

}  // namespace tavo

namespace tavo {

// A name of at most 255 CP1252 characters, held as UTF-8. Assigning a longer
// text cuts it, as the old short strings did.
class ShortString {
public:
    ShortString() = default;
    ShortString(std::string_view text) : text_(shortString(text)) {}    // NOLINT: implicit by design
    ShortString(const char* text) : text_(shortString(text)) {}         // NOLINT
    ShortString(const std::string& text) : text_(shortString(text)) {}  // NOLINT

    const std::string& str() const { return text_; }
    operator const std::string&() const { return text_; }  // NOLINT
    bool empty() const { return text_.empty(); }

    friend bool operator==(const ShortString& a, const ShortString& b) { return a.text_ == b.text_; }
    friend bool operator==(const ShortString& a, std::string_view b) { return a.text_ == b; }
    // Without this, comparing with a literal is ambiguous between the two above.
    friend bool operator==(const ShortString& a, const char* b) { return a.text_ == b; }

private:
    std::string text_;
};

}  // namespace tavo
