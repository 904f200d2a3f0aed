// Vectors of doubles on 64-byte boundaries: the loops over all states run
// with the widest vectors the processor has, and stores that straddle cache
// lines cost twice.
#pragma once

#include <cstddef>
#include <new>
#include <vector>

namespace tavo {

template <typename T>
struct CacheLineAllocator {
    using value_type = T;
    static constexpr std::align_val_t kAlignment{64};
    CacheLineAllocator() = default;
    template <typename U>
    CacheLineAllocator(const CacheLineAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) { return static_cast<T*>(::operator new(n * sizeof(T), kAlignment)); }
    void deallocate(T* p, std::size_t) noexcept { ::operator delete(p, kAlignment); }
    template <typename U>
    bool operator==(const CacheLineAllocator<U>&) const noexcept {
        return true;
    }
};

using AlignedDoubles = std::vector<double, CacheLineAllocator<double>>;

// Doubles per cache line: where a run of states starts so that it is aligned.
inline constexpr int kDoublesPerLine = 8;

}  // namespace tavo
