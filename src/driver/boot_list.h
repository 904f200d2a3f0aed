// The list of drivers loaded at start ("drivers" in section "boot" of
// system.ini), to which this driver adds or from which it removes itself.
#pragma once

#include <string>
#include <string_view>

namespace tavo::driver {

inline constexpr std::string_view kBootDriverName = "dummy.drv";

enum class BootListChange { Add, Remove };

// The list after the change: Add appends a blank and "dummy.drv" unless the
// text is already in it (plain, case-sensitive substring); Remove cuts the
// first occurrence out and leaves the blank before it.
std::string changeBootList(std::string list, BootListChange change);

// Reads the list whole, changes it and writes it back (also when nothing
// changed). False when system.ini could not be written.
bool updateBootList(BootListChange change);

}  // namespace tavo::driver
