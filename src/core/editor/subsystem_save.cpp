// Saving a Teilsystem's inside as a diagram file.
#include "core/editor/subsystem_save.h"

#include <filesystem>
#include <system_error>

#include "core/model/block_model.h"
#include "core/model/sim_parameters.h"
#include "core/model/simulation_file.h"
#include "core/model/subsystem.h"

namespace tavo {

void SaveSubsystemFile(const MObject& block, const std::string& file) {
    // The run parameters belong to the diagram the file is opened as; placed,
    // only the inside is taken. The defaults make it a file like a new one.
    const SimParameters params;
    const Diagram* inside = block.Inside.Find();
    const Diagram empty;
    SaveSimulation(inside ? *inside : empty, params, file);
}

bool MakeSubsystemFolder(const std::string& folder) {
    std::error_code ec;
    if (std::filesystem::is_directory(folder, ec)) return true;
    std::filesystem::create_directories(folder, ec);
    return !ec && std::filesystem::is_directory(folder, ec);
}

}  // namespace tavo
