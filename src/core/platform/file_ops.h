// File-system helpers shared by the text reader and writer and the profile
// functions: the run-time's error code for a failed call on a path, and the
// temporary file beside a target that a save writes into.
#pragma once

#include <string>

#include "core/platform/io_error.h"

namespace tavo::detail {

// Like ioErrorFromErrno, but tells a missing file (FileNotFound) from a
// missing folder on the way to it (PathNotFound), which errno does not.
IoErrorCode fileErrorCode(const std::string& path, int err, IoErrorCode fallback);

// Creates "<target>.tmp-XXXXXX" in the target's folder, exclusively and open
// for writing. It gets the target's permission bits when the target exists,
// else the ones the umask gives a new file. Returns the descriptor, or -1
// with errno set.
int createTempBeside(const std::string& target, std::string& tempPath);

}  // namespace tavo::detail
