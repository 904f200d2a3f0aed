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
#include <random>

#include "core/platform/file_ops.h"
#include "core/platform/io_error.h"

namespace tavo {

namespace {

constexpr std::string_view kTempEnd = ".tavo-tmp";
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
int createTemp(const std::string& folder, const std::string& stem, mode_t mode, std::string& path) {
    static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937 rng{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kChars - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = folder + "/" + stem + ".";
        for (std::size_t k = 0; k < kRandomChars; ++k) name.push_back(kChars[pick(rng)]);
        name.append(kTempEnd);
        // Not mkstemp: its files are always 0600, while a new saved file
        // should get what the umask gives.
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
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

bool isTempName(std::string_view name, std::string_view stem) {
    if (name.size() != stem.size() + kTempExtra) return false;
    if (name.substr(0, stem.size()) != stem || name[stem.size()] != '.') return false;
    return name.substr(stem.size() + 1 + kRandomChars) == kTempEnd;
}

}  // namespace detail

FileReplacement::FileReplacement(const std::string& target) {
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
        removeLeftovers();
    }
    done_ = true;
}

void FileReplacement::removeLeftovers() const {
    DIR* dir = ::opendir(folder_.c_str());
    if (dir == nullptr) return;
    const int dirFd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (!detail::isTempName(name, stem_)) continue;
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
