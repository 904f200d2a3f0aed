// Grouping blocks into a Teilsystem and ungrouping it again.
#include "core/editor/grouping.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <tuple>
#include <utility>

#include "core/model/block_model.h"
#include "core/model/subsystem.h"

namespace tavo {

namespace {

constexpr int kInt16Min = std::numeric_limits<std::int16_t>::min();
constexpr int kInt16Max = std::numeric_limits<std::int16_t>::max();
constexpr int kPortGap = 96;   // from a port block to the blocks it serves
constexpr int kPortStep = 32;  // between two port blocks one above the other
constexpr int kBlockWidth = 48;

struct Point {
    int x = 0;
    int y = 0;
};

// For refusing a value that does not fit; to16 saturates instead, so code that must not distort a
// position asks fits first.
bool fits(int v) { return v >= kInt16Min && v <= kInt16Max; }

std::int16_t to16(int v) { return static_cast<std::int16_t>(std::clamp(v, kInt16Min, kInt16Max)); }

// Port numbers start at 1 while Inputs is indexed from 0. A port the block does not have yields
// the block's own position, so a wire naming one still gets an end to draw to.
Point inputPoint(const MObject& block, int port) {
    if (port < 1 || port > block.InCount()) return {block.X, block.Y};
    const TPortRec& p = block.Inputs[static_cast<std::size_t>(port - 1)];
    return {block.X + p.DX, block.Y + p.DY};
}

Point outputPoint(const MObject& block, int port) {
    if (port < 1 || port > block.OutCount()) return {block.X, block.Y};
    const TPortRec& p = block.Outputs[static_cast<std::size_t>(port - 1)];
    return {block.X + p.DX, block.Y + p.DY};
}

// Blocks carry no size; their ports and the usual picture width bound it.
int rightEdge(const MObject& block) {
    int width = kBlockWidth;
    for (const TPortRec& p : block.Inputs) width = std::max<int>(width, p.DX);
    for (const TPortRec& p : block.Outputs) width = std::max<int>(width, p.DX);
    return block.X + width;
}

// A path of horizontal and vertical segments, bent halfway.
std::vector<MGraCon> orthogonalPath(Point a, Point b) {
    if (a.y == b.y) return {{to16(a.x), to16(a.y), to16(b.x), to16(b.y)}};
    // From (0, 0) to (100, 40) the bend lies at x = 50: (0, 0)-(50, 0), (50, 0)-(50, 40), (50,
    // 40)-(100, 40). Each segment starts where the one before it ends.
    const std::int16_t m = to16((a.x + b.x) / 2);
    return {{to16(a.x), to16(a.y), m, to16(a.y)}, {m, to16(a.y), m, to16(b.y)}, {m, to16(b.y), to16(b.x), to16(b.y)}};
}

int maxNumber(const Diagram& sheet) {
    int n = 0;
    for (const auto& block : sheet.ObjectList()) n = std::max<int>(n, block->Number);
    return n;
}

std::size_t indexOf(const Diagram& sheet, const MObject* block) {
    const auto& list = sheet.ObjectList();
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].get() == block) return i;
    }
    return list.size();
}

void addWire(Diagram& sheet, std::int16_t from, std::int16_t fromPort, std::int16_t to, std::int16_t toPort,
             std::vector<MGraCon> path) {
    MLogCon* wire = sheet.NewConnection();
    wire->FromObject = from;
    wire->FromPort = fromPort;
    wire->ToObject = to;
    wire->ToPort = toPort;
    wire->Segments = std::move(path);
}

// A wire that crosses the border, and the port it gets.
struct Crossing {
    MLogCon* wire;
    Point inner;  // where it meets the grouped block
    int port = 0;
};

