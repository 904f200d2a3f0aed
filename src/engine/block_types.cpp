// All block kinds of the families together, found by code, and the checks
// every kind shares.
#include "engine/block_types.h"

#include <cmath>
#include <vector>

namespace tavo {

namespace {

// Keeps pointers into the rows the family functions hand out, not copies, so those rows must
// outlive the index.
std::vector<const BlockType*> collect(bool withFlattened) {
    std::vector<const BlockType*> all;
    for (auto family :
         {sourceKinds(), sinkKinds(), mathKinds(), switchingKinds(), dynamicKinds(), ioKinds(), subsystemKinds()})
        for (const BlockType& t : family)
            if (withFlattened || !t.flattenedAway) all.push_back(&t);
    return all;
}

// Codes run from 1 to this; a table by code answers a lookup at once.
constexpr int kMaxCode = 127;

struct Index {
    explicit Index(bool withFlattened) : all(collect(withFlattened)) {
        // The table has slots 0 to 127, and this write is unchecked: a kind with a higher code
        // needs a larger kMaxCode. Of two rows sharing a code, the later one is found.
        for (const BlockType* t : all) byCode[static_cast<std::size_t>(t->code)] = t;
    }
    const BlockType* find(int code) const {
        // Tested before the cast, which would turn -1 into a huge index; 127 is the last code
        // looked up, 128 gives nullptr.
        if (code < 0 || code > kMaxCode) return nullptr;
        return byCode[static_cast<std::size_t>(code)];
    }
    std::vector<const BlockType*> all;
    std::vector<const BlockType*> byCode = std::vector<const BlockType*>(kMaxCode + 1, nullptr);
};

// Built on the first call and kept until the program ends, so spans over it stay valid.
const Index& computed() {
    static const Index theIndex(false);
    return theIndex;
}

const Index& described() {
    static const Index theIndex(true);
    return theIndex;
}

}  // namespace

std::span<const BlockType* const> allBlockTypes() { return computed().all; }

const BlockType* findBlockType(int code) { return computed().find(code); }

std::span<const BlockType* const> describedBlockTypes() { return described().all; }

const BlockType* findDescribedBlockType(int code) { return described().find(code); }

std::string checkParameter(const BlockType& type, int param, double v) {
    // Comes first so that refuseParameter only sees finite values.
    if (!std::isfinite(v)) return "ist keine endliche Zahl";
    const char* why = type.refuseParameter != nullptr ? type.refuseParameter(param, v) : nullptr;
    return why != nullptr ? why : "";
}

std::string checkCombination(const BlockType& type, const double* p) {
    const char* why = type.refuseCombination != nullptr ? type.refuseCombination(p) : nullptr;
    // A std::string must not be built from nullptr, hence the "".
    return why != nullptr ? why : "";
}

}  // namespace tavo
