// File-system helpers shared by the text reader, the saves and the profile
// functions: the run-time's error code for a failed call on a path.
#pragma once

#include <string>

#include "core/platform/io_error.h"

namespace tavo::detail {

// The folder part of a path: "." for a bare name, "/" for one in the root.
std::string folderOf(const std::string& path);

// Like ioErrorFromErrno, but tells a missing file (FileNotFound) from a
// missing folder on the way to it (PathNotFound), which errno does not.
IoErrorCode fileErrorCode(const std::string& path, int err, IoErrorCode fallback);
}  // namespace tavo::detail
