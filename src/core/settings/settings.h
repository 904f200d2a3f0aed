// The settings variables of the program and every key of TAVO.INI, the
// settings file in the program folder, read and written one key at a time.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/platform/io_error.h"

namespace tavo {

// Left, top, height and width of a window as the settings keep them.
struct WindowPlacement {
    long X = 0;
    long Y = 0;
    long H = 0;
    long W = 0;
};

// The program file whose presence marks a folder as a program folder.
inline constexpr const char* kProgramFileName = "TAVO1";

// A path TAVO.INI holds that this run does not use, and what it uses instead.
struct PathFallback {
    std::string Key;  // the key in TAVO.INI: "Object Database", "RefDataPath", ...
    std::string Stored;
    std::string Used;
    // FileNotFound or PathNotFound when the stored path is gone; empty when
    // it is the default of another program folder (a second installation
    // sharing the settings file), whose files need not fit this program.
    std::optional<IoErrorCode> Missing;
};

class Settings {
public:
    // ProgramDir is the program's folder with its trailing separator; every
    // other default path and the settings file itself hang below it.
    explicit Settings(std::string programDir);

    const std::string& ProgramDir() const { return programDir_; }
    // ProgramDir + "TAVO.INI" unless the program chose another place for it
    // (an installed copy cannot write its own folder).
    const std::string& IniFile() const { return iniFile_; }
    void SetIniFile(std::string file) { iniFile_ = std::move(file); }
    // Where the Open and Save As dialogs start when TAVO.INI names no
    // UseDataPath: ProgramDir + "DATA/" unless the program chose another
    // folder (an installed copy starts in the person's own folder).
    void SetDefaultUseDataPath(std::string folder) { useDataPath_ = defaultUseDataPath_ = std::move(folder); }

    // Read at the main window's creation, in this order: RefDataPath,
    // UseDataPath, Object Database (default from the RefDataPath just read),
    // Last File, Drivername. File names are held whole; a value the platform
    // cannot hold as a file name gives the key's default.
    void ReadAtStart();
    // After ReadAtStart: a stored library, library folder or driver that is
    // gone, and the defaults of another program folder (also for
    // UseDataPath), give way to this program's own defaults for this run,
    // where those exist. TAVO.INI keeps the stored values (a network share
    // may be back tomorrow, the other installation still uses its own) until
    // the value is set anew; opening a library while the stored library
    // folder is gone makes that library's folder the new one.
    const std::vector<PathFallback>& UseOwnFilesForStalePaths();
    const std::vector<PathFallback>& Fallbacks() const { return fallbacks_; }

    // Written when the program ends: [Path] and [Files].
    void WriteAtEnd() const;
    // Written when the user picks a driver file.
    void WriteDriverName() const;

    // Assigning a file or folder name: the name is taken whole. A name the
    // platform cannot hold (too long, or holding a NUL) raises IoError
    // "Ungültiger Dateiname" and leaves the variable unchanged.
    void SetRefDataPath(const std::string& name);
    void SetUseDataPath(const std::string& name);
    void SetObjectDatabase(const std::string& name);
    void SetLastFile(const std::string& name);
    void SetDriverName(const std::string& name);

    const std::string& RefDataPath() const { return refDataPath_; }
    const std::string& UseDataPath() const { return useDataPath_; }
    const std::string& ObjectDatabase() const { return objectDatabase_; }
    const std::string& LastFile() const { return lastFile_; }
    const std::string& DriverName() const { return driverName_; }

    // [Path] SubsystemPath: the folder whose .SIM files the palette offers
    // as subsystems. Without the key, or with it empty, the folder TEILSYS/
    // beside the object library. The key is written at the program end and
    // by WriteSubsystemPath once it was in TAVO.INI or set; a name the
    // platform cannot hold raises IoError as for the other names.
    std::string SubsystemPath() const;
    // The stored name, "" for the default.
    const std::string& StoredSubsystemPath() const { return subsystemPath_; }
    void SetSubsystemPath(const std::string& name);
    void WriteSubsystemPath() const;

    // [Windows] WorkX/WorkY/WorkH/WorkW (defaults 100, 100, 200, 200).
    WindowPlacement ReadWorksheetPlacement() const;
    void WriteWorksheetPlacement(const WindowPlacement& p) const;
    // [Windows] CompBarX/CompBarY/CompBarH/CompBarW (10, 100, 200, 200).
    WindowPlacement ReadPaletteWindowPlacement() const;
    void WritePaletteWindowPlacement(const WindowPlacement& p) const;

    // [Setup] WorkGrid (8) and VisualUpdate (500 ms).
    long ReadWorkGrid() const;
    long ReadVisualUpdate() const;
    void WriteSetup(long workGrid, long visualUpdate) const;

private:
    // The value WriteAtEnd writes for `key`: the stored one while a fallback
    // stands in for it.
    const std::string& toWrite(const char* key, const std::string& current) const;
    void dropFallback(const char* key);

    std::vector<PathFallback> fallbacks_;
    std::string programDir_;
    std::string iniFile_;
    std::string refDataPath_;
    std::string useDataPath_;
    std::string defaultUseDataPath_;
    std::string objectDatabase_;
    std::string lastFile_;
    std::string driverName_;
    std::string subsystemPath_;
    bool subsystemPathKept_ = false;
};

// True when the platform can hold `name` as a file or folder name.
bool IsHoldableFileName(const std::string& name);

// The folder part of a program file's full name, up to and including the
// last separator.
std::string ProgramDirOf(const std::string& programFile);

// The folder of the running program (from /proc/self/exe), with its trailing
// separator.
std::string CurrentProgramDir();

}  // namespace tavo
