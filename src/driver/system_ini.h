// Where the driver keeps its settings, and profile access that never throws:
// a driver answers every message, whatever state its settings file is in.
#pragma once

#include <string>
#include <string_view>

namespace tavo::driver {

// TAVO_SYSTEM_INI when set and not empty; else system.ini in the user's
// configuration folder for TAVO ($XDG_CONFIG_HOME/TAVO, else ~/.config/TAVO).
std::string systemIniPath();

// True when the path is the default one, whose folder is ours to create.
bool isDefaultSystemIni(const std::string& path);

// The value of a key, or `def` when the file or key is missing or cannot be
// read. `maxLength` as for getProfileString.
std::string readIniString(std::string_view section, std::string_view key, std::string_view def, std::size_t maxLength);

// Writes a key; false when the file could not be written (left as it was).
bool writeIniString(std::string_view section, std::string_view key, std::string_view value);

// Deletes a section; false when the file could not be written.
bool deleteIniSection(std::string_view section);

}  // namespace tavo::driver
