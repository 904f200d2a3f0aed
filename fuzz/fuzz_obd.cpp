// The object library reader and the check every caller runs after it.
#include <cstdint>
#include <string>

#include "core/model/block_model.h"
#include "core/model/object_library.h"
#include "core/platform/io_error.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string file = tavo::fuzz::writeScratch("INPUT.OBD", data, size);
    tavo::fuzz::EnterUi ui;
    tavo::Library library;
    tavo::ObjectLibraryReport report;
    try {
        report = tavo::LoadObjectLibrary(library, file);
    } catch (const tavo::IoError&) {
        // An IoError is the reader's expected refusal of a bad file. Another kind of exception
        // leaves the function, and libFuzzer reports it as a crash.
        return 0;
    }
    // Reached only when loading returned a report.
    tavo::CheckObjectLibrary(library, report, tavo::LibraryCheckContext::FileOpen, ui);
    return 0;
}
