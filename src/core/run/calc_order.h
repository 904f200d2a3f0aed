// The calculation order of a run: the blocks of a diagram in the sequence in
// which the engine computes them. A block's position in this list is its
// engine index.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace tavo {

class Diagram;
class MObject;
class Ui;

// Receives each completed progress line (the run window's memo).
using ProgressSink = std::function<void(const std::string& line)>;

class CalcOrder {
public:
    virtual ~CalcOrder() = default;

    // Orders the blocks of `diagram`: sources and the single-input chains
    // behind them first, then each block with several inputs and its chain.
    // False when the list could not be had ("Speicherfehler..." through
    // `ui`) or the diagram's wiring would let a block enter twice (a line
    // naming the input through `progress`). The diagram must outlive the walk.
    bool BuildCalcList(const Diagram& diagram, Ui& ui, const ProgressSink& progress);

    // The depth-first walk from block n along its wires; a block with several
    // inputs is entered only when allowMulti is set. Works on the diagram of
    // the BuildCalcList in progress.
    void TraceBlock(bool allowMulti, std::int16_t n);
    // Appends n to the list and its number to the progress line.
    void AddToCalcList(std::int16_t n);
    // The first position holding block n; BlockCount when n is not listed.
    std::int16_t EngineIndex(std::int16_t n) const;

    // Drops the list; BlockCount and CalcCount keep their values.
    void FreeCalcList();

    std::int16_t BlockCount() const { return blockCount_; }
    std::int16_t CalcCount() const { return static_cast<std::int16_t>(list_.size()); }
    // The block numbers at positions 0 .. CalcCount - 1.
    const std::vector<std::int16_t>& List() const { return list_; }

protected:
    // Obtains room for `count` entries; throws std::bad_alloc when there is
    // none. Tests override it to play a full memory.
    virtual void reserveList(std::size_t count);

private:
    bool enter(bool allowMulti, std::int16_t n);
    const MObject* findBlock(std::int16_t n) const;
    void indexDiagram();

    const Diagram* diagram_ = nullptr;
    std::vector<std::int16_t> list_;
    std::int16_t blockCount_ = 0;
    std::string line_;
    // Lookups for the walk, in list order, over the block numbers from
    // lowest_ on: the first block of each number and the targets of the wires
    // leaving each block (targets_[targetStart_[i] .. targetStart_[i + 1])).
    int lowest_ = 0;
    std::vector<const MObject*> blocks_;
    std::vector<std::size_t> targetStart_;
    std::vector<std::int16_t> targets_;
    // Block number -> its first position in the list, for EngineIndex.
    std::unordered_map<std::int16_t, std::int16_t> positions_;
};

// The wiring rules the walk relies on: block numbers are unique and every
// input carries at most one wire and exists. Sends one line per fault and
// answers whether there was none.
bool InputWiringIsSound(const Diagram& diagram, const ProgressSink& progress);

}  // namespace tavo
