/*
 * Keeps the program's paths and set-up values in step with its settings file. The constructor
 * fills in defaults below the program folder, ReadAtStart replaces them with what the file holds,
 * and UseOwnFilesForStalePaths then swaps stale paths for the program's own. The replaced text
 * stays in fallbacks_, so WriteAtEnd can put it back into the file unless a setter has chosen a
 * new path meanwhile. Names pass IsHoldableFileName on the way in: a bad one from the file gives
 * way to a default, a bad one given to a setter throws. Window placements and grid values are not
 * held in members but go to the file at each call.
 */
#include "core/settings/settings.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string_view>
#include <system_error>

#include "core/platform/file_ops.h"
#include "core/platform/io_error.h"
#include "core/platform/profile.h"

namespace tavo {

namespace {

// Passed as the length limit when names are read, so an overlong one reaches IsHoldableFileName
// whole instead of passing as a shortened, different path.
constexpr std::size_t kWholeName = std::numeric_limits<std::size_t>::max();

// An empty stored value counts as holdable and is returned as it is. The default is not checked
// itself.
std::string readName(const std::string& ini, std::string_view section, std::string_view key, const std::string& def) {
    std::string value = getProfileString(ini, section, key, def, kWholeName);
    return IsHoldableFileName(value) ? value : def;
}

// Checks before it assigns, so the field still holds its old name when this throws.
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

constexpr const char* kObjectDatabaseKey = "Object Database";
constexpr const char* kRefDataPathKey = "RefDataPath";
constexpr const char* kUseDataPathKey = "UseDataPath";
constexpr const char* kDriverNameKey = "Drivername";

// Why `path` cannot be opened when it does not exist at all; nothing when it
// exists (an unreadable file is left to the reader, which says so itself).
std::optional<IoErrorCode> missingCode(const std::string& path) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (status.type() != std::filesystem::file_type::not_found) return std::nullopt;
    return detail::fileErrorCode(path, ENOENT, IoErrorCode::FileNotFound);
}

bool isFile(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

bool isFolder(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
}

// True when `value` is `ending` below a program folder other than
// `programDir`: the default another installation wrote into a settings file
// both share. The same folder under another name (a symbolic link, /lib
// for /usr/lib) is no other one.
bool isOtherProgramsDefault(const std::string& value, const std::string& ending, const std::string& programDir) {
    // The value must be longer than the ending, which leaves folder at least one character for
    // back() below.
    if (value.size() <= ending.size() || value.compare(value.size() - ending.size(), ending.size(), ending) != 0)
        return false;
    const std::string folder = value.substr(0, value.size() - ending.size());
    // The slash test keeps to whole path components: /opt/MYLIB/ also ends in LIB/, but leaves
    // /opt/MY and is turned down.
    if (folder.back() != '/' || !isFile(folder + kProgramFileName)) return false;
    std::error_code ec;
    // A comparison that fails sets ec, and the answer is then false: only a folder proven to be
    // different counts as another one.
    return !std::filesystem::equivalent(folder, programDir, ec) && !ec;
}

}  // namespace

bool IsHoldableFileName(const std::string& name) {
    // PATH_MAX includes the terminating zero, so a name of exactly that length is already too
    // long.
    if (name.size() >= PATH_MAX) return false;
    if (name.find('\0') != std::string::npos) return false;
    // Every component must fit the platform's limit for one name.
    std::size_t start = 0;
    // For a/b the parts start at 0 and 2; the next start, 4, lies beyond the size 3 and ends the
    // loop. An empty name has one empty part and passes.
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        if (end - start > NAME_MAX) return false;
        start = end + 1;
    }
    return true;
}

// The slash stays on, so file names can be appended directly: /opt/tavo/tavo gives /opt/tavo/.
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
    // The empty case comes first because back() needs a character. The joins below rely on the
    // closing slash.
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
    // The default builds on the library folder just read, so this must come after RefDataPath:
    // with /data/LIB/ stored there and no database key, it is /data/LIB/DEFAULT.OBD.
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

const std::vector<PathFallback>& Settings::UseOwnFilesForStalePaths() {
    fallbacks_.clear();
    struct Candidate {
        const char* key;
        std::string& value;
        std::string ending;  // below a program folder
        std::string own;
        bool folder;
        bool mayBeMissing;  // a missing start folder of the dialogs is no fault
    };
    // Each value is a reference to the member, so assigning to it changes the setting itself. The
    // own paths start from programDir_ and not from refDataPath_, which may be stale too.
    Candidate candidates[] = {
        {kObjectDatabaseKey, objectDatabase_, "LIB/DEFAULT.OBD", programDir_ + "LIB/DEFAULT.OBD", false, false},
        {kRefDataPathKey, refDataPath_, "LIB/", programDir_ + "LIB/", true, false},
        {kDriverNameKey, driverName_, "DUMMY.DRV", programDir_ + "DUMMY.DRV", false, false},
        {kUseDataPathKey, useDataPath_, "DATA/", defaultUseDataPath_, true, true},
    };
    for (Candidate& c : candidates) {
        if (c.value.empty() || c.value == c.own) continue;
        const bool ownExists = c.folder ? isFolder(c.own) : isFile(c.own);
        // Without an own file to offer, the stored path stays, even if it is missing.
        if (!ownExists) continue;
        std::optional<IoErrorCode> missing = c.mayBeMissing ? std::nullopt : missingCode(c.value);
        // An existing path is replaced only when it is another installation's default; a file the
        // person chose elsewhere stays.
        if (!missing && !isOtherProgramsDefault(c.value, c.ending, programDir_)) continue;
        // Record the stored path before the next line overwrites it, or WriteAtEnd could not
        // restore it.
        fallbacks_.push_back({c.key, c.value, c.own, missing});
        c.value = c.own;
    }
    return fallbacks_;
}

