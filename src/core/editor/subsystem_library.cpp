// Reading the subsystem files a palette offers.
#include "core/editor/subsystem_library.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/model/block_model.h"
#include "core/model/sim_parameters.h"
#include "core/model/simulation_file.h"
#include "core/model/subsystem.h"
#include "core/platform/io_error.h"
#include "core/platform/ui.h"

namespace tavo {

namespace {

// The file's own version notes are no concern of the diagram it is placed
// into; whether it fits is decided by the consistency check.
class QuietUi : public Ui {
public:
    // Shows nothing and answers with the first button offered, so loading never waits for the
    // user.
    MsgAnswer message(MsgKind, std::string_view, std::string_view, MsgButtons buttons, int) override {
        return FirstButton(buttons);
    }
};

bool endsWithSim(const std::string& name) {
    // Must come before substr: for a shorter name, size() - 4 would wrap around and substr would
    // throw.
    if (name.size() < 4) return false;
    std::string end = name.substr(name.size() - 4);
    std::transform(end.begin(), end.end(), end.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return end == ".SIM";
}

}  // namespace

std::vector<std::string> SubsystemFiles(const std::string& folder) {
    std::vector<std::string> files;
    std::error_code ec;
    // With the error code overloads a folder that cannot be read gives an empty list instead of an
    // exception; an error on the way ends the walk and keeps the files found so far.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (!it->is_regular_file(typeError) || !endsWithSim(it->path().filename().string())) continue;
        files.push_back(it->path().string());
    }
    // The directory walk has no defined order; sorting gives a stable one.
    std::sort(files.begin(), files.end());
    return files;
}

std::string SubsystemName(const std::string& file) { return std::filesystem::path(file).stem().string(); }

bool LoadSubsystemFile(const std::string& file, const Library& library, int sheetDepth, MObject& block,
                       std::string& message) {
    // The file is read into a local diagram and `block` is written only after every check has
    // passed, so a refusal leaves it unchanged. Only IoError becomes a message; other exceptions
    // reach the caller.
    Diagram inside;
    SimParameters params;
    QuietUi quiet;
    try {
        LoadSimulation(inside, params, file, quiet);
    } catch (const IoError& e) {
        message = std::string(e.what()) + ": " + file;
        return false;
    }
    if (!DiagramIsConsistent(inside, library)) {
        message = "Die Datei ist fehlerhaft und kann nicht verwendet werden.";
        return false;
    }
    // Adds the levels above, one for the new block and those within the file: sheetDepth 2 and an
    // inside of depth 1 make 4.
    if (sheetDepth + 1 + SubsystemDepth(inside) > kMaxSubsystemDepth) {
        message =
            "Teilsysteme lassen sich höchstens " + std::to_string(kMaxSubsystemDepth) + " Ebenen tief schachteln.";
        return false;
    }
    block.Name = ShortString(SubsystemName(file));
    CopyDiagram(inside, block.Inside.Get());
    // Comes after the copy, since the ports are arranged from the block alone and its inside must
    // already be there.
    ArrangeSubsystemPorts(block);
    return true;
}

}  // namespace tavo
