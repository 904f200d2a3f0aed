// tavo-examplegen: writes the example diagrams, built from the types of an
// object library.
//
//   tavo-examplegen <library.OBD> <folder>

#include <cstdio>
#include <exception>

#include "core/model/block_model.h"
#include "core/model/object_library.h"
#include "examplegen/example_diagrams.h"

// Loads the object library named by the first argument and writes the examples into the folder
// named by the second only if the load report is valid, returning 2 for a wrong argument count, 1
// for a library fault or an exception and 0 on success.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: tavo-examplegen <library.OBD> <folder>\n");
        return 2;
    }
    try {
        tavo::Library library;
        const tavo::ObjectLibraryReport report = tavo::LoadObjectLibrary(library, argv[1]);
        if (!tavo::ObjectLibraryIsValid(report)) {
            for (const std::string& fault : report.faults) std::fprintf(stderr, "%s\n", fault.c_str());
            return 1;
        }
        tavo::examples::WriteExamples(library, argv[2]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tavo-examplegen: %s\n", e.what());
        return 1;
    }
    return 0;
}
