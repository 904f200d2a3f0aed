// Subsystem blocks: their insides, port blocks and the checks of both.
#include "core/model/subsystem.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "core/model/block_model.h"
#include "core/model/simulation_file.h"

namespace tavo {

namespace {

// Keeps the ports of a Teilsystem block in step with the port blocks in the diagram inside it, and
// checks that they agree. ArrangeSubsystemPorts counts the port blocks found by PortBlocks and
// gives the parent block that many inputs and outputs; InsidesAreConsistent later tests the same
// relation level by level. An inside belongs to one block alone, so copying a block recurses:
// CopyDiagram copies its blocks, and each block's inside is copied through CopyDiagram again. Code
// that changes an inside's port blocks must arrange the parent's ports afterwards, or the check
// refuses the diagram.
constexpr std::int16_t kPortPitch = 16;
constexpr std::int16_t kTeilsystemWidth = 64;

bool isPortType(std::int16_t type) { return type == kEingangType || type == kAusgangType; }

// The port numbers of one type must be 1..n, each once, and n the count the
// block shows.
bool portsNumberedOneToN(const Diagram& inside, std::int16_t type, int count) {
    // Distinct numbers within 1..count that are also `count` in number can only be 1..count. For a
    // count of 2, the numbers 1, 1 fail at the insert, 1, 3 at the range, and a lone 1 at the
    // final size.
    std::set<int> seen;
    for (const auto& block : inside.ObjectList()) {
        if (block->RefNumber != type) continue;
        const int n = PortNumber(*block);
        if (n < 1 || n > count || !seen.insert(n).second) return false;
    }
    return static_cast<int>(seen.size()) == count;
}

}  // namespace

// Defined here because the header only declares Diagram, and destroying a unique_ptr needs the
// complete type.
SubsystemInside::SubsystemInside() = default;
SubsystemInside::~SubsystemInside() = default;
SubsystemInside::SubsystemInside(SubsystemInside&& other) noexcept = default;
SubsystemInside& SubsystemInside::operator=(SubsystemInside&& other) noexcept = default;

SubsystemInside::SubsystemInside(const SubsystemInside& other) {
    if (other.diagram_) CopyDiagram(*other.diagram_, Get());
}

SubsystemInside& SubsystemInside::operator=(const SubsystemInside& other) {
    if (this == &other) return *this;
    if (!other.diagram_) {
        diagram_.reset();
        return *this;
    }
    // The copy is finished before the old inside goes, so an exception while copying leaves this
    // one unchanged, and `other` may lie somewhere within the diagram being replaced.
    auto copy = std::make_unique<Diagram>();
    CopyDiagram(*other.diagram_, *copy);
    diagram_ = std::move(copy);
    return *this;
}

Diagram& SubsystemInside::Get() {
    if (!diagram_) diagram_ = std::make_unique<Diagram>();
    return *diagram_;
}

void SubsystemInside::Reset() { diagram_.reset(); }

bool IsSubsystem(const MObject& block) { return block.RefNumber == kTeilsystemType; }

bool IsPortBlock(const MObject& block) { return isPortType(block.RefNumber); }

bool HasSubsystemBlocks(const Diagram& diagram) {
    return std::any_of(diagram.ObjectList().begin(), diagram.ObjectList().end(),
                       [](const auto& block) { return IsSubsystem(*block) || IsPortBlock(*block); });
}

int PortNumber(const MObject& port) {
    if (port.Params.empty()) return 0;
    const float v = port.Params.front().Value;
    // Only whole values from 1 to the largest int16 count, so 0, 2.5 and NaN all give 0, which no
    // consistent inside accepts. The range test comes before the cast, which therefore cannot
    // overflow.
    if (!std::isfinite(v) || v < 1.0f || v > 32767.0f || v != std::floor(v)) return 0;
    return static_cast<int>(v);
}

void MakePortBlock(MObject& block, std::int16_t type, int number) {
    // Seen from the inside, an Eingang is a source: it has one output and no input, and an Ausgang
    // the reverse.
    const bool input = type == kEingangType;
    block.RefNumber = type;
    block.EngineInfo = 0;
    block.AllocArrays(input ? 0 : 1, input ? 1 : 0, 1);
    if (input) {
        block.SetOutput(1, 48, 16);
    } else {
        block.SetInput(1, 0, 16);
    }
    // PortNumber reads the number back from this first parameter; the name is only for display and
    // is not consulted.
    block.SetParam(1, static_cast<float>(number), ShortString("Nummer"));
    block.Name = ShortString((input ? "Eingang " : "Ausgang ") + std::to_string(number));
}

std::vector<const MObject*> PortBlocks(const Diagram& inside, std::int16_t type) {
    // By number, and in list order where two have one: a plain sort over a
    // key that cannot tie.
    std::vector<std::pair<std::pair<int, std::size_t>, const MObject*>> keyed;
    for (const auto& block : inside.ObjectList()) {
        // The second key is the position among the matches. Numbers 2, 1, 2 get the keys (2,0),
        // (1,1), (2,2), so the middle block comes first and the two others keep their order.
        if (block->RefNumber == type) keyed.push_back({{PortNumber(*block), keyed.size()}, block.get()});
    }
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<const MObject*> ports;
    for (const auto& k : keyed) ports.push_back(k.second);
    return ports;
}

void ArrangeSubsystemPorts(MObject& block) {
    const Diagram& inside = block.Inside.Get();
    const auto ins = static_cast<int>(PortBlocks(inside, kEingangType).size());
    const auto outs = static_cast<int>(PortBlocks(inside, kAusgangType).size());
    block.RefNumber = kTeilsystemType;
    block.EngineInfo = kTeilsystemMark;
    block.AllocArrays(ins, outs, 0);
    // Two Eingang blocks and one Ausgang give inputs at (0,16) and (0,32) and an output at
    // (64,16). Only the counts matter here; that port k belongs to number k relies on the numbers
    // being 1..n.
    for (int k = 1; k <= ins; ++k) block.SetInput(k, 0, static_cast<std::int16_t>(kPortPitch * k));
    for (int k = 1; k <= outs; ++k) {
        block.SetOutput(k, kTeilsystemWidth, static_cast<std::int16_t>(kPortPitch * k));
    }
}

void FitPlacedSubsystemKind(const Diagram& sheet, MObject& block) {
    if (IsSubsystem(block)) {
        block.Inside.Get();
        ArrangeSubsystemPorts(block);
        return;
    }
    if (!IsPortBlock(block)) return;
    int highest = 0;
    for (const auto& other : sheet.ObjectList()) {
        // The block may already be in the sheet's list, so it is left out of the search. Gaps are
        // not filled: beside 1 and 3 the new block gets 4, and on a sheet without others of its
        // type it gets 1.
        if (other.get() != &block && other->RefNumber == block.RefNumber)
            highest = std::max(highest, PortNumber(*other));
    }
    MakePortBlock(block, block.RefNumber, highest + 1);
}

SubsystemSize SubsystemBlockSize(const MObject& block) {
    // At least one port row is allowed for, so a block without ports is still 33 high; with three
    // ports on its fuller side it is 65.
    const int ports = std::max<int>({1, block.InCount(), block.OutCount()});
    return {kTeilsystemWidth + 1, kPortPitch * (ports + 1) + 1};
}

int SubsystemDepth(const Diagram& diagram) {
    int depth = 0;
    for (const auto& block : diagram.ObjectList()) {
        // An inside counts as a level even when it is empty, and the deepest branch decides.
        if (const Diagram* inside = block->Inside.Find()) depth = std::max(depth, 1 + SubsystemDepth(*inside));
    }
    return depth;
}

void CopyDiagram(const Diagram& from, Diagram& to) {
    // `to` is emptied first, so it must not be the same diagram as `from`.
    to.ClearDiagram();
    for (const auto& block : from.ObjectList()) {
        to.InsertObject(to.ObjectList().size(), std::make_unique<MObject>(*block));
    }
    for (const auto& wire : from.ConnectionList()) {
        to.InsertConnection(to.ConnectionList().size(), std::make_unique<MLogCon>(*wire));
    }
    to.Reindex();
}

bool BlockFitsType(const MObject& block, const Library& library) {
    const MRefObject* type = library.FindRefObject(block.RefNumber);
    // A Teilsystem's ports are those of its inside, so no library row fixes
    // them; its mark is what a library type never has.
    if (IsSubsystem(block)) return block.ParCount() == 0 && block.EngineInfo == kTeilsystemMark;
    // Libraries made before the port types were in them still read files
    // with subsystems: the port blocks by their fixed form.
    if (!type && IsPortBlock(block)) {
        const bool input = block.RefNumber == kEingangType;
        return block.InCount() == (input ? 0 : 1) && block.OutCount() == (input ? 1 : 0) && block.ParCount() == 1 &&
               block.EngineInfo == 0;
    }
    // A type the library does not know fits nothing.
    return type && type->ParCount() == block.ParCount() && type->EngineInfo == block.EngineInfo &&
           type->InCount() == block.InCount() && type->OutCount() == block.OutCount();
}

bool InsidesAreConsistent(const Diagram& diagram, const Library& library, int depth) {
    for (const auto& block : diagram.ObjectList()) {
        const Diagram* inside = block->Inside.Find();
        if (!IsSubsystem(*block)) {
            // Only a Teilsystem may hold an inside; on any other block it makes the diagram
            // inconsistent.
            if (inside) return false;
            continue;
        }
        if (!inside) {
            // Without an inside there are no port blocks to match, so the block may not show any
            // ports.
            if (block->InCount() != 0 || block->OutCount() != 0) return false;
            continue;
        }
        // `depth` is the number of levels above this sheet's insides. From 0, the sixteenth level
        // passes (15 + 1) and a seventeenth is refused, before the recursion goes down to it.
        if (depth + 1 > kMaxSubsystemDepth) return false;
        if (!portsNumberedOneToN(*inside, kEingangType, block->InCount()) ||
            !portsNumberedOneToN(*inside, kAusgangType, block->OutCount())) {
            return false;
        }
        // This function checks only what lies below `diagram`, so each inside's own blocks and
        // wires need SheetIsConsistent as well.
        if (!SheetIsConsistent(*inside, library) || !InsidesAreConsistent(*inside, library, depth + 1)) return false;
    }
    return true;
}

}  // namespace tavo