// Sorts pointers, so the crossings stay where they are and only their port changes. The keys are
// height, then x, then block number and port at the grouped end; crossings at heights 40, 10 and
// 60 get ports 2, 1 and 3.
void numberTopToBottom(std::vector<Crossing>& crossings, bool inputs) {
    std::vector<Crossing*> order;
    for (Crossing& c : crossings) order.push_back(&c);
    // The wires' order on the sheet decides a tie, so the sort needs no
    // stability of its own.
    std::sort(order.begin(), order.end(), [inputs](const Crossing* a, const Crossing* b) {
        const int na = inputs ? a->wire->ToObject : a->wire->FromObject;
        const int nb = inputs ? b->wire->ToObject : b->wire->FromObject;
        const int pa = inputs ? a->wire->ToPort : a->wire->FromPort;
        const int pb = inputs ? b->wire->ToPort : b->wire->FromPort;
        if (std::tie(a->inner.y, a->inner.x, na, pa) != std::tie(b->inner.y, b->inner.x, nb, pb)) {
            return std::tie(a->inner.y, a->inner.x, na, pa) < std::tie(b->inner.y, b->inner.x, nb, pb);
        }
        return std::less<const Crossing*>{}(a, b);
    });
    for (std::size_t k = 0; k < order.size(); ++k) order[k]->port = static_cast<int>(k) + 1;
}

// Walks depth first, a Teilsystem's own name before those inside it. A name used twice is listed
// twice, which makes no difference to the search in WouldContainItself.
void collectNames(const Diagram& sheet, std::vector<std::string>& names) {
    for (const auto& block : sheet.ObjectList()) {
        if (!IsSubsystem(*block)) continue;
        names.push_back(block->Name.str());
        if (const Diagram* inside = block->Inside.Find()) collectNames(*inside, names);
    }
}

}  // namespace

