// FileReplacement: write beside, sync, rename over; with the checks that make
// a save respect the file it replaces.
#include "core/platform/file_replacement.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <utility>

#include "core/platform/file_ops.h"
#include "core/platform/io_error.h"

namespace tavo {

namespace {

constexpr std::string_view kTempEnd = ".tavo-tmp";
// The old content of a file written in place, kept until the new is complete.
constexpr std::string_view kCopyEnd = ".tavo-alt";
constexpr std::size_t kRandomChars = 6;
// "." + random part + ".tavo-tmp"
constexpr std::size_t kTempExtra = 1 + kRandomChars + kTempEnd.size();
constexpr std::size_t kBufferLimit = std::size_t{1} << 16;
constexpr int kMaxLinks = 40;

// Errors after the open: AccessDenied where errno says so, else WriteError.
IoErrorCode transferError(int err) {
    return ioErrorFromErrno(err, IoErrorCode::WriteError) == IoErrorCode::AccessDenied ? IoErrorCode::AccessDenied
                                                                                       : IoErrorCode::WriteError;
}

std::string nameOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows symbolic links at the end of the path, so that a save through a
// link replaces the file it points to; a link to a missing file names the
// file to create.
std::string followLinks(const std::string& target) {
    std::string path = target;
    for (int hops = 0;; ++hops) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        if (hops == kMaxLinks) throw IoError(IoErrorCode::AccessDenied);
        std::string to(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX), '\0');
        const ssize_t n = ::readlink(path.c_str(), to.data(), to.size());
        if (n < 0) throw IoError(detail::fileErrorCode(path, errno, IoErrorCode::WriteError));
        to.resize(static_cast<std::size_t>(n));
        if (to.empty()) throw IoError(IoErrorCode::InvalidFileName);
        path = to.front() == '/' ? to : detail::folderOf(path) + "/" + to;
    }
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::uint32_t fnv1a(std::string_view s) {
    std::uint32_t h = 2166136261u;
    for (const char c : s) {
        h ^= static_cast<unsigned char>(c);
        h *= 16777619u;
    }
    return h;
}

bool isUtf8Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Creates a new temporary file for `stem` in `folder`, exclusively and locked
// for as long as it is open, so that the leftover sweep of another save never
// takes a file in use. Returns the descriptor, or -1 with errno set.
int createTemp(const std::string& folder, const std::string& stem, mode_t mode, std::string& path,
               std::string_view end = kTempEnd) {
    static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937 rng{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kChars - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = folder + "/" + stem + ".";
        for (std::size_t k = 0; k < kRandomChars; ++k) name.push_back(kChars[pick(rng)]);
        name.append(end);
        // Not mkstemp: its files are always 0600, while a new saved file
        // should get what the umask gives.
        const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return -1;
        }
        struct stat st {};
        // A sweep may have taken the file between its creation and the lock.
        if (::flock(fd, LOCK_EX) != 0 || ::fstat(fd, &st) != 0 || st.st_nlink == 0) {
            ::close(fd);
            continue;
        }
        path = std::move(name);
        return fd;
    }
    errno = EEXIST;
    return -1;
}

// Copies what remains to be read from `in` to `out`; false with errno set
// when a read or a write fails.
bool copyAll(int in, int out) {
    char chunk[1 << 15];
    for (;;) {
        const ssize_t n = ::read(in, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        if (!writeAll(out, std::string_view(chunk, static_cast<std::size_t>(n)))) return false;
    }
}

// The person's temporary folder: $TMPDIR when it names a folder, else /tmp.
std::string temporaryFolder() {
    const char* dir = std::getenv("TMPDIR");
    struct stat st {};
    if (dir != nullptr && dir[0] == '/' && ::stat(dir, &st) == 0 && S_ISDIR(st.st_mode)) {
        std::string folder = dir;
        while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
        return folder;
    }
    return "/tmp";
}

}  // namespace

namespace detail {

std::string tempStem(const std::string& name, std::size_t nameMax) {
    if (nameMax < kTempExtra + 16) nameMax = kTempExtra + 16;
    if (name.size() + kTempExtra <= nameMax) return name;
    char hash[10];
    std::snprintf(hash, sizeof hash, "~%08x", fnv1a(name));
    std::size_t keep = nameMax - kTempExtra - 9;
    while (keep > 0 && isUtf8Continuation(name[keep])) --keep;
    return name.substr(0, keep) + hash;
}

bool isTempName(std::string_view name, std::string_view stem, std::string_view end) {
    if (name.size() != stem.size() + 1 + kRandomChars + end.size()) return false;
    if (name.substr(0, stem.size()) != stem || name[stem.size()] != '.') return false;
    return name.substr(stem.size() + 1 + kRandomChars) == end;
}

}  // namespace detail

