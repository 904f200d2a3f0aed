/*
 * Maintains the selected block numbers as an ascending vector without duplicates, an order that
 * every change here preserves, so membership tests and single edits work by binary search and two
 * selections of the same blocks compare equal.
 */
#include "core/editor/block_selection.h"

#include <algorithm>

#include "core/model/block_model.h"

namespace tavo {

bool BlockSelection::Contains(std::int16_t number) const {
    return std::binary_search(numbers_.begin(), numbers_.end(), number);
}

void BlockSelection::Select(std::int16_t number) { numbers_.assign(1, number); }

void BlockSelection::Add(std::int16_t number) {
    const auto it = std::lower_bound(numbers_.begin(), numbers_.end(), number);
    // Inserting at the lower bound keeps the order.
    if (it == numbers_.end() || *it != number) numbers_.insert(it, number);
}

void BlockSelection::Remove(std::int16_t number) {
    const auto it = std::lower_bound(numbers_.begin(), numbers_.end(), number);
    if (it != numbers_.end() && *it == number) numbers_.erase(it);
}

void BlockSelection::Toggle(std::int16_t number) {
    if (Contains(number)) {
        Remove(number);
    } else {
        Add(number);
    }
}

void BlockSelection::SelectAll(const Diagram& diagram) {
    numbers_.clear();
    for (const auto& block : diagram.ObjectList()) numbers_.push_back(block->Number);
    std::sort(numbers_.begin(), numbers_.end());
    // unique drops only equal neighbours, so it depends on the sort before it: 3, 1, 3 becomes 1,
    // 3.
    numbers_.erase(std::unique(numbers_.begin(), numbers_.end()), numbers_.end());
}

void BlockSelection::Prune(const Diagram& diagram) {
    std::erase_if(numbers_, [&](std::int16_t n) { return diagram.FindObject(n) == nullptr; });
}

}  // namespace tavo