// Checks first, then builds the result in a copy and moves it over the sheet at the end, so a
// refusal returns null with the sheet untouched and the reason in message. On success the returned
// block belongs to the sheet, and pointers to the sheet's former blocks and wires must not be used
// any more.
MObject* GroupBlocks(Diagram& sheet, const std::set<std::int16_t>& numbers, const std::string& name, int sheetDepth,
                     std::string& message) {
    if (numbers.empty()) {
        message = "Es sind keine Blöcke ausgewählt.";
        return nullptr;
    }
    int innerDepth = 0;
    int minX = kInt16Max;
    int minY = kInt16Max;
    int maxGrouped = 0;
    for (std::int16_t n : numbers) {
        const MObject* block = sheet.FindObject(n);
        if (!block) {
            message = "Den Block Nr. " + std::to_string(n) + " gibt es nicht.";
            return nullptr;
        }
        if (IsPortBlock(*block)) {
            message = "Der Anschlussblock " + block->Name.str() + " kann nicht in ein Teilsystem übernommen werden.";
            return nullptr;
        }
        // A grouped Teilsystem counts one level itself plus what its inside holds, and the deepest
        // one decides. The new block adds a further level in the check below: on a sheet at depth
        // 0, an innerDepth of 1 gives 2 to compare with the limit.
        if (const Diagram* inside = block->Inside.Find())
            innerDepth = std::max(innerDepth, 1 + SubsystemDepth(*inside));
        minX = std::min<int>(minX, block->X);
        minY = std::min<int>(minY, block->Y);
        maxGrouped = std::max<int>(maxGrouped, n);
    }
    if (sheetDepth + 1 + innerDepth > kMaxSubsystemDepth) {
        message =
            "Teilsysteme lassen sich höchstens " + std::to_string(kMaxSubsystemDepth) + " Ebenen tief schachteln.";
        return nullptr;
    }
    const int blockNumber = maxNumber(sheet) + 1;
    if (blockNumber > kInt16Max) {
        message = "Für das Teilsystem ist keine Blocknummer mehr frei.";
        return nullptr;
    }

    Diagram work;
    CopyDiagram(sheet, work);
    auto grouped = [&](int n) { return numbers.count(static_cast<std::int16_t>(n)) != 0; };

    std::vector<Crossing> ins;
    std::vector<Crossing> outs;
    // The ends are measured now, while the grouped blocks are still in work. Each crossing wire
    // makes its own entry and so gets its own port, even when several come from one output; a wire
    // with both ends on the same side makes none.
    for (const auto& wire : work.ConnectionList()) {
        const bool from = grouped(wire->FromObject);
        const bool to = grouped(wire->ToObject);
        if (!from && to) ins.push_back({wire.get(), inputPoint(*work.FindObject(wire->ToObject), wire->ToPort)});
        if (from && !to) outs.push_back({wire.get(), outputPoint(*work.FindObject(wire->FromObject), wire->FromPort)});
    }
    numberTopToBottom(ins, true);
    numberTopToBottom(outs, false);
    // Inside the Teilsystem the grouped blocks keep their numbers and the port blocks follow the
    // highest: with blocks 3 and 5, two inputs and one output, the ports get 6, 7 and 8, so 8 has
    // to fit.
    if (maxGrouped + static_cast<int>(ins.size() + outs.size()) > kInt16Max) {
        message = "Für die Anschlussblöcke ist keine Blocknummer mehr frei.";
        return nullptr;
    }

    auto t = std::make_unique<MObject>();
    t->Number = static_cast<std::int16_t>(blockNumber);
    // The top left corner of the group, which is also where UngroupBlock aligns the inside;
    // ungrouping unchanged contents at the same place gives a shift of 0.
    t->X = to16(minX);
    t->Y = to16(minY);
    t->Name = ShortString(name);
    Diagram& inside = t->Inside.Get();

    // The grouped blocks, in list order, with their numbers.
    for (std::size_t i = 0; i < work.ObjectList().size();) {
        // Taking a block moves the next one to index i, so i advances only past a block that
        // stays.
        if (grouped(work.ObjectList()[i]->Number)) {
            inside.InsertObject(inside.ObjectList().size(), work.TakeObject(i));
        } else {
            ++i;
        }
    }
    // Right of every grouped block, not only of the outputs that leave: a
    // sink beyond the last such output (a voltmeter behind a Verzweigung)
    // would otherwise sit under an Ausgang.
    int rightmost = kInt16Min;
    for (const Crossing& c : outs) rightmost = std::max(rightmost, c.inner.x);
    for (const auto& block : inside.ObjectList()) rightmost = std::max(rightmost, rightEdge(*block));
    std::map<int, const MObject*> portBlocks;  // port number (inputs positive) -> block
    int nextNumber = maxGrouped + 1;
    auto makePorts = [&](std::vector<Crossing>& crossings, std::int16_t type) {
        std::vector<Crossing*> order;
        for (Crossing& c : crossings) order.push_back(&c);
        std::sort(order.begin(), order.end(), [](const Crossing* a, const Crossing* b) { return a->port < b->port; });
        int lastY = kInt16Min;
        for (Crossing* c : order) {
            auto port = std::make_unique<MObject>();
            port->Number = static_cast<std::int16_t>(nextNumber++);
            MakePortBlock(*port, type, c->port);
            // The height of the wire's end less 16, but at least 32 below the port block before
            // it: ends at y = 100, 110 and 300 put the blocks at 84, 116 and 284.
            const int y = std::max(c->inner.y - 16, lastY == kInt16Min ? kInt16Min : lastY + kPortStep);
            lastY = y;
            port->X = to16(type == kEingangType ? minX - kPortGap : rightmost + kPortGap - 48);
            port->Y = to16(y);
            // Port numbers start at 1 for inputs and outputs alike, so the sign keeps input 2 and
            // output 2 apart in one map.
            portBlocks[type == kEingangType ? c->port : -c->port] = port.get();
            inside.InsertObject(inside.ObjectList().size(), std::move(port));
        }
    };
    makePorts(ins, kEingangType);
    makePorts(outs, kAusgangType);
    inside.Reindex();

    // Inside, every wire in the order of the sheet, so the wires leaving a
    // block keep their order.
    std::vector<std::size_t> internal;
    for (std::size_t i = 0; i < work.ConnectionList().size(); ++i) {
        MLogCon& wire = *work.ConnectionList()[i];
        const bool from = grouped(wire.FromObject);
        const bool to = grouped(wire.ToObject);
        // Blocks keep their coordinates when they move inside, so an inner wire is copied with its
        // path as drawn. The original leaves work only after the loop, since taking it here would
        // shift the indices being walked.
        if (from && to) {
            inside.InsertConnection(inside.ConnectionList().size(), std::make_unique<MLogCon>(wire));
            internal.push_back(i);
        }
        // The wire still names the grouped block at this point. The inside's wire needs that end,
        // so it has to be made before the crossings are turned to the new block below.
        for (const Crossing& c : ins) {
            if (c.wire != &wire) continue;
            const MObject& port = *portBlocks[c.port];
            addWire(inside, port.Number, 1, wire.ToObject, wire.ToPort, orthogonalPath(outputPoint(port, 1), c.inner));
        }
        for (const Crossing& c : outs) {
            if (c.wire != &wire) continue;
            const MObject& port = *portBlocks[-c.port];
            addWire(inside, wire.FromObject, wire.FromPort, port.Number, 1,
                    orthogonalPath(c.inner, inputPoint(port, 1)));
        }
    }
    // From the highest index down, so each removal leaves the remaining indices valid.
    for (auto it = internal.rbegin(); it != internal.rend(); ++it) work.TakeConnection(*it);

    // Has to come before the new paths are drawn: inputPoint and outputPoint read the block's port
    // offsets and fall back to its position for a port it lacks.
    ArrangeSubsystemPorts(*t);
    for (Crossing& c : ins) {
        c.wire->ToObject = t->Number;
        c.wire->ToPort = static_cast<std::int16_t>(c.port);
        c.wire->Segments =
            orthogonalPath(outputPoint(*work.FindObject(c.wire->FromObject), c.wire->FromPort), inputPoint(*t, c.port));
    }
    for (Crossing& c : outs) {
        c.wire->FromObject = t->Number;
        c.wire->FromPort = static_cast<std::int16_t>(c.port);
        c.wire->Segments =
            orthogonalPath(outputPoint(*t, c.port), inputPoint(*work.FindObject(c.wire->ToObject), c.wire->ToPort));
    }
    work.InsertObject(work.ObjectList().size(), std::move(t));
    work.Reindex();
    sheet = std::move(work);
    sheet.Reindex();
    return sheet.ObjectList().back().get();
}