FileReplacement::FileReplacement(const std::string& target, std::function<void(InPlaceStep)> atStep)
    : atStep_(std::move(atStep)) {
    if (target.empty()) throw IoError(IoErrorCode::FileNotFound);
    struct stat node {};
    if (::stat(target.c_str(), &node) == 0 && !S_ISREG(node.st_mode) && !S_ISDIR(node.st_mode)) {
        // A device or a pipe (/dev/stdout, say) is written to, not replaced;
        // the system follows its links, some of which name no path.
        file_ = target;
        fd_ = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd_ < 0) throw IoError(detail::fileErrorCode(target, errno, IoErrorCode::WriteError));
        inPlace_ = true;
        return;
    }
    file_ = followLinks(target);
    folder_ = detail::folderOf(file_);
    const std::string name = nameOf(file_);
    if (name.empty()) throw IoError(IoErrorCode::AccessDenied);  // a folder named with a trailing slash

    struct stat old {};
    const bool exists = ::stat(file_.c_str(), &old) == 0;
    if (!exists && errno != ENOENT) throw IoError(detail::fileErrorCode(file_, errno, IoErrorCode::WriteError));
    if (exists && S_ISDIR(old.st_mode)) throw IoError(IoErrorCode::AccessDenied);

    int direct = -1;
    if (exists) {
        // Exactly where opening the file for writing fails, the save fails.
        direct = ::open(file_.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
        if (direct < 0) throw IoError(detail::fileErrorCode(file_, errno, IoErrorCode::WriteError));
    }

    const long nameMax = ::pathconf(folder_.c_str(), _PC_NAME_MAX);
    stem_ = detail::tempStem(name, nameMax > 0 ? static_cast<std::size_t>(nameMax) : NAME_MAX);
    if (name.size() > (nameMax > 0 ? static_cast<std::size_t>(nameMax) : NAME_MAX)) {
        if (direct >= 0) ::close(direct);
        throw IoError(IoErrorCode::InvalidFileName);
    }
    // The replacement of a file stays private until it has the old file's
    // bits; a new file gets what the umask gives.
    fd_ = createTemp(folder_, stem_, exists ? 0600 : 0666, tempPath_);
    if (fd_ < 0) {
        const int err = errno;
        // Only a folder that refuses new files; on a full disk, writing
        // over the old file could leave neither.
        if (direct >= 0 && (err == EACCES || err == EPERM)) {
            fd_ = direct;
            inPlace_ = true;
            keepCopy();
            return;
        }
        if (direct >= 0) ::close(direct);
        throw IoError(detail::fileErrorCode(file_, err, IoErrorCode::WriteError));
    }
    if (direct >= 0) ::close(direct);
    if (exists) {
        // Best effort: the content matters more than its bits. Owner and
        // group first, since changing them may clear the set-group bit. Only
        // the superuser may keep another owner (a file saved for someone
        // stays theirs); anyone else keeps at least the group.
        if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
            if (::fchown(fd_, old.st_uid, old.st_gid) != 0) (void)::fchown(fd_, static_cast<uid_t>(-1), old.st_gid);
        }
        (void)::fchmod(fd_, old.st_mode & 07777);
    }
}

FileReplacement::~FileReplacement() {
    if (fd_ >= 0) ::close(fd_);
    if (!done_ && !tempPath_.empty()) ::unlink(tempPath_.c_str());
    // Until commit() starts writing, the old file is whole and its copy is
    // not needed; a save in place that failed half-way and could not put
    // the old content back leaves the copy, and its message names it.
    if (!copyPath_.empty() && !copyNeeded_) ::unlink(copyPath_.c_str());
    if (copyFd_ >= 0) ::close(copyFd_);
}

void FileReplacement::step(InPlaceStep at) const {
    if (atStep_) atStep_(at);
}

