// Text files with the old run-time's reading rules, and a writer that never
// destroys the old file before the new one is complete.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/platform/file_replacement.h"

namespace tavo {

// Reads a CP1252 text file. Numbers are tokens separated by blanks, tabs,
// line ends and other control bytes; lines end at CR LF, LF or a lone CR; a Ctrl-Z byte ends the
// file. Every error raises IoError.
class TextReader {
public:
    // Opens `path` for reading; IoError "Datei nicht gefunden" and the like.
    explicit TextReader(const std::string& path);
    ~TextReader();
    TextReader(const TextReader&) = delete;
    TextReader& operator=(const TextReader&) = delete;

    // True when nothing is left to read.
    bool eof();

    // The rest of the current line as UTF-8, at most 255 characters (the
    // rest of a longer line is skipped); then reading goes on at the next
    // line. At the end of the file: "".
    std::string readLine();

    // Skips the rest of the current line including its end.
    void skipLine();

    // Skips blanks, tabs, line ends and the other control bytes (all bytes up
    // to 0x20 except Ctrl-Z), then reads an integer token (optional sign,
    // decimal digits) up to the next such byte. The byte after the token is
    // not consumed. At the end of the file: 0. A token that is not an
    // integer, is longer than 255 characters or whose value does not fit 16
    // bits raises "Ungültige numerische Eingabe".
    std::int16_t readInt16();

    // The same for a decimal real token (sign, digits, point, exponent).
    // NaN, infinities and values beyond the double range are refused.
    double readReal();

    // The next token as it stands (CP1252 bytes), by the same rules; "" at
    // the end of the file. A token longer than 255 characters comes back
    // with 256, so that the caller refuses it.
    std::string readWord() { return readToken(); }

private:
    int peek();
    int get();
    void fill();
    std::string readToken();

    std::FILE* file_ = nullptr;
    std::string path_;
    std::vector<char> buffer_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    bool atEnd_ = false;
};

// Writes a CP1252 text file with CR LF line ends through a FileReplacement:
// commit() puts it in place; without commit() (an exception on the way) the
// target stays as it was. Every error raises IoError.
class TextWriter {
public:
    explicit TextWriter(const std::string& path);
    ~TextWriter();
    TextWriter(const TextWriter&) = delete;
    TextWriter& operator=(const TextWriter&) = delete;

    // Writes `utf8` converted to CP1252 ("?" for what CP1252 cannot hold),
    // then CR LF.
    void writeLine(std::string_view utf8);
    void writeLine(long value);

    // Flushes, syncs and replaces the target. Writing after commit()
    // raises "Datei nicht geöffnet".
    void commit();

private:
    std::unique_ptr<FileReplacement> out_;
};

}  // namespace tavo
