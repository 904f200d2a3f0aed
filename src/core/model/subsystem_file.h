// The insides of subsystems in a simulation file: sections after the top
// level's that a reader without subsystems passes over as unknown lines.
#pragma once

#include <string>
#include <vector>

namespace tavo {

class Diagram;
class MLogCon;
class MObject;
class TextReader;
class TextWriter;

// Writes one "[SUBSYSTEM]" section per Teilsystem block that has an inside,
// every inside before the insides it holds. Nothing for a diagram without.
void WriteSubsystemSections(TextWriter& out, const Diagram& diagram);

// The lines of one "[SUBSYSTEM]" section and the sections of its inside's
// wires and blocks, as WriteSubsystemSections writes them; `path` is the
// numbers of the Teilsystem blocks from the top level down to this one.
std::vector<std::string> SubsystemSectionLines(const std::vector<int>& path, const Diagram& inside);

// The sections of `block`'s inside and of every inside within it, the path
// starting at the block's own number: what the clipboard carries with a
// copied Teilsystem. Nothing for a block without an inside.
std::vector<std::string> BlockInsideSectionLines(const MObject& block);

// A name line of an inside, escaped so that no such line can be one of the
// top level's section headers, and back.
std::string EscapeInsideName(const std::string& name);
std::string UnescapeInsideName(const std::string& line);

// Reads the subsystem sections while LoadSimulation reads the top level
// into `top`. A section that names no Teilsystem block read before it, or
// one whose inside was read already, raises IoError: the file is damaged.
class SubsystemSectionReader {
public:
    explicit SubsystemSectionReader(Diagram& top) : top_(top) {}
    // Reads the section `line` heads when it is a subsystem header; false
    // (nothing read) for any other line.
    bool Read(const std::string& line, TextReader& in);

private:
    Diagram& top_;
    Diagram* current_ = nullptr;
};

}  // namespace tavo
