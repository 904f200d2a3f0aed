// The simulation file (.SIM): one diagram with the parameters of its next
// run, written and read line by line.
#pragma once

#include <string>
#include <vector>

namespace tavo {

class Diagram;
class Library;
class MObject;
class SimParameters;
class TextReader;
class Ui;

inline constexpr const char* kSimulationFileVersion = "0.994";
// The version of a file holding subsystems, which a program without them
// must not take for one of its own.
inline constexpr const char* kSubsystemFileVersion = "0.995";

// Writes the diagram and the parameter texts. The file is written beside the
// old one and renamed over it when complete, so a failed save raises IoError
// and leaves the old file as it was.
void SaveSimulation(const Diagram& diagram, const SimParameters& params, const std::string& file);

// The lines of one block's "[OBJECT]" section (UTF-8, without line ends),
// as SaveSimulation writes them.
std::vector<std::string> ObjectSectionLines(const MObject& block);

// Replaces the diagram with the file's contents and sets the parameters.
// The version messages go through `ui`. An I/O error raises IoError and
// leaves an empty diagram.
void LoadSimulation(Diagram& diagram, SimParameters& params, const std::string& file, Ui& ui);

// The body of a "[CONNECTION]" or "[OBJECT]" section, appended to `diagram`.
void ReadConnectionSection(TextReader& in, Diagram& diagram);
void ReadObjectSection(TextReader& in, Diagram& diagram);

// True when every block of `diagram` (not of its insides) fits its type and
// every wire starts and ends exactly at its ports.
bool SheetIsConsistent(const Diagram& diagram, const Library& library);

// True when every block fits its type in `library` and every wire starts
// and ends exactly at its ports, and so is every subsystem's inside.
bool DiagramIsConsistent(const Diagram& diagram, const Library& library);

// Why DiagramIsConsistent refuses the diagram: the first block or wire that
// does not fit, in German; empty when it is consistent.
std::string DiagramInconsistency(const Diagram& diagram, const Library& library);

}  // namespace tavo
