// Calculation order: the walk that turns the diagram into the engine's
// sequence of blocks.
#include "core/run/calc_order.h"

#include <algorithm>
#include <limits>
#include <new>
#include <set>
#include <utility>
#include <vector>

#include "core/model/block_model.h"
#include "core/platform/short_string.h"
#include "core/platform/ui.h"

namespace tavo {

namespace {

void send(const ProgressSink& progress, const std::string& line) {
    if (progress) progress(line);
}

}  // namespace

// Flat tables over the range of block numbers in use (the first block of
// each number, and where its inputs' marks begin) rather than look-ups in
// hash tables: the check then touches memory in the order of the lists, and
// its time per block stays the same however large the diagram grows.
bool InputWiringIsSound(const Diagram& diagram, const ProgressSink& progress) {
    bool sound = true;
    const auto& blocks = diagram.ObjectList();
    int lowest = 0, highest = -1;
    for (const auto& block : blocks) {
        if (highest < lowest) lowest = highest = block->Number;
        lowest = std::min<int>(lowest, block->Number);
        highest = std::max<int>(highest, block->Number);
    }
    const auto span = static_cast<std::size_t>(highest - lowest + 1);
    std::vector<const MObject*> first(span, nullptr);
    std::set<std::int16_t> reported;
    for (const auto& block : blocks) {
        const MObject*& slot = first[static_cast<std::size_t>(block->Number - lowest)];
        if (slot == nullptr) {
            slot = block.get();
        } else if (reported.insert(block->Number).second) {
            send(progress, "Fehler: Die Blocknummer " + std::to_string(block->Number) + " ist mehrfach vergeben.");
            sound = false;
        }
    }
    std::vector<std::int32_t> inputsAt(span, 0);
    std::int32_t inputs = 0;
    for (std::size_t i = 0; i < span; ++i) {
        inputsAt[i] = inputs;
        if (first[i] != nullptr) inputs += first[i]->InCount();
    }
    std::vector<std::uint8_t> used(static_cast<std::size_t>(inputs), 0);
    std::set<std::pair<std::int16_t, std::int16_t>> faulty;
    for (const auto& wire : diagram.ConnectionList()) {
        if (wire->ToObject < lowest || wire->ToObject > highest) continue;
        const auto slot = static_cast<std::size_t>(wire->ToObject - lowest);
        const MObject* to = first[slot];
        if (to == nullptr) continue;  // never walked: the walk skips blocks it cannot find
        const bool exists = wire->ToPort >= 1 && wire->ToPort <= to->InCount();
        if (exists) {
            std::uint8_t& mark = used[static_cast<std::size_t>(inputsAt[slot] + wire->ToPort - 1)];
            if (mark == 0) {
                mark = 1;
                continue;
            }
        }
        sound = false;
        if (!faulty.insert({wire->ToObject, wire->ToPort}).second) continue;
        const std::string where = "Eingang " + std::to_string(wire->ToPort) + " von " + to->Name.str();
        send(progress, "Fehler: " + where + (exists ? " ist mehrfach belegt." : " existiert nicht."));
    }
    return sound;
}

void CalcOrder::reserveList(std::size_t count) { list_.reserve(count); }

void CalcOrder::FreeCalcList() {
    list_.clear();
    list_.shrink_to_fit();
    blocks_.clear();
    targetStart_.clear();
    targets_.clear();
    positions_.clear();
    diagram_ = nullptr;
}

// Flat tables over the range of block numbers in use; the wires' targets
// grouped by source block in list order (a counting sort).
void CalcOrder::indexDiagram() {
    const auto& blocks = diagram_->ObjectList();
    lowest_ = 0;
    int highest = -1;
    for (const auto& block : blocks) {
        if (highest < lowest_) lowest_ = highest = block->Number;
        lowest_ = std::min<int>(lowest_, block->Number);
        highest = std::max<int>(highest, block->Number);
    }
    const auto span = static_cast<std::size_t>(highest - lowest_ + 1);
    blocks_.assign(span, nullptr);
    for (const auto& block : blocks) {
        const MObject*& slot = blocks_[static_cast<std::size_t>(block->Number - lowest_)];
        if (slot == nullptr) slot = block.get();
    }
    targetStart_.assign(span + 1, 0);
    const auto& wires = diagram_->ConnectionList();
    for (const auto& wire : wires)
        if (findBlock(wire->FromObject) != nullptr)
            ++targetStart_[static_cast<std::size_t>(wire->FromObject - lowest_) + 1];
    for (std::size_t i = 0; i < span; ++i) targetStart_[i + 1] += targetStart_[i];
    targets_.assign(targetStart_.back(), 0);
    std::vector<std::size_t> fill(targetStart_.begin(), targetStart_.end() - 1);
    for (const auto& wire : wires)
        if (findBlock(wire->FromObject) != nullptr)
            targets_[fill[static_cast<std::size_t>(wire->FromObject - lowest_)]++] = wire->ToObject;
}

bool CalcOrder::BuildCalcList(const Diagram& diagram, Ui& ui, const ProgressSink& progress) {
    FreeCalcList();
    blockCount_ = 0;
    const int objectCount = diagram.ObjectCount();
    // The wiring check runs first: a diagram it refuses needs no list.
    if (!InputWiringIsSound(diagram, progress)) return false;
    try {
        // Engine indices are 16-bit; a diagram with more blocks has no room.
        if (objectCount > std::numeric_limits<std::int16_t>::max()) throw std::bad_alloc();
        blockCount_ = static_cast<std::int16_t>(objectCount);
        reserveList(static_cast<std::size_t>(blockCount_));
        diagram_ = &diagram;
        indexDiagram();
    } catch (const std::bad_alloc&) {
        FreeCalcList();
        ui.message(MsgKind::Error, "Fehler", "Speicherfehler...", MsgButtons::Ok);
        return false;
    }

    send(progress, "Verbindungsbaum zerlegen");
    send(progress, "Quellenverfolgung ...");
    for (const auto& block : diagram.ObjectList()) {
        if (block->InCount() != 0) continue;
        line_ = " ...Quelle Nr.";
        TraceBlock(false, block->Number);
        send(progress, line_);
    }
    send(progress, "Mehrfacheingaenge - Durchgang #" + std::to_string(0));
    for (const auto& block : diagram.ObjectList()) {
        if (block->InCount() <= 1) continue;
        line_ = " ...Objekt Nr. ";
        TraceBlock(true, block->Number);
        send(progress, line_);
    }
    send(progress, "Berrechnungsliste wird erstellt ...");
    return true;
}

const MObject* CalcOrder::findBlock(std::int16_t n) const {
    const int slot = n - lowest_;
    return slot >= 0 && static_cast<std::size_t>(slot) < blocks_.size() ? blocks_[static_cast<std::size_t>(slot)]
                                                                        : nullptr;
}

bool CalcOrder::enter(bool allowMulti, std::int16_t n) {
    const MObject* block = findBlock(n);
    if (!block) return false;
    if (block->InCount() >= 2 && !allowMulti) return false;
    // A full list means the wiring broke the one-wire-per-input rule after
    // all; stopping here keeps the walk finite.
    if (list_.size() >= static_cast<std::size_t>(blockCount_)) return false;
    AddToCalcList(n);
    return true;
}

void CalcOrder::TraceBlock(bool allowMulti, std::int16_t n) {
    if (!diagram_ || !enter(allowMulti, n)) return;
    // The recursion of the walk, kept on the heap so a chain of thousands of
    // blocks cannot exhaust the stack. Each frame remembers which of its
    // wires comes next, so every branch is finished before the next wire.
    struct Frame {
        std::int16_t number;
        std::size_t next;
    };
    std::vector<Frame> stack{{n, 0}};
    while (!stack.empty()) {
        Frame& top = stack.back();
        // Entered blocks are in the tables, so their number has a slot.
        const auto slot = static_cast<std::size_t>(top.number - lowest_);
        if (top.next >= targetStart_[slot + 1] - targetStart_[slot]) {
            stack.pop_back();
            continue;
        }
        const std::int16_t to = targets_[targetStart_[slot] + top.next++];
        if (enter(false, to)) stack.push_back({to, 0});
    }
}

void CalcOrder::AddToCalcList(std::int16_t n) {
    if (line_.size() < kShortStringMax) {
        line_ += ' ';
        line_ += std::to_string(n);
        if (line_.size() > kShortStringMax) line_.resize(kShortStringMax);
    }
    positions_.emplace(n, static_cast<std::int16_t>(list_.size()));
    list_.push_back(n);
}

std::int16_t CalcOrder::EngineIndex(std::int16_t n) const {
    const auto it = positions_.find(n);
    return it == positions_.end() ? blockCount_ : it->second;
}

}  // namespace tavo