void FileReplacement::keepCopy() {
    copyFolder_ = temporaryFolder();
    // The path's hash tells the copies of two files of the same name apart,
    // so a save never sweeps away the copy of another file.
    char hash[10];
    std::snprintf(hash, sizeof hash, "~%08x", fnv1a(file_));
    const long nameMax = ::pathconf(copyFolder_.c_str(), _PC_NAME_MAX);
    copyStem_ = detail::tempStem(nameOf(file_) + hash, nameMax > 0 ? static_cast<std::size_t>(nameMax) : NAME_MAX);
    copyFd_ = createTemp(copyFolder_, copyStem_, 0600, copyPath_, kCopyEnd);
    bool kept = copyFd_ >= 0;
    if (kept) {
        const int in = ::open(file_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        kept = in >= 0 && copyAll(in, copyFd_) && ::fsync(copyFd_) == 0;
        if (in >= 0) ::close(in);
    }
    if (!kept) {
        if (copyFd_ >= 0) {
            ::close(copyFd_);
            copyFd_ = -1;
            ::unlink(copyPath_.c_str());
        }
        copyPath_.clear();
        ::close(fd_);
        fd_ = -1;
        throw IoError(IoErrorCode::WriteError, "Der Ordner von " + file_ +
                                                   " nimmt keine neue Datei an, und im temporären Ordner " +
                                                   copyFolder_ +
                                                   " lässt sich keine Kopie des alten Inhalts anlegen. Die Datei "
                                                   "bleibt unverändert; speichern Sie sie unter einem anderen Namen "
                                                   "in einem anderen Ordner.");
    }
    step(InPlaceStep::CopyKept);
}

void FileReplacement::commitInPlace() {
    const std::string_view bytes = buffer_;
    const std::size_t half = bytes.size() / 2;
    // From the first byte on, the copy is the old file until the new one
    // is complete on disk.
    copyNeeded_ = true;
    bool ok = ::lseek(fd_, 0, SEEK_SET) == 0 && writeAll(fd_, bytes.substr(0, half));
    if (ok) step(InPlaceStep::HalfWritten);
    ok = ok && writeAll(fd_, bytes.substr(half));
    if (ok) step(InPlaceStep::Written);
    // The old bytes are overwritten first and the rest cut off after, so
    // that a short file is never left behind by a full disk.
    ok = ok && ::ftruncate(fd_, static_cast<off_t>(bytes.size())) == 0;
    if (ok) step(InPlaceStep::Cut);
    ok = ok && ::fsync(fd_) == 0;
    if (!ok) putBackOldContent(errno);
    step(InPlaceStep::Synced);
    buffer_.clear();
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) putBackOldContent(errno);
    done_ = true;
    copyNeeded_ = false;
    ::unlink(copyPath_.c_str());
    removeLeftovers(copyFolder_, copyStem_, kCopyEnd);
}

void FileReplacement::putBackOldContent(int err) {
    if (fd_ < 0) fd_ = ::open(file_.c_str(), O_WRONLY | O_CLOEXEC);
    struct stat st {};
    const bool back = fd_ >= 0 && ::fstat(copyFd_, &st) == 0 && ::lseek(copyFd_, 0, SEEK_SET) == 0 &&
                      ::lseek(fd_, 0, SEEK_SET) == 0 && copyAll(copyFd_, fd_) && ::ftruncate(fd_, st.st_size) == 0 &&
                      ::fsync(fd_) == 0;
    if (back) {
        copyNeeded_ = false;
        throw IoError(transferError(err));
    }
    throw IoError(IoErrorCode::WriteError, "Schreibfehler: " + file_ +
                                               " ist nur zum Teil geschrieben. Der alte Inhalt liegt in " + copyPath_ +
                                               "; kopieren Sie diese Datei über " + file_ + ", um ihn zurückzuholen.");
}

void FileReplacement::flushBuffer() {
    if (!writeAll(fd_, buffer_)) throw IoError(transferError(errno));
    buffer_.clear();
}

void FileReplacement::write(std::string_view bytes) {
    if (fd_ < 0 || done_) throw IoError(IoErrorCode::FileNotOpen);
    buffer_.append(bytes);
    // In place, nothing touches the old file before the content is complete.
    if (!inPlace_ && buffer_.size() >= kBufferLimit) flushBuffer();
}

void FileReplacement::commit() {
    if (fd_ < 0 || done_) throw IoError(IoErrorCode::FileNotOpen);
    if (inPlace_ && copyFd_ >= 0) {
        commitInPlace();
        return;
    }
    struct stat st {};
    const bool regular = ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode);
    // In place, the old bytes are overwritten first and the rest cut off
    // after, so that a short file is never left behind by a full disk.
    const auto size = static_cast<off_t>(buffer_.size());
    flushBuffer();
    if (inPlace_ && regular && ::ftruncate(fd_, size) != 0) throw IoError(transferError(errno));
    if (regular && ::fsync(fd_) != 0) throw IoError(transferError(errno));
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) throw IoError(transferError(errno));
    if (!inPlace_) {
        if (::rename(tempPath_.c_str(), file_.c_str()) != 0) throw IoError(transferError(errno));
        done_ = true;
        // The rename itself lasts only once the folder is on disk.
        const int dir = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            (void)::fsync(dir);
            ::close(dir);
        }
        removeLeftovers(folder_, stem_, kTempEnd);
    }
    done_ = true;
}

void FileReplacement::removeLeftovers(const std::string& folder, const std::string& stem, std::string_view end) const {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return;
    const int dirFd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (!detail::isTempName(name, stem, end)) continue;
        const int fd = ::openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st {};
        // A save still running holds its lock; only a dead save's file is free.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            (void)::unlinkat(dirFd, entry->d_name, 0);
        ::close(fd);
    }
    ::closedir(dir);
}

}  // namespace tavo
