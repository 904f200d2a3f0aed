// The boot list update. The list is held in a string of its own length, so a
// long list is neither cut on reading nor overrun by appending.
#include "driver/boot_list.h"

#include "driver/system_ini.h"

namespace tavo::driver {

std::string changeBootList(std::string list, BootListChange change) {
    const auto at = list.find(kBootDriverName);
    if (change == BootListChange::Add) {
        if (at == std::string::npos) {
            list += ' ';
            list += kBootDriverName;
        }
    } else if (at != std::string::npos) {
        list.erase(at, kBootDriverName.size());
    }
    return list;
}

bool updateBootList(BootListChange change) {
    const std::string list = readIniString("boot", "drivers", "", std::string::npos);
    return writeIniString("boot", "drivers", changeBootList(list, change));
}

}  // namespace tavo::driver
