// The engine library's version against the program's.
#include "core/run/engine_version.h"

#include "core/platform/ui.h"

namespace tavo {

// Two decimal digits each go to minor and patch: 10203 gives 10203 / 10000 = 1, 10203 / 100 % 100
// = 2 and 10203 % 100 = 3, so "1.2.3".
std::string EngineVersionText(std::int32_t version) {
    return std::to_string(version / 10000) + "." + std::to_string(version / 100 % 100) + "." +
           std::to_string(version % 100);
}

bool EngineVersionFits(std::int32_t library, std::int32_t program, const std::string& libraryFile, Ui& ui) {
    // Minor and patch play no part: 10000 fits 10900, while 20000 does not and brings the message.
    if (library / 10000 == program / 10000) return true;
    const std::string file = libraryFile.empty() ? "libkalkul" : libraryFile;
    ui.message(MsgKind::Error, "Fehler",
               "Die Engine-Bibliothek " + file + " hat die Version " + EngineVersionText(library) +
                   ", dieses Programm braucht eine Version " + std::to_string(program / 10000) +
                   ".x. Das Programm wird beendet.",
               MsgButtons::Ok);
    return false;
}

}  // namespace tavo
