// Flattening the subsystems of a diagram for a run.
#include "core/run/flatten.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "core/model/subsystem.h"
#include "core/run/run_control.h"

namespace tavo {

namespace {

// One sheet of the hierarchy: the top level or an inside.
struct Level {
    const Diagram* sheet = nullptr;
    const Level* parent = nullptr;
    const MObject* owner = nullptr;  // the Teilsystem block in the parent
    std::string path;                // "Regler / PI / " for blocks on this sheet
};

bool isInstrument(std::int16_t type) {
    return type == kPlotterType || type == kScopeType || type == kVoltmeterType || type == kPotentiometerType;
}

// The constructor gathers the sheets, then Run numbers the real blocks, copies them and joins
// their wires. The source diagram is only read, but levels point into it, so it must outlive this
// object and stay unchanged meanwhile.
class Flattener {
public:
    Flattener(const Diagram& top, FlatDiagram& result) : result_(result) {
        levels_.push_back(std::make_unique<Level>(Level{&top, nullptr, nullptr, ""}));
        collect(*levels_.front());
    }

    bool Run(std::string& fault) {
        // Numbering comes first because addBlocks and addWires both look their numbers up in
        // flat_. It is also the only step that can fail, so a fault leaves result_ untouched by
        // this run.
        if (!number(fault)) return false;
        addBlocks();
        for (const auto& level : levels_) addWires(*level);
        return true;
    }

private:
    struct Key {
        const Level* level;
        std::int16_t number;
        bool operator<(const Key& o) const {
            // The built-in < gives no dependable order for pointers to separate objects; std::less
            // does, which the map needs.
            return level != o.level ? std::less<const Level*>{}(level, o.level) : number < o.number;
        }
    };

    // Every sheet, top first, then each inside before the insides it holds.
    void collect(const Level& level) {
        for (const auto& block : level.sheet->ObjectList()) {
            const Diagram* inside = block->Inside.Find();
            // A subsystem block without an inside adds no sheet, and since isReal rejects it too,
            // it leaves no trace in the flat diagram.
            if (!IsSubsystem(*block) || !inside) continue;
            levels_.push_back(
                std::make_unique<Level>(Level{inside, &level, block.get(), level.path + block->Name.str() + " / "}));
            collect(*levels_.back());
        }
    }

    static bool isReal(const MObject& block) { return !IsSubsystem(block) && !IsPortBlock(block); }

    bool number(std::string& fault) {
        std::set<std::int16_t> used;
        int next = std::numeric_limits<std::int16_t>::min();
        for (const auto& level : levels_) {
            for (const auto& block : level->sheet->ObjectList()) {
                // next ends one past the highest number on any sheet, so a number handed out later
                // cannot collide with one that a block further down still wants to keep. It is an
                // int because 32767 + 1 must fit.
                if (isReal(*block)) next = std::max(next, block->Number + 1);
            }
        }
        const Level& top = *levels_.front();
        for (const auto& block : top.sheet->ObjectList()) {
            // The top level claims its numbers before any inside does. A second top block with the
            // same number fails the insert and shares the existing entry.
            if (isReal(*block) && used.insert(block->Number).second) flat_[{&top, block->Number}] = block->Number;
        }
        for (std::size_t i = 1; i < levels_.size(); ++i) {
            const Level* level = levels_[i].get();
            for (const auto& block : level->sheet->ObjectList()) {
                if (!isReal(*block) || flat_.count({level, block->Number})) continue;
                std::int16_t n = block->Number;
                // With 1, 2 and 3 on top and 2 and 4 inside, the inner 4 stays, while the inner 2
                // is taken and becomes next, which is 5.
                if (!used.insert(n).second) {
                    if (next > std::numeric_limits<std::int16_t>::max()) {
                        fault = "Fehler: Zu viele Blöcke für einen Lauf.";
                        return false;
                    }
                    n = static_cast<std::int16_t>(next++);
                    used.insert(n);
                }
                flat_[{level, block->Number}] = n;
            }
        }
        return true;
    }

