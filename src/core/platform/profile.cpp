// Profile files read and written one key at a time. The whole file is read
// for every call (nothing stays open between calls), parsed leniently, and a
// write puts back every line it did not change exactly as it was.
#include "core/platform/profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <optional>
#include <vector>

#include "core/platform/file_ops.h"
#include "core/platform/file_replacement.h"
#include "core/platform/io_error.h"
#include "core/platform/short_string.h"

namespace tavo {

namespace {

enum class ReadResult { Ok, Missing, Failed };

ReadResult readWholeFile(const std::string& path, std::string& data) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? ReadResult::Missing : ReadResult::Failed;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return ReadResult::Failed;
    }
    data.clear();
    if (st.st_size > 0) data.reserve(static_cast<std::size_t>(st.st_size));
    char chunk[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return ReadResult::Failed;
        }
        if (n == 0) break;
        data.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return ReadResult::Ok;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Lower case of a CP1252 byte: ASCII, the Latin-1 letters and the five
// letter pairs of 0x80-0x9F.
unsigned char foldCase(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 0x20);
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<unsigned char>(c + 0x20);
    switch (c) {
        case 0x8A:
            return 0x9A;  // Š
        case 0x8C:
            return 0x9C;  // Œ
        case 0x8E:
            return 0x9E;  // Ž
        case 0x9F:
            return 0xFF;  // Ÿ
        default:
            return c;
    }
}

bool equalNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (foldCase(static_cast<unsigned char>(a[i])) != foldCase(static_cast<unsigned char>(b[i]))) return false;
    }
    return true;
}

// Splits at LF; a CR before the LF belongs to the line end. Any other byte,
// NUL and lone CR included, stays part of its line.
std::vector<std::string_view> splitLines(std::string_view data) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < data.size()) {
        std::size_t lf = data.find('\n', start);
        const std::size_t stop = lf == std::string_view::npos ? data.size() : lf;
        std::string_view line = data.substr(start, stop - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        start = stop + 1;
    }
    return lines;
}

// The name of a section header line, or nothing for any other line.
std::optional<std::string_view> sectionOf(std::string_view line) {
    line = trimBlanks(line);
    if (line.empty() || line.front() != '[') return std::nullopt;
    line.remove_prefix(1);
    const auto close = line.find(']');
    if (close != std::string_view::npos) line = line.substr(0, close);
    return trimBlanks(line);
}

struct KeyLine {
    std::string_view key;
    std::string_view value;
};

// A "key=value" line (not a comment, not a header), blanks around both
// parts dropped.
std::optional<KeyLine> keyOf(std::string_view line) {
    line = trimBlanks(line);
    if (line.empty() || line.front() == ';' || line.front() == '[') return std::nullopt;
    const auto eq = line.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    return KeyLine{trimBlanks(line.substr(0, eq)), trimBlanks(line.substr(eq + 1))};
}

std::string_view unquote(std::string_view v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

// A name or value must not split the line it is written on.
std::string oneLine(std::string_view utf8) {
    std::string s = utf8ToCp1252(utf8);
    const auto br = s.find_first_of("\r\n");
    if (br != std::string::npos) s.resize(br);
    return s;
}

// The reader drops blanks around a value and one pair of matching quotes;
// a value that either would change is written inside double quotes, which
// the reader takes off again, so every value reads back as it was written.
std::string valueForFile(std::string_view utf8, ProfileValueForm form) {
    std::string v = oneLine(utf8);
    switch (form) {
        case ProfileValueForm::AsGiven:
            return v;
        case ProfileValueForm::ReadsBack:
            break;
    }
    if (unquote(trimBlanks(v)) == std::string_view(v)) return v;
    return '"' + v + '"';
}

// Where a section lies in the lines: its header and the first line after it
// that belongs to the next section (or the end).
struct SectionRange {
    std::size_t header;
    std::size_t end;
};

std::optional<SectionRange> findSection(const std::vector<std::string_view>& lines, std::string_view name) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto s = sectionOf(lines[i]);
        if (!s || !equalNoCase(*s, name)) continue;
        std::size_t end = i + 1;
        while (end < lines.size() && !sectionOf(lines[end])) ++end;
        return SectionRange{i, end};
    }
    return std::nullopt;
}

std::optional<std::size_t> findKey(const std::vector<std::string_view>& lines, SectionRange range,
                                   std::string_view key) {
    for (std::size_t i = range.header + 1; i < range.end; ++i) {
        const auto k = keyOf(lines[i]);
        if (k && equalNoCase(k->key, key)) return i;
    }
    return std::nullopt;
}

// The raw CP1252 value, unquoted, or nothing when file, section or key is
// missing.
std::optional<std::string> rawValue(const std::string& file, std::string_view section, std::string_view key) {
    std::string data;
    if (readWholeFile(file, data) != ReadResult::Ok) return std::nullopt;
    const std::string sec = utf8ToCp1252(section);
    const std::string k = utf8ToCp1252(key);
    const auto lines = splitLines(data);
    const auto range = findSection(lines, sec);
    if (!range) return std::nullopt;
    const auto at = findKey(lines, *range, k);
    if (!at) return std::nullopt;
    return std::string(unquote(keyOf(lines[*at])->value));
}

