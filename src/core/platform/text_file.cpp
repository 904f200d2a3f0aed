// TextReader and TextWriter: the old run-time's text file rules on top of
// stdio, with our own read buffer so that a multi-megabyte file is scanned a
// buffer at a time rather than a call per character.
#include "core/platform/text_file.h"

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

#include "core/platform/file_ops.h"
#include "core/platform/io_error.h"
#include "core/platform/number_format.h"
#include "core/platform/short_string.h"

namespace tavo {

namespace {

constexpr std::size_t kBufferSize = std::size_t{1} << 16;
constexpr char kCtrlZ = '\x1A';

// Number separators: every control byte and the blank, except Ctrl-Z, which
// ends the file instead.
bool isSeparator(int c) { return c >= 0 && c <= 0x20 && c != 0x1A; }

bool isLineEnd(char c) { return c == '\r' || c == '\n'; }

// Errors after the open: AccessDenied where errno says so, else `fallback`.
IoErrorCode transferError(int err, IoErrorCode fallback) {
    return ioErrorFromErrno(err, fallback) == IoErrorCode::AccessDenied ? IoErrorCode::AccessDenied : fallback;
}

}  // namespace

// ---- TextReader ----------------------------------------------------------

TextReader::TextReader(const std::string& path) : path_(path) {
    file_ = std::fopen(path.c_str(), "rbe");
    if (file_ == nullptr) throw IoError(detail::fileErrorCode(path, errno, IoErrorCode::ReadError));
    // fopen opens a directory for reading on this platform; the old run-time
    // refused it.
    struct stat st {};
    if (::fstat(fileno(file_), &st) == 0 && S_ISDIR(st.st_mode)) {
        std::fclose(file_);
        file_ = nullptr;
        throw IoError(IoErrorCode::AccessDenied);
    }
    buffer_.resize(kBufferSize);
}

TextReader::~TextReader() {
    if (file_ != nullptr) std::fclose(file_);
}

void TextReader::fill() {
    if (atEnd_) return;
    pos_ = 0;
    end_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
    if (end_ == 0) {
        if (std::ferror(file_)) throw IoError(transferError(errno, IoErrorCode::ReadError));
        atEnd_ = true;
    }
}

int TextReader::peek() {
    if (pos_ == end_) {
        fill();
        if (pos_ == end_) return -1;
    }
    const char c = buffer_[pos_];
    if (c == kCtrlZ) {
        atEnd_ = true;  // nothing after a Ctrl-Z is ever read
        pos_ = end_ = 0;
        return -1;
    }
    return static_cast<unsigned char>(c);
}

int TextReader::get() {
    const int c = peek();
    if (c >= 0) ++pos_;
    return c;
}

bool TextReader::eof() { return peek() < 0; }

std::string TextReader::readLine() {
    std::string line;
    for (;;) {
        if (peek() < 0) break;
        const char* begin = buffer_.data() + pos_;
        const char* stop = buffer_.data() + end_;
        const char* p = begin;
        while (p != stop && !isLineEnd(*p) && *p != kCtrlZ) ++p;
        const std::size_t room = kShortStringMax - line.size();
        line.append(begin, std::min(room, static_cast<std::size_t>(p - begin)));
        pos_ += static_cast<std::size_t>(p - begin);
        if (p == stop || *p == kCtrlZ) continue;  // refill, or let peek() see the Ctrl-Z
        ++pos_;
        if (*p == '\r' && peek() == '\n') ++pos_;
        break;
    }
    return cp1252ToUtf8(line);
}

void TextReader::skipLine() {
    for (;;) {
        if (peek() < 0) return;
        const char* begin = buffer_.data() + pos_;
        const char* stop = buffer_.data() + end_;
        const char* p = begin;
        while (p != stop && !isLineEnd(*p) && *p != kCtrlZ) ++p;
        pos_ += static_cast<std::size_t>(p - begin);
        if (p == stop || *p == kCtrlZ) continue;
        ++pos_;
        if (*p == '\r' && peek() == '\n') ++pos_;
        return;
    }
}

// The next token after the separators; "" at the end of the file. A token
// longer than a short string comes back with 256 characters so the caller
// refuses it, but is consumed whole.
std::string TextReader::readToken() {
    while (isSeparator(peek())) ++pos_;
    std::string token;
    for (;;) {
        if (peek() < 0) break;
        const char* begin = buffer_.data() + pos_;
        const char* stop = buffer_.data() + end_;
        const char* p = begin;
        while (p != stop && !isSeparator(static_cast<unsigned char>(*p)) && *p != kCtrlZ) ++p;
        const std::size_t room = kShortStringMax + 1 - token.size();
        token.append(begin, std::min(room, static_cast<std::size_t>(p - begin)));
        pos_ += static_cast<std::size_t>(p - begin);
        if (p != stop && *p != kCtrlZ) break;  // stopped at a separator, which stays unread
    }
    return token;
}

std::int16_t TextReader::readInt16() {
    const std::string token = readToken();
    if (token.empty()) return 0;
    if (token.size() <= kShortStringMax) {
        const auto v = parseInteger(token);
        if (v && *v >= -32768 && *v <= 32767) return static_cast<std::int16_t>(*v);
    }
    throw IoError(IoErrorCode::InvalidNumber);
}

double TextReader::readReal() {
    const std::string token = readToken();
    if (token.empty()) return 0.0;
    if (token.size() <= kShortStringMax) {
        if (const auto v = parseReal(token)) return *v;
    }
    throw IoError(IoErrorCode::InvalidNumber);
}

// ---- TextWriter ----------------------------------------------------------

TextWriter::TextWriter(const std::string& path) : out_(std::make_unique<FileReplacement>(path)) {}

TextWriter::~TextWriter() = default;

void TextWriter::writeLine(std::string_view utf8) {
    if (!out_) throw IoError(IoErrorCode::FileNotOpen);
    std::string bytes = utf8ToCp1252(utf8);
    bytes += "\r\n";
    out_->write(bytes);
}

void TextWriter::writeLine(long value) { writeLine(std::to_string(value)); }

void TextWriter::commit() {
    if (!out_) throw IoError(IoErrorCode::FileNotOpen);
    // Released even when the commit fails, so that nothing more is written.
    const std::unique_ptr<FileReplacement> out = std::move(out_);
    out->commit();
}

}  // namespace tavo
