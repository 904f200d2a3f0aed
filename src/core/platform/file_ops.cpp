// File-system helpers of the platform layer.
#include "core/platform/file_ops.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <random>

namespace tavo::detail {

namespace {

std::string parentOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

}  // namespace

IoErrorCode fileErrorCode(const std::string& path, int err, IoErrorCode fallback) {
    if (err == ENOENT) {
        struct stat st {};
        if (::stat(parentOf(path).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return IoErrorCode::PathNotFound;
    }
    return ioErrorFromErrno(err, fallback);
}

int createTempBeside(const std::string& target, std::string& tempPath) {
    // Not mkstemp: its files are always 0600, while a saved file should get
    // the permissions a new file gets (O_CREAT applies the umask) or keep
    // those of the file it replaces.
    static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937 rng{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kChars - 2);

    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = target + ".tmp-";
        for (int k = 0; k < 6; ++k) name.push_back(kChars[pick(rng)]);
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return -1;
        }
        struct stat st {};
        if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            (void)::fchmod(fd, st.st_mode & 07777);  // best effort: the content matters more
        tempPath = std::move(name);
        return fd;
    }
    errno = EEXIST;
    return -1;
}

}  // namespace tavo::detail
