// Calculation order: the walk that turns the diagram into the engine's
// sequence of blocks.
#include "core/run/calc_order.h"

#include <limits>
#include <new>
#include <set>
#include <utility>

#include "core/model/block_model.h"
#include "core/platform/short_string.h"
#include "core/platform/ui.h"

namespace tavo {

namespace {

void send(const ProgressSink& progress, const std::string& line) {
    if (progress) progress(line);
}

}  // namespace

// The diagram's own index holds the first block of each number and the first
// wire into each input, so a block or wire that is not the first is the
// second of its kind: one look-up each, and the check grows with the diagram.
bool InputWiringIsSound(const Diagram& diagram, const ProgressSink& progress) {
    bool sound = true;
    std::set<std::int16_t> reported;
    for (const auto& block : diagram.ObjectList()) {
        if (diagram.FindObject(block->Number) != block.get() && reported.insert(block->Number).second) {
            send(progress, "Fehler: Die Blocknummer " + std::to_string(block->Number) + " ist mehrfach vergeben.");
            sound = false;
        }
    }
    std::set<std::pair<std::int16_t, std::int16_t>> faulty;
    for (const auto& wire : diagram.ConnectionList()) {
        const MObject* to = diagram.FindObject(wire->ToObject);
        if (to == nullptr) continue;  // never walked: the walk skips blocks it cannot find
        const bool exists = wire->ToPort >= 1 && wire->ToPort <= to->InCount();
        if (exists && diagram.FindConnectionTo(wire->ToObject, wire->ToPort) == wire.get()) continue;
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
    targets_.clear();
    positions_.clear();
    diagram_ = nullptr;
}

void CalcOrder::indexDiagram() {
    for (const auto& block : diagram_->ObjectList()) blocks_.emplace(block->Number, block.get());
    for (const auto& wire : diagram_->ConnectionList()) targets_[wire->FromObject].push_back(wire->ToObject);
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
    auto it = blocks_.find(n);
    return it == blocks_.end() ? nullptr : it->second;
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
        auto it = targets_.find(top.number);
        if (it == targets_.end() || top.next >= it->second.size()) {
            stack.pop_back();
            continue;
        }
        const std::int16_t to = it->second[top.next++];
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
