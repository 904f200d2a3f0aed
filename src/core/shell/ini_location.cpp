#include "core/shell/ini_location.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "core/platform/file_replacement.h"
#include "core/platform/io_error.h"

namespace tavo {

namespace {

bool writable(const std::string& path) { return ::access(path.c_str(), W_OK) == 0; }
bool readable(const std::string& path) { return ::access(path.c_str(), R_OK) == 0; }

// A new settings file elsewhere starts as a copy of the program folder's, so
// that the paths, times and grid kept there are not lost; false when the copy
// could not be made.
bool seedFrom(const std::string& from, const std::string& to) {
    std::ifstream in(from, std::ios::binary);
    if (!in) return false;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return false;
    try {
        FileReplacement out(to);
        out.write(bytes);
        out.commit();
    } catch (const IoError&) {
        return false;
    }
    return true;
}

std::string withSlash(std::string dir) {
    if (dir.empty() || dir.back() != '/') dir += '/';
    return dir;
}

}  // namespace

std::string ChooseIniFile(const std::string& programDir, const std::string& configHome, const std::string& home) {
    const std::string dir = withSlash(programDir);
    const std::string inProgramDir = dir + "TAVO.INI";
    std::error_code ec;
    const bool exists = std::filesystem::exists(inProgramDir, ec);
    // The profile writer replaces the file through a temporary one beside
    // it, so the folder itself must be writable, and an existing file too;
    // it reads the file before each change, so that file must be readable.
    if (writable(dir) && (!exists || (writable(inProgramDir) && readable(inProgramDir)))) return inProgramDir;

    // XDG_CONFIG_HOME counts only as an absolute path; a relative one is ignored.
    std::string base = (!configHome.empty() && configHome.front() == '/') ? configHome : std::string();
    if (base.empty()) base = withSlash(home.empty() ? std::string("/tmp") : home) + ".config";
    const std::string folder = withSlash(base) + "TAVO/";
    std::filesystem::create_directories(folder, ec);
    const std::string elsewhere = folder + "TAVO.INI";
    // Only once: a later change of the program folder's file does not
    // overwrite what the person's own runs have written here since.
    if (exists && !std::filesystem::exists(elsewhere, ec) && readable(inProgramDir)) {
        // Without a copy, the settings there are at least read; the end of
        // the program then says that they cannot be written.
        if (!seedFrom(inProgramDir, elsewhere)) return inProgramDir;
    }
    return elsewhere;
}

std::string ChooseIniFile(const std::string& programDir) {
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    return ChooseIniFile(programDir, configHome ? configHome : "", home ? home : "");
}

std::string ChooseUseDataPath(const std::string& programDir, const std::string& home) {
    const std::string dir = withSlash(programDir);
    if (writable(dir) || home.empty()) return dir + "DATA/";
    return withSlash(home);
}

std::string ChooseUseDataPath(const std::string& programDir) {
    const char* home = std::getenv("HOME");
    return ChooseUseDataPath(programDir, home ? home : "");
}

}  // namespace tavo
