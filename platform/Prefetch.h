#pragma once
// Asking the processor for memory a loop reads or writes a few steps later.
// The passes over a history walk its entries in order, and its
// interpretation fills them in order, some 1.2 KB each: too far apart for
// the processor to see the next one coming, so without this every step
// would wait for its entry's lines.

#include <cstddef>
#include <cstdint>

// How many entries ahead a pass over a history, or its interpretation, asks
// for the next ones.
inline constexpr std::size_t kPrefetchAhead = 4;

namespace prefetch_detail {

// Asks for every cache line of [begin, end), to be written when `Write` is 1.
template <int Write>
inline void Lines(const void* begin, const void* end)
{
    constexpr std::uintptr_t kLine = 64;
    const auto stop = reinterpret_cast<std::uintptr_t>(end);
    for (auto at = reinterpret_cast<std::uintptr_t>(begin) & ~(kLine - 1); at < stop; at += kLine)
        __builtin_prefetch(reinterpret_cast<const void*>(at), Write);
}

}  // namespace prefetch_detail

// Asks for every cache line of [begin, end).
inline void PrefetchBytes(const void* begin, const void* end)
{
    prefetch_detail::Lines<0>(begin, end);
}

// The same for lines about to be written: they come ready for it.
inline void PrefetchBytesForWrite(const void* begin, const void* end)
{
    prefetch_detail::Lines<1>(begin, end);
}
