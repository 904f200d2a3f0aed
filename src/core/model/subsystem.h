// Subsystems ("Teilsystem"): a block whose inside is a diagram of its own,
// joined to the parent through port blocks "Eingang n" and "Ausgang n".
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tavo {

class Diagram;
class Library;
class MObject;

// The type numbers kept for subsystems; the engine never sees them.
inline constexpr std::int16_t kEingangType = 70;
inline constexpr std::int16_t kAusgangType = 71;
inline constexpr std::int16_t kTeilsystemType = 72;
// A Teilsystem block carries this EngineInfo, which no library type has, so
// a program without subsystems refuses the block even with a library that
// lists the type.
inline constexpr std::int16_t kTeilsystemMark = 1;
// How deep subsystems may nest; the files and the editor keep to it.
inline constexpr int kMaxSubsystemDepth = 16;

// The inside of a Teilsystem block. Copying a block copies its inside, so
// a copy never shares what it holds with the original.
class SubsystemInside {
public:
    SubsystemInside();
    ~SubsystemInside();
    SubsystemInside(const SubsystemInside& other);
    SubsystemInside& operator=(const SubsystemInside& other);
    SubsystemInside(SubsystemInside&& other) noexcept;
    SubsystemInside& operator=(SubsystemInside&& other) noexcept;

    bool Empty() const { return !diagram_; }
    // The inside, made empty on first use.
    Diagram& Get();
    // nullptr while there is none.
    const Diagram* Find() const { return diagram_.get(); }
    Diagram* Find() { return diagram_.get(); }
    void Reset();

private:
    std::unique_ptr<Diagram> diagram_;
};

bool IsSubsystem(const MObject& block);
bool IsPortBlock(const MObject& block);
// Any block of the subsystem types in `diagram` (not its insides).
bool HasSubsystemBlocks(const Diagram& diagram);
// The number a port block carries (its parameter "Nummer"); 0 when none.
int PortNumber(const MObject& port);

// Makes `block` a port block of `type` (kEingangType or kAusgangType) with
// port number `number`, named "Eingang n" / "Ausgang n".
void MakePortBlock(MObject& block, std::int16_t type, int number);
// Makes a block just placed on `sheet` from the library's subsystem types
// what it stands for: a port block takes the number after the sheet's
// highest of its kind, a Teilsystem block its mark and an empty inside.
// Every other block stays as it is.
void FitPlacedSubsystemKind(const Diagram& sheet, MObject& block);
// Makes `block` a Teilsystem block whose ports follow the port blocks of
// its inside: input k is the Eingang with number k, drawn top to bottom.
void ArrangeSubsystemPorts(MObject& block);
// The size of a Teilsystem block's picture: tall enough for its ports.
struct SubsystemSize {
    int Width = 0;
    int Height = 0;
};
SubsystemSize SubsystemBlockSize(const MObject& block);

// The port blocks of `inside` of `type`, ordered by number.
std::vector<const MObject*> PortBlocks(const Diagram& inside, std::int16_t type);

// The levels of subsystems below `diagram` (0 when it holds none).
int SubsystemDepth(const Diagram& diagram);
// Makes `to` an exact copy of `from`: blocks with their numbers and insides,
// wires with their numbers and paths, in list order.
void CopyDiagram(const Diagram& from, Diagram& to);

// Whether a block fits its type: the subsystem types by their fixed form,
// every other one by the library.
bool BlockFitsType(const MObject& block, const Library& library);
// Whether every Teilsystem block of `diagram` has an inside that is
// consistent itself, deep as allowed, with port blocks numbered 1..n that
// match the block's ports.
bool InsidesAreConsistent(const Diagram& diagram, const Library& library, int depth = 0);

}  // namespace tavo