// Works on a copy as GroupBlocks does, so a refusal leaves the sheet as it was. New positions and
// numbers are settled first, then the sheet's wires are led past the port blocks to the real
// blocks, and last the wires among the inside's blocks are copied over.
bool UngroupBlock(Diagram& sheet, std::int16_t number, std::string& message) {
    const MObject* found = sheet.FindObject(number);
    if (!found || !IsSubsystem(*found) || !found->Inside.Find()) {
        message = "Der Block ist kein Teilsystem.";
        return false;
    }
    Diagram work;
    CopyDiagram(sheet, work);
    MObject& t = *work.FindObject(number);
    Diagram& inside = *t.Inside.Find();

    int minX = kInt16Max;
    int minY = kInt16Max;
    for (const auto& block : inside.ObjectList()) {
        if (IsPortBlock(*block)) continue;
        minX = std::min<int>(minX, block->X);
        minY = std::min<int>(minY, block->Y);
    }
    // Brings the top left corner of the inside's blocks onto the Teilsystem: at X = 300 with a
    // smallest inner X of 120 the shift is 180. With port blocks only, minX was never lowered and
    // the shift is 0.
    const int dx = minX == kInt16Max ? 0 : t.X - minX;
    const int dy = minY == kInt16Max ? 0 : t.Y - minY;

    // Numbers: a block keeps its own where the sheet has no other block of it.
    std::map<std::int16_t, std::int16_t> renumber;
    // The block's own number stays out of use while wires still name it.
    std::set<int> used;
    for (const auto& block : work.ObjectList()) used.insert(block->Number);
    for (const auto& block : inside.ObjectList()) {
        if (IsPortBlock(*block)) continue;
        if (!fits(block->X + dx) || !fits(block->Y + dy)) {
            message = "Der Inhalt des Teilsystems passt an dieser Stelle nicht auf das Blatt.";
            return false;
        }
        if (!renumber.count(block->Number) && used.insert(block->Number).second) {
            renumber[block->Number] = block->Number;
        }
    }
    // The others take new numbers after the sheet's, once every block that
    // keeps its own has it.
    int next = maxNumber(work) + 1;
    // With 1, 2 and 10 on the sheet and 2, 3 and 11 inside, 3 and 11 keep their numbers. Block 2
    // starts looking at 11, finds it in use and gets 12.
    for (const auto& block : inside.ObjectList()) {
        if (IsPortBlock(*block) || renumber.count(block->Number)) continue;
        while (used.count(next)) ++next;
        if (next > kInt16Max) {
            message = "Für den Inhalt des Teilsystems sind keine Blocknummern mehr frei.";
            return false;
        }
        used.insert(next);
        renumber[block->Number] = static_cast<std::int16_t>(next);
    }
    for (const auto& wire : inside.ConnectionList()) {
        for (const MGraCon& s : wire->Segments) {
            if (!fits(s.X1 + dx) || !fits(s.Y1 + dy) || !fits(s.X2 + dx) || !fits(s.Y2 + dy)) {
                message = "Der Inhalt des Teilsystems passt an dieser Stelle nicht auf das Blatt.";
                return false;
            }
        }
    }
    // Port blocks were left out of renumber, so a number found there belongs to a block that moves
    // onto the sheet.
    auto isReal = [&](int n) { return renumber.count(static_cast<std::int16_t>(n)) != 0; };
    auto port = [&](std::int16_t type, int k) -> const MObject* {
        for (const auto& block : inside.ObjectList()) {
            if (block->RefNumber == type && PortNumber(*block) == k) return block.get();
        }
        return nullptr;
    };

    // The blocks move onto the sheet, listed by number.
    const std::size_t at = indexOf(work, &t);
    std::unique_ptr<MObject> taken = work.TakeObject(at);
    Diagram& in = *taken->Inside.Find();
    std::vector<std::unique_ptr<MObject>> moved;
    for (std::size_t i = 0; i < in.ObjectList().size();) {
        // Port blocks stay in the inside, as the joining below still looks them up there by port
        // number.
        if (IsPortBlock(*in.ObjectList()[i])) {
            ++i;
            continue;
        }
        std::unique_ptr<MObject> block = in.TakeObject(i);
        block->Number = renumber.at(block->Number);
        block->X = to16(block->X + dx);
        block->Y = to16(block->Y + dy);
        moved.push_back(std::move(block));
    }
    in.Reindex();

    // Wires of the sheet through the block's ports, joined with the inside's.
    std::set<const MLogCon*> dropped;
    for (const auto& wire : work.ConnectionList()) {
        if (wire->ToObject == number) {
            const MObject* e = port(kEingangType, wire->ToPort);
            const MLogCon* next = e ? in.FindConnectionFrom(e->Number, 1) : nullptr;
            // The usual case: the Eingang leads to a real block, so the sheet's wire now ends
            // there, under the block's new number.
            if (next && isReal(next->ToObject)) {
                wire->ToObject = renumber.at(next->ToObject);
                wire->ToPort = next->ToPort;
                continue;
            }
            // Otherwise the Eingang may lead straight to an Ausgang. The wire then takes over the
            // far end of the sheet's wire leaving that port, and that second wire is dropped as
            // merged, unless it leads back into the Teilsystem. A wire that finds no continuation
            // is dropped itself.
            const MObject* a = next ? in.FindObject(next->ToObject) : nullptr;
            const MLogCon* beyond =
                a && a->RefNumber == kAusgangType ? work.FindConnectionFrom(number, PortNumber(*a)) : nullptr;
            if (beyond && beyond->ToObject != number) {
                wire->ToObject = beyond->ToObject;
                wire->ToPort = beyond->ToPort;
                dropped.insert(beyond);
                continue;
            }
            dropped.insert(wire.get());
        }
    }
    for (const auto& wire : work.ConnectionList()) {
        // Runs after the inputs, so a wire already merged there is in dropped and is not turned
        // again.
        if (wire->FromObject != number || dropped.count(wire.get())) continue;
        const MObject* a = port(kAusgangType, wire->FromPort);
        const MLogCon* before = a ? in.FindConnectionTo(a->Number, 1) : nullptr;
        if (before && isReal(before->FromObject)) {
            wire->FromObject = renumber.at(before->FromObject);
            wire->FromPort = before->FromPort;
        } else {
            dropped.insert(wire.get());
        }
    }
    // The set holds addresses, so each wire is looked up before it is taken; going backwards keeps
    // the indices still to come valid.
    for (std::size_t i = work.ConnectionList().size(); i-- > 0;) {
        if (dropped.count(work.ConnectionList()[i].get())) work.TakeConnection(i);
    }
    for (auto& block : moved) {
        const auto& list = work.ObjectList();
        std::size_t pos = 0;
        while (pos < list.size() && list[pos]->Number <= block->Number) ++pos;
        // Goes before the first higher number: 5 enters 1, 4, 9 at index 2.
        work.InsertObject(pos, std::move(block));
    }
    work.Reindex();
    for (const auto& wire : in.ConnectionList()) {
        if (!isReal(wire->FromObject) || !isReal(wire->ToObject)) continue;
        MLogCon* copy = work.NewConnection();
        if (!copy) {
            message = "Für die Verbindungen des Teilsystems sind keine Nummern mehr frei.";
            return false;
        }
        copy->FromObject = renumber.at(wire->FromObject);
        copy->FromPort = wire->FromPort;
        copy->ToObject = renumber.at(wire->ToObject);
        copy->ToPort = wire->ToPort;
        for (MGraCon s : wire->Segments) {
            // The shifted ends were checked with fits before any block moved, so to16 changes no
            // value here.
            copy->AddSegment({to16(s.X1 + dx), to16(s.Y1 + dy), to16(s.X2 + dx), to16(s.Y2 + dy)});
        }
    }
    work.Reindex();
    // The wires that now reach a block of the inside are drawn anew.
    for (const auto& wire : work.ConnectionList()) {
        const MObject* from = work.FindObject(wire->FromObject);
        const MObject* to = work.FindObject(wire->ToObject);
        if (!from || !to) continue;
        const bool touched = std::any_of(renumber.begin(), renumber.end(), [&](const auto& r) {
            return r.second == wire->FromObject || r.second == wire->ToObject;
        });
        if (!touched) continue;
        const Point a = outputPoint(*from, wire->FromPort);
        const Point b = inputPoint(*to, wire->ToPort);
        const MGraCon& first = wire->Segments.empty() ? MGraCon{} : wire->Segments.front();
        const MGraCon& last = wire->Segments.empty() ? MGraCon{} : wire->Segments.back();
        // A copied wire whose ends still meet its ports keeps its bends. One whose ends do not,
        // such as a joined wire still drawn to the former Teilsystem, gets a new path.
        if (wire->Segments.empty() || first.X1 != a.x || first.Y1 != a.y || last.X2 != b.x || last.Y2 != b.y) {
            wire->Segments = orthogonalPath(a, b);
        }
    }
    sheet = std::move(work);
    sheet.Reindex();
    return true;
}

