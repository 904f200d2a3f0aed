// The simulation file reader, then what `tavo-run check` does with a diagram
// that loaded: its fit to the default library, the wiring rules and the
// calculation order; with subsystems, of the flattened diagram, and folding
// and unfolding them once.
#include <cstdint>
#include <string>

#include "core/editor/grouping.h"
#include "core/model/block_model.h"
#include "core/model/object_library.h"
#include "core/model/sim_parameters.h"
#include "core/model/simulation_file.h"
#include "core/platform/io_error.h"
#include "core/model/subsystem.h"
#include "core/run/calc_order.h"
#include "core/run/flatten.h"
#include "fuzz_support.h"

namespace {

// The function-local static loads the library on the first call only; every later input in the
// process gets the same const object, so no input pays for the load again.
const tavo::Library& defaultLibrary() {
    static const tavo::Library library = [] {
        tavo::Library lib;
        tavo::LoadObjectLibrary(lib, TAVO_DEFAULT_LIBRARY);
        return lib;
    }();
    return library;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Fetched outside the try below, so an IoError from loading the library is not mistaken for a
    // rejected input.
    const tavo::Library& library = defaultLibrary();
    const std::string file = tavo::fuzz::writeScratch("INPUT.SIM", data, size);
    tavo::fuzz::EnterUi ui;
    tavo::Diagram diagram;
    tavo::SimParameters params;
    try {
        tavo::LoadSimulation(diagram, params, file, ui);
    } catch (const tavo::IoError&) {
        // An IoError is an ordinary refusal of the input; any other exception type leaves the
        // function and ends the run.
        return 0;
    }
    params.ReadValues();
    params.FormCloseQuery(ui);
    if (!tavo::DiagramIsConsistent(diagram, library)) return 0;
    const tavo::ProgressSink ignore = [](const std::string&) {};
    if (tavo::HasSubsystemBlocks(diagram)) {
        // Unfolds just the first subsystem block found, on a copy, so that the flattening below
        // still starts from the diagram as loaded.
        for (const auto& block : diagram.ObjectList()) {
            if (!tavo::IsSubsystem(*block)) continue;
            tavo::Diagram copy;
            tavo::CopyDiagram(diagram, copy);
            std::string message;
            tavo::UngroupBlock(copy, block->Number, message);
            break;
        }
        tavo::FlatDiagram flat;
        std::string fault;
        if (!tavo::FlattenForRun(diagram, flat, fault)) return 0;
        if (!tavo::InputWiringIsSound(flat.Flat, ignore)) return 0;
        tavo::CalcOrder order;
        // The order is built from the flattened diagram, after its wiring has passed.
        order.BuildCalcList(flat.Flat, ui, ignore);
        return 0;
    }
    if (!tavo::InputWiringIsSound(diagram, ignore)) return 0;
    // Indices 0 and 1 are read below, so a diagram of one block or none skips the folding. The
    // copy keeps the diagram ungrouped for BuildCalcList.
    if (diagram.ObjectCount() >= 2) {
        tavo::Diagram copy;
        tavo::CopyDiagram(diagram, copy);
        std::string message;
        tavo::GroupBlocks(copy, {diagram.ObjectList()[0]->Number, diagram.ObjectList()[1]->Number}, "T", 0, message);
    }
    tavo::CalcOrder order;
    order.BuildCalcList(diagram, ui, ignore);
    return 0;
}
