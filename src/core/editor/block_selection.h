// The set of selected blocks on the worksheet, by block number: what the
// group operations (move, delete, copy, cut, duplicate, and grouping into a
// block of its own) act on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tavo {

class Diagram;

class BlockSelection {
public:
    bool Empty() const { return numbers_.empty(); }
    std::size_t Size() const { return numbers_.size(); }
    bool Contains(std::int16_t number) const;
    // Ascending, each number once.
    const std::vector<std::int16_t>& Numbers() const { return numbers_; }

    // Exactly this block.
    void Select(std::int16_t number);
    void Add(std::int16_t number);
    void Remove(std::int16_t number);
    // Adds the block when it is not selected, removes it when it is.
    void Toggle(std::int16_t number);
    void Clear() { numbers_.clear(); }
    // Every block of the diagram.
    void SelectAll(const Diagram& diagram);
    // Drops the numbers of blocks that are no longer in the diagram.
    void Prune(const Diagram& diagram);

    friend bool operator==(const BlockSelection&, const BlockSelection&) = default;

private:
    std::vector<std::int16_t> numbers_;
};

}  // namespace tavo
