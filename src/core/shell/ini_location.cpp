#include "core/shell/ini_location.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace tavo {

namespace {

bool writable(const std::string& path) { return ::access(path.c_str(), W_OK) == 0; }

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
    // it, so the folder itself must be writable, and an existing file too.
    if (writable(dir) && (!exists || writable(inProgramDir))) return inProgramDir;

    // XDG_CONFIG_HOME counts only as an absolute path; a relative one is ignored.
    std::string base = (!configHome.empty() && configHome.front() == '/') ? configHome : std::string();
    if (base.empty()) base = withSlash(home.empty() ? std::string("/tmp") : home) + ".config";
    const std::string folder = withSlash(base) + "TAVO/";
    std::filesystem::create_directories(folder, ec);
    return folder + "TAVO.INI";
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
