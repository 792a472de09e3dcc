#include "platform/HeapSettings.h"

#include <cstdint>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <sys/mman.h>

void AdviseWholePages(void* memory, std::size_t bytes, std::size_t pageBytes, int advice)
{
    const auto start = reinterpret_cast<std::uintptr_t>(memory);
    const std::uintptr_t first = (start + pageBytes - 1) & ~(pageBytes - 1);
    const std::uintptr_t end = (start + bytes) & ~(pageBytes - 1);
    if (end > first)
        madvise(reinterpret_cast<void*>(first), end - first, advice);
}

bool KeepFreedHeapMemoryForReuse()
{
#if defined(__GLIBC__)
    // Either setting also ends the heap's own raising of the map threshold
    // after large frees: the thresholds stay as set.
    const bool pad = mallopt(M_TOP_PAD, static_cast<int>(kKeptHeapPadBytes)) == 1;
    const bool map = mallopt(M_MMAP_THRESHOLD, static_cast<int>(kHeapMapThresholdBytes)) == 1;
    return pad && map;
#else
    return false;
#endif
}
