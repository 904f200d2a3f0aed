// Where TAVO.INI lies: in the program folder, as a copy unpacked anywhere
// expects; in the person's configuration folder when the program folder
// cannot be written (an installed copy), so ending the program never fails.
#pragma once

#include <string>

namespace tavo {

// `configHome` is $XDG_CONFIG_HOME and `home` is $HOME (either may be
// empty). Creates the configuration folder when that is the one chosen, and
// when it holds no TAVO.INI yet but the program folder a readable one,
// starts it as a copy of that one. When that copy cannot be made, the
// program folder's file is the answer, so its settings are read all the same.
std::string ChooseIniFile(const std::string& programDir, const std::string& configHome, const std::string& home);

// The same from the process environment.
std::string ChooseIniFile(const std::string& programDir);

// Where the person's diagrams go unless TAVO.INI says otherwise: the
// program's DATA/ folder when the program folder can be written, else the
// home folder `home` (an installed copy, whose examples stay readable in its
// DATA/ folder).
std::string ChooseUseDataPath(const std::string& programDir, const std::string& home);

// The same from the process environment.
std::string ChooseUseDataPath(const std::string& programDir);

}  // namespace tavo
