// The example diagrams shipped in DATA/: each is described here as blocks
// at grid positions and wires between ports, and built with the model's own
// operations from the types of the loaded library.
#pragma once

#include <string>
#include <vector>

namespace tavo {
class Diagram;
class Library;
class SimParameters;
}  // namespace tavo

namespace tavo::examples {

// The file names of the examples, in the order they are written.
std::vector<std::string> ExampleFileNames();

// Builds the example `fileName` into an empty `diagram` and sets the run
// parameters. Raises std::runtime_error when the library lacks a type the
// example needs, or a wire cannot be routed from its output to its input.
void BuildExample(const std::string& fileName, const Library& library, Diagram& diagram, SimParameters& params);

// Builds every example and saves it into `folder` with SaveSimulation.
void WriteExamples(const Library& library, const std::string& folder);

}  // namespace tavo::examples
