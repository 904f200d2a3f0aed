// The one way every writer of the program replaces a file: the new content
// goes to a temporary file beside the target and is renamed over it only when
// complete, so a failed or killed save never damages the old file.
#pragma once

#include <functional>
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
// writable, the content is written into the file in place at commit(); the
// old content is first copied into the temporary folder ($TMPDIR, else /tmp)
// as "<name>~<hash of the path>.XXXXXX.tavo-alt" and that copy is removed
// only once the new content is complete on disk. Should the program end
// during such a save, the copy is the old file. Where no copy can be made,
// the file is not written. Every error raises IoError.
class FileReplacement {
public:
    // The steps of a save written in place, after each of which a test may
    // end the writer.
    enum class InPlaceStep { CopyKept, HalfWritten, Written, Cut, Synced };

    explicit FileReplacement(const std::string& target, std::function<void(InPlaceStep)> atStep = {});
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

    // Where the old content is kept during a save in place; empty otherwise.
    const std::string& keptCopy() const { return copyPath_; }

private:
    void flushBuffer();
    void keepCopy();
    void commitInPlace();
    void putBackOldContent(int err);
    void step(InPlaceStep at) const;
    void removeLeftovers(const std::string& folder, const std::string& stem, std::string_view end) const;

    std::string file_;
    std::string folder_;
    std::string stem_;
    std::string tempPath_;
    std::string copyFolder_;
    std::string copyStem_;
    std::string copyPath_;
    std::string buffer_;
    std::function<void(InPlaceStep)> atStep_;
    int fd_ = -1;
    int copyFd_ = -1;
    bool inPlace_ = false;
    bool done_ = false;
    bool copyNeeded_ = false;
};

namespace detail {

// The name part of the temporary files for a target named `name` in a folder
// whose names hold at most `nameMax` bytes: the name itself, or for a long
// one its start and a hash of the whole, so that "<stem>.XXXXXX.tavo-tmp" fits.
std::string tempStem(const std::string& name, std::size_t nameMax);

// True for a name that `tempStem` and the save's pattern give for `stem`,
// with the ending `end` (".tavo-tmp" for a new file, ".tavo-alt" for a kept
// copy).
bool isTempName(std::string_view name, std::string_view stem, std::string_view end = ".tavo-tmp");

}  // namespace detail

}  // namespace tavo
