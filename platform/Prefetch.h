#pragma once
// Asking the processor for memory a loop reads a few steps later. The passes
// over a history walk its entries in order, some 1.2 KB each: too far apart
// for the processor to see the next one coming, so without this every step
// would wait for its entry's lines.

#include <cstddef>
#include <cstdint>

// How many entries ahead a pass over a history asks for the next ones.
inline constexpr std::size_t kPrefetchAhead = 4;

// Asks for every cache line of [begin, end).
inline void PrefetchBytes(const void* begin, const void* end)
{
    constexpr std::uintptr_t kLine = 64;
    const auto stop = reinterpret_cast<std::uintptr_t>(end);
    for (auto at = reinterpret_cast<std::uintptr_t>(begin) & ~(kLine - 1); at < stop; at += kLine)
        __builtin_prefetch(reinterpret_cast<const void*>(at));
}