// Numbers the port blocks from 1 without gaps and leads the sheet's wires to the new numbers. If
// PortBlocks gives Eingang 1 and then 3, 1 stays and 3 becomes 2: a wire at port 3 goes to port 2,
// and one that was at port 2 is taken out and reported.
std::vector<std::string> RefreshSubsystemPorts(Diagram& sheet, std::int16_t number) {
    std::vector<std::string> removed;
    MObject* t = sheet.FindObject(number);
    if (!t || !IsSubsystem(*t)) return removed;
    Diagram& inside = t->Inside.Get();
    std::map<int, int> inputs;  // old port number -> new
    std::map<int, int> outputs;
    for (const std::int16_t type : {kEingangType, kAusgangType}) {
        std::map<int, int>& map = type == kEingangType ? inputs : outputs;
        const std::vector<const MObject*> ports = PortBlocks(inside, type);
        for (std::size_t j = 0; j < ports.size(); ++j) {
            const int n = static_cast<int>(j) + 1;
            // The old number has to be read before MakePortBlock overwrites it. When two port
            // blocks carry the same number, emplace keeps the first entry.
            map.emplace(PortNumber(*ports[j]), n);
            // The list holds them; only the lookup gave them out as const.
            MakePortBlock(*const_cast<MObject*>(ports[j]), type, n);
        }
    }
    ArrangeSubsystemPorts(*t);
    const auto& wires = sheet.ConnectionList();
    // Backwards because wires are taken out along the way; inserting each report at the front puts
    // the reports back in list order.
    for (std::size_t i = wires.size(); i-- > 0;) {
        MLogCon& w = *wires[i];
        const bool in = w.ToObject == number;
        const bool out = w.FromObject == number;
        if (!in && !out) continue;
        const std::map<int, int>& map = in ? inputs : outputs;
        const int old = in ? w.ToPort : w.FromPort;
        const auto found = map.find(old);
        if (found == map.end()) {
            removed.insert(removed.begin(),
                           std::string(in ? "Eingang " : "Ausgang ") + std::to_string(old) + " von " + t->Name.str());
            sheet.TakeConnection(i);
            continue;
        }
        if (found->second == old) continue;
        (in ? w.ToPort : w.FromPort) = static_cast<std::int16_t>(found->second);
        const MObject* from = sheet.FindObject(w.FromObject);
        const MObject* to = sheet.FindObject(w.ToObject);
        if (from && to) w.Segments = orthogonalPath(outputPoint(*from, w.FromPort), inputPoint(*to, w.ToPort));
    }
    sheet.Reindex();
    return removed;
}

