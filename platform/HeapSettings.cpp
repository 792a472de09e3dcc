#include "platform/HeapSettings.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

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
