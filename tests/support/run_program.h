// Runs a program as a script would and keeps what it said: exit code,
// standard output and standard error.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "support/temp_dir.h"

namespace tavo::test {

struct ProgramResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// `command` is run by the shell with its output sent to files in `dir`.
inline ProgramResult runProgram(const std::string& command, const TempDir& dir) {
    const std::string outFile = dir.file("stdout.txt");
    const std::string errFile = dir.file("stderr.txt");
    const int status = std::system((command + " >" + outFile + " 2>" + errFile).c_str());
    ProgramResult r;
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = readBytes(outFile);
    r.err = readBytes(errFile);
    return r;
}

}  // namespace tavo::test
