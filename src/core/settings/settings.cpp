#include "core/settings/settings.h"

#include <climits>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string_view>
#include <system_error>

#include "core/platform/io_error.h"
#include "core/platform/profile.h"

namespace tavo {

namespace {

constexpr std::size_t kWholeName = std::numeric_limits<std::size_t>::max();

std::string readName(const std::string& ini, std::string_view section, std::string_view key, const std::string& def) {
    std::string value = getProfileString(ini, section, key, def, kWholeName);
    return IsHoldableFileName(value) ? value : def;
}

void assignName(std::string& field, const std::string& name) {
    if (!IsHoldableFileName(name)) throw IoError(IoErrorCode::InvalidFileName);
    field = name;
}

WindowPlacement readPlacement(const std::string& ini, const char* prefix, WindowPlacement def) {
    const std::string p(prefix);
    WindowPlacement r;
    r.X = getProfileInt(ini, "Windows", p + "X", def.X);
    r.Y = getProfileInt(ini, "Windows", p + "Y", def.Y);
    r.H = getProfileInt(ini, "Windows", p + "H", def.H);
    r.W = getProfileInt(ini, "Windows", p + "W", def.W);
    return r;
}

void writePlacement(const std::string& ini, const char* prefix, const WindowPlacement& w) {
    const std::string p(prefix);
    writeProfileString(ini, "Windows", p + "X", std::to_string(w.X));
    writeProfileString(ini, "Windows", p + "Y", std::to_string(w.Y));
    writeProfileString(ini, "Windows", p + "H", std::to_string(w.H));
    writeProfileString(ini, "Windows", p + "W", std::to_string(w.W));
}

}  // namespace

bool IsHoldableFileName(const std::string& name) {
    if (name.size() >= PATH_MAX) return false;
    if (name.find('\0') != std::string::npos) return false;
    // Every component must fit the platform's limit for one name.
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        if (end - start > NAME_MAX) return false;
        start = end + 1;
    }
    return true;
}

std::string ProgramDirOf(const std::string& programFile) {
    const std::size_t slash = programFile.find_last_of('/');
    if (slash == std::string::npos) return "./";
    return programFile.substr(0, slash + 1);
}

std::string CurrentProgramDir() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return "./";
    return ProgramDirOf(exe.string());
}

Settings::Settings(std::string programDir) : programDir_(std::move(programDir)) {
    if (programDir_.empty()) programDir_ = "./";
    if (programDir_.back() != '/') programDir_ += '/';
    iniFile_ = programDir_ + "TAVO.INI";
    refDataPath_ = programDir_ + "LIB/";
    useDataPath_ = defaultUseDataPath_ = programDir_ + "DATA/";
    objectDatabase_ = refDataPath_ + "DEFAULT.OBD";
    driverName_ = programDir_ + "DUMMY.DRV";
}

void Settings::ReadAtStart() {
    const std::string& ini = IniFile();
    refDataPath_ = readName(ini, "Path", "RefDataPath", programDir_ + "LIB/");
    useDataPath_ = readName(ini, "Path", "UseDataPath", defaultUseDataPath_);
    objectDatabase_ = readName(ini, "Files", "Object Database", refDataPath_ + "DEFAULT.OBD");
    lastFile_ = readName(ini, "Files", "Last File", "");
    driverName_ = readName(ini, "Driver", "Drivername", programDir_ + "DUMMY.DRV");
    // No line of the file holds a line end: it tells a missing key from an
    // empty one.
    const std::string absent = "\n";
    const std::string folder = getProfileString(ini, "Path", "SubsystemPath", absent, kWholeName);
    subsystemPathKept_ = folder != absent;
    subsystemPath_ = subsystemPathKept_ && IsHoldableFileName(folder) ? folder : "";
}

void Settings::WriteAtEnd() const {
    const std::string& ini = IniFile();
    writeProfileString(ini, "Path", "RefDataPath", refDataPath_);
    writeProfileString(ini, "Path", "UseDataPath", useDataPath_);
    writeProfileString(ini, "Files", "Object Database", objectDatabase_);
    writeProfileString(ini, "Files", "Last File", lastFile_);
    WriteSubsystemPath();
}

std::string Settings::SubsystemPath() const {
    if (subsystemPath_.empty()) {
        const std::size_t slash = objectDatabase_.rfind('/');
        return (slash == std::string::npos ? std::string() : objectDatabase_.substr(0, slash + 1)) + "TEILSYS/";
    }
    return subsystemPath_.back() == '/' ? subsystemPath_ : subsystemPath_ + '/';
}

void Settings::SetSubsystemPath(const std::string& name) {
    if (!name.empty()) assignName(subsystemPath_, name);
    subsystemPath_ = name;
    subsystemPathKept_ = true;
}

void Settings::WriteSubsystemPath() const {
    if (subsystemPathKept_) writeProfileString(IniFile(), "Path", "SubsystemPath", subsystemPath_);
}

void Settings::WriteDriverName() const { writeProfileString(IniFile(), "Driver", "Drivername", driverName_); }

void Settings::SetRefDataPath(const std::string& name) { assignName(refDataPath_, name); }
void Settings::SetUseDataPath(const std::string& name) { assignName(useDataPath_, name); }
void Settings::SetObjectDatabase(const std::string& name) { assignName(objectDatabase_, name); }
void Settings::SetLastFile(const std::string& name) { assignName(lastFile_, name); }
void Settings::SetDriverName(const std::string& name) { assignName(driverName_, name); }

WindowPlacement Settings::ReadWorksheetPlacement() const {
    return readPlacement(IniFile(), "Work", {100, 100, 200, 200});
}

void Settings::WriteWorksheetPlacement(const WindowPlacement& p) const { writePlacement(IniFile(), "Work", p); }

WindowPlacement Settings::ReadPaletteWindowPlacement() const {
    return readPlacement(IniFile(), "CompBar", {10, 100, 200, 200});
}

void Settings::WritePaletteWindowPlacement(const WindowPlacement& p) const { writePlacement(IniFile(), "CompBar", p); }

long Settings::ReadWorkGrid() const { return getProfileInt(IniFile(), "Setup", "WorkGrid", 8); }

long Settings::ReadVisualUpdate() const { return getProfileInt(IniFile(), "Setup", "VisualUpdate", 500); }

void Settings::WriteSetup(long workGrid, long visualUpdate) const {
    writeProfileString(IniFile(), "Setup", "WorkGrid", std::to_string(workGrid));
    writeProfileString(IniFile(), "Setup", "VisualUpdate", std::to_string(visualUpdate));
}

}  // namespace tavo
