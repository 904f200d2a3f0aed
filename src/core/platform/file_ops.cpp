// File-system helpers of the platform layer.
#include "core/platform/file_ops.h"

#include <sys/stat.h>
#include <cerrno>

namespace tavo::detail {

std::string folderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    // Without this case, substr would return an empty string for "/x", which names no folder.
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

IoErrorCode fileErrorCode(const std::string& path, int err, IoErrorCode fallback) {
    if (err == ENOENT) {
        // Testing the direct parent is enough, since stat also fails when a folder further up is
        // missing.
        struct stat st {};
        if (::stat(folderOf(path).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return IoErrorCode::PathNotFound;
    }
    return ioErrorFromErrno(err, fallback);
}

}  // namespace tavo::detail
