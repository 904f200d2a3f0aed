// The profile file functions over a TAVO.INI of any content: every key the
// program reads at start, then one change: a write of a value taken from the
// input that the next read must find as written, or one of the two deletes.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/model/sim_parameters.h"
#include "core/platform/io_error.h"
#include "core/platform/profile.h"
#include "core/platform/short_string.h"
#include "core/settings/settings.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string file = tavo::fuzz::writeScratch("TAVO.INI", data, size);
    tavo::Settings settings(tavo::fuzz::scratchDir().string() + "/");
    settings.ReadAtStart();
    settings.ReadWorksheetPlacement();
    settings.ReadPaletteWindowPlacement();
    settings.ReadWorkGrid();
    settings.ReadVisualUpdate();
    tavo::SimParameters params;
    params.FormCreate(file);

    // One change per input, picked by its length so that the corpus stays
    // plain profile files; each rewrites the file, which is the slow part.
    switch (size % 3) {
        case 0: {
            // A key just written is what the next read finds, whatever was
            // there and whatever the value: blanks and quotes at its ends
            // included. The value is the input's first line, as much of it as
            // a value holds.
            const std::string_view text(reinterpret_cast<const char*>(data), size);
            const std::string value =
                tavo::cp1252ToUtf8(text.substr(0, std::min(text.find_first_of("\r\n"), tavo::kProfileValueMax)));
            tavo::writeProfileString(file, "Files", "Last File", value);
            if (tavo::getProfileString(file, "Files", "Last File", "-") != value) std::abort();
            break;
        }
        case 1:
            // A file may hold a key twice; the delete takes the first.
            tavo::deleteProfileKey(file, "Files", "Last File");
            break;
        default:
            tavo::deleteProfileSection(file, "Setup");
            tavo::getProfileInt(file, "Setup", "WorkGrid", 8);
            break;
    }
    return 0;
}
