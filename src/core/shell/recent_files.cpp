/*
 * Keeps an ordered list of distinct file names in memory and moves it to and from numbered keys of
 * one settings section. Read replaces the list; Add and Remove change memory only, so Write has to
 * follow before a change reaches the file.
 */
#include "core/shell/recent_files.h"

#include <algorithm>

#include "core/platform/profile.h"
#include "core/settings/settings.h"

namespace tavo {

namespace {

std::string keyOf(std::size_t i) { return "File" + std::to_string(i + 1); }

}  // namespace

void RecentFiles::Read(const std::string& iniFile) {
    files_.clear();
    for (std::size_t i = 0; i < kRecentFilesMax; ++i) {
        // File names are held whole, as the settings variables are.
        std::string name = getProfileString(iniFile, kRecentFilesSection, keyOf(i), "", std::string::npos);
        if (name.empty() || !IsHoldableFileName(name)) continue;
        if (std::find(files_.begin(), files_.end(), name) != files_.end()) continue;
        files_.push_back(std::move(name));
    }
}

void RecentFiles::Write(const std::string& iniFile) const {
    // Clearing first drops surplus keys: after shrinking from five names to three, File4 and File5
    // would otherwise be read back.
    deleteProfileSection(iniFile, kRecentFilesSection);
    for (std::size_t i = 0; i < files_.size(); ++i)
        writeProfileString(iniFile, kRecentFilesSection, keyOf(i), files_[i]);
}

void RecentFiles::Add(const std::string& file) {
    Remove(file);
    files_.insert(files_.begin(), file);
    if (files_.size() > kRecentFilesMax) files_.resize(kRecentFilesMax);
}

void RecentFiles::Remove(const std::string& file) { std::erase(files_, file); }

}  // namespace tavo