[[noreturn]] void throwWriteError(const std::string& file) {
    throw IoError(IoErrorCode::ProfileWrite, "Kann nicht nach " + file + " schreiben");
}

// Replaces the file with `lines`, each ended by CR LF, through a temporary
// file so that a failure leaves the old file whole.
void replaceFile(const std::string& file, const std::vector<std::string_view>& lines) {
    std::string out;
    std::size_t size = 0;
    for (auto l : lines) size += l.size() + 2;
    out.reserve(size);
    for (auto l : lines) {
        out.append(l);
        out.append("\r\n");
    }

    try {
        FileReplacement replacement(file);
        replacement.write(out);
        replacement.commit();
    } catch (const IoError&) {
        throwWriteError(file);
    }
}

// Reads the file for a change; a missing file is an empty one.
std::string readForChange(const std::string& file, bool& exists) {
    std::string data;
    switch (readWholeFile(file, data)) {
        case ReadResult::Ok:
            exists = true;
            break;
        case ReadResult::Missing:
            exists = false;
            break;
        case ReadResult::Failed:
            throwWriteError(file);
    }
    return data;
}

}  // namespace

std::string getProfileString(const std::string& file, std::string_view section, std::string_view key,
                             std::string_view def, std::size_t maxLength) {
    const auto raw = rawValue(file, section, key);
    if (!raw) return shortString(def, maxLength);
    // One CP1252 byte is one character, so the cut is on bytes.
    return cp1252ToUtf8(std::string_view(*raw).substr(0, maxLength));
}

long getProfileInt(const std::string& file, std::string_view section, std::string_view key, long def) {
    const auto raw = rawValue(file, section, key);
    if (!raw) return def;
    std::string_view v = *raw;
    while (!v.empty() && isBlank(v.front())) v.remove_prefix(1);

    // A value too large for a long gives the default rather than a clamped
    // number that nobody wrote.
    if (v.size() > 2 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X')) {
        unsigned long acc = 0;
        std::size_t i = 2;
        for (; i < v.size(); ++i) {
            const char c = v[i];
            int d;
            if (c >= '0' && c <= '9')
                d = c - '0';
            else if (c >= 'a' && c <= 'f')
                d = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                d = c - 'A' + 10;
            else
                break;
            if (acc > (static_cast<unsigned long>(LONG_MAX) - static_cast<unsigned long>(d)) / 16) return def;
            acc = acc * 16 + static_cast<unsigned long>(d);
        }
        if (i > 2) return static_cast<long>(acc);
        // "0x" without a hex digit: the "0" is the number.
    }

    bool negative = false;
    std::size_t i = 0;
    if (i < v.size() && (v[i] == '+' || v[i] == '-')) negative = v[i++] == '-';
    const unsigned long limit = negative ? static_cast<unsigned long>(LONG_MAX) + 1 : LONG_MAX;
    unsigned long acc = 0;
    const std::size_t first = i;
    for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i) {
        const auto d = static_cast<unsigned long>(v[i] - '0');
        if (acc > (limit - d) / 10) return def;
        acc = acc * 10 + d;
    }
    if (i == first) return def;
    if (negative) return acc == limit ? LONG_MIN : -static_cast<long>(acc);
    return static_cast<long>(acc);
}

void writeProfileString(const std::string& file, std::string_view section, std::string_view key, std::string_view value,
                        ProfileValueForm form) {
    bool exists = false;
    const std::string data = readForChange(file, exists);
    const std::string sec = oneLine(section);
    const std::string k = oneLine(key);
    const std::string newLine = k + "=" + valueForFile(value, form);
    const std::string header = "[" + sec + "]";

    std::vector<std::string_view> lines = splitLines(data);
    if (const auto range = findSection(lines, sec)) {
        if (const auto at = findKey(lines, *range, k)) {
            lines[*at] = newLine;
        } else {
            // After the section's last key, so that blank lines and comments
            // before the next section stay where they are.
            std::size_t insertAt = range->header + 1;
            for (std::size_t i = range->header + 1; i < range->end; ++i) {
                if (keyOf(lines[i])) insertAt = i + 1;
            }
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt), newLine);
        }
    } else {
        if (!lines.empty() && !trimBlanks(lines.back()).empty()) lines.push_back("");
        lines.push_back(header);
        lines.push_back(newLine);
    }
    replaceFile(file, lines);
}

void deleteProfileKey(const std::string& file, std::string_view section, std::string_view key) {
    bool exists = false;
    const std::string data = readForChange(file, exists);
    if (!exists) return;
    std::vector<std::string_view> lines = splitLines(data);
    const auto range = findSection(lines, oneLine(section));
    if (!range) return;
    const auto at = findKey(lines, *range, oneLine(key));
    if (!at) return;
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(*at));
    replaceFile(file, lines);
}

void deleteProfileSection(const std::string& file, std::string_view section) {
    bool exists = false;
    const std::string data = readForChange(file, exists);
    if (!exists) return;
    std::vector<std::string_view> lines = splitLines(data);
    const auto range = findSection(lines, oneLine(section));
    if (!range) return;
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(range->header),
                lines.begin() + static_cast<std::ptrdiff_t>(range->end));
    replaceFile(file, lines);
}

}  // namespace tavo
