/*
 * Asks the system for 2 MB pages over the whole 4 KB pages inside a range of at least 2 MB.
 */
#include "platform/HugePages.h"

#include <sys/mman.h>

#include <cstdint>

void AdviseHugePages(const void* begin, std::size_t bytes)
{
    constexpr std::uintptr_t kSmallPage = 4096;
    // Less than one large page gains nothing.
    constexpr std::size_t kLargePage = std::size_t{2} << 20;
    if (begin == nullptr || bytes < kLargePage)
        return;
    const auto at = reinterpret_cast<std::uintptr_t>(begin);
    // Start rounds up and end rounds down, so only pages wholly inside the range get the advice.
    const std::uintptr_t from = (at + kSmallPage - 1) & ~(kSmallPage - 1);
    const std::uintptr_t to = (at + bytes) & ~(kSmallPage - 1);
    if (to > from)
        madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}
