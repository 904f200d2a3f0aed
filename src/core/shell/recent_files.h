// The simulation files opened or saved last, newest first, kept in a
// section of their own in the settings file so they survive the program.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tavo {

inline constexpr std::size_t kRecentFilesMax = 8;
inline constexpr const char* kRecentFilesSection = "Recent Files";

class RecentFiles {
public:
    // Reads keys File1 .. File8; empty and repeated entries are skipped.
    void Read(const std::string& iniFile);
    // Replaces the section with the present list. Raises IoError as the
    // profile functions do.
    void Write(const std::string& iniFile) const;

    // Puts `file` at the front; an entry naming the same file goes, and the
    // oldest falls off beyond eight.
    void Add(const std::string& file);
    void Remove(const std::string& file);

    const std::vector<std::string>& Files() const { return files_; }

private:
    std::vector<std::string> files_;
};

}  // namespace tavo