// Teilsysteme count as the same when their names match. With A among the enclosing names, a
// candidate B that holds an A at some depth gives true, and message names A.
bool WouldContainItself(const MObject& candidate, const std::vector<std::string>& enclosing, std::string& message) {
    std::vector<std::string> names = {candidate.Name.str()};
    if (const Diagram* inside = candidate.Inside.Find()) collectNames(*inside, names);
    for (const std::string& name : names) {
        if (std::find(enclosing.begin(), enclosing.end(), name) != enclosing.end()) {
            message = "Das Teilsystem " + name + " würde sich selbst enthalten.";
            return true;
        }
    }
    return false;
}

// Stops at the first Teilsystem that fails and leaves the reason in message; blocks of other kinds
// are passed over.
bool PastedSubsystemsFit(const std::vector<MObject>& blocks, const Library& library, int sheetDepth,
                         const std::vector<std::string>& enclosing, std::string& message) {
    for (const MObject& block : blocks) {
        if (!IsSubsystem(block)) continue;
        const Diagram* inside = block.Inside.Find();
        if (inside && sheetDepth + 1 + SubsystemDepth(*inside) > kMaxSubsystemDepth) {
            message =
                "Teilsysteme lassen sich höchstens " + std::to_string(kMaxSubsystemDepth) + " Ebenen tief schachteln.";
            return false;
        }
        // InsidesAreConsistent takes a whole diagram, so the block is copied into one of its own
        // and the pasted blocks stay unchanged.
        Diagram alone;
        alone.InsertObject(0, std::make_unique<MObject>(block));
        alone.Reindex();
        if (!InsidesAreConsistent(alone, library, sheetDepth)) {
            message = "Das Teilsystem " + block.Name.str() +
                      " aus der Zwischenablage passt nicht zur geladenen Objekt Bibliothek.";
            return false;
        }
        if (WouldContainItself(block, enclosing, message)) return false;
    }
    return true;
}

}  // namespace tavo