// With /old/LIB/ stored and the program's own folder in use instead, this yields /old/LIB/, so a
// replacement lasts for the session and does not change the file. The reference is good only while
// fallbacks_ is unchanged.
const std::string& Settings::toWrite(const char* key, const std::string& current) const {
    for (const PathFallback& f : fallbacks_) {
        if (f.Key == key) return f.Stored;
    }
    return current;
}

// Setters call this after assignName has succeeded; a rejected name therefore leaves the fallback,
// and the stored path, in place.
void Settings::dropFallback(const char* key) {
    std::erase_if(fallbacks_, [key](const PathFallback& f) { return f.Key == key; });
}

// The driver name is left out here; WriteDriverName writes it separately.
void Settings::WriteAtEnd() const {
    const std::string& ini = IniFile();
    writeProfileString(ini, "Path", kRefDataPathKey, toWrite(kRefDataPathKey, refDataPath_));
    writeProfileString(ini, "Path", kUseDataPathKey, toWrite(kUseDataPathKey, useDataPath_));
    writeProfileString(ini, "Files", kObjectDatabaseKey, toWrite(kObjectDatabaseKey, objectDatabase_));
    writeProfileString(ini, "Files", "Last File", lastFile_);
    WriteSubsystemPath();
}

// Worked out at each call, so without a folder of its own it follows a change of library:
// /opt/tavo/LIB/DEFAULT.OBD gives /opt/tavo/LIB/TEILSYS/.
std::string Settings::SubsystemPath() const {
    if (subsystemPath_.empty()) {
        const std::size_t slash = objectDatabase_.rfind('/');
        return (slash == std::string::npos ? std::string() : objectDatabase_.substr(0, slash + 1)) + "TEILSYS/";
    }
    return subsystemPath_.back() == '/' ? subsystemPath_ : subsystemPath_ + '/';
}

void Settings::SetSubsystemPath(const std::string& name) {
    // An empty name goes back to the folder beside the library.
    if (name.empty()) {
        subsystemPath_.clear();
    } else {
        assignName(subsystemPath_, name);
    }
    // Set for an empty name too, so that the next write replaces an older folder in the file. A
    // rejected name throws before this line.
    subsystemPathKept_ = true;
}

void Settings::WriteSubsystemPath() const {
    // A file that had no such key does not gain one unless SetSubsystemPath was called.
    if (subsystemPathKept_) writeProfileString(IniFile(), "Path", "SubsystemPath", subsystemPath_);
}

void Settings::WriteDriverName() const { writeProfileString(IniFile(), "Driver", "Drivername", driverName_); }

void Settings::SetRefDataPath(const std::string& name) {
    assignName(refDataPath_, name);
    dropFallback(kRefDataPathKey);
}

void Settings::SetUseDataPath(const std::string& name) {
    assignName(useDataPath_, name);
    dropFallback(kUseDataPathKey);
}

void Settings::SetObjectDatabase(const std::string& name) {
    assignName(objectDatabase_, name);
    dropFallback(kObjectDatabaseKey);
    // Nothing in the program sets the library folder; without this, a folder
    // that is gone for good would stay in TAVO.INI, and be reported, forever.
    for (const PathFallback& f : fallbacks_) {
        // Only a folder that does not exist is given up for good; one replaced because it belongs
        // to another installation stays in the file.
        if (f.Key == kRefDataPathKey && f.Missing) {
            SetRefDataPath(ProgramDirOf(name));
            // SetRefDataPath erases from fallbacks_, the list being walked, so the loop must not
            // go on after it.
            break;
        }
    }
}

// An empty name passes the check and clears the entry.
void Settings::SetLastFile(const std::string& name) { assignName(lastFile_, name); }

void Settings::SetDriverName(const std::string& name) {
    assignName(driverName_, name);
    dropFallback(kDriverNameKey);
}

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

// The read methods above ask the file each time, so new values count from their next call.
void Settings::WriteSetup(long workGrid, long visualUpdate) const {
    writeProfileString(IniFile(), "Setup", "WorkGrid", std::to_string(workGrid));
    writeProfileString(IniFile(), "Setup", "VisualUpdate", std::to_string(visualUpdate));
}

}  // namespace tavo
