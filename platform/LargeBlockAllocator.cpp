#include "platform/LargeBlockAllocator.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace {

std::size_t RoundUpToLargeBlock(std::size_t bytes)
{
    return (bytes + kLargeBlockBytes - 1) & ~(kLargeBlockBytes - 1);
}

}  // namespace

#if defined(__linux__)

void* AllocateLargeBlock(std::size_t bytes)
{
    if (bytes < kLargeBlockBytes)
        return ::operator new(bytes);
    const std::size_t size = RoundUpToLargeBlock(bytes);
    if (size < bytes || size > SIZE_MAX - kLargeBlockBytes)
        throw std::bad_alloc();
    // One block more than needed, so an aligned start lies inside; the parts
    // before and after it are given back at once.
    const std::size_t mapped = size + kLargeBlockBytes;
    void* map = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED)
        throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(map);
    const std::uintptr_t aligned = (start + kLargeBlockBytes - 1) & ~(kLargeBlockBytes - 1);
    const std::size_t head = aligned - start;
    if (head > 0)
        munmap(map, head);
    const std::size_t tail = mapped - head - size;
    if (tail > 0)
        munmap(reinterpret_cast<void*>(aligned + size), tail);
    void* block = reinterpret_cast<void*>(aligned);
    // A system without transparent huge pages refuses the advice: the block
    // then faults page by page, as any other memory.
    madvise(block, size, MADV_HUGEPAGE);
    return block;
}

void FreeLargeBlock(void* block, std::size_t bytes) noexcept
{
    if (!block)
        return;
    if (bytes < kLargeBlockBytes) {
        ::operator delete(block);
        return;
    }
    munmap(block, RoundUpToLargeBlock(bytes));
}

#else

void* AllocateLargeBlock(std::size_t bytes)
{
    return ::operator new(bytes);
}

void FreeLargeBlock(void* block, std::size_t /*bytes*/) noexcept
{
    ::operator delete(block);
}

#endif
