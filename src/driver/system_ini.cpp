// The driver's settings file. The old platform kept system.ini in the Windows
// folder; here each user has one beside TAVO's other configuration.
#include "driver/system_ini.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "core/platform/profile.h"

namespace tavo::driver {

namespace {

// An unset variable and an empty one both come back as an empty string, so callers need only one
// test.
std::string envValue(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// The password database is asked only when HOME gives nothing, and the root folder is the last
// resort when there is no entry either.
std::string homeFolder() {
    std::string home = envValue("HOME");
    if (!home.empty()) return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/";
}

std::string defaultSystemIni() {
    // Relative values are to be ignored, as other programs do.
    std::string config = envValue("XDG_CONFIG_HOME");
    // With XDG_CONFIG_HOME set to "/cfg" the file is /cfg/TAVO/system.ini; with "cfg" the value is
    // dropped and .config in the home folder is used.
    if (config.empty() || config.front() != '/') config = homeFolder() + "/.config";
    return config + "/TAVO/system.ini";
}

void makeFolderFor(const std::string& path) {
    if (!isDefaultSystemIni(path)) return;
    std::error_code ec;
    // The error_code overload keeps a failure from being thrown, and the write that follows is
    // tried regardless.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
}

}  // namespace

std::string systemIniPath() {
    std::string named = envValue("TAVO_SYSTEM_INI");
    return named.empty() ? defaultSystemIni() : named;
}

bool isDefaultSystemIni(const std::string& path) {
    // The variable is tested as well as the path, so a file named through TAVO_SYSTEM_INI never
    // counts as the default, even if it spells the same path.
    return envValue("TAVO_SYSTEM_INI").empty() && path == defaultSystemIni();
}

std::string readIniString(std::string_view section, std::string_view key, std::string_view def, std::size_t maxLength) {
    try {
        // The path is worked out anew on each access, so a changed environment applies from the
        // next call.
        return getProfileString(systemIniPath(), section, key, def, maxLength);
    } catch (const std::exception&) {
        return std::string(def);
    }
}

bool writeIniString(std::string_view section, std::string_view key, std::string_view value) {
    try {
        const std::string path = systemIniPath();
        makeFolderFor(path);
        // The old platform's shared file: values go in as given, as its
        // other readers expect them (the boot list keeps the blank that a
        // removal leaves).
        writeProfileString(path, section, key, value, ProfileValueForm::AsGiven);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool deleteIniSection(std::string_view section) {
    try {
        deleteProfileSection(systemIniPath(), section);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace tavo::driver
