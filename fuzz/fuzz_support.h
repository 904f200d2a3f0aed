// What every fuzz target needs: the readers take file names, so each input
// is written to a scratch file first, and the boxes a reader raises are
// answered with their first button, as Enter would.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/platform/ui.h"

namespace tavo::fuzz {

class EnterUi : public Ui {
public:
    MsgAnswer message(MsgKind, std::string_view, std::string_view, MsgButtons buttons, int) override {
        return FirstButton(buttons);
    }
};

// A folder of this process's own in memory where possible, removed at exit.
inline const std::filesystem::path& scratchDir() {
    static const std::filesystem::path dir = [] {
        std::string base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
        if (const char* tmp = std::getenv("TAVO_FUZZ_TMP")) base = tmp;
        std::string pattern = base + "/tavo-fuzz-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(scratchDir(), ignored);
        });
        return std::filesystem::path(pattern);
    }();
    return dir;
}

// Writes the input into the scratch folder under `name` and returns its path.
inline std::string writeScratch(std::string_view name, const std::uint8_t* data, std::size_t size) {
    const std::string path = (scratchDir() / name).string();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
    if (std::fclose(f) != 0) std::abort();
    return path;
}

}  // namespace tavo::fuzz