    void addBlocks() {
        struct Entry {
            std::int16_t flat;
            const MObject* block;
            const Level* level;
            std::size_t order;
        };
        std::vector<Entry> entries;
        std::map<std::pair<std::int16_t, std::string>, int> instrumentNames;
        for (const auto& level : levels_) {
            for (const auto& block : level->sheet->ObjectList()) {
                if (!isReal(*block)) continue;
                // Two blocks of one number on a sheet keep sharing it, so the
                // run names the fault as on a flat diagram.
                entries.push_back({flat_.at({level.get(), block->Number}), block.get(), level.get(), entries.size()});
                if (isInstrument(block->RefNumber)) ++instrumentNames[{block->RefNumber, block->Name.str()}];
            }
        }
        // The listing order breaks ties, since std::sort may swap blocks that share a number.
        std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
            return a.flat != b.flat ? a.flat < b.flat : a.order < b.order;
        });
        for (const Entry& e : entries) {
            auto copy = std::make_unique<MObject>(*e.block);
            copy->Number = e.flat;
            const std::string plain = e.block->Name.str();
            // Blocks that are no instruments count as clashing and get their path. Two scopes
            // named "Y", one on top and one in "Regler", end as "Y" and "Regler / Y"; a lone inner
            // scope stays "Y".
            const bool clash = !isInstrument(e.block->RefNumber) || instrumentNames[{e.block->RefNumber, plain}] > 1;
            if (!e.level->path.empty() && clash) copy->Name = ShortString(e.level->path + plain);
            result_.Flat.InsertObject(result_.Flat.ObjectList().size(), std::move(copy));
            // emplace keeps the first label when two blocks share a number. The number shown is
            // the one on the block's own sheet, not the flat one.
            result_.Labels.emplace(e.flat, e.level->path + plain + " (Nr. " + std::to_string(e.block->Number) + ")");
        }
        result_.Flat.Reindex();
    }

    const Level* levelOf(const Diagram* inside) const {
        for (const auto& level : levels_) {
            if (level->sheet == inside) return level.get();
        }
        return nullptr;
    }

    static const MObject* portOf(const Diagram& inside, std::int16_t type, int number) {
        for (const auto& block : inside.ObjectList()) {
            if (block->RefNumber == type && PortNumber(*block) == number) return block.get();
        }
        return nullptr;
    }

    // Follows a wire through the port blocks it meets to the real input it
    // ends at; false when it ends at a port nothing continues from.
    bool follow(const Level* level, const MLogCon* wire, const Level*& endLevel, const MLogCon*& end) const {
        std::size_t steps = 0;
        for (;;) {
            // Port blocks can be wired in a ring, such as a subsystem that passes an input
            // straight to an output leading back to that input. No real block ever ends that walk,
            // so the step limit does.
            if (++steps > kMaxSteps) return false;
            const MObject* to = level->sheet->FindObject(wire->ToObject);
            if (!to) return false;
            if (isReal(*to)) {
                endLevel = level;
                end = wire;
                return true;
            }
            if (IsSubsystem(*to)) {
                const Level* inner = to->Inside.Find() ? levelOf(to->Inside.Find()) : nullptr;
                if (!inner) return false;
                // Going in, input port n of the subsystem block continues at the inner
                // kEingangType block with port number n, along the wire from its output 1.
                const MObject* port = portOf(*inner->sheet, kEingangType, wire->ToPort);
                if (!port) return false;
                wire = inner->sheet->FindConnectionFrom(port->Number, 1);
                level = inner;
            } else if (to->RefNumber == kAusgangType && level->parent) {
                // Going out, the port number selects the output of the owning block on the parent
                // sheet. The wire is looked up before level moves up, because owner belongs to the
                // sheet being left.
                wire = level->parent->sheet->FindConnectionFrom(level->owner->Number, PortNumber(*to));
                level = level->parent;
            } else {
                return false;
            }
            if (!wire) return false;
        }
    }

    void addWires(const Level& level) {
        for (const auto& wire : level.sheet->ConnectionList()) {
            const MObject* from = level.sheet->FindObject(wire->FromObject);
            // Wires that leave a port or subsystem block are only later stretches of a path,
            // picked up by follow from the real block where it starts.
            if (!from || !isReal(*from)) continue;
            const Level* endLevel = nullptr;
            const MLogCon* end = nullptr;
            // A wire that reaches no real input is dropped. The source output then has no wire in
            // the flat diagram, which the engine set-up reports as an unconnected output.
            if (!follow(&level, wire.get(), endLevel, end)) continue;
            const auto source = flat_.find({&level, wire->FromObject});
            const auto target = flat_.find({endLevel, end->ToObject});
            if (source == flat_.end() || target == flat_.end()) continue;
            MLogCon* flat = result_.Flat.NewConnection();
            if (!flat) return;
            flat->FromObject = source->second;
            // Source and port come from the first stretch, target and port from the last. The
            // drawn segments are those of the first stretch alone.
            flat->FromPort = wire->FromPort;
            flat->ToObject = target->second;
            flat->ToPort = end->ToPort;
            flat->Segments = wire->Segments;
        }
    }

    static constexpr std::size_t kMaxSteps = 1u << 20;

    FlatDiagram& result_;
    // Held by pointer so that a Level keeps its address as the vector grows; collect, parent and
    // the keys of flat_ refer to it.
    std::vector<std::unique_ptr<Level>> levels_;
    std::map<Key, std::int16_t> flat_;
};

}  // namespace

bool FlattenForRun(const Diagram& diagram, FlatDiagram& result, std::string& fault) {
    result.Flat.ClearDiagram();
    result.Labels.clear();
    Flattener flattener(diagram, result);
    if (flattener.Run(fault)) return true;
    // After a fault the caller gets an empty result, not a partial one.
    result.Flat.ClearDiagram();
    result.Labels.clear();
    return false;
}

}  // namespace tavo
