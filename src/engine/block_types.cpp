// All block kinds of the families together, found by code, and the checks
// every kind shares.
#include "engine/block_types.h"

#include <cmath>
#include <vector>

namespace tavo {

namespace {

std::vector<const BlockType*> collect() {
    std::vector<const BlockType*> all;
    for (auto family : {sourceKinds(), sinkKinds(), mathKinds(), switchingKinds(), dynamicKinds(), ioKinds()})
        for (const BlockType& t : family) all.push_back(&t);
    return all;
}

// Codes run from 1 to this; a table by code answers a lookup at once.
constexpr int kMaxCode = 127;

struct Index {
    std::vector<const BlockType*> all = collect();
    std::vector<const BlockType*> byCode = [this] {
        std::vector<const BlockType*> table(kMaxCode + 1, nullptr);
        for (const BlockType* t : all) table[static_cast<std::size_t>(t->code)] = t;
        return table;
    }();
};

const Index& index() {
    static const Index theIndex;
    return theIndex;
}

}  // namespace

std::span<const BlockType* const> allBlockTypes() { return index().all; }

const BlockType* findBlockType(int code) {
    if (code < 0 || code > kMaxCode) return nullptr;
    return index().byCode[static_cast<std::size_t>(code)];
}

std::string checkParameter(const BlockType& type, int param, double v) {
    if (!std::isfinite(v)) return "ist keine endliche Zahl";
    const char* why = type.refuseParameter != nullptr ? type.refuseParameter(param, v) : nullptr;
    return why != nullptr ? why : "";
}

std::string checkCombination(const BlockType& type, const double* p) {
    const char* why = type.refuseCombination != nullptr ? type.refuseCombination(p) : nullptr;
    return why != nullptr ? why : "";
}

}  // namespace tavo
