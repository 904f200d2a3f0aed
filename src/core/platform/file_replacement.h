// The one way every writer of the program replaces a file: the new content
// goes to a temporary file beside the target and is renamed over it only when
// complete, so a failed or killed save never damages the old file.
#pragma once

#include <string>
#include <string_view>

namespace tavo {

// Replaces `target` (or the file a symbolic link there points to; the link
// stays) with the bytes written. A save fails where opening the target for
// writing would fail for this user ("Zugriff verweigert" for a write-protected
// file), and the old file stays untouched. The new file keeps the old one's
// permission bits and, where allowed, its group. The temporary file is named
// "<name>.XXXXXX.tavo-tmp" (cut to fit the folder's name limit for long
// names); a successful save removes the leftovers that killed saves of the
// same target left. When the folder refuses a new file but the file itself is
// writable, the content is written into the file in place at commit().
// Every error raises IoError.
class FileReplacement {
public:
    explicit FileReplacement(const std::string& target);
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    void write(std::string_view bytes);

    // Flushes, syncs and puts the new content in place. Without commit() the
    // target stays as it was. Writing after commit() raises "Datei nicht
    // geöffnet".
    void commit();

    // The file that is really replaced: the target with its links followed.
    const std::string& file() const { return file_; }

private:
    void flushBuffer();
    void removeLeftovers() const;

    std::string file_;
    std::string folder_;
    std::string stem_;
    std::string tempPath_;
    std::string buffer_;
    int fd_ = -1;
    bool inPlace_ = false;
    bool done_ = false;
};

namespace detail {

// The name part of the temporary files for a target named `name` in a folder
// whose names hold at most `nameMax` bytes: the name itself, or for a long
// one its start and a hash of the whole, so that "<stem>.XXXXXX.tavo-tmp" fits.
std::string tempStem(const std::string& name, std::size_t nameMax);

// True for a name that `tempStem` and the save's pattern give for `stem`.
bool isTempName(std::string_view name, std::string_view stem);

}  // namespace detail

}  // namespace tavo
